#include "platform/tile_store.h"

// A store's states and the moves between them. Each store (a folder under the root) is in
// exactly one; every move is made by TileCacheWorker::move(), and each step asserts the state
// it expects. All of it happens on the engine's thread, but for the page check's own thread.
//
//   Inspecting       Its file is looked at (tile_store_inspection.h): nothing but regular files
//                    at its four names, its header, its schema on a read-only connection. Done
//                    in one go at the store's first request (at start-up: open()).
//     -> Opened           header and schema are ours
//     -> Writable         no file or an empty one: the writable connection makes it
//     -> Inspecting       damaged, not ours or a link: the folder is set aside and made again,
//                         and its new, empty file is inspected; a crash's rollback journal is
//                         rolled back by SQLite on a writable connection opened for that alone
//                         (once a run); the file changed while it was looked at
//     -> NotCached        it cannot be set aside; a FIFO, device, socket or folder at one of
//                         its names (never opened); unreadable, locked, or a journal that cannot
//                         be rolled back: no connection could read it
//   Opened           Read only: reads are answered from the file as found. The page check
//                    waits for the store's first read or write, so that a store opened at
//                    start-up and never shown costs no read of its whole file.
//     -> Checking         its first read, write or removal
//   Checking         The page check runs on a thread of its own; reads go on, writes and
//                    removals wait for its verdict, in the order sent, up to 32 MB.
//     -> Writable         sound, and the file at the path is still the file inspected
//     -> Inspecting       damaged (the verdict, or a read): set aside as above; another file
//                         was put in its place: that one is inspected, the first never written
//     -> ReadOnlyThisRun  busy or unreadable (the check's own verdict), or it may not be written
//     -> NotCached        damaged and it cannot be set aside; no regular file any more
//   Writable         Reads and writes on the writable connection.
//     -> Inspecting       damage met in use: set aside
//     -> ReadOnlyThisRun  a write fails (a folder we may not write, a full disk, a lock)
//     -> NotCached        damaged and it cannot be set aside
//   ReadOnlyThisRun  Reads go on from the connection there is; nothing is stored and nothing
//                    set aside; the file is checked again next run.
//     -> NotCached        damage met on a read
//   NotCached        No connection: nothing read, nothing stored, no further check this run.
//
// Each way into ReadOnlyThisRun and NotCached is logged once (a store leaves neither again).

#include "platform/file_ops.h"
#include "platform/tile_store_inspection.h"
#include "platform/ui_answer.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>
#include <sqlite3.h>

namespace {

using TileStoreInspection::Connection;
using TileStoreInspection::Finding;
using TileStoreInspection::Identity;

constexpr const char *tilesFile = "tiles.sqlite";
constexpr const char *readTileSql = "SELECT bytes FROM tiles WHERE address = ?1";
constexpr const char *writeTileSql = "INSERT OR REPLACE INTO tiles (address, bytes) VALUES (?1, ?2)";
constexpr const char *removeTileSql = "DELETE FROM tiles WHERE address = ?1";
// Tile writes waiting for a store's page check, at most (bytes); later ones are dropped.
constexpr qint64 maxWaitingBytes = 32 << 20;
// A file that changes while it is looked at is looked at again, this often a run at most.
constexpr int maxLooksAgain = 3;

enum class State { Inspecting, Opened, Checking, Writable, ReadOnlyThisRun, NotCached };

// The moves listed at the top of this file, and no others.
bool allowed(State from, State to)
{
    switch (from) {
    case State::Inspecting:
        return to == State::Opened || to == State::Writable || to == State::Inspecting || to == State::NotCached;
    case State::Opened:
        return to == State::Checking;
    case State::Checking:
        return to == State::Writable || to == State::Inspecting || to == State::ReadOnlyThisRun || to == State::NotCached;
    case State::Writable:
        return to == State::Inspecting || to == State::ReadOnlyThisRun || to == State::NotCached;
    case State::ReadOnlyThisRun:
        return to == State::NotCached;
    case State::NotCached:
        return false;
    }
    return false;
}

// The page checks that have not given their verdict yet, for waitForIdle(), and the hooks of tests.
struct Unsettled {
    std::mutex mutex;
    std::condition_variable settled;
    int checks = 0;
    std::function<void()> checkHook;
    std::function<void(TileCacheEngine::TestStep)> stepHook;
    std::atomic_bool stepHooked = false; // spares every read the lock when no test hooks in
};

Unsettled &unsettled()
{
    static Unsettled u;
    return u;
}

void runStepHook(TileCacheEngine::TestStep step)
{
    if (!unsettled().stepHooked)
        return;
    std::function<void(TileCacheEngine::TestStep)> hook;
    {
        std::lock_guard lock(unsettled().mutex);
        hook = unsettled().stepHook;
    }
    if (hook)
        hook(step);
}

// A store's page check: its thread, and its place among the checks waitForIdle() waits for.
struct RunningCheck {
    TileStoreInspection::PageCheck page;
    quint64 generation = 0;
    std::thread thread;
    bool counted = true;

    // Breaks the check off if it still runs and waits for its thread.
    void end()
    {
        {
            std::lock_guard lock(page.mutex);
            page.cancelled = true;
            if (page.db)
                sqlite3_interrupt(page.db);
        }
        if (thread.joinable())
            thread.join();
    }
    // Counts it settled: its verdict is handled and the writes that waited for it are done.
    void settle()
    {
        if (!counted)
            return;
        counted = false;
        std::lock_guard lock(unsettled().mutex);
        --unsettled().checks;
        unsettled().settled.notify_all();
    }
};

// Lives on the engine's thread; owns the connections of each store.
class TileCacheWorker : public QObject
{
public:
    explicit TileCacheWorker(qint64 limitBytes) : m_limitBytes(limitBytes) {}
    ~TileCacheWorker() override
    {
        for (auto &[directory, store] : m_stores) {
            if (store.check) {
                store.check->end();
                store.check->settle();
            }
            closeConnection(store);
        }
    }

    // Opens the store ahead of its first use (at start-up), so that the first tile waits
    // for nothing but its own read.
    void prepare(const QString &directory) { storeOf(directory); }

    std::optional<QByteArray> read(const QString &directory, const QString &address)
    {
        Store *store = storeOf(directory);
        if (!store)
            return std::nullopt;
        if (store->state == State::Opened)
            startCheck(*store);
        if (!store->statements.readTile)
            return std::nullopt; // not cached, or no tile stored yet
        Q_ASSERT(store->state == State::Checking || store->state == State::Writable
                 || store->state == State::ReadOnlyThisRun);
        const QByteArray key = address.toUtf8();
        sqlite3_stmt *stmt = store->statements.readTile;
        sqlite3_reset(stmt);
        sqlite3_bind_text(stmt, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        std::optional<QByteArray> out;
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW)
            out = QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, 0)), sqlite3_column_bytes(stmt, 0));
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            const Finding found = TileStoreInspection::failure(store->db.get(), rc, QStringLiteral("it is damaged inside: "));
            sqlite3_reset(stmt);
            if (found.kind == Finding::Damaged)
                metDamage(*store, found.why); // other failures (a lock, a read error) answer "not stored"
            return out;
        }
        sqlite3_reset(stmt);
        return out;
    }

    void write(const QString &directory, const QString &address, const QByteArray &bytes)
    {
        if (Store *store = storeOf(directory))
            apply(*store, Change{address, bytes});
    }

    void remove(const QString &directory, const QString &address)
    {
        if (Store *store = storeOf(directory))
            apply(*store, Change{address, std::nullopt});
    }

private:
    // A write (with bytes) or a removal (without) of the tile under `address`.
    struct Change {
        QString address;
        std::optional<QByteArray> bytes;
        qint64 size() const { return address.size() + (bytes ? bytes->size() : 0); }
    };

    // A store's statements, all on its one connection; none where the store does not do that.
    struct Statements {
        sqlite3_stmt *readTile = nullptr; // none: every read answers "not stored"
        sqlite3_stmt *writeTile = nullptr;
        sqlite3_stmt *removeTile = nullptr;

        void finalize()
        {
            for (sqlite3_stmt **stmt : {&readTile, &writeTile, &removeTile}) {
                sqlite3_finalize(*stmt);
                *stmt = nullptr;
            }
        }
    };

    struct Store {
        QString directory;
        QString file;
        State state = State::Inspecting;
        Identity identity; // the file inspected (Opened, Checking), then the one written
        // Read only until the page check finds the file sound, then the writable connection.
        Connection db;
        Statements statements;
        qint64 bytes = 0;
        std::shared_ptr<RunningCheck> check; // Checking
        std::vector<Change> waiting;         // Checking: for the check's verdict
        qint64 waitingBytes = 0;
        bool recovered = false; // a crash's journal was rolled back this run
        int looksAgain = 0;
        bool dropLogged = false;
        bool fullLogged = false;
        bool rollbackLogged = false;
    };

    // The store of `directory`, inspected at its first use; none while its folder is missing.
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
        store.directory = directory;
        store.file = QDir(directory).filePath(QLatin1String(tilesFile));
        inspect(store);
        return &store;
    }

    // The one place a store changes state. Leaving a connection behind, dropping the writes
    // that waited and the warning of a store that stores nothing more this run are done here.
    void move(Store &store, State to, const QString &why = {})
    {
        Q_ASSERT(allowed(store.state, to));
        Q_ASSERT(to != State::Checking || store.check);
        Q_ASSERT(store.state != State::Checking || to == State::Checking || !store.check);
        switch (to) {
        case State::Inspecting:
            closeConnection(store);
            break;
        case State::Opened:
        case State::Checking:
        case State::Writable:
            break;
        case State::ReadOnlyThisRun:
            sqlite3_finalize(store.statements.writeTile);
            sqlite3_finalize(store.statements.removeTile);
            store.statements.writeTile = nullptr;
            store.statements.removeTile = nullptr;
            store.waiting.clear();
            store.waitingBytes = 0;
            qWarning().noquote() << QStringLiteral("The tile store %1 %2; the tiles in it are read, but new ones are not "
                                                   "stored this run.")
                                        .arg(store.directory, why);
            break;
        case State::NotCached:
            closeConnection(store);
            store.waiting.clear();
            store.waitingBytes = 0;
            qWarning().noquote() << QStringLiteral("The tile store %1 %2; map tiles are not read from it and not stored "
                                                   "this run.")
                                        .arg(store.directory, why);
            break;
        }
        store.state = to;
    }

    // Looks at the store's file and moves on by what was found.
    void inspect(Store &store)
    {
        Q_ASSERT(store.state == State::Inspecting);
        TileStoreInspection::Inspection found = TileStoreInspection::inspect(store.file);
        switch (found.finding.kind) {
        case Finding::Sound:
            store.identity = found.identity;
            store.db = std::move(found.reader);
            if (found.hasTiles) {
                const int rc = sqlite3_prepare_v2(store.db.get(), readTileSql, -1, &store.statements.readTile, nullptr);
                if (rc != SQLITE_OK) {
                    const Finding failed =
                        TileStoreInspection::failure(store.db.get(), rc, QStringLiteral("it cannot be read: "));
                    if (failed.kind == Finding::Damaged)
                        setAside(store, failed.why);
                    else
                        move(store, State::NotCached, QStringLiteral("cannot be used now (%1)").arg(failed.why));
                    return;
                }
            }
            move(store, State::Opened);
            return;
        case Finding::Missing:
            openWritable(store);
            return;
        case Finding::Damaged:
            setAside(store, found.finding.why);
            return;
        case Finding::HotJournal: {
            QString why = found.finding.why;
            if (!store.recovered) {
                store.recovered = true;
                const std::optional<QString> failed = rollBack(store, found.identity);
                if (!failed) {
                    move(store, State::Inspecting);
                    inspect(store);
                    return;
                }
                why = *failed;
            }
            move(store, State::NotCached, QStringLiteral("was left in the middle of a write and cannot be rolled back (%1)").arg(why));
            return;
        }
        case Finding::Swapped:
            lookAgain(store, found.finding.why);
            return;
        case Finding::NotRegular:
            move(store, State::NotCached, QStringLiteral("cannot be used (%1)").arg(found.finding.why));
            return;
        case Finding::Unusable:
        case Finding::Broken:
            move(store, State::NotCached, QStringLiteral("cannot be used now (%1)").arg(found.finding.why));
            return;
        }
    }

    // Another file is at the path than the one looked at: that one is inspected instead, a few
    // times a run at most (a file that keeps changing is not ours to follow).
    void lookAgain(Store &store, const QString &why)
    {
        Q_ASSERT(store.state == State::Inspecting || store.state == State::Checking);
        if (++store.looksAgain > maxLooksAgain) {
            move(store, State::NotCached, QStringLiteral("keeps changing while it is looked at (%1)").arg(why));
            return;
        }
        qInfo().noquote() << QStringLiteral("The tile store %1: %2; the file there now is looked at.").arg(store.directory, why);
        move(store, State::Inspecting);
        inspect(store);
    }

    // A crash in the middle of a write left a rollback journal that only a writable connection
    // can roll back: one is opened for SQLite's own rollback alone and closed again. Nothing
    // when that is done (or another file is there now), and the file there is inspected as any;
    // else SQLite's words.
    std::optional<QString> rollBack(Store &store, const Identity &inspected)
    {
        Q_ASSERT(store.state == State::Inspecting);
        if (TileStoreInspection::foreignFileAt(store.file))
            return std::nullopt; // the next look says what is there
        Connection db;
        int rc = TileStoreInspection::openConnection(QFile::encodeName(store.file), SQLITE_OPEN_READWRITE, db);
        if (rc == SQLITE_OK && inspected.known() && TileStoreInspection::identityOf(store.file) != inspected)
            return std::nullopt; // another file is there now, not to be written before it is looked at
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(db.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            return TileStoreInspection::sqliteWhy(db.get(), rc);
        qInfo().noquote() << QStringLiteral("The tile store %1 was left in the middle of a write; that write was rolled back.")
                                 .arg(store.directory);
        return std::nullopt;
    }

    // Moves a damaged store's folder out of the way as "<folder>.damaged-<time>" and makes the
    // folder again, empty, whose file is then inspected; when either fails the store is not
    // cached this run, and checked no more.
    void setAside(Store &store, const QString &why)
    {
        Q_ASSERT(store.state == State::Inspecting || store.state == State::Checking || store.state == State::Writable);
        Q_ASSERT(!store.check);
        closeConnection(store); // the file as found, closed before it moves
        const QString kept = FileOps::damagedCopyName(store.directory);
        if (!QDir().rename(store.directory, kept) || !QDir().mkpath(store.directory)) {
            move(store, State::NotCached, QStringLiteral("is damaged (%1) and cannot be moved aside").arg(why));
            return;
        }
        qWarning().noquote() << QStringLiteral("The tile store %1 was damaged (%2); it was kept as %3 and starts empty.")
                                    .arg(store.directory, why, kept);
        move(store, State::Inspecting);
        inspect(store);
    }

    // Opens the store for writing (and reading): a missing file is made (Inspecting), a
    // checked one must still be the file inspected (Checking), else nothing is written to it.
    void openWritable(Store &store)
    {
        Q_ASSERT(store.state == State::Inspecting || store.state == State::Checking);
        const bool making = store.state == State::Inspecting;
        if (TileStoreInspection::foreignFileAt(store.file)) {
            if (store.state == State::Checking)
                move(store, State::Inspecting);
            inspect(store); // tells a link (set aside) from a FIFO (not cached)
            return;
        }
        runStepHook(TileCacheEngine::TestStep::WritableOpening);
        Connection db;
        int rc = TileStoreInspection::openConnection(QFile::encodeName(store.file),
                                                     SQLITE_OPEN_READWRITE | (making ? SQLITE_OPEN_CREATE : 0), db);
        if (rc == SQLITE_OK) {
            // The file SQLite opened is the one at the path now (SQLite opens at once): it must
            // be the one inspected, or for a store being made, still empty.
            const Identity now = TileStoreInspection::identityOf(store.file);
            const bool same = making ? QFileInfo(store.file).size() == 0 : now == store.identity;
            if (!same) {
                db.reset();
                lookAgain(store, making ? QStringLiteral("a file was put where it was being made")
                                        : QStringLiteral("another file was put in its place before it was written"));
                return;
            }
            store.identity = now;
        }
        Statements statements;
        QString why;
        if (rc == SQLITE_OK)
            rc = readyToWrite(store, db.get(), statements, &why);
        else
            why = TileStoreInspection::sqliteWhy(db.get(), rc);
        if (rc != SQLITE_OK) {
            statements.finalize();
            const bool damaged = TileStoreInspection::failure(db.get(), rc, {}).kind == Finding::Damaged;
            db.reset();
            if (damaged)
                setAside(store, QStringLiteral("it is damaged inside: ") + why);
            else if (store.db) // the read-only connection of a checked store reads on
                move(store, State::ReadOnlyThisRun, QStringLiteral("cannot be written (%1)").arg(why));
            else
                move(store, State::NotCached, QStringLiteral("cannot be written (%1)").arg(why));
            return;
        }
        sqlite3_stmt *size = nullptr;
        if (sqlite3_prepare_v2(db.get(), "SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size()", -1,
                               &size, nullptr)
                == SQLITE_OK
            && sqlite3_step(size) == SQLITE_ROW)
            store.bytes = sqlite3_column_int64(size, 0);
        sqlite3_finalize(size);
        closeConnection(store);
        store.db = std::move(db);
        store.statements = statements;
        move(store, State::Writable);
    }

    // Makes the writable connection `db` ready: WAL asked for, the table made when missing,
    // the statements prepared. SQLite's answer, and its words in `why` when it is no.
    int readyToWrite(Store &store, sqlite3 *db, Statements &statements, QString *why)
    {
        // SQLite opens a file it may not write read only, without a word.
        if (sqlite3_db_readonly(db, "main") == 1) {
            *why = QStringLiteral("the file may not be written");
            return SQLITE_READONLY;
        }
        // A tile cache may lose its last writes in a crash; it must not slow the map. A store
        // that stays in rollback mode (a file system without shared memory) still works.
        int rc = journalToWal(store, db);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        const QByteArray schema =
            QByteArray(TileStoreInspection::tilesTableSql).replace("CREATE TABLE", "CREATE TABLE IF NOT EXISTS");
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(db, schema.constData(), nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_prepare_v2(db, readTileSql, -1, &statements.readTile, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_prepare_v2(db, writeTileSql, -1, &statements.writeTile, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_prepare_v2(db, removeTileSql, -1, &statements.removeTile, nullptr);
        if (rc != SQLITE_OK)
            *why = TileStoreInspection::sqliteWhy(db, rc);
        return rc;
    }

    // Asks for WAL and reads the answer: an error is the store's (it cannot be written);
    // another journal mode is logged once and the store goes on in it.
    int journalToWal(Store &store, sqlite3 *db)
    {
        sqlite3_stmt *stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &stmt, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_step(stmt);
        QString mode;
        if (rc == SQLITE_ROW) {
            mode = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))).toLower();
            rc = SQLITE_OK;
        }
        sqlite3_finalize(stmt);
        if (rc == SQLITE_OK && mode != QLatin1String("wal") && !store.rollbackLogged) {
            store.rollbackLogged = true;
            qInfo().noquote() << QStringLiteral("The tile store %1 stays in journal mode \"%2\": its file system gives "
                                                "no WAL.")
                                     .arg(store.directory, mode);
        }
        return rc;
    }

    // The page check starts at the store's first read or write, once the requests already
    // sent are answered: those are the view that first used the store, and its file is
    // read for them first. Writes wait for the check's verdict from now on.
    void startCheck(Store &store)
    {
        Q_ASSERT(store.state == State::Opened);
        auto check = std::make_shared<RunningCheck>();
        check->generation = ++m_checks;
        {
            std::lock_guard lock(unsettled().mutex);
            ++unsettled().checks;
        }
        store.check = check;
        move(store, State::Checking);
        QMetaObject::invokeMethod(
            this,
            [this, directory = store.directory, check] {
                auto it = m_stores.find(directory);
                if (it == m_stores.end() || it->second.check != check)
                    return; // superseded meanwhile, and settled by whoever did
                std::function<void()> hook;
                {
                    std::lock_guard lock(unsettled().mutex);
                    hook = unsettled().checkHook;
                }
                check->thread =
                    std::thread([this, directory, file = it->second.file, identity = it->second.identity, check, hook] {
                        if (hook)
                            hook();
                        const Finding found = TileStoreInspection::checkPages(file, identity, check->page);
                        QMetaObject::invokeMethod(
                            this, [this, directory, check, found] { checked(directory, check, found); },
                            Qt::QueuedConnection);
                    });
            },
            Qt::QueuedConnection);
    }

    // The page check's verdict; a superseded check's writes nothing.
    void checked(const QString &directory, const std::shared_ptr<RunningCheck> &check, const Finding &found)
    {
        auto it = m_stores.find(directory);
        if (it == m_stores.end() || it->second.check != check)
            return;
        Store &store = it->second;
        Q_ASSERT(store.state == State::Checking);
        std::vector<Change> waiting = endCheck(store);
        switch (found.kind) {
        case Finding::Sound:
            openWritable(store);
            break;
        case Finding::Damaged:
            setAside(store, found.why);
            break;
        case Finding::Swapped:
            lookAgain(store, found.why);
            break;
        case Finding::NotRegular:
            move(store, State::NotCached, QStringLiteral("cannot be used (%1)").arg(found.why));
            break;
        case Finding::Missing:
        case Finding::Unusable:
        case Finding::HotJournal:
        case Finding::Broken:
            // Reads go on from the file as found.
            move(store, State::ReadOnlyThisRun, QStringLiteral("cannot be used now (%1)").arg(found.why));
            break;
        }
        replay(store, std::move(waiting));
        check->settle(); // after the waiting writes: waitForIdle() finds them done
    }

    // Ends the store's page check (broken off if it still runs) and hands over the writes
    // that waited for it.
    std::vector<Change> endCheck(Store &store)
    {
        Q_ASSERT(store.state == State::Checking && store.check);
        store.check->end();
        store.check.reset();
        std::vector<Change> waiting = std::move(store.waiting);
        store.waiting.clear();
        store.waitingBytes = 0;
        return waiting;
    }

    void replay(Store &store, std::vector<Change> waiting)
    {
        for (Change &change : waiting)
            apply(store, std::move(change));
    }

    void apply(Store &store, Change change)
    {
        switch (store.state) {
        case State::Inspecting:
            Q_ASSERT(!"a store is inspected in one go");
            return;
        case State::Opened:
            startCheck(store);
            [[fallthrough]];
        case State::Checking:
            if (store.waitingBytes + change.size() > maxWaitingBytes) {
                if (!store.dropLogged)
                    qWarning() << "tile store" << store.directory << "is still being checked; new tiles are not stored meanwhile";
                store.dropLogged = true;
                return;
            }
            store.waitingBytes += change.size();
            store.waiting.push_back(std::move(change));
            return;
        case State::Writable:
            commit(store, change);
            return;
        case State::ReadOnlyThisRun:
        case State::NotCached:
            return;
        }
    }

    // Writes or removes one tile in a writable store.
    void commit(Store &store, const Change &change)
    {
        Q_ASSERT(store.state == State::Writable);
        if (change.bytes && m_limitBytes > 0 && store.bytes + change.bytes->size() > m_limitBytes) {
            if (!store.fullLogged)
                qWarning() << "tile store" << store.directory << "is at its size limit; new tiles are not stored";
            store.fullLogged = true;
            return;
        }
        sqlite3_stmt *stmt = change.bytes ? store.statements.writeTile : store.statements.removeTile;
        const QByteArray key = change.address.toUtf8();
        sqlite3_reset(stmt);
        sqlite3_bind_text(stmt, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        if (change.bytes)
            sqlite3_bind_blob(stmt, 2, change.bytes->constData(), int(change.bytes->size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        if (rc == SQLITE_DONE) {
            if (change.bytes)
                store.bytes += change.size();
            return;
        }
        const Finding failed = TileStoreInspection::failure(store.db.get(), rc, {});
        if (failed.kind == Finding::Damaged)
            metDamage(store, QStringLiteral("it is damaged inside: ") + failed.why);
        else
            move(store, State::ReadOnlyThisRun, QStringLiteral("cannot be written (%1)").arg(failed.why));
    }

    // Damage met while in use: the store is set aside and the next tiles go to a new one. A
    // store read only this run is not set aside (that is for the next run's check).
    void metDamage(Store &store, const QString &why)
    {
        Q_ASSERT(store.state == State::Checking || store.state == State::Writable
                 || store.state == State::ReadOnlyThisRun);
        if (store.state == State::ReadOnlyThisRun) {
            move(store, State::NotCached, QStringLiteral("is damaged (%1)").arg(why));
            return;
        }
        std::shared_ptr<RunningCheck> check = store.check;
        std::vector<Change> waiting;
        if (check)
            waiting = endCheck(store); // its thread reads the file we move
        setAside(store, why);
        replay(store, std::move(waiting));
        if (check)
            check->settle();
    }

    static void closeConnection(Store &store)
    {
        store.statements.finalize();
        store.db.reset();
    }

    qint64 m_limitBytes;
    quint64 m_checks = 0;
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

// Guards the engine: its worker is posted to, and stopped and deleted, only under it.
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

// Posts the work that `make(worker)` returns to the running worker; false (and `make` not
// called) when none runs. Under the engine's lock, so that stop() cannot delete the worker
// between the look at it and the post: a post made before stop() is handled or dropped with
// the worker, none is made after.
template<class Make>
bool postToWorker(Make &&make)
{
    std::lock_guard lock(engineMutex());
    Engine &e = engine();
    if (!e.thread)
        return false;
    QMetaObject::invokeMethod(e.worker, make(e.worker), Qt::QueuedConnection);
    return true;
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
    // The context lives on the UI thread and may go away while the store reads: the answer
    // goes through UiAnswer, which looks at the context on the UI thread.
    const QPointer<QObject> asker(context);
    const bool sent = !m_directory.isEmpty() && postToWorker([&](TileCacheWorker *worker) {
        return [worker, directory = m_directory, address, asker, done = std::move(done)]() mutable {
            std::optional<QByteArray> bytes = worker->read(directory, address);
            runStepHook(TileCacheEngine::TestStep::ReadDone);
            UiAnswer::post(asker, [done = std::move(done), bytes = std::move(bytes)] { done(bytes); });
        };
    });
    if (!sent) // answered on a later turn, as a real read would be
        UiAnswer::post(asker, [done = std::move(done)] { done(std::nullopt); });
}

void TileStore::open() const
{
    if (m_directory.isEmpty())
        return;
    postToWorker([&](TileCacheWorker *worker) { return [worker, directory = m_directory] { worker->prepare(directory); }; });
}

void TileStore::write(const QString &address, const QByteArray &bytes) const
{
    if (m_directory.isEmpty())
        return;
    postToWorker([&](TileCacheWorker *worker) {
        return [worker, directory = m_directory, address, bytes] { worker->write(directory, address, bytes); };
    });
}

void TileStore::remove(const QString &address) const
{
    if (m_directory.isEmpty())
        return;
    postToWorker([&](TileCacheWorker *worker) {
        return [worker, directory = m_directory, address] { worker->remove(directory, address); };
    });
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
    std::lock_guard lock(engineMutex());
    return engine().initialised;
}

bool TileCacheEngine::isRunning()
{
    std::lock_guard lock(engineMutex());
    return engine().thread != nullptr;
}

QString TileCacheEngine::rootFolder()
{
    std::lock_guard lock(engineMutex());
    return engine().root;
}

qint64 TileCacheEngine::maxDatabaseSizeKb()
{
    std::lock_guard lock(engineMutex());
    return engine().maxSizeKb;
}

TileStore TileCacheEngine::store(const QString &name)
{
    QString root;
    {
        std::lock_guard lock(engineMutex());
        if (!engine().initialised)
            throw TileStoreError("the tile cache has not been initialised");
        root = engine().root;
    }
    // Store names become folder names: nothing that could leave the root.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')))
        throw TileStoreError("invalid tile store name \"" + name.toStdString() + "\"");
    return TileStore(name, QDir(root).filePath(name));
}

void TileCacheEngine::waitForIdle()
{
    {
        // Under the engine's lock: stop() cannot drop this wait's post with the worker.
        std::lock_guard lock(engineMutex());
        if (!engine().thread)
            return;
        QMetaObject::invokeMethod(engine().worker, [] {}, Qt::BlockingQueuedConnection);
    }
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
    unsettled().checkHook = std::move(hook);
}

void TileCacheEngine::setStepHookForTests(std::function<void(TestStep)> hook)
{
    std::lock_guard lock(unsettled().mutex);
    unsettled().stepHooked = bool(hook);
    unsettled().stepHook = std::move(hook);
}
