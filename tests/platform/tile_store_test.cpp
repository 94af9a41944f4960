// Tile stores as found on disk: each is checked before anything is written to it; a
// damaged one is set aside unchanged as "mapStore.damaged-<time>" and a new store takes
// the tiles, one that cannot be used now is left as it is.
#include "platform/clock.h"
#include "platform/tile_store.h"
#include "service/map_cache.h"
#include "support/hive_bytes.h"
#include "support/message_log.h"
#include "support/tile_store_files.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <vector>
#include <sqlite3.h>
#ifdef Q_OS_LINUX
#include <linux/capability.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

using namespace tile_store_files;

int mentionsOf(const MessageLog &log, const QString &text)
{
    return int(std::count_if(log.lines.begin(), log.lines.end(), [&](const QString &l) { return l.contains(text); }));
}

// Holds every page check at its start until released (at the latest when it goes).
class CheckGate
{
public:
    CheckGate()
    {
        TileCacheEngine::setCheckHookForTests([this] {
            std::unique_lock lock(m_mutex);
            m_released.wait(lock, [this] { return m_open; });
        });
    }
    ~CheckGate()
    {
        TileCacheEngine::setCheckHookForTests({});
        release();
        TileCacheEngine::waitForIdle(); // no check still runs the hook
    }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_released.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_open = false;
};

// While this lives, threads started from this one cannot override file permissions, root's
// included (Linux keeps that power per thread, and a new thread takes its creator's). The
// engine's thread is started within.
class NoFileOverride
{
public:
    NoFileOverride()
    {
#ifdef Q_OS_LINUX
        if (::geteuid() == 0 && syscall(SYS_capget, &m_header, m_saved) == 0) {
            __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
            for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
                lowered[cap / 32].effective &= ~(1u << (cap % 32));
            m_lowered = syscall(SYS_capset, &m_header, lowered) == 0;
        }
#endif
    }
    ~NoFileOverride()
    {
#ifdef Q_OS_LINUX
        if (m_lowered)
            syscall(SYS_capset, &m_header, m_saved);
#endif
    }
    NoFileOverride(const NoFileOverride &) = delete;
    NoFileOverride &operator=(const NoFileOverride &) = delete;

private:
#ifdef Q_OS_LINUX
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_lowered = false;
#endif
};

// `folder` read only, for root too (see NoFileOverride).
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(QString folder) : m_folder(std::move(folder))
    {
        QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                            | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
    }
    ~ReadOnlyFolder()
    {
        QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

private:
    QString m_folder;
    NoFileOverride m_noOverride;
};

class TileStoreFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MapCache::resetForTests();
        Clock::setNow(QDateTime(QDate(2026, 12, 17), QTime(9, 30, 5)));
        QDir().mkpath(storeFolder());
    }
    void TearDown() override
    {
        TileCacheEngine::waitForIdle();
        MapCache::resetForTests();
    }

    QString rootFolder() const { return Paths::documents() + QStringLiteral("/fmtc"); }
    QString storeFolder() const { return rootFolder() + QStringLiteral("/mapStore"); }
    QString storeFile() const { return storeFolder() + QStringLiteral("/tiles.sqlite"); }
    QString keptFolder() const { return storeFolder() + QStringLiteral(".damaged-20261217-093005"); }

    // A fresh round: no cache opened, nothing set aside, `file` alone where the store lies.
    [[nodiscard]] bool placeStore(const QByteArray &file)
    {
        MapCache::resetForTests();
        QDir(storeFolder()).removeRecursively();
        QDir(keptFolder()).removeRecursively();
        QDir().mkpath(storeFolder());
        return hive_bytes::writeFile(storeFile(), file);
    }

    std::optional<QByteArray> read(const QString &address)
    {
        auto result = std::make_shared<std::optional<std::optional<QByteArray>>>();
        QObject context;
        MapCache::mapStore().read(address, &context, [result](std::optional<QByteArray> bytes) { *result = bytes; });
        EXPECT_TRUE(waitUntil([result] { return result->has_value(); }));
        return result->value_or(std::nullopt);
    }

    // The cache works: a tile written reads back.
    void expectWorking()
    {
        MapCache::mapStore().write(QStringLiteral("http://t/new.png"), QByteArray("tile"));
        TileCacheEngine::waitForIdle();
        EXPECT_EQ(read(QStringLiteral("http://t/new.png")), QByteArray("tile"));
    }

    TestEnv env;
};

} // namespace

TEST_F(TileStoreFile, ADamagedStoreIsSetAsideUnchangedAndANewOneTakesItsPlace)
{
    const QByteArray good = sqliteFile(env.root(), goodStore);
    const struct {
        const char *what;
        QByteArray file;
        const char *reason;
    } cases[] = {
        {"cut short", good.left(good.size() / 4096 / 2 * 4096), "cut short"},
        {"cut inside a page", good.left(good.size() - 100), "no whole number of pages"},
        {"cut inside its header", good.left(60), "no SQLite file"},
        {"no SQLite file", QByteArray("<html>a login page of the hotel network</html>").repeated(30), "no SQLite file"},
        {"other columns",
         sqliteFile(env.root(), "CREATE TABLE tiles (address TEXT PRIMARY KEY, bytes BLOB NOT NULL, age INT);"),
         "other columns"},
        {"another table only", sqliteFile(env.root(), "CREATE TABLE notes (text TEXT);"), "did not make: table \"notes\""},
        {"tiles as a view",
         sqliteFile(env.root(), "CREATE TABLE t (address TEXT PRIMARY KEY, bytes BLOB NOT NULL);"
                                "CREATE VIEW tiles AS SELECT * FROM t;"),
         "is a view"},
        // Objects beside a sound table that run at our writes or reads: a trigger that
        // empties the table, one that never ends, an index, a check and a column computed
        // at every write.
        {"a trigger on the tiles",
         sqliteFile(env.root(), "CREATE TABLE tiles (address TEXT PRIMARY KEY, bytes BLOB NOT NULL);"
                                "CREATE TRIGGER gone AFTER INSERT ON tiles BEGIN DELETE FROM tiles; END;"),
         "did not make: trigger \"gone\""},
        {"a trigger without end",
         sqliteFile(env.root(), "CREATE TABLE tiles (address TEXT PRIMARY KEY, bytes BLOB NOT NULL);"
                                "CREATE TRIGGER endless BEFORE INSERT ON tiles BEGIN SELECT count(*) FROM ("
                                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT i FROM n); END;"),
         "did not make: trigger \"endless\""},
        {"an index of its own",
         sqliteFile(env.root(), "CREATE TABLE tiles (address TEXT PRIMARY KEY, bytes BLOB NOT NULL);"
                                "CREATE INDEX by_bytes ON tiles (bytes);"),
         "did not make: index \"by_bytes\""},
        {"a check on every write",
         sqliteFile(env.root(), "CREATE TABLE tiles (address TEXT PRIMARY KEY, bytes BLOB NOT NULL, "
                                "CHECK (length(bytes) > 1000));"),
         "not declared as ours"},
        {"a hidden column computed at every write",
         sqliteFile(env.root(), "CREATE TABLE tiles (address TEXT PRIMARY KEY, bytes BLOB NOT NULL, "
                                "h TEXT AS (hex(bytes)) STORED);"),
         "not declared as ours"},
        // Pages damaged behind a sound header and schema: found before the first write, so
        // the file kept is the file as found.
        {"damaged inside", damagedInside(good), "damaged inside"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(placeStore(c.file));

        MessageLog log;
        MapCache::initMapCache();
        EXPECT_FALSE(read(QStringLiteral("http://t/1.png")));
        expectWorking();
        EXPECT_TRUE(log.mentions(c.reason));
        EXPECT_TRUE(log.mentions("kept as"));
        EXPECT_EQ(hive_bytes::readFile(keptFolder() + QStringLiteral("/tiles.sqlite")), c.file);
    }
}

TEST_F(TileStoreFile, AGoodOrEmptyStoreIsKept)
{
    const QByteArray good = sqliteFile(env.root(), goodStore);
    for (const QByteArray &file : {good, QByteArray(), sqliteFile(env.root(), "PRAGMA user_version = 1;")}) {
        SCOPED_TRACE(file.size());
        MapCache::resetForTests();
        QDir(storeFolder()).removeRecursively();
        QDir().mkpath(storeFolder());
        ASSERT_TRUE(hive_bytes::writeFile(storeFolder() + QStringLiteral("/tiles.sqlite"), file));
        MapCache::initMapCache();
        EXPECT_EQ(read(QStringLiteral("http://t/1.png")).has_value(), file == good);
        expectWorking();
        EXPECT_FALSE(QFileInfo::exists(keptFolder()));
    }
}

// Damage that shows only while the store is in use (here: made after the check) sets it
// aside then, and the next tiles go to a new one.
TEST_F(TileStoreFile, DamageMetInUseSetsTheStoreAside)
{
    QByteArray file = sqliteFile(env.root(), goodStore);
    ASSERT_GT(file.size(), 3 * 4096);
    ASSERT_TRUE(hive_bytes::writeFile(storeFolder() + QStringLiteral("/tiles.sqlite"), file));
    MapCache::initMapCache();
    ASSERT_TRUE(read(QStringLiteral("http://t/1.png"))); // checked and open
    TileCacheEngine::waitForIdle();
    QFile open(storeFolder() + QStringLiteral("/tiles.sqlite"));
    ASSERT_TRUE(open.open(QIODevice::ReadWrite));
    ASSERT_TRUE(open.seek(4096));
    open.write(damagedInside(file).mid(4096));
    open.close();

    MessageLog log;
    for (int i = 2; i <= 40 && !log.mentions("kept as"); ++i)
        read(QStringLiteral("http://t/%1.png").arg(i)); // the page cache may still hold some
    EXPECT_TRUE(log.mentions("kept as"));
    EXPECT_TRUE(QFileInfo::exists(keptFolder() + QStringLiteral("/tiles.sqlite")));
    expectWorking();
}

// Reads are answered from the file as found while its pages are checked; a write waits
// for the verdict, so a store found damaged is kept as it was and the tile goes to the
// new one.
TEST_F(TileStoreFile, ReadsGoOnWhileThePagesAreCheckedAndWritesWaitForTheVerdict)
{
    const QByteArray good = sqliteFile(env.root(), goodStore);
    QByteArray lastPageDamaged = good; // the last tile's page: not read for the first tile
    for (qsizetype i = good.size() - 4096; i < good.size(); ++i)
        lastPageDamaged[i] = char(0xA5);
    for (const QByteArray &file : {good, lastPageDamaged}) {
        const bool damaged = file != good;
        SCOPED_TRACE(damaged ? "damaged" : "sound");
        ASSERT_TRUE(placeStore(file));

        MessageLog log;
        {
            CheckGate gate;
            MapCache::initMapCache();
            EXPECT_TRUE(read(QStringLiteral("http://t/1.png")));
            MapCache::mapStore().write(QStringLiteral("http://t/new.png"), QByteArray("tile"));
            EXPECT_FALSE(read(QStringLiteral("http://t/new.png")));
            EXPECT_EQ(hive_bytes::readFile(storeFile()), file);
        }
        EXPECT_EQ(read(QStringLiteral("http://t/new.png")), QByteArray("tile"));
        EXPECT_EQ(log.mentions("damaged inside"), damaged);
        if (damaged) {
            EXPECT_EQ(hive_bytes::readFile(keptFolder() + QStringLiteral("/tiles.sqlite")), file);
        } else {
            EXPECT_FALSE(QFileInfo::exists(keptFolder()));
        }
    }
}

// Start-up opens the store: its header and schema are looked at then (a damaged one is
// set aside at once), but the check of its pages, a read of the whole file, waits for the
// store's first use.
TEST_F(TileStoreFile, OpeningAtStartUpLeavesThePageCheckToTheFirstUse)
{
    const QByteArray good = sqliteFile(env.root(), goodStore);
    for (const QByteArray &file : {good, QByteArray("<html>no store</html>").repeated(300)}) {
        const bool damaged = file != good;
        SCOPED_TRACE(damaged ? "no SQLite file" : "sound");
        ASSERT_TRUE(placeStore(file));

        std::atomic_int checks = 0;
        TileCacheEngine::setCheckHookForTests([&checks] { ++checks; });
        MessageLog log;
        MapCache::initMapCache(); // opens the store on the cache's thread
        TileCacheEngine::waitForIdle();
        EXPECT_EQ(checks, 0);
        EXPECT_EQ(QFileInfo::exists(keptFolder()), damaged) << "the header is looked at when the store opens";

        EXPECT_EQ(read(QStringLiteral("http://t/1.png")).has_value(), !damaged);
        TileCacheEngine::waitForIdle();
        EXPECT_EQ(checks, damaged ? 0 : 1) << "the first read starts the page check of a store found sound";
        TileCacheEngine::setCheckHookForTests({});
        expectWorking();
    }
}

// A sound store that cannot be used now is no damaged one: nothing is set aside or
// written, and tiles are not stored this run.
TEST_F(TileStoreFile, AStoreThatCannotBeUsedNowIsLeftAsFound)
{
    const QByteArray rollback = sqliteFile(env.root(), goodStore);
    const QByteArray wal = sqliteFile(env.root(), QByteArray(QByteArray("PRAGMA journal_mode=WAL;") + goodStore).constData());
    ASSERT_EQ(wal[18], 2); // a WAL store, as the engine leaves it
    const struct {
        const char *what;
        QByteArray file;
        const char *lock; // run by another connection, held until the end
        bool readOnlyFolder;
    } cases[] = {
        {"locked by another connection", rollback, "BEGIN EXCLUSIVE;", false},
        {"a WAL store locked by another connection", wal, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", false},
        {"a WAL store in a read-only folder", wal, nullptr, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(placeStore(c.file));
        sqlite3 *holder = nullptr;
        if (c.lock) {
            ASSERT_EQ(sqlite3_open(storeFile().toUtf8().constData(), &holder), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(holder, c.lock, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(holder);
        }
        std::optional<ReadOnlyFolder> readOnly;
        if (c.readOnlyFolder)
            readOnly.emplace(storeFolder());

        MessageLog log;
        MapCache::initMapCache();
        EXPECT_FALSE(read(QStringLiteral("http://t/1.png")));
        MapCache::mapStore().write(QStringLiteral("http://t/new.png"), QByteArray("tile"));
        TileCacheEngine::waitForIdle();
        sqlite3_close(holder);
        readOnly.reset();
        EXPECT_FALSE(read(QStringLiteral("http://t/new.png")));
        EXPECT_TRUE(log.mentions("not stored this run"));
        EXPECT_FALSE(log.mentions("kept as"));
        EXPECT_FALSE(QFileInfo::exists(keptFolder()));
        EXPECT_EQ(hive_bytes::readFile(storeFile()), c.file);
    }
}

// A link in place of the store's file (or of SQLite's files beside it) is never followed:
// the store is set aside with the link in it, nothing is made or written where it points,
// and a new store takes the tiles.
TEST_F(TileStoreFile, ALinkInPlaceOfTheStoreIsSetAsideUnfollowed)
{
    const QString elsewhere = env.root() + QStringLiteral("/elsewhere");
    QDir().mkpath(elsewhere);
    const QString target = elsewhere + QStringLiteral("/tiles.sqlite");
    const QByteArray good = sqliteFile(env.root(), goodStore);
    const QByteArray wal = sqliteFile(env.root(), QByteArray(QByteArray("PRAGMA journal_mode=WAL;") + goodStore).constData());
    const struct {
        const char *what;
        const char *link;      // in the store's folder, to `target`
        QByteArray targetFile; // empty: none (a dangling link)
        QByteArray storeFile;  // empty: none
    } cases[] = {
        {"a dangling link", "tiles.sqlite", {}, {}},
        {"a link to a store outside", "tiles.sqlite", good, {}},
        {"a link in place of the WAL", "tiles.sqlite-wal", {}, wal},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        MapCache::resetForTests();
        QDir(storeFolder()).removeRecursively();
        QDir(keptFolder()).removeRecursively();
        QDir(elsewhere).removeRecursively();
        QDir().mkpath(storeFolder());
        QDir().mkpath(elsewhere);
        if (!c.targetFile.isEmpty()) {
            ASSERT_TRUE(hive_bytes::writeFile(target, c.targetFile));
        }
        if (!c.storeFile.isEmpty()) {
            ASSERT_TRUE(hive_bytes::writeFile(storeFile(), c.storeFile));
        }
        ASSERT_TRUE(QFile::link(target, storeFolder() + QLatin1Char('/') + QLatin1String(c.link)));

        MessageLog log;
        MapCache::initMapCache();
        EXPECT_FALSE(read(QStringLiteral("http://t/1.png")));
        expectWorking();
        EXPECT_TRUE(log.mentions("is a link"));
        EXPECT_TRUE(log.mentions("kept as"));
        EXPECT_TRUE(QFileInfo(keptFolder() + QLatin1Char('/') + QLatin1String(c.link)).isSymLink());
        const QStringList left = QDir(elsewhere).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(left, c.targetFile.isEmpty() ? QStringList() : QStringList{QStringLiteral("tiles.sqlite")});
        if (!c.targetFile.isEmpty()) {
            EXPECT_EQ(hive_bytes::readFile(target), c.targetFile);
        }
    }
}

// A header asking SQLite for a page cache without bound is not obeyed: checking and
// reading a store holds a small part of it in memory.
TEST_F(TileStoreFile, APageCacheAskedForByTheHeaderStaysBounded)
{
    QByteArray file = sqliteFile(env.root(), R"(
        CREATE TABLE tiles (address TEXT PRIMARY KEY, bytes BLOB NOT NULL);
        WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600)
        INSERT INTO tiles SELECT 'http://t/' || i || '.png', randomblob(40000) FROM n;)");
    ASSERT_GT(file.size(), 24'000'000);
    qToBigEndian<qint32>(1'000'000, file.data() + 48); // the default cache size, in pages
    ASSERT_TRUE(hive_bytes::writeFile(storeFile(), file));
    {
        sqlite3 *db = nullptr;
        sqlite3_open(storeFile().toUtf8().constData(), &db);
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA cache_size", -1, &stmt, nullptr);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(stmt, 0), 1'000'000); // SQLite takes it from the header
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }

    sqlite3_memory_highwater(1);
    const sqlite3_int64 before = sqlite3_memory_used();
    MapCache::initMapCache();
    ASSERT_TRUE(read(QStringLiteral("http://t/1.png")));
    TileCacheEngine::waitForIdle(); // every page checked
    for (int i = 1; i <= 600; ++i)
        ASSERT_TRUE(read(QStringLiteral("http://t/%1.png").arg(i)));
    EXPECT_LT(sqlite3_memory_highwater(0) - before, 8'000'000);
}

// A tile layer may go while the store reads for it: the answer reaches only the askers still
// there, once each, and nothing is delivered to an asker that went (its answer is looked at
// on the UI thread, never posted to it from the store's thread).
TEST_F(TileStoreFile, AnAskerThatGoesWhileTheStoreReadsIsNotAnswered)
{
    MapCache::initMapCache();
    expectWorking();
    {
        // The asker goes on the store's thread, after the read and before its answer (the UI
        // thread waits meanwhile): an answer posted to it from there would reach a deleted object.
        auto asker = std::make_unique<QObject>();
        bool answered = false;
        TileCacheEngine::setStepHookForTests([&asker](TileCacheEngine::TestStep step) {
            if (step == TileCacheEngine::TestStep::ReadDone)
                asker.reset();
        });
        MapCache::mapStore().read(QStringLiteral("http://t/new.png"), asker.get(),
                                  [&answered](std::optional<QByteArray>) { answered = true; });
        TileCacheEngine::waitForIdle();
        TileCacheEngine::setStepHookForTests({});
        EXPECT_FALSE(asker);
        QCoreApplication::processEvents();
        EXPECT_FALSE(answered);
    }
    constexpr int rounds = 400;
    std::vector<int> answers(rounds, 0);
    std::vector<std::unique_ptr<QObject>> kept;
    for (int i = 0; i < rounds; ++i) {
        auto asker = std::make_unique<QObject>();
        MapCache::mapStore().read(QStringLiteral("http://t/new.png"), asker.get(),
                                  [&answers, i](std::optional<QByteArray> bytes) {
                                      EXPECT_EQ(bytes, QByteArray("tile"));
                                      ++answers[size_t(i)];
                                  });
        if (i % 2 == 0)
            kept.push_back(std::move(asker));
        else
            asker.reset();
        if (i % 3 == 0)
            QCoreApplication::processEvents(); // answers of earlier rounds arrive meanwhile
    }
    TileCacheEngine::waitForIdle();
    QCoreApplication::processEvents();
    for (int i = 0; i < rounds; ++i)
        EXPECT_EQ(answers[size_t(i)], i % 2 == 0 ? 1 : 0) << i;
}

// The moves of a store that fail first: a folder that cannot be moved aside, a file that
// cannot be read, a crash's journal, a check that finds the store busy.

// A damaged store whose folder cannot be moved aside (here: the cache's root may not be
// written) is checked once at most, and not cached this run: no connection, no further check,
// one warning. Damage in its header is found before any check, damage in its pages by one.
TEST_F(TileStoreFile, ADamagedStoreThatCannotBeMovedAsideIsCheckedOnceAndNotCached)
{
    const QByteArray good = sqliteFile(env.root(), goodStore);
    const struct {
        const char *what;
        QByteArray file;
        int checks;
    } cases[] = {
        {"damaged in its header", good.left(good.size() - 100), 0},
        {"damaged in its pages", lastPageDamaged(good), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(placeStore(c.file));
        std::atomic_int checks = 0;
        const QString root = rootFolder();
        TileCacheEngine::setCheckHookForTests([&checks, root] {
            if (++checks == 3) // checks without end are ended here, so that the count shows them
                QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        });
        MessageLog log;
        {
            ReadOnlyFolder readOnly(root);
            MapCache::initMapCache();
            EXPECT_EQ(read(QStringLiteral("http://t/1.png")).has_value(), c.checks == 1) << "read as found while checked";
            MapCache::mapStore().write(QStringLiteral("http://t/new.png"), QByteArray("tile"));
            TileCacheEngine::waitForIdle();
            EXPECT_EQ(checks, c.checks);

            EXPECT_FALSE(read(QStringLiteral("http://t/1.png")));
            MapCache::mapStore().write(QStringLiteral("http://t/later.png"), QByteArray("tile"));
            TileCacheEngine::waitForIdle();
            EXPECT_FALSE(read(QStringLiteral("http://t/later.png")));
            EXPECT_EQ(checks, c.checks) << "no further check this run";
            MapCache::resetForTests();
        }
        TileCacheEngine::setCheckHookForTests({});
        EXPECT_EQ(mentionsOf(log, QStringLiteral("cannot be moved aside")), 1);
        EXPECT_FALSE(QFileInfo::exists(keptFolder()));
        EXPECT_EQ(hive_bytes::readFile(storeFile()), c.file);
    }
}

// A store this user may not read, or one whose crash's journal cannot be rolled back, is no
// damaged store: it is left as found, nothing is set aside and nothing stored.
TEST_F(TileStoreFile, AStoreThatCannotBeReadIsLeftAsFoundAndNothingIsStored)
{
    const CrashImage crash = crashedMidWrite(env.root());
    const QByteArray good = sqliteFile(env.root(), goodStore);
    const struct {
        const char *what;
        QByteArray file;
        QByteArray journal; // empty: none
        QFileDevice::Permissions mode;
        const char *reason;
    } cases[] = {
        {"a store this user may not read", good, {}, {}, "cannot be read"},
        {"a crash's journal beside a file that may not be written", crash.file, crash.journal,
         QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther, "cannot be rolled back"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(placeStore(c.file));
        if (!c.journal.isEmpty()) {
            ASSERT_TRUE(hive_bytes::writeFile(storeFile() + QStringLiteral("-journal"), c.journal));
        }
        QFile::setPermissions(storeFile(), c.mode);

        MessageLog log;
        {
            NoFileOverride noOverride;
            MapCache::initMapCache();
            EXPECT_FALSE(read(QStringLiteral("http://t/1.png")));
            MapCache::mapStore().write(QStringLiteral("http://t/new.png"), QByteArray("tile"));
            TileCacheEngine::waitForIdle();
            EXPECT_FALSE(read(QStringLiteral("http://t/new.png")));
            MapCache::resetForTests();
        }
        QFile::setPermissions(storeFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_TRUE(log.mentions(c.reason));
        EXPECT_TRUE(log.mentions("not stored this run"));
        EXPECT_EQ(mentionsOf(log, storeFolder()), 1) << "said once";
        EXPECT_FALSE(log.mentions("kept as"));
        EXPECT_FALSE(QFileInfo::exists(keptFolder()));
        EXPECT_EQ(hive_bytes::readFile(storeFile()), c.file);
        if (!c.journal.isEmpty()) {
            EXPECT_EQ(hive_bytes::readFile(storeFile() + QStringLiteral("-journal")), c.journal);
        }
    }
}

// A crash in the middle of a write leaves a journal that a read-only connection cannot roll
// back; SQLite rolls it back on a connection opened for that alone, and the store is then
// checked and used as any, in this run and the next. The header may be half written then
// (here: it counts pages the file does not have yet): it is judged after the rollback.
TEST_F(TileStoreFile, AStoreLeftInTheMiddleOfAWriteIsRolledBackAndUsed)
{
    const CrashImage crash = crashedMidWrite(env.root());
    ASSERT_FALSE(crash.journal.isEmpty());
    QByteArray pagesAhead = crash.file;
    qToBigEndian<quint32>(quint32(crash.file.size() / 4096 * 2), pagesAhead.data() + 28);
    const struct {
        const char *what;
        QByteArray file;
    } cases[] = {
        {"a crash's journal", crash.file},
        {"a crash's journal and a header ahead of the file", pagesAhead},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(placeStore(c.file));
        ASSERT_TRUE(hive_bytes::writeFile(storeFile() + QStringLiteral("-journal"), crash.journal));
        ASSERT_EQ(readOnlyAnswer(storeFile()), SQLITE_READONLY_ROLLBACK);

        MessageLog log;
        MapCache::initMapCache();
        EXPECT_EQ(read(QStringLiteral("http://t/1.png")), crash.tile1);
        expectWorking();
        EXPECT_TRUE(log.mentions("rolled back"));
        EXPECT_FALSE(log.mentions("kept as"));
        EXPECT_FALSE(QFileInfo::exists(storeFile() + QStringLiteral("-journal")));

        MapCache::resetForTests(); // the next run
        MapCache::initMapCache();
        EXPECT_EQ(read(QStringLiteral("http://t/1.png")), crash.tile1);
        EXPECT_EQ(read(QStringLiteral("http://t/new.png")), QByteArray("tile"));
        MapCache::mapStore().write(QStringLiteral("http://t/next.png"), QByteArray("next"));
        TileCacheEngine::waitForIdle();
        EXPECT_EQ(read(QStringLiteral("http://t/next.png")), QByteArray("next"));
        EXPECT_FALSE(QFileInfo::exists(keptFolder()));
    }
}

// The page check's own verdict that the store is busy (another program took it between the
// store's opening and its check) leaves it as found: reads go on, nothing is stored this run.
TEST_F(TileStoreFile, APageCheckThatFindsTheStoreBusyLeavesItReadOnlyThisRun)
{
    const QByteArray good = sqliteFile(env.root(), goodStore);
    ASSERT_TRUE(placeStore(good));
    sqlite3 *holder = nullptr;
    MessageLog log;
    {
        CheckGate gate;
        MapCache::initMapCache();
        EXPECT_TRUE(read(QStringLiteral("http://t/1.png")));
        ASSERT_EQ(sqlite3_open(storeFile().toUtf8().constData(), &holder), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        MapCache::mapStore().write(QStringLiteral("http://t/new.png"), QByteArray("tile"));
        gate.release();
        TileCacheEngine::waitForIdle();
    }
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);

    EXPECT_TRUE(read(QStringLiteral("http://t/2.png")));
    MapCache::mapStore().write(QStringLiteral("http://t/later.png"), QByteArray("tile"));
    TileCacheEngine::waitForIdle();
    EXPECT_FALSE(read(QStringLiteral("http://t/new.png")));
    EXPECT_FALSE(read(QStringLiteral("http://t/later.png")));
    EXPECT_EQ(mentionsOf(log, QStringLiteral("not stored this run")), 1);
    EXPECT_FALSE(log.mentions("kept as"));
    EXPECT_FALSE(QFileInfo::exists(keptFolder()));
    EXPECT_EQ(hive_bytes::readFile(storeFile()), good);
}

// A store SQLite reads but may not write (a rollback-mode store in a folder that may not be
// written, a file that may not be) is read from all run and said once not to store tiles,
// not once a tile.
TEST_F(TileStoreFile, AStoreThatMayNotBeWrittenIsReadAndWarnedAboutOnce)
{
    const QByteArray good = sqliteFile(env.root(), goodStore);
    ASSERT_EQ(good[18], 1); // rollback mode
    const struct {
        const char *what;
        bool readOnlyFolder;
    } cases[] = {
        {"its folder may not be written", true},
        {"its file may not be written", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(placeStore(good));
        MessageLog log;
        {
            std::optional<ReadOnlyFolder> readOnlyFolder;
            std::optional<NoFileOverride> noOverride;
            if (c.readOnlyFolder) {
                readOnlyFolder.emplace(storeFolder());
            } else {
                QFile::setPermissions(storeFile(), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
                noOverride.emplace();
            }
            MapCache::initMapCache();
            EXPECT_TRUE(read(QStringLiteral("http://t/1.png")));
            for (int i = 0; i < 41; ++i)
                MapCache::mapStore().write(QStringLiteral("http://t/new-%1.png").arg(i), QByteArray("tile"));
            TileCacheEngine::waitForIdle();
            EXPECT_TRUE(read(QStringLiteral("http://t/2.png")));
            EXPECT_FALSE(read(QStringLiteral("http://t/new-40.png")));
            MapCache::resetForTests();
        }
        QFile::setPermissions(storeFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_EQ(mentionsOf(log, storeFolder()), 1) << log.lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(log.mentions("not stored this run"));
        EXPECT_FALSE(log.mentions("not an error"));
        EXPECT_FALSE(QFileInfo::exists(keptFolder()));
        EXPECT_EQ(hive_bytes::readFile(storeFile()), good);
    }
}

// A write refused while the store is in use (here: another program holds the write lock of
// the WAL store) stops the storing for this run, said once; reads go on.
TEST_F(TileStoreFile, AWriteRefusedInUseLeavesTheStoreReadOnlyThisRun)
{
    ASSERT_TRUE(placeStore(sqliteFile(env.root(), goodStore)));
    MapCache::initMapCache();
    expectWorking();
    sqlite3 *holder = nullptr;
    ASSERT_EQ(sqlite3_open(storeFile().toUtf8().constData(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    MessageLog log;
    for (int i = 0; i < 10; ++i)
        MapCache::mapStore().write(QStringLiteral("http://t/refused-%1.png").arg(i), QByteArray("tile"));
    TileCacheEngine::waitForIdle();
    EXPECT_TRUE(read(QStringLiteral("http://t/1.png")));
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    MapCache::mapStore().write(QStringLiteral("http://t/later.png"), QByteArray("tile"));
    TileCacheEngine::waitForIdle();
    EXPECT_FALSE(read(QStringLiteral("http://t/refused-0.png")));
    EXPECT_FALSE(read(QStringLiteral("http://t/later.png")));
    EXPECT_EQ(read(QStringLiteral("http://t/new.png")), QByteArray("tile"));
    EXPECT_EQ(mentionsOf(log, storeFolder()), 1);
    EXPECT_TRUE(log.mentions("not stored this run"));
}

// Damage met in a store read only this run is not set aside (its folder may be held by
// another program, or not ours to change): the store is not read any more this run, and the
// next run's check decides.
TEST_F(TileStoreFile, DamageMetInAStoreReadOnlyThisRunIsLeftForTheNextRun)
{
    const QByteArray good = sqliteFile(env.root(), goodStore);
    ASSERT_TRUE(placeStore(good));
    {
        std::optional<NoFileOverride> noOverride;
        QFile::setPermissions(storeFile(), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        noOverride.emplace();
        MapCache::initMapCache();
        EXPECT_TRUE(read(QStringLiteral("http://t/1.png")));
        TileCacheEngine::waitForIdle(); // checked: read only this run
    }
    QFile::setPermissions(storeFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile open(storeFile());
    ASSERT_TRUE(open.open(QIODevice::ReadWrite));
    ASSERT_TRUE(open.seek(4096));
    open.write(damagedInside(good).mid(4096));
    open.close();

    MessageLog log;
    for (int i = 2; i <= 40 && !log.mentions("is damaged"); ++i)
        read(QStringLiteral("http://t/%1.png").arg(i)); // the page cache may still hold some
    EXPECT_TRUE(log.mentions("is damaged"));
    EXPECT_FALSE(read(QStringLiteral("http://t/1.png")));
    EXPECT_FALSE(log.mentions("kept as"));
    EXPECT_FALSE(QFileInfo::exists(keptFolder()));
    EXPECT_EQ(hive_bytes::readFile(storeFile()), damagedInside(good));
}

// Writes sent while the page check runs wait for its verdict up to 32 MB; later ones are
// dropped (and fetched again the next time), said once.
TEST_F(TileStoreFile, WritesWaitingForThePageCheckStopAt32MB)
{
    ASSERT_TRUE(placeStore(sqliteFile(env.root(), goodStore)));
    const QByteArray tile((1 << 20) - 100, 'x'); // 32 of them with their addresses fit
    MessageLog log;
    {
        CheckGate gate;
        MapCache::initMapCache();
        EXPECT_TRUE(read(QStringLiteral("http://t/1.png")));
        for (int i = 0; i < 40; ++i)
            MapCache::mapStore().write(QStringLiteral("http://t/big-%1.png").arg(i), tile);
        gate.release();
    }
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(read(QStringLiteral("http://t/big-%1.png").arg(i)).has_value(), i < 32) << i;
    EXPECT_EQ(mentionsOf(log, QStringLiteral("still being checked")), 1);
}

// A removal sent while the page check runs waits with the writes and is made in the order
// sent; nothing is changed before the verdict.
TEST_F(TileStoreFile, ARemovalWaitsForThePageCheckInOrderWithTheWrites)
{
    const QByteArray good = sqliteFile(env.root(), goodStore);
    ASSERT_TRUE(placeStore(good));
    {
        CheckGate gate;
        MapCache::initMapCache();
        const TileStore &store = MapCache::mapStore();
        EXPECT_TRUE(read(QStringLiteral("http://t/1.png")));
        store.remove(QStringLiteral("http://t/1.png"));
        store.write(QStringLiteral("http://t/2.png"), QByteArray("second"));
        store.write(QStringLiteral("http://t/new.png"), QByteArray("tile"));
        store.remove(QStringLiteral("http://t/new.png"));
        store.remove(QStringLiteral("http://t/3.png"));
        store.write(QStringLiteral("http://t/3.png"), QByteArray("third"));
        EXPECT_TRUE(read(QStringLiteral("http://t/1.png")));
        EXPECT_EQ(hive_bytes::readFile(storeFile()), good);
        gate.release();
    }
    EXPECT_FALSE(read(QStringLiteral("http://t/1.png")));
    EXPECT_EQ(read(QStringLiteral("http://t/2.png")), QByteArray("second"));
    EXPECT_FALSE(read(QStringLiteral("http://t/new.png")));
    EXPECT_EQ(read(QStringLiteral("http://t/3.png")), QByteArray("third"));
    EXPECT_TRUE(read(QStringLiteral("http://t/4.png")));
}

#ifdef Q_OS_LINUX
// Anything but a regular file where the store's file or one of SQLite's files beside it goes
// is never opened (opening a FIFO waits for a writer that never comes): the store is not
// cached this run, nothing is set aside, and start-up and exit go on.
TEST_F(TileStoreFile, AFifoOrAFolderAtTheStoresNamesIsNeverOpened)
{
    const QByteArray good = sqliteFile(env.root(), goodStore);
    const QByteArray wal = sqliteFile(env.root(), QByteArray(QByteArray("PRAGMA journal_mode=WAL;") + goodStore).constData());
    enum Kind { Fifo, Folder, Socket };
    const struct {
        const char *what;
        const char *suffix; // of tiles.sqlite
        Kind kind;
        QByteArray store; // empty: none
    } cases[] = {
        {"a FIFO as the store's file", "", Fifo, {}},
        {"a FIFO as its journal", "-journal", Fifo, good},
        {"a FIFO as its WAL", "-wal", Fifo, wal},
        {"a FIFO as its shared memory", "-shm", Fifo, wal},
        {"a folder as the store's file", "", Folder, {}},
        {"a socket as its journal", "-journal", Socket, good},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        MapCache::resetForTests();
        QDir(storeFolder()).removeRecursively();
        QDir().mkpath(storeFolder());
        if (!c.store.isEmpty()) {
            ASSERT_TRUE(hive_bytes::writeFile(storeFile(), c.store));
        }
        const QByteArray odd = QFile::encodeName(storeFile() + QLatin1String(c.suffix));
        switch (c.kind) {
        case Fifo:
            ASSERT_EQ(::mkfifo(odd.constData(), 0600), 0);
            break;
        case Folder:
            ASSERT_TRUE(QDir().mkpath(QString::fromUtf8(odd)));
            break;
        case Socket: {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            ASSERT_LT(size_t(odd.size()), sizeof(address.sun_path));
            std::memcpy(address.sun_path, odd.constData(), size_t(odd.size()));
            ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
            ::close(fd);
            break;
        }
        }

        MessageLog log;
        MapCache::initMapCache();
        EXPECT_FALSE(read(QStringLiteral("http://t/1.png")));
        MapCache::mapStore().write(QStringLiteral("http://t/new.png"), QByteArray("tile"));
        TileCacheEngine::waitForIdle();
        EXPECT_FALSE(read(QStringLiteral("http://t/new.png")));
        MapCache::resetForTests(); // exit
        EXPECT_TRUE(log.mentions("no regular file"));
        EXPECT_EQ(mentionsOf(log, QStringLiteral("not stored this run")), 1);
        EXPECT_FALSE(QFileInfo::exists(keptFolder()));
        struct stat status {};
        ASSERT_EQ(::lstat(odd.constData(), &status), 0);
        EXPECT_EQ(status.st_mode & S_IFMT, c.kind == Fifo ? S_IFIFO : c.kind == Folder ? S_IFDIR : S_IFSOCK);
        if (!c.store.isEmpty()) {
            EXPECT_EQ(hive_bytes::readFile(storeFile()), c.store);
        }
    }
}
#endif

// The file written is the file inspected: one put in its place before the writable connection
// is made (while the pages are checked, or after their verdict) is inspected in turn, here
// found not ours and set aside as it was, and the tiles go to a new store.
TEST_F(TileStoreFile, AFileSwappedInBeforeTheVerdictIsNeverWritten)
{
    const QByteArray good = sqliteFile(env.root(), goodStore);
    const QByteArray other = sqliteFile(env.root(), "CREATE TABLE tiles (address TEXT PRIMARY KEY, bytes BLOB NOT NULL);"
                                                    "CREATE TRIGGER planted AFTER INSERT ON tiles BEGIN "
                                                    "DELETE FROM tiles WHERE address = 'none'; END;");
    const QString file = storeFile();
    const QString beside = storeFolder() + QStringLiteral("/swap.sqlite");
    const auto swap = [file, beside, other] {
        hive_bytes::writeFile(beside, other);
        std::rename(QFile::encodeName(beside).constData(), QFile::encodeName(file).constData());
    };
    const struct {
        const char *what;
        bool whileChecked; // else once the check found the first file sound
    } cases[] = {
        {"while its pages are checked", true},
        {"after the verdict", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(placeStore(good));
        std::atomic_bool swapped = false;
        if (c.whileChecked) {
            TileCacheEngine::setCheckHookForTests([&] {
                if (!swapped.exchange(true))
                    swap();
            });
        } else {
            TileCacheEngine::setStepHookForTests([&](TileCacheEngine::TestStep step) {
                if (step == TileCacheEngine::TestStep::WritableOpening && !swapped.exchange(true))
                    swap();
            });
        }
        MessageLog log;
        MapCache::initMapCache();
        EXPECT_TRUE(read(QStringLiteral("http://t/1.png")));
        MapCache::mapStore().write(QStringLiteral("http://t/new.png"), QByteArray("tile"));
        TileCacheEngine::waitForIdle();
        TileCacheEngine::setCheckHookForTests({});
        TileCacheEngine::setStepHookForTests({});
        EXPECT_TRUE(swapped);
        EXPECT_TRUE(log.mentions("trigger \"planted\""));
        EXPECT_EQ(hive_bytes::readFile(keptFolder() + QStringLiteral("/tiles.sqlite")), other);
        EXPECT_EQ(read(QStringLiteral("http://t/new.png")), QByteArray("tile"));
    }
}
