#include "service/map_cache.h"

#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

struct MapCacheTest : ::testing::Test {
    void SetUp() override { MapCache::resetForTests(); }
    void TearDown() override { MapCache::resetForTests(); }
    TestEnv env;
};

} // namespace

TEST_F(MapCacheTest, OpensTheStoreUnderFmtcInTheDocumentsFolder)
{
    const QString root = Paths::documents() + QStringLiteral("/fmtc");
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

TEST_F(MapCacheTest, ARootThatCannotBeCreatedFails)
{
    // A file where the folder should go.
    QFile blocker(Paths::documents() + QStringLiteral("/fmtc"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(MapCache::initMapCache(), TileStoreError);
    EXPECT_FALSE(MapCache::hasMapStore());
}

TEST_F(MapCacheTest, StoreNamesStayInsideTheRoot)
{
    TileCacheEngine::initialise(env.root() + QStringLiteral("/tiles"), 1);
    for (const char *bad : {"", ".", "..", "../x", "a/b", "a\\b"})
        EXPECT_THROW(TileCacheEngine::store(QString::fromLatin1(bad)), TileStoreError) << bad;
    EXPECT_NO_THROW(TileCacheEngine::store(QStringLiteral("mapStore")));
}
