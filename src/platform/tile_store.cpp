#include "platform/tile_store.h"

#include "platform/file_ops.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <map>
#include <memory>
#include <mutex>
#include <sqlite3.h>

namespace {

constexpr const char *tilesFile = "tiles.sqlite";
// SQLite keeps this text as the table's declaration, whether made with IF NOT EXISTS or not.
constexpr const char *tilesTableSql = "CREATE TABLE tiles (address TEXT PRIMARY KEY, bytes BLOB NOT NULL)";

// Why the store's file cannot be ours, or nothing when it can. Reads the file only (the
// store is checked before anything is written to it): an empty or missing file is a
// store still to be made; otherwise it must be an SQLite file whole to its last page,
// holding nothing but the table "tiles" as this engine declares it (or nothing at all),
// that SQLite's quick check finds sound.
std::optional<QString> damageOf(const QString &path)
{
    QFile file(path);
    if (!file.exists() || file.size() == 0)
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("it cannot be read: ") + file.errorString();
    const QByteArray header = file.read(100);
    const qint64 size = file.size();
    file.close();
    if (header.size() < 100 || !header.startsWith(QByteArray("SQLite format 3\0", 16)))
        return QStringLiteral("it is no SQLite file");
    const auto byte = [&](int i) { return quint32(quint8(header[i])); };
    const quint32 pageSize = byte(16) << 8 | byte(17);
    const qint64 page = pageSize == 1 ? 65536 : pageSize;
    if (page < 512 || page > 65536 || (page & (page - 1)) != 0 || size % page != 0)
        return QStringLiteral("its size is no whole number of pages");
    const quint32 pages = byte(28) << 24 | byte(29) << 16 | byte(30) << 8 | byte(31);
    const bool pagesValid = header.mid(24, 4) == header.mid(92, 4) && pages > 0;
    if (pagesValid && qint64(pages) * page > size)
        return QStringLiteral("it is cut short: %1 of %2 pages").arg(size / page).arg(pages);

    sqlite3 *db = nullptr;
    const QByteArray utf8 = path.toUtf8();
    std::optional<QString> damage;
    if (sqlite3_open_v2(utf8.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        damage = QStringLiteral("it does not open: ") + QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return damage;
    }
    // Nothing but what this engine makes: the table "tiles" and the index of its key. Any
    // other object runs or costs something at our reads and writes (a trigger may never
    // end, and a store that never answers keeps the program from exiting).
    QString kind;
    QString tableSql;
    QStringList others;
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT type, name, sql FROM sqlite_master", -1, &stmt, nullptr);
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        if ((rc = sqlite3_step(stmt)) != SQLITE_ROW)
            break;
        const QString type = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1)));
        if (name == QLatin1String("tiles")) {
            kind = type;
            tableSql = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 2)));
        } else if (!(type == QLatin1String("index") && name == QLatin1String("sqlite_autoindex_tiles_1")
                     && sqlite3_column_type(stmt, 2) == SQLITE_NULL)) {
            others.append(QStringLiteral("%1 \"%2\"").arg(type, name));
        }
    }
    if (rc != SQLITE_DONE)
        damage = QStringLiteral("its schema cannot be read: ") + QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    if (!damage && kind == QLatin1String("table")) {
        QStringList columns;
        rc = sqlite3_prepare_v2(db, "SELECT name, upper(type), \"notnull\", pk FROM pragma_table_info('tiles')", -1, &stmt,
                                nullptr);
        while (rc == SQLITE_OK || rc == SQLITE_ROW) {
            if ((rc = sqlite3_step(stmt)) != SQLITE_ROW)
                break;
            columns.append(QStringLiteral("%1 %2 %3 %4")
                               .arg(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))),
                                    QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1))))
                               .arg(sqlite3_column_int(stmt, 2))
                               .arg(sqlite3_column_int(stmt, 3)));
        }
        if (rc != SQLITE_DONE)
            damage = QStringLiteral("its table cannot be read: ") + QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(stmt);
        const QStringList ours{QStringLiteral("address TEXT 0 1"), QStringLiteral("bytes BLOB 1 0")};
        if (!damage && columns != ours)
            damage = QStringLiteral("its table \"tiles\" has other columns: ") + columns.join(QStringLiteral(", "));
        // Same columns, yet a check, a default or a hidden generated column would run at
        // every write: the table must be declared exactly as this engine declares it.
        if (!damage && tableSql != QLatin1String(tilesTableSql))
            damage = QStringLiteral("its table \"tiles\" is not declared as ours: ") + tableSql.left(200);
    } else if (!damage && !kind.isEmpty()) {
        damage = QStringLiteral("its \"tiles\" is a %1, not a table").arg(kind);
    }
    if (!damage && !others.isEmpty())
        damage = QStringLiteral("it holds what the tile cache did not make: ") + others.join(QStringLiteral(", ")).left(200);
    // Damage inside, behind a sound header and schema, is found now, while the file is as
    // found: once written to (even the switch to WAL writes its header) it is no longer the
    // file to set aside.
    if (!damage) {
        rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &stmt, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            const QString verdict = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
            if (verdict != QLatin1String("ok"))
                damage = QStringLiteral("it is damaged inside: ") + verdict.left(200);
        } else {
            damage = QStringLiteral("it cannot be checked: ") + QString::fromUtf8(sqlite3_errmsg(db));
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return damage;
}

// Moves a damaged store's folder out of the way as "<folder>.damaged-<time>" and makes the
// folder again, empty; false (and the store stays off) when either fails.
bool setAside(const QString &directory, const QString &why)
{
    const QString kept = FileOps::damagedCopyName(directory);
    if (!QDir().rename(directory, kept) || !QDir().mkpath(directory)) {
        qWarning().noquote() << QStringLiteral("The tile store %1 is damaged (%2) and cannot be moved aside; map tiles "
                                               "are not cached.")
                                    .arg(directory, why);
        return false;
    }
    qWarning().noquote() << QStringLiteral("The tile store %1 was damaged (%2); it was kept as %3 and starts empty.")
                                .arg(directory, why, kept);
    return true;
}

bool isDamage(int rc)
{
    const int primary = rc & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Lives on the engine's thread; owns one connection per store.
class TileCacheWorker : public QObject
{
public:
    explicit TileCacheWorker(qint64 limitBytes) : m_limitBytes(limitBytes) {}
    ~TileCacheWorker() override
    {
        for (auto &[dir, db] : m_stores)
            close(db);
    }

    std::optional<QByteArray> read(const QString &directory, const QString &address)
    {
        Db *db = open(directory);
        if (!db)
            return std::nullopt;
        const QByteArray key = address.toUtf8();
        sqlite3_reset(db->read);
        sqlite3_bind_text(db->read, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        std::optional<QByteArray> out;
        const int rc = sqlite3_step(db->read);
        if (rc == SQLITE_ROW) {
            const void *blob = sqlite3_column_blob(db->read, 0);
            const int size = sqlite3_column_bytes(db->read, 0);
            out = QByteArray(static_cast<const char *>(blob), size);
        }
        sqlite3_reset(db->read);
        if (isDamage(rc))
            damaged(directory, db);
        return out;
    }

    void write(const QString &directory, const QString &address, const QByteArray &bytes)
    {
        Db *db = open(directory);
        if (!db)
            return;
        if (m_limitBytes > 0 && db->bytes + bytes.size() > m_limitBytes) {
            if (!db->fullLogged)
                qWarning() << "tile store" << directory << "is at its size limit; new tiles are not stored";
            db->fullLogged = true;
            return;
        }
        const QByteArray key = address.toUtf8();
        sqlite3_reset(db->write);
        sqlite3_bind_text(db->write, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(db->write, 2, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(db->write);
        if (rc != SQLITE_DONE)
            qWarning() << "tile store write failed:" << sqlite3_errmsg(db->handle);
        else
            db->bytes += bytes.size() + key.size();
        sqlite3_reset(db->write);
        if (isDamage(rc))
            damaged(directory, db);
    }

private:
    struct Db {
        sqlite3 *handle = nullptr;
        sqlite3_stmt *read = nullptr;
        sqlite3_stmt *write = nullptr;
        qint64 bytes = 0;
        bool fullLogged = false;
    };

    Db *open(const QString &directory)
    {
        auto it = m_stores.find(directory);
        if (it != m_stores.end())
            return it->second.handle ? &it->second : nullptr;
        Db &db = m_stores[directory];
        if (!QFileInfo(directory).isDir()) {
            qWarning() << "tile store folder missing:" << directory;
            m_stores.erase(directory);
            return nullptr;
        }
        const QString file = QDir(directory).filePath(QLatin1String(tilesFile));
        if (const auto damage = damageOf(file); damage && !setAside(directory, *damage)) {
            m_stores.erase(directory);
            return nullptr;
        }
        const QByteArray path = file.toUtf8();
        if (sqlite3_open_v2(path.constData(), &db.handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
            != SQLITE_OK) {
            qWarning() << "tile store cannot be opened:" << path << sqlite3_errmsg(db.handle);
            sqlite3_close(db.handle);
            db.handle = nullptr;
            return nullptr;
        }
        // A tile cache may lose its last writes in a crash; it must not slow the map.
        sqlite3_exec(db.handle, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
        const QByteArray schema = QByteArray(tilesTableSql).replace("CREATE TABLE", "CREATE TABLE IF NOT EXISTS");
        if (sqlite3_exec(db.handle, schema.constData(), nullptr, nullptr, nullptr) != SQLITE_OK
            || sqlite3_prepare_v2(db.handle, "SELECT bytes FROM tiles WHERE address = ?1", -1, &db.read, nullptr)
                   != SQLITE_OK
            || sqlite3_prepare_v2(db.handle, "INSERT OR REPLACE INTO tiles (address, bytes) VALUES (?1, ?2)", -1,
                                  &db.write, nullptr)
                   != SQLITE_OK) {
            qWarning() << "tile store cannot be prepared:" << sqlite3_errmsg(db.handle);
            close(db);
            return nullptr;
        }
        sqlite3_stmt *size = nullptr;
        if (sqlite3_prepare_v2(db.handle, "SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size()",
                               -1, &size, nullptr)
                == SQLITE_OK
            && sqlite3_step(size) == SQLITE_ROW)
            db.bytes = sqlite3_column_int64(size, 0);
        sqlite3_finalize(size);
        return &db;
    }

    static void close(Db &db)
    {
        sqlite3_finalize(db.read);
        sqlite3_finalize(db.write);
        sqlite3_close(db.handle);
        db = Db{};
    }

    // Damage met while in use: the store is set aside and the next use makes a new one.
    void damaged(const QString &directory, Db *db)
    {
        const QString why = QString::fromUtf8(sqlite3_errmsg(db->handle));
        close(*db);
        m_stores.erase(directory);
        setAside(directory, why);
    }

    qint64 m_limitBytes;
    std::map<QString, Db> m_stores;
};

struct Engine {
    bool initialised = false;
    QString root;
    qint64 maxSizeKb = 0;
    std::unique_ptr<QThread> thread;
    TileCacheWorker *worker = nullptr; // deleted once its thread has finished

    ~Engine() { stopThread(); }

    void stopThread()
    {
        if (!thread)
            return;
        thread->quit();
        thread->wait();
        // Its thread has ended, so nothing runs on the worker any more. A deferred delete
        // would be dropped when this runs after the application object is gone (at exit).
        delete worker;
        thread.reset();
        worker = nullptr;
    }
};

std::mutex &engineMutex()
{
    static std::mutex m;
    return m;
}

Engine &engine()
{
    static Engine e;
    return e;
}

TileCacheWorker *runningWorker()
{
    std::lock_guard lock(engineMutex());
    return engine().thread ? engine().worker : nullptr;
}

} // namespace

bool TileStore::exists() const
{
    return !m_directory.isEmpty() && QFileInfo(m_directory).isDir();
}

void TileStore::create() const
{
    if (m_directory.isEmpty())
        throw TileStoreError("tile store without a folder");
    if (!QDir().mkpath(m_directory))
        throw TileStoreError("cannot create the tile store folder " + m_directory.toStdString());
}

void TileStore::read(const QString &address, QObject *context,
                     std::function<void(std::optional<QByteArray>)> done) const
{
    TileCacheWorker *worker = runningWorker();
    if (!worker || m_directory.isEmpty()) {
        // Answered on the next turn, as a real read would be.
        QMetaObject::invokeMethod(context, [done = std::move(done)] { done(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    QPointer<QObject> guard(context);
    QMetaObject::invokeMethod(
        worker,
        [worker, directory = m_directory, address, guard, done = std::move(done)]() mutable {
            std::optional<QByteArray> bytes = worker->read(directory, address);
            if (!guard)
                return;
            QMetaObject::invokeMethod(
                guard.data(), [done = std::move(done), bytes = std::move(bytes)] { done(bytes); },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void TileStore::write(const QString &address, const QByteArray &bytes) const
{
    TileCacheWorker *worker = runningWorker();
    if (!worker || m_directory.isEmpty())
        return;
    QMetaObject::invokeMethod(
        worker, [worker, directory = m_directory, address, bytes] { worker->write(directory, address, bytes); },
        Qt::QueuedConnection);
}

void TileCacheEngine::initialise(const QString &rootFolder, qint64 maxDatabaseSizeKb)
{
    if (rootFolder.isEmpty())
        throw TileStoreError("tile cache without a root folder");
    if (!QDir().mkpath(rootFolder) || !QFileInfo(rootFolder).isDir())
        throw TileStoreError("cannot create the tile cache folder " + rootFolder.toStdString());
    std::lock_guard lock(engineMutex());
    Engine &e = engine();
    e.initialised = true;
    e.root = QDir(rootFolder).absolutePath();
    e.maxSizeKb = maxDatabaseSizeKb;
    if (!e.thread) {
        e.thread = std::make_unique<QThread>();
        e.thread->setObjectName(QStringLiteral("tile-cache"));
        e.worker = new TileCacheWorker(maxDatabaseSizeKb * 1024);
        e.worker->moveToThread(e.thread.get());
        e.thread->start();
    }
}

bool TileCacheEngine::isInitialised()
{
    return engine().initialised;
}

bool TileCacheEngine::isRunning()
{
    return runningWorker() != nullptr;
}

QString TileCacheEngine::rootFolder()
{
    return engine().root;
}

qint64 TileCacheEngine::maxDatabaseSizeKb()
{
    return engine().maxSizeKb;
}

TileStore TileCacheEngine::store(const QString &name)
{
    const Engine &e = engine();
    if (!e.initialised)
        throw TileStoreError("the tile cache has not been initialised");
    // Store names become folder names: nothing that could leave the root.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')))
        throw TileStoreError("invalid tile store name \"" + name.toStdString() + "\"");
    return TileStore(name, QDir(e.root).filePath(name));
}

void TileCacheEngine::waitForIdle()
{
    TileCacheWorker *worker = runningWorker();
    if (!worker)
        return;
    QMetaObject::invokeMethod(worker, [] {}, Qt::BlockingQueuedConnection);
}

void TileCacheEngine::stop()
{
    std::lock_guard lock(engineMutex());
    engine().stopThread();
}

void TileCacheEngine::resetForTests()
{
    std::lock_guard lock(engineMutex());
    engine().stopThread();
    engine().initialised = false;
    engine().root.clear();
    engine().maxSizeKb = 0;
}
