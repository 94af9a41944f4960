/*
 * Checks how the map tile cache is opened, assigned and recovered, on real files under the test
 * environment's folders. The cache handle is process-wide state, so the fixture clears it on both
 * sides of a test, and initMapCache() has to run before mapStore() can be asked for. Results are
 * looked at through the handle and on disk. One test goes further and sends a tile through the
 * asynchronous store and back.
 */
#include "service/map_cache.h"

#include "support/message_log.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

// gtest calls SetUp() after env is built and TearDown() before it is destroyed, so both resets run
// while the test environment is in place.
struct MapCacheTest : ::testing::Test {
    void SetUp() override { MapCache::resetForTests(); }
    void TearDown() override { MapCache::resetForTests(); }
    TestEnv env;
};

} // namespace

TEST_F(MapCacheTest, OpensTheStoreUnderFmtcInTheDocumentsFolder)
{
    const QString root = Paths::documents() + QStringLiteral("/fmtc");
    // The folder must be absent first, or the isDir() check after the init would prove nothing.
    ASSERT_FALSE(QFileInfo::exists(root));
    EXPECT_FALSE(MapCache::hasMapStore());
    EXPECT_THROW(MapCache::mapStore(), std::logic_error);

    MapCache::initMapCache();
    EXPECT_TRUE(QFileInfo(root).isDir());
    EXPECT_EQ(TileCacheEngine::maxDatabaseSizeKb(), 10'000'000);
    ASSERT_TRUE(MapCache::hasMapStore());
    EXPECT_EQ(MapCache::mapStore().name(), QStringLiteral("mapStore"));
    EXPECT_TRUE(MapCache::mapStore().exists());
    EXPECT_TRUE(MapCache::mapStore().directory().startsWith(QFileInfo(root).absoluteFilePath()));
}

TEST_F(MapCacheTest, TheHandleIsAssignedOnlyOnce)
{
    MapCache::initMapCache();
    EXPECT_THROW(MapCache::initMapCache(), std::logic_error);
    // Direct assignment is refused like a second init, and the name check that follows shows that
    // neither failed call touched the first handle.
    EXPECT_THROW(MapCache::setMapStore(TileStore(QStringLiteral("other"), env.root())), std::logic_error);
    EXPECT_EQ(MapCache::mapStore().name(), QStringLiteral("mapStore"));
}

TEST_F(MapCacheTest, AnExistingStoreIsKept)
{
    const QString store = Paths::documents() + QStringLiteral("/fmtc/mapStore");
    ASSERT_TRUE(QDir().mkpath(store));
    QFile tile(store + QStringLiteral("/kept.bin"));
    ASSERT_TRUE(tile.open(QIODevice::WriteOnly));
    tile.write("tile");
    tile.close();
    MapCache::initMapCache();
    EXPECT_TRUE(QFileInfo::exists(store + QStringLiteral("/kept.bin")));
}

// A stray file where a folder of the cache should be is kept aside, and the cache opens.
TEST_F(MapCacheTest, AFileWhereAFolderShouldBeIsSetAside)
{
    // The two paths block different levels: with "fmtc" the root itself is a file, with
    // "fmtc/mapStore" the root is a folder and only the store's place is taken.
    for (const char *stray : {"fmtc", "fmtc/mapStore"}) {
        SCOPED_TRACE(stray);
        // The second pass needs both steps: a handle left from the first would make the init
        // throw, and old folders would occupy the path of the new blocker.
        MapCache::resetForTests();
        QDir(Paths::documents()).removeRecursively();
        const QString path = Paths::documents() + QLatin1Char('/') + QLatin1String(stray);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile blocker(path);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.write("stray");
        blocker.close();
        // The suffix is built from this clock, so 9:30:05 appears as 093005 in the name checked
        // below.
        Clock::setNow(QDateTime(QDate(2026, 12, 17), QTime(9, 30, 5)));

        MessageLog log;
        ASSERT_NO_THROW(MapCache::initMapCache());
        EXPECT_TRUE(log.mentions("kept as"));
        QFile kept(path + QStringLiteral(".damaged-20261217-093005"));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("stray"));
        ASSERT_TRUE(MapCache::hasMapStore());
        EXPECT_TRUE(MapCache::mapStore().exists());

        MapCache::mapStore().write(QStringLiteral("http://t/1.png"), QByteArray("tile"));
        TileCacheEngine::waitForIdle();
        // The outer optional tells whether the callback ran, the inner one whether it brought
        // bytes. Sharing the slot keeps it alive for as long as the callback exists.
        auto read = std::make_shared<std::optional<std::optional<QByteArray>>>();
        QObject context;
        MapCache::mapStore().read(QStringLiteral("http://t/1.png"), &context,
                                  [read](std::optional<QByteArray> bytes) { *read = bytes; });
        ASSERT_TRUE(waitUntil([read] { return read->has_value(); }));
        EXPECT_EQ(read->value(), QByteArray("tile"));
    }
}

TEST_F(MapCacheTest, StoreNamesStayInsideTheRoot)
{
    TileCacheEngine::initialise(env.root() + QStringLiteral("/tiles"), 1);
    for (const char *bad : {"", ".", "..", "../x", "a/b", "a\\b"})
        EXPECT_THROW(TileCacheEngine::store(QString::fromLatin1(bad)), TileStoreError) << bad;
    EXPECT_NO_THROW(TileCacheEngine::store(QStringLiteral("mapStore")));
}
