#include "platform/tile_store.h"

#include "platform/file_ops.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
#include <sqlite3.h>

namespace {

constexpr const char *tilesFile = "tiles.sqlite";
// SQLite keeps this text as the table's declaration, whether made with IF NOT EXISTS or not.
constexpr const char *tilesTableSql = "CREATE TABLE tiles (address TEXT PRIMARY KEY, bytes BLOB NOT NULL)";
constexpr const char *readTileSql = "SELECT bytes FROM tiles WHERE address = ?1";
// Every connection's page cache, set explicitly: SQLite takes the size a file's header
// asks for, without bound (a check of a 600 MB store whose header asked for it held
// 634 MB). This is SQLite's own default, in KiB.
constexpr const char *boundPageCacheSql = "PRAGMA cache_size = -2000";
// Tile writes waiting for a store's page check, at most (bytes); later ones are dropped.
constexpr qint64 maxWaitingBytes = 32 << 20;

// What a look at a store's file found.
struct Verdict {
    enum Kind {
        Sound,
        Damaged,  // not what this engine made, or broken: set aside
        Unusable, // cannot be used now (locked, a folder we may not write): left as it is
        Broken,   // the page check was broken off (stop)
    };
    Kind kind = Sound;
    QString why;
};

bool isDamage(int rc)
{
    const int primary = rc & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// An SQLite failure while looking: damage only when SQLite says the file is damaged or
// no database. Anything else (locked by another program, a -shm that cannot be made in
// a read-only folder, a read error) says nothing about the file.
Verdict failure(sqlite3 *db, int rc, const QString &what)
{
    const QString why = what + QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    return {isDamage(rc) ? Verdict::Damaged : Verdict::Unusable, why};
}

// A link in place of one of the store's files is never followed. SQLite opens the store
// where a link named tiles.sqlite points, creating it there when missing, and refuses a
// link in place of its -wal or -shm file, which would keep the store unusable for good.
std::optional<QString> linkIn(const QString &file)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
        const QString name = file + QLatin1String(suffix);
        std::error_code error;
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(name.toStdU16String(), error)))
            return QStringLiteral("%1 is a link (to %2), which the tile cache does not follow")
                .arg(QFileInfo(name).fileName(), QFileInfo(name).symLinkTarget());
    }
    return std::nullopt;
}

// Why the store's file cannot be ours by its size and header, or nothing when it can;
// `missing` tells a missing or empty file (a store still to be made).
std::optional<QString> headerDamage(const QString &path, bool *missing)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        *missing = !file.exists();
        if (*missing)
            return std::nullopt;
        return QStringLiteral("it cannot be read: ") + file.errorString();
    }
    const qint64 size = file.size();
    const QByteArray header = file.read(100);
    file.close();
    *missing = size == 0;
    if (*missing)
        return std::nullopt;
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
    return std::nullopt;
}

// Opens `path` read only, its page cache bounded (which reads the schema).
int openReadOnly(const QByteArray &path, sqlite3 **db)
{
    int rc = sqlite3_open_v2(path.constData(), db, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(*db, boundPageCacheSql, nullptr, nullptr, nullptr);
    return rc;
}

// Whether the schema on `db` holds nothing but what this engine makes: the table "tiles"
// as it declares it and the index of its key, or nothing at all (`hasTiles` tells which).
// Any other object runs or costs something at our reads and writes (a trigger may never
// end, and a store that never answers keeps the program from exiting).
Verdict schemaVerdict(sqlite3 *db, bool *hasTiles)
{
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
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        return failure(db, rc, QStringLiteral("its schema cannot be read: "));
    // The same declaration makes the same columns; a check, a default or a hidden
    // generated column would run at every write. Another is told apart by its columns.
    if (kind == QLatin1String("table") && tableSql != QLatin1String(tilesTableSql)) {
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
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            return failure(db, rc, QStringLiteral("its table cannot be read: "));
        const QStringList ours{QStringLiteral("address TEXT 0 1"), QStringLiteral("bytes BLOB 1 0")};
        if (columns != ours)
            return {Verdict::Damaged,
                    QStringLiteral("its table \"tiles\" has other columns: ") + columns.join(QStringLiteral(", "))};
        return {Verdict::Damaged, QStringLiteral("its table \"tiles\" is not declared as ours: ") + tableSql.left(200)};
    }
    if (!kind.isEmpty() && kind != QLatin1String("table"))
        return {Verdict::Damaged, QStringLiteral("its \"tiles\" is a %1, not a table").arg(kind)};
    if (!others.isEmpty())
        return {Verdict::Damaged,
                QStringLiteral("it holds what the tile cache did not make: ") + others.join(QStringLiteral(", ")).left(200)};
    *hasTiles = kind == QLatin1String("table");
    return {};
}

// A page check on its way: the connection it runs on, so that it can be broken off.
struct PageCheck {
    std::mutex mutex;
    sqlite3 *db = nullptr;
    std::atomic_bool cancelled = false;
    std::thread thread;
    bool counted = true; // among the checks waitForIdle() waits for
};

// SQLite's quick check of every page of `path`, on a read-only connection of its own.
Verdict checkPages(const QByteArray &path, PageCheck &check)
{
    sqlite3 *db = nullptr;
    int rc = openReadOnly(path, &db);
    if (rc != SQLITE_OK) {
        Verdict v = failure(db, rc, QStringLiteral("it cannot be checked: "));
        sqlite3_close(db);
        return v;
    }
    {
        std::lock_guard lock(check.mutex);
        check.db = db;
    }
    // sqlite3_interrupt() is forgotten when no statement runs yet; this catches the
    // moment before the check starts.
    sqlite3_progress_handler(
        db, 1, [](void *c) { return static_cast<PageCheck *>(c)->cancelled.load() ? 1 : 0; }, &check);
    sqlite3_stmt *stmt = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &stmt, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(stmt);
    Verdict v;
    if (rc == SQLITE_ROW) {
        const QString found = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        if (found != QLatin1String("ok"))
            v = {Verdict::Damaged, QStringLiteral("it is damaged inside: ") + found.left(200)};
    } else if (check.cancelled) {
        v = {Verdict::Broken, {}};
    } else if (isDamage(rc)) {
        v = {Verdict::Damaged, QStringLiteral("it is damaged inside: ") + QString::fromUtf8(sqlite3_errmsg(db))};
    } else {
        v = failure(db, rc, QStringLiteral("it cannot be checked: "));
    }
    sqlite3_finalize(stmt);
    {
        std::lock_guard lock(check.mutex);
        check.db = nullptr;
    }
    sqlite3_close(db);
    return v;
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

// A store that cannot be used now (locked, a folder we may not write) is left as it is.
void notStoredThisRun(const QString &directory, const QString &why)
{
    qWarning().noquote() << QStringLiteral("The tile store %1 cannot be used now (%2); map tiles are not stored this run.")
                                .arg(directory, why);
}

// The page checks that have not given their verdict yet, for waitForIdle().
struct Unsettled {
    std::mutex mutex;
    std::condition_variable settled;
    int checks = 0;
    std::function<void()> hook;
};

Unsettled &unsettled()
{
    static Unsettled u;
    return u;
}

// Lives on the engine's thread; owns the connections of each store.
class TileCacheWorker : public QObject
{
public:
    explicit TileCacheWorker(qint64 limitBytes) : m_limitBytes(limitBytes) {}
    ~TileCacheWorker() override
    {
        for (auto &[dir, store] : m_stores) {
            close(store);
            settle(store.check);
        }
    }

    // Opens the store ahead of its first use (at start-up), so that the first tile waits
    // for nothing but its own read.
    void prepare(const QString &directory) { storeOf(directory); }

    std::optional<QByteArray> read(const QString &directory, const QString &address)
    {
        Store *store = storeOf(directory);
        if (store)
            startCheckIfDue(directory, *store);
        if (!store || !store->read)
            return std::nullopt;
        const QByteArray key = address.toUtf8();
        sqlite3_reset(store->read);
        sqlite3_bind_text(store->read, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        std::optional<QByteArray> out;
        const int rc = sqlite3_step(store->read);
        if (rc == SQLITE_ROW) {
            const void *blob = sqlite3_column_blob(store->read, 0);
            const int size = sqlite3_column_bytes(store->read, 0);
            out = QByteArray(static_cast<const char *>(blob), size);
        }
        sqlite3_reset(store->read);
        if (isDamage(rc))
            damaged(directory, *store);
        return out;
    }

    void write(const QString &directory, const QString &address, const QByteArray &bytes)
    {
        Store *store = storeOf(directory);
        if (!store)
            return;
        startCheckIfDue(directory, *store);
        if (store->check) {
            if (store->waitingBytes + bytes.size() > maxWaitingBytes) {
                if (!store->dropLogged)
                    qWarning() << "tile store" << directory << "is still being checked; new tiles are not stored meanwhile";
                store->dropLogged = true;
                return;
            }
            store->waitingBytes += bytes.size();
            store->waiting.emplace_back(address, bytes);
            return;
        }
        if (!store->write)
            return; // not stored this run
        if (m_limitBytes > 0 && store->bytes + bytes.size() > m_limitBytes) {
            if (!store->fullLogged)
                qWarning() << "tile store" << directory << "is at its size limit; new tiles are not stored";
            store->fullLogged = true;
            return;
        }
        const QByteArray key = address.toUtf8();
        sqlite3_reset(store->write);
        sqlite3_bind_text(store->write, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(store->write, 2, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(store->write);
        if (rc != SQLITE_DONE)
            qWarning() << "tile store write failed:" << sqlite3_errmsg(store->handle);
        else
            store->bytes += bytes.size() + key.size();
        sqlite3_reset(store->write);
        if (isDamage(rc))
            damaged(directory, *store);
    }

    void remove(const QString &directory, const QString &address)
    {
        Store *store = storeOf(directory);
        if (!store || !store->handle)
            return;
        startCheckIfDue(directory, *store);
        if (store->check || !store->write)
            return; // nothing is changed before the page check's verdict, nor in a store not written
        const QByteArray key = address.toUtf8();
        sqlite3_stmt *stmt = nullptr;
        int rc = sqlite3_prepare_v2(store->handle, "DELETE FROM tiles WHERE address = ?1", -1, &stmt, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_bind_text(stmt, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
            rc = sqlite3_step(stmt);
        }
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            qWarning() << "tile store removal failed:" << sqlite3_errmsg(store->handle);
        if (isDamage(rc))
            damaged(directory, *store);
    }

private:
    struct Store {
        // Read only until the page check finds the file sound, then also for writes.
        sqlite3 *handle = nullptr;
        sqlite3_stmt *read = nullptr;  // none: every read answers "not stored"
        sqlite3_stmt *write = nullptr; // none: writes wait for the check, or are dropped
        qint64 bytes = 0;
        bool fullLogged = false;
        bool checkDue = false;            // opened read only, its page check not yet started
        std::shared_ptr<PageCheck> check; // while the page check runs
        std::vector<std::pair<QString, QByteArray>> waiting;
        qint64 waitingBytes = 0;
        bool dropLogged = false;
    };

    // The store of `directory`, opened at its first use; none while its folder is missing.
    Store *storeOf(const QString &directory)
    {
        auto it = m_stores.find(directory);
        if (it != m_stores.end())
            return &it->second;
        if (!QFileInfo(directory).isDir()) {
            qWarning() << "tile store folder missing:" << directory;
            return nullptr;
        }
        Store &store = m_stores[directory];
        open(directory, store);
        return &store;
    }

    // Everything but the page check is done here, before the first read: the file is
    // looked at, opened read only and its schema checked. Only the writable connection,
    // made once the page check finds the file sound, changes the file (even its switch
    // to WAL writes the header), so a store set aside is the file as found.
    void open(const QString &directory, Store &store)
    {
        const QString file = QDir(directory).filePath(QLatin1String(tilesFile));
        const QByteArray path = file.toUtf8();
        Verdict found;
        bool missing = false;
        if (const auto link = linkIn(file)) {
            found = {Verdict::Damaged, *link};
        } else if (const auto damage = headerDamage(file, &missing)) {
            found = {Verdict::Damaged, *damage};
        } else if (!missing) {
            bool hasTiles = false;
            const int rc = openReadOnly(path, &store.handle);
            found = rc != SQLITE_OK ? failure(store.handle, rc, QStringLiteral("it cannot be read: "))
                                    : schemaVerdict(store.handle, &hasTiles);
            if (found.kind == Verdict::Sound && hasTiles) {
                const int prc = sqlite3_prepare_v2(store.handle, readTileSql, -1,
                                                   &store.read, nullptr);
                if (prc != SQLITE_OK)
                    found = failure(store.handle, prc, QStringLiteral("it cannot be read: "));
            }
            if (found.kind == Verdict::Sound) {
                // The page check waits for the store's first use: a store opened at start-up
                // and never shown costs no read of its whole file.
                store.checkDue = true;
                return;
            }
            close(store);
        }
        if (found.kind == Verdict::Unusable) {
            notStoredThisRun(directory, found.why);
            return;
        }
        if (found.kind == Verdict::Damaged && !setAside(directory, found.why))
            return;
        makeWritable(directory, store);
    }

    // The page check starts at the store's first read or write, once the requests already
    // sent are answered: those are the view that first used the store, and its file is
    // read for them first. Writes wait for the check's verdict from now on.
    void startCheckIfDue(const QString &directory, Store &store)
    {
        if (!store.checkDue)
            return;
        store.checkDue = false;
        auto check = std::make_shared<PageCheck>();
        store.check = check;
        {
            std::lock_guard lock(unsettled().mutex);
            ++unsettled().checks;
        }
        QMetaObject::invokeMethod(
            this,
            [this, directory, check] {
                auto it = m_stores.find(directory);
                if (it == m_stores.end() || it->second.check != check)
                    return; // set aside meanwhile
                std::function<void()> hook;
                {
                    std::lock_guard lock(unsettled().mutex);
                    hook = unsettled().hook;
                }
                const QByteArray path = QDir(directory).filePath(QLatin1String(tilesFile)).toUtf8();
                check->thread = std::thread([this, directory, check, path, hook] {
                    if (hook)
                        hook();
                    const Verdict verdict = checkPages(path, *check);
                    QMetaObject::invokeMethod(
                        this, [this, directory, check, verdict] { checked(directory, check, verdict); },
                        Qt::QueuedConnection);
                });
            },
            Qt::QueuedConnection);
    }

    void checked(const QString &directory, const std::shared_ptr<PageCheck> &check, const Verdict &verdict)
    {
        auto it = m_stores.find(directory);
        if (it == m_stores.end() || it->second.check != check)
            return; // set aside meanwhile
        Store &store = it->second;
        store.check.reset();
        const auto waiting = std::move(store.waiting);
        store.waiting.clear();
        store.waitingBytes = 0;
        switch (verdict.kind) {
        case Verdict::Sound:
            makeWritable(directory, store);
            break;
        case Verdict::Damaged:
            close(store);
            m_stores.erase(it);
            setAside(directory, verdict.why); // the next use makes a new store
            break;
        case Verdict::Unusable:
            // Reads go on from the file as found.
            notStoredThisRun(directory, verdict.why);
            break;
        case Verdict::Broken:
            break;
        }
        for (const auto &[address, bytes] : waiting)
            write(directory, address, bytes);
        settle(check);
    }

    // Opens the store for writing (and reading), making its file when missing; on failure
    // the read-only connection, if any, goes on answering reads and nothing is stored.
    void makeWritable(const QString &directory, Store &store)
    {
        const QByteArray path = QDir(directory).filePath(QLatin1String(tilesFile)).toUtf8();
        Store next;
        int rc = sqlite3_open_v2(path.constData(), &next.handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(next.handle, boundPageCacheSql, nullptr, nullptr, nullptr);
        // A tile cache may lose its last writes in a crash; it must not slow the map.
        if (rc == SQLITE_OK)
            sqlite3_exec(next.handle, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
        const QByteArray schema = QByteArray(tilesTableSql).replace("CREATE TABLE", "CREATE TABLE IF NOT EXISTS");
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(next.handle, schema.constData(), nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_prepare_v2(next.handle, readTileSql, -1, &next.read, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_prepare_v2(next.handle, "INSERT OR REPLACE INTO tiles (address, bytes) VALUES (?1, ?2)", -1,
                                    &next.write, nullptr);
        // SQLite opens a file it may not write read only, without a word.
        if (rc == SQLITE_OK && sqlite3_db_readonly(next.handle, "main") == 1)
            rc = SQLITE_READONLY;
        if (rc != SQLITE_OK) {
            notStoredThisRun(directory, failure(next.handle, rc, QStringLiteral("it cannot be written: ")).why);
            close(next);
            return;
        }
        sqlite3_stmt *size = nullptr;
        if (sqlite3_prepare_v2(next.handle, "SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size()",
                               -1, &size, nullptr)
                == SQLITE_OK
            && sqlite3_step(size) == SQLITE_ROW)
            next.bytes = sqlite3_column_int64(size, 0);
        sqlite3_finalize(size);
        close(store);
        store = std::move(next);
    }

    static void close(Store &store)
    {
        sqlite3_finalize(store.read);
        sqlite3_finalize(store.write);
        sqlite3_close(store.handle);
        store.handle = nullptr;
        store.read = nullptr;
        store.write = nullptr;
    }

    // Breaks off a page check still running, waits for its thread and counts it settled.
    static void settle(const std::shared_ptr<PageCheck> &check)
    {
        if (!check)
            return;
        {
            std::lock_guard lock(check->mutex);
            check->cancelled = true;
            if (check->db)
                sqlite3_interrupt(check->db);
        }
        if (check->thread.joinable())
            check->thread.join();
        if (!check->counted)
            return;
        check->counted = false;
        std::lock_guard lock(unsettled().mutex);
        --unsettled().checks;
        unsettled().settled.notify_all();
    }

    // Damage met while in use: the store is set aside and the next use makes a new one.
    // Writes waiting for its page check are dropped.
    void damaged(const QString &directory, Store &store)
    {
        const QString why = QStringLiteral("it is damaged inside: ") + QString::fromUtf8(sqlite3_errmsg(store.handle));
        const std::shared_ptr<PageCheck> check = store.check;
        settle(check); // its thread reads the file we move
        close(store);
        m_stores.erase(directory);
        setAside(directory, why);
    }

    qint64 m_limitBytes;
    std::map<QString, Store> m_stores;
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
    // The context lives on the UI thread and may go away while the store reads: the answer is
    // posted to the application object and given only if the context is still there then,
    // never posted to the context from the store's thread.
    QPointer<QObject> guard(context);
    QMetaObject::invokeMethod(
        worker,
        [worker, directory = m_directory, address, guard, done = std::move(done)]() mutable {
            std::optional<QByteArray> bytes = worker->read(directory, address);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [guard, done = std::move(done), bytes = std::move(bytes)] {
                    if (guard)
                        done(bytes);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void TileStore::open() const
{
    TileCacheWorker *worker = runningWorker();
    if (!worker || m_directory.isEmpty())
        return;
    QMetaObject::invokeMethod(worker, [worker, directory = m_directory] { worker->prepare(directory); },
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

void TileStore::remove(const QString &address) const
{
    TileCacheWorker *worker = runningWorker();
    if (!worker || m_directory.isEmpty())
        return;
    QMetaObject::invokeMethod(
        worker, [worker, directory = m_directory, address] { worker->remove(directory, address); }, Qt::QueuedConnection);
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
    // Writes sent so far may wait for a page check; its verdict, handled on the worker's
    // thread, stores them (or drops them) before the check counts as settled.
    std::unique_lock lock(unsettled().mutex);
    unsettled().settled.wait(lock, [] { return unsettled().checks == 0; });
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

void TileCacheEngine::setCheckHookForTests(std::function<void()> hook)
{
    std::lock_guard lock(unsettled().mutex);
    unsettled().hook = std::move(hook);
}
