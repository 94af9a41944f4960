// Tile stores damaged on disk: each is checked before anything is written to it, set
// aside unchanged as "mapStore.damaged-<time>", and a new store takes the tiles.
#include "platform/clock.h"
#include "platform/tile_store.h"
#include "service/map_cache.h"
#include "support/hive_bytes.h"
#include "support/message_log.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

namespace {

// An SQLite file made by `sql`.
QByteArray sqliteFile(const QString &folder, const char *sql)
{
    const QString path = folder + QStringLiteral("/made.sqlite");
    QFile::remove(path);
    sqlite3 *db = nullptr;
    EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
    return hive_bytes::readFile(path);
}

// A store as the engine makes it, holding tiles over some pages.
constexpr const char *goodStore = R"(
    CREATE TABLE tiles (address TEXT PRIMARY KEY, bytes BLOB NOT NULL);
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40)
    INSERT INTO tiles SELECT 'http://t/' || i || '.png', randomblob(3000) FROM n;)";

// `store` with every page after the first (the header and the schema) overwritten.
QByteArray damagedInside(QByteArray store)
{
    for (qsizetype i = 4096; i < store.size(); ++i)
        store[i] = char(0xA5);
    return store;
}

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

    QString storeFolder() const { return Paths::documents() + QStringLiteral("/fmtc/mapStore"); }
    QString keptFolder() const { return storeFolder() + QStringLiteral(".damaged-20261217-093005"); }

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
        MapCache::resetForTests();
        QDir(storeFolder()).removeRecursively();
        QDir(keptFolder()).removeRecursively();
        QDir().mkpath(storeFolder());
        ASSERT_TRUE(hive_bytes::writeFile(storeFolder() + QStringLiteral("/tiles.sqlite"), c.file));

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
