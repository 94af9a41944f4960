#include "api/network_access.h"
#include "api/service_watch.h"
#include "service/map_cache.h"
#include "support/manual_delay.h"
#include "support/service_return.h"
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
        ServiceWatch::instance().resetForTests();
        env.startService();
        MapCache::initMapCache();
    }
    void TearDown() override
    {
        views.clear();
        TileCacheEngine::waitForIdle();
        MapCache::resetForTests();
        ServiceWatch::instance().resetForTests();
        ApiNetwork::manager().clearConnectionCache();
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

    // A view opened during the outage shows no tile; once the service answers again, the
    // program's next request to it brings every tile without a camera move.
    void outageThenBack(ServiceReturn::Outage outage)
    {
        ServiceReturn::begin(env, outage);
        View &v = openView(QStringLiteral("com.velmora.app"), {300, 200});
        ASSERT_TRUE(settle(v));
        ASSERT_TRUE(allIn(v, TileLayer::State::Failed));
        ASSERT_TRUE(askService()); // fails too
        ASSERT_TRUE(ServiceWatch::instance().isUnreachable());
        const auto failed = v.layer->heldTiles();

        ServiceReturn::end(env, outage);
        env.service->clearRequests();
        ASSERT_TRUE(askService()); // as the program's rechecks do
        ASSERT_TRUE(waitUntil([&] { return allIn(v, TileLayer::State::Loaded); }, 10000));
        EXPECT_EQ(v.layer->heldTiles().size(), failed.size());
        EXPECT_EQ(tilePaths().size(), failed.size()) << "each failed tile asked once more";
        EXPECT_EQ(tileRequests().size(), failed.size());
    }

    static bool allIn(const View &v, TileLayer::State state)
    {
        const auto held = v.layer->heldTiles();
        return !held.empty()
               && std::all_of(held.begin(), held.end(), [state](const auto &tile) { return tile.second == state; });
    }

    std::set<std::string> tilePaths() const
    {
        std::set<std::string> paths;
        for (const auto &r : tileRequests())
            paths.insert(r.path);
        return paths;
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
                          {"502 page", TestService::Failure::BadGateway},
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

// Tiles that failed while the service was stopped, or answered 502 from behind its gateway,
// come back by themselves once it answers again on the same port: the program's next
// request to it sees it back, and the failed tiles still in view are asked again.
TEST_F(TileLayerTest, TilesThatFailedWhileTheServiceWasStoppedComeBackWhenItAnswers)
{
    outageThenBack(ServiceReturn::Outage::stopped);
}

TEST_F(TileLayerTest, TilesThatFailedWhileTheServiceAnswered502ComeBackWhenItAnswers)
{
    outageThenBack(ServiceReturn::Outage::badGateway);
}

// In production the tile server is not the service: a tile request of the same view that
// is answered tells that it is back, and the tiles that failed before are asked again.
TEST_F(TileLayerTest, ATileAnsweredAfterAnOutageAsksAgainForTheTilesThatFailed)
{
    ServiceReturn::begin(env, ServiceReturn::Outage::stopped);
    View &v = openView(QStringLiteral("com.velmora.app"), {300, 200});
    ASSERT_TRUE(settle(v));
    ASSERT_TRUE(allIn(v, TileLayer::State::Failed));
    const auto failed = v.layer->heldTiles();
    ServiceReturn::end(env, ServiceReturn::Outage::stopped);
    // A tile to the east: a new column of tiles comes into the loaded range.
    v.controller.move(v.controller.camera()->pannedBy({256, 0}).center, 7);
    ASSERT_TRUE(waitUntil([&] { return allIn(v, TileLayer::State::Loaded); }, 10000));
    const auto paths = tilePaths();
    int askedAgain = 0;
    for (const auto &[id, state] : failed)
        askedAgain += v.layer->heldTiles().contains(id);
    EXPECT_GT(askedAgain, 0);
    EXPECT_EQ(paths.size(), tileRequests().size()) << "no tile asked twice";
    EXPECT_EQ(paths.size(), v.layer->heldTiles().size());
}

// A failed tile is not remembered for good: panned out of the view and back it is asked
// for again, and shown once the server gives it. (A 404 is an answer: nothing else asks.)
TEST_F(TileLayerTest, AFailedTilePannedAwayAndBackIsAskedAgain)
{
    env.service->setFailure("/tiles/", TestService::Failure::NotFound);
    View &v = openView(QStringLiteral("com.velmora.app"), {200, 150}); // two columns at most
    ASSERT_TRUE(settle(v));
    ASSERT_TRUE(allIn(v, TileLayer::State::Failed));
    const auto firstAsked = tilePaths();
    const LatLng home = v.controller.camera()->center;

    // Three tiles west and back: farther than the tiles loaded around the view, within
    // those a layer keeps.
    v.controller.move(v.controller.camera()->pannedBy({-3 * 256, 0}).center, 7);
    ASSERT_TRUE(settle(v));
    env.service->clearFailures();
    env.service->clearRequests();
    v.controller.move(home, 7);
    ASSERT_TRUE(settle(v));
    int askedAgain = 0;
    for (const std::string &path : tilePaths())
        askedAgain += firstAsked.contains(path);
    EXPECT_GT(askedAgain, 0);
    const MapCamera camera = *v.controller.camera();
    const QRect visible = TileGrid::tileRange(camera, 7, 0);
    for (const auto &[id, state] : v.layer->heldTiles()) {
        if (visible.contains(id.x, id.y)) {
            EXPECT_EQ(state, TileLayer::State::Loaded) << id.x << "," << id.y;
        }
    }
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
