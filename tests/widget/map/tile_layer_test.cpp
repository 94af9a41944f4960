#include "service/map_cache.h"
#include "support/manual_delay.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "tile_sample.h"
#include "widget/map/map_view.h"
#include "widget/map/tile_layer.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The local service with its tiles, the tile store open, and a 1280×800 map view at the
// default camera over them.
class TileLayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MapCache::resetForTests();
        env.startService();
        MapCache::initMapCache();
    }
    void TearDown() override
    {
        views.clear();
        TileCacheEngine::waitForIdle();
        MapCache::resetForTests();
    }

    struct View {
        MapController controller;
        std::unique_ptr<MapView> view;
        std::shared_ptr<TileLayer> layer;
    };

    View &openView(const QString &packageName, QSize size = {1280, 800})
    {
        auto v = std::make_unique<View>();
        v->view = std::make_unique<MapView>(&v->controller);
        v->layer = mapTileLayer(mapStoreTileSource(), packageName);
        v->view->setTileLayer(v->layer);
        v->view->resize(size);
        v->view->show();
        views.push_back(std::move(v));
        return *views.back();
    }

    // Lets the loads run until nothing is loading any more.
    bool settle(View &v)
    {
        return waitUntil([&] {
            QCoreApplication::processEvents();
            return v.layer->loadingCount() == 0 && !v.layer->heldTiles().empty();
        }, 10000);
    }

    std::vector<TestService::Request> tileRequests() const
    {
        std::vector<TestService::Request> out;
        for (const auto &r : env.service->requests())
            if (r.path.rfind("/tiles/", 0) == 0)
                out.push_back(r);
        return out;
    }

    TestEnv env;
    std::vector<std::unique_ptr<View>> views;
};

} // namespace

TEST_F(TileLayerTest, EachTileIsRequestedOnceAndASecondViewSendsNoRequest)
{
    View &first = openView(QStringLiteral("com.velmora.app"));
    ASSERT_TRUE(settle(first));
    const auto requests = tileRequests();
    std::set<std::string> paths;
    for (const auto &r : requests)
        paths.insert(r.path);
    EXPECT_EQ(paths.size(), requests.size()) << "no tile asked for twice";
    EXPECT_EQ(requests.size(), 8u * 6u) << "the visible 6×4 tiles and one more on every side";
    EXPECT_TRUE(paths.contains("/tiles/7/96/55.png"));
    for (const auto &r : requests)
        EXPECT_EQ(r.header("User-Agent"), "VelmoraMap + VelmoraTileCache (com.velmora.app)");
    for (const auto &[id, state] : first.layer->heldTiles())
        EXPECT_EQ(state, TileLayer::State::Loaded);

    TileCacheEngine::waitForIdle(); // the writes have landed
    env.service->clearRequests();
    View &second = openView(QString());
    ASSERT_TRUE(settle(second));
    EXPECT_TRUE(tileRequests().empty()) << "every tile came from the store";
    for (const auto &[id, state] : second.layer->heldTiles())
        EXPECT_EQ(state, TileLayer::State::Loaded);
}

TEST_F(TileLayerTest, AnOverviewMapBeforeItsPackageNameIsKnownSendsTheEmptyForm)
{
    View &v = openView(QString(), {300, 200});
    ASSERT_TRUE(settle(v));
    ASSERT_FALSE(tileRequests().empty());
    for (const auto &r : tileRequests())
        EXPECT_EQ(r.header("User-Agent"), "VelmoraMap ()");
}

TEST_F(TileLayerTest, FailedRepliesLeaveBlankTilesStoreNothingAndAreNotAskedAgain)
{
    struct Case {
        const char *name;
        TestService::Failure failure;
    };
    const Case cases[] = {{"404", TestService::Failure::NotFound},
                          {"500", TestService::Failure::ServerError},
                          {"text body", TestService::Failure::Malformed}};
    for (const Case &c : cases) {
        env.service->setFailure("/tiles/", c.failure);
        env.service->clearRequests();
        views.clear();
        View &v = openView(QStringLiteral("com.velmora.app"), {300, 200});
        ASSERT_TRUE(settle(v)) << c.name;
        for (const auto &[id, state] : v.layer->heldTiles())
            EXPECT_EQ(state, TileLayer::State::Failed) << c.name;
        const auto asked = tileRequests().size();
        // A repaint and a small pan ask for no failed tile again.
        v.view->repaint();
        v.controller.move(v.controller.camera()->pannedBy({30, 0}).center, 7);
        settle(v);
        const auto grabbed = v.view->grab().toImage();
        EXPECT_EQ(grabbed.pixelColor(150, 100), QColor(0xE0, 0xE0, 0xE0)) << c.name << ": the background shows";
        std::set<std::string> unique;
        for (const auto &r : tileRequests())
            unique.insert(r.path);
        EXPECT_EQ(unique.size(), tileRequests().size()) << c.name;
        EXPECT_GE(tileRequests().size(), asked);
    }
    // Nothing was stored: with the service healthy again a new view fetches them all.
    TileCacheEngine::waitForIdle();
    env.service->clearFailures();
    env.service->clearRequests();
    views.clear();
    View &v = openView(QStringLiteral("com.velmora.app"), {300, 200});
    ASSERT_TRUE(settle(v));
    EXPECT_FALSE(tileRequests().empty());
}

TEST_F(TileLayerTest, WithoutARunningEngineEveryTileFailsAndNothingGoesOut)
{
    TileCacheEngine::stop();
    View &v = openView(QStringLiteral("com.velmora.app"), {300, 200});
    ASSERT_TRUE(settle(v));
    for (const auto &[id, state] : v.layer->heldTiles())
        EXPECT_EQ(state, TileLayer::State::Failed);
    EXPECT_TRUE(tileRequests().empty());
}

TEST_F(TileLayerTest, ATapLoadsNothing)
{
    ManualDelay delay;
    View &v = openView(QStringLiteral("com.velmora.app"), {300, 200});
    ASSERT_TRUE(settle(v));
    const auto before = tileRequests().size();
    const auto held = v.layer->heldTiles();
    QTest::mouseClick(v.view->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 100));
    delay.advance(QApplication::doubleClickInterval() + 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(tileRequests().size(), before);
    EXPECT_EQ(v.layer->heldTiles(), held);
}

TEST_F(TileLayerTest, ZoomingDropsTheOldLevelOnceTheNewOneHasSettled)
{
    View &v = openView(QStringLiteral("com.velmora.app"), {300, 200});
    ASSERT_TRUE(settle(v));
    v.controller.move({23.7, 90.4}, 8);
    ASSERT_TRUE(settle(v));
    v.controller.move({23.7, 90.4}, 8.01); // one more camera event after the level settled
    for (const auto &[id, state] : v.layer->heldTiles())
        EXPECT_EQ(id.z, 8);
}

TEST(TileSample, ServesTheWorldAndRefusesWhatLiesOutsideIt)
{
    EXPECT_TRUE(tile_sample::tilePng(7, 96, 55));
    EXPECT_TRUE(tile_sample::tilePng(0, 0, 0));
    EXPECT_FALSE(tile_sample::tilePng(7, 128, 0));
    EXPECT_FALSE(tile_sample::tilePng(7, 0, -1));
    EXPECT_FALSE(tile_sample::tilePng(20, 0, 0));
    const QImage tile = QImage::fromData(QByteArray::fromStdString(*tile_sample::tilePng(7, 96, 55)));
    EXPECT_EQ(tile.size(), QSize(256, 256));
    EXPECT_EQ(*tile_sample::tilePng(7, 96, 55), *tile_sample::tilePng(7, 96, 55)) << "deterministic";
}
