// The overview map: a whole load through the local service, the ring hit tests a hover
// makes, the provider's own hover at each level against its floor, the area map's rebuild and frame at district level with its labels, and the
// opening of the area tab with the data in hand until its map is drawn.
#include "config/settings.h"
#include "platform/credential_store.h"
#include "platform/map/feature_bounds.h"
#include "platform/map/map_camera.h"
#include "platform/map/ring_geometry.h"
#include "platform/paths.h"
#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "overview_sample.h"
#include "provider/overview_document.h"
#include "provider/provider_overview_map.h"
#include "service/hive_database.h"
#include "service/loader/map_data_loader.h"
#include "service/local_save.h"
#include "test_service.h"
#include "view/overview_map/overview_tabs.h"
#include "widget/map/map_layers.h"
#include "widget/map/map_view.h"
#include "widget/overview_map/overview_map_layers.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

namespace {

struct OverviewWorld {
    QTemporaryDir dir;
    TestService service;
    ProviderOverviewMap own;
    ProviderOverviewMap &provider;
    explicit OverviewWorld(ProviderOverviewMap *shared = nullptr) : provider(shared ? *shared : own)
    {
        Paths::setRoot(dir.path());
        CredentialStore::setInstance(CredentialStore::createMemory());
        LocalSave::resetForTests();
        HiveDatabase::closeForTests();
        service.start();
        QString error;
        Settings::setInstance(*Settings::fromJson(QByteArray::fromStdString(service.settingsJson()), &error));
        HiveDatabase::initialize();
        LocalSave::set(QStringLiteral("accessToken"), QStringLiteral("bench"));
        provider.setOnlineSource([] { return true; });
    }
    ~OverviewWorld()
    {
        HiveDatabase::closeForTests();
        service.stop();
        LocalSave::resetForTests();
        CredentialStore::setInstance(nullptr);
        Paths::setRoot({});
    }
    void load()
    {
        bool done = false;
        provider.loadInitialData(nullptr, [&](const ProviderOverviewMap::LoadOutcome &o) {
            if (!o.ok())
                throw std::runtime_error("overview load failed");
            done = true;
        });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
};

GeoFeatureModel named(const QList<GeoFeatureModel> &list, const QString &name)
{
    for (const auto &f : list)
        if (f.name() == name)
            return f;
    return {};
}

// The hover's walk over every ring of `features`, as a miss makes it.
bool anyRingHolds(const QList<GeoFeatureModel> &features, const LatLng &point)
{
    for (const auto &f : features)
        for (const auto &ring : f.polygons())
            if (isPointInPolygon(point, ring, RingRule::halfOpen))
                return true;
    return false;
}

} // namespace

static void BM_OverviewFullLoadThroughService(benchmark::State &state)
{
    OverviewWorld world;
    for (auto _ : state)
        world.load();
    state.SetLabel("download, decrypt, unzip, parse, convert, read, four boundary loads");
}
BENCHMARK(BM_OverviewFullLoadThroughService)->Unit(benchmark::kMillisecond);

static void BM_OverviewHoverMissOver544Upazilas(benchmark::State &state)
{
    const auto upazilas = MapDataLoader::loadUpazilas();
    const LatLng sea{20.5, 90.5};
    for (auto _ : state)
        benchmark::DoNotOptimize(anyRingHolds(upazilas, sea));
}
BENCHMARK(BM_OverviewHoverMissOver544Upazilas)->Unit(benchmark::kMicrosecond);

// The same miss as the hover now makes it: only rings whose box may hold the point.
static void BM_OverviewHoverMissOver544UpazilasWithBoxes(benchmark::State &state)
{
    const auto upazilas = MapDataLoader::loadUpazilas();
    const FeatureBoxes boxes(upazilas);
    const LatLng sea{20.5, 90.5};
    for (auto _ : state)
        benchmark::DoNotOptimize(boxes.firstContaining(upazilas, sea, RingRule::halfOpen));
}
BENCHMARK(BM_OverviewHoverMissOver544UpazilasWithBoxes)->Unit(benchmark::kMicrosecond);

static void BM_OverviewHoverMissOver64Districts(benchmark::State &state)
{
    const auto districts = MapDataLoader::loadDistricts();
    const LatLng sea{20.5, 90.5};
    for (auto _ : state)
        benchmark::DoNotOptimize(anyRingHolds(districts, sea));
}
BENCHMARK(BM_OverviewHoverMissOver64Districts)->Unit(benchmark::kMicrosecond);

static void BM_OverviewSeatTapMissOver300Seats(benchmark::State &state)
{
    const auto seats = MapDataLoader::loadConstituencies();
    const LatLng sea{20.5, 90.5};
    for (auto _ : state)
        benchmark::DoNotOptimize(anyRingHolds(seats, sea));
}
BENCHMARK(BM_OverviewSeatTapMissOver300Seats)->Unit(benchmark::kMicrosecond);

namespace {

MapCamera districtCamera()
{
    MapCamera camera;
    camera.center = {24.05, 90.45};
    camera.zoom = 9.6;
    camera.size = QSizeF(683, 700);
    return camera;
}

} // namespace

// What a notification costs the area map at district level: the polygons with their
// colours and the labels made again, then one frame of both layers.
static void BM_OverviewDistrictRebuildAndFrame(benchmark::State &state)
{
    OverviewWorld world;
    world.load();
    ProviderOverviewMap &p = world.provider;
    p.handleMapEvent();
    p.handleFeatureSelection(named(p.divisionFeatures(), "Dhaka"), nullptr);
    p.handleFeatureSelection(named(p.districtFeatures(), "Gazipur"), nullptr);
    AfterFrame::flush();
    PolygonLayer polygons;
    MarkerLayer markers;
    QImage image(683, 700, QImage::Format_ARGB32_Premultiplied);
    const MapCamera camera = districtCamera();
    for (auto _ : state) {
        polygons.setPolygons(p.polygonsForCurrentLevel());
        markers.setMarkers(map1LabelMarkers(p));
        image.fill(Qt::transparent);
        QPainter painter(&image);
        polygons.paint(painter, camera);
        markers.paint(painter, camera);
    }
    AfterFrame::flush();
}
BENCHMARK(BM_OverviewDistrictRebuildAndFrame)->Unit(benchmark::kMillisecond);

static void BM_OverviewSeatMapRebuildAndFrame(benchmark::State &state)
{
    OverviewWorld world;
    world.load();
    ProviderOverviewMap &p = world.provider;
    PolygonLayer polygons;
    QImage image(683, 700, QImage::Format_ARGB32_Premultiplied);
    MapCamera camera;
    camera.size = QSizeF(683, 700);
    for (auto _ : state) {
        polygons.setPolygons(p.polygonsForConstituencies());
        image.fill(Qt::transparent);
        QPainter painter(&image);
        polygons.paint(painter, camera);
    }
}
BENCHMARK(BM_OverviewSeatMapRebuildAndFrame)->Unit(benchmark::kMillisecond);

// The first opening of the area tab with the overview data in hand: the tab, its table and
// map made and laid out at 1366×768, until the map's first image of the eight divisions is
// drawn on screen.
static void BM_OverviewOpeningToFirstDrawnMap(benchmark::State &state)
{
    AppRoot::reset();
    AppRoot::registerProvider<ProviderOverviewMap>();
    {
        OverviewWorld world(&AppRoot::read<ProviderOverviewMap>());
        world.load();
        world.provider.handleMapEvent();
        for (auto _ : state) {
            // The tab lays itself out by its window's width: it stands in one.
            QWidget window;
            auto *column = new QVBoxLayout(&window);
            column->setContentsMargins(0, 0, 0, 0);
            auto *tab = new OverviewTab(false);
            column->addWidget(tab);
            window.resize(1366, 768);
            window.show();
            MapView *view = nullptr;
            for (int turn = 0; !view || !view->layerCache().hasImage(); ++turn) {
                if (turn > 100000)
                    throw std::runtime_error("the area map was never drawn");
                QCoreApplication::processEvents();
                view = tab->findChild<MapView *>();
                if (view)
                    view->waitForFrame();
            }
            benchmark::DoNotOptimize(window.grab());
            AfterFrame::flush();
        }
    }
    AppRoot::reset();
}
BENCHMARK(BM_OverviewOpeningToFirstDrawnMap)->Unit(benchmark::kMillisecond)->UseRealTime();
namespace {

// One node with `keys` keys besides its divisions, as a hostile reply might send it.
BoxValue wideNode(int keys)
{
    BoxValue::Map entries;
    entries.push_back({BoxValue("divisions"), BoxValue::list({BoxValue::anyMap({{BoxValue("name"), BoxValue("A")}})})});
    for (int i = 0; i < keys; ++i)
        entries.push_back({BoxValue(qint64(i)), BoxValue(qint64(i))});
    return BoxValue::anyMap(std::move(entries));
}

} // namespace

// The conversion of a stored tree whose one map holds 20,000 keys (it searched the keys
// already placed for every new one: 1.7 s).
static void BM_OverviewConvert20000Keys(benchmark::State &state)
{
    const BoxValue node = wideNode(20'000);
    for (auto _ : state)
        benchmark::DoNotOptimize(OverviewDocument::convertToMap(node));
}
BENCHMARK(BM_OverviewConvert20000Keys)->Unit(benchmark::kMillisecond);

// The whole reading of the service's sample reply on the download's worker: bounds,
// parse, tree and seat list.
static void BM_OverviewReadSampleReply(benchmark::State &state)
{
    const std::string text = nlohmann::json(overview_sample::tree(TestService::Options{}.seed)).dump();
    for (auto _ : state)
        benchmark::DoNotOptimize(OverviewDocument::fromReply(text));
    state.SetLabel(std::to_string(text.size() / 1024) + " KB");
}
BENCHMARK(BM_OverviewReadSampleReply)->Unit(benchmark::kMillisecond);

// Its floor: the same reply through the JSON library's own parser, with none of the
// reader's bounds and placement checks (and no tree or seat list built after).
static void BM_OverviewReadSampleReplyFloor(benchmark::State &state)
{
    const std::string text = nlohmann::json(overview_sample::tree(TestService::Options{}.seed)).dump();
    for (auto _ : state)
        benchmark::DoNotOptimize(nlohmann::json::parse(text));
    state.SetLabel(std::to_string(text.size() / 1024) + " KB");
}
BENCHMARK(BM_OverviewReadSampleReplyFloor)->Unit(benchmark::kMillisecond);

namespace {

// The area map at `level` (0 country, 1 Dhaka, 2 Gazipur, 3 Kaliakair) and the points a
// pointer crosses there: each area's centroid, the middle between two of them, the sea.
std::vector<LatLng> hoverWalk(ProviderOverviewMap &p, int level)
{
    if (level >= 1)
        p.handleFeatureSelection(named(p.divisionFeatures(), "Dhaka"), nullptr);
    if (level >= 2)
        p.handleFeatureSelection(named(p.districtFeatures(), "Gazipur"), nullptr);
    if (level >= 3)
        p.handleFeatureSelection(named(p.upazilaFeatures(), "Kaliakair"), nullptr);
    AfterFrame::flush();
    std::vector<LatLng> points;
    const auto features = p.getCurrentLevelFeatures();
    for (const auto &f : features) {
        if (const auto c = ProviderOverviewMap::calculateCentroid(f)) {
            if (!points.empty())
                points.push_back({(points.back().latitude + c->latitude) / 2, (points.back().longitude + c->longitude) / 2});
            points.push_back(*c);
        }
    }
    points.push_back({20.5, 90.5});
    return points;
}

} // namespace

// The provider's own hover over the area map, a walk of pointer positions at each level.
// Its floor is BM_OverviewHoverFloor: the box and crossing test over the level's areas,
// with the list and the boxes in hand.
static void BM_OverviewProviderHover(benchmark::State &state)
{
    OverviewWorld world;
    world.load();
    ProviderOverviewMap &p = world.provider;
    const std::vector<LatLng> walk = hoverWalk(p, int(state.range(0)));
    for (auto _ : state) {
        for (const LatLng &point : walk)
            p.handleMapHover(point);
        benchmark::DoNotOptimize(p.isHovering());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(walk.size()));
    state.SetLabel(std::to_string(p.getCurrentLevelFeatures().size()) + " areas");
}
BENCHMARK(BM_OverviewProviderHover)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

static void BM_OverviewHoverFloor(benchmark::State &state)
{
    OverviewWorld world;
    world.load();
    ProviderOverviewMap &p = world.provider;
    const std::vector<LatLng> walk = hoverWalk(p, int(state.range(0)));
    const QList<GeoFeatureModel> features = p.getCurrentLevelFeatures();
    const FeatureBoxes boxes(features);
    bool hovering = false;
    for (auto _ : state) {
        for (const LatLng &point : walk) {
            hovering = boxes.firstContaining(features, point, RingRule::halfOpen) >= 0;
            benchmark::DoNotOptimize(hovering);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(walk.size()));
    state.SetLabel(std::to_string(features.size()) + " areas");
}
BENCHMARK(BM_OverviewHoverFloor)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
