/*
 * Checks the whole-country map provider, from the point-in-ring rule up to a tap that opens a seat
 * and loads its results. The plain tests build the provider on the stack, some with a small loader
 * function of their own, call initiate to fill results and features, and then read polygons,
 * colours or hit tests. The tap tests fetch the map and result providers from AppRoot instead,
 * because a tap on the one drives the other, and a test service answers the requests. There is no
 * camera until a view has been bound and laid out, so tests that move or frame the map do both
 * first.
 */
#include "../api/api_test_support.h"
#include "support/wait.h"
#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/provider_result.h"
#include "provider/provider_whole_country_map.h"
#include "service/loader/map_data_loader.h"
#include "service/local_function.h"
#include "service/print.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

using Ring = GeoFeatureModel::Ring;

// Passing {} for the rings gives a seat without geometry, enough for tests that look only at the
// id or at the lack of rings.
GeoFeatureModel seat(const QString &id, const QString &name, QList<Ring> rings)
{
    return GeoFeatureModel(id, name, QStringLiteral("CONSTITUENCY"), QString(), std::move(rings));
}

// The lines printed while it lives.
struct PrintCapture {
    // The sink keeps a pointer to this object, so it must stay where it was built: a copy or a
    // move would leave the sink writing to the first one's list.
    PrintCapture()
    {
        Print::setSink([this](Print::Channel, const QString &line) { lines << line; });
    }
    // An empty sink replaces the lambda before lines is destroyed; otherwise the next printed line
    // would be appended to a dead list.
    ~PrintCapture() { Print::setSink({}); }
    bool contains(const QString &text) const
    {
        for (const QString &l : lines)
            if (l.contains(text))
                return true;
        return false;
    }
    QStringList lines;
};

// The ring starts and ends at the south-west corner, so it has five points and is explicitly
// closed, unlike the four-point rings of the ring tests.
Ring square(double south, double west, double north, double east)
{
    return {{south, west}, {south, east}, {north, east}, {north, west}, {south, west}};
}

// Parties that are not listed keep the model's default count, which the "all zero" cases rely on.
// A party listed twice ends with its last count.
ConstituencyResultModel row(const QString &id, std::initializer_list<std::pair<const char *, qint64>> counts)
{
    ConstituencyResultModel r{.constituencyId = id};
    for (const auto &[initial, count] : counts) {
        // The position indexes a table of member pointers, so the count is written to that party's
        // own field without a branch for each party.
        const int position = resultPartyCountPosition(QString::fromLatin1(initial));
        EXPECT_GE(position, 0) << initial;
        r.*constituencyResultModelCountMembers[std::size_t(position)] = count;
    }
    return r;
}

} // namespace

// ------------------------------------------------------------------ ring test

TEST(WholeCountryRingTest, SquareDiamondAndShortRings)
{
    // The square is left open here, and the closed copy repeats its first point, so both ways of
    // writing a ring can be put to the same questions.
    const Ring sq{{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    Ring closed = sq;
    closed.append(sq.first());
    const Ring diamond{{0, 5}, {5, 10}, {10, 5}, {5, 0}};
    struct Case {
        const char *name;
        Ring ring;
        LatLng point;
        bool inside;
    };
    // The south and west sides belong to the square, the north and east sides do not: (5, 0) is
    // inside and (5, 10) outside. Two squares side by side therefore do not both claim a point on
    // their common side. Corners follow the same rule, so only the south-west one is inside. A
    // ring of fewer than three points contains nothing.
    const Case cases[] = {
        {"middle", sq, {5, 5}, true},
        {"west side", sq, {5, 0}, true},
        {"south side", sq, {0, 5}, true},
        {"south-west corner", sq, {0, 0}, true},
        {"east side", sq, {5, 10}, false},
        {"north side", sq, {10, 5}, false},
        {"south-east corner", sq, {0, 10}, false},
        {"north-east corner", sq, {10, 10}, false},
        {"north-west corner", sq, {10, 0}, false},
        {"west of it", sq, {5, -1}, false},
        {"east of it", sq, {5, 11}, false},
        {"diamond middle", diamond, {5, 5}, true},
        {"diamond south vertex", diamond, {0, 5}, true},
        {"diamond east vertex", diamond, {5, 10}, false},
        {"diamond north vertex", diamond, {10, 5}, false},
        {"diamond west vertex", diamond, {5, 0}, false},
        {"just east of the west vertex", diamond, {5, 0.000001}, false},
        {"no point", {}, {0, 0}, false},
        {"one point", {{1, 1}}, {1, 1}, false},
        {"two points", {{0, 0}, {10, 10}}, {5, 4}, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ProviderWholeCountryMap::isPointInPolygon(c.point, c.ring), c.inside) << c.name;
        // Only the square's cases are run again. The closing point adds an edge of no length,
        // which must not flip any answer.
        if (c.ring.size() == 4 && c.ring == sq) {
            EXPECT_EQ(ProviderWholeCountryMap::isPointInPolygon(c.point, closed), c.inside) << c.name << " (closed)";
        }
    }
}

// The overview map's even-odd rule (as the overview specifies it), to show the two
// differ exactly where the whole-country rule moves the point north.
static bool overviewRule(const LatLng &p, const Ring &ring)
{
    // Each edge that crosses the point's latitude to the east of it flips the answer, so an odd
    // number of crossings means inside. The index j trails i and starts at the last point, which
    // closes an open ring.
    bool inside = false;
    const qsizetype n = ring.size();
    for (qsizetype i = 0, j = n - 1; i < n; j = i++) {
        const LatLng &a = ring[i], &b = ring[j];
        // The two ends must lie on different sides of the point's latitude, so a horizontal edge
        // drops out here and the division below never has a zero divisor.
        if ((a.latitude > p.latitude) != (b.latitude > p.latitude)
            && p.longitude
                   < (b.longitude - a.longitude) * (p.latitude - a.latitude) / (b.latitude - a.latitude) + a.longitude)
            inside = !inside;
    }
    return inside;
}

TEST(WholeCountryRingTest, DiffersFromTheOverviewRuleAtVertexLatitudes)
{
    const Ring diamond{{0, 5}, {5, 10}, {10, 5}, {5, 0}};
    // A little north of the south vertex, the diamond's sides lie just west and just east of
    // longitude 5, so the moved point is between them. The overview rule stays at latitude 0,
    // where both edges meet at longitude 5; 5 < 5 is false twice, and the point is outside.
    EXPECT_TRUE(ProviderWholeCountryMap::isPointInPolygon({0, 5}, diamond));
    EXPECT_FALSE(overviewRule({0, 5}, diamond));
    // The opposite case. At latitude 5 exactly the diamond spans longitudes 0 to 10, so the
    // overview rule takes 0.000001 as inside. Further north the west side runs as longitude =
    // latitude - 5, and the move is enough to put that side east of the point.
    EXPECT_FALSE(ProviderWholeCountryMap::isPointInPolygon({5, 0.000001}, diamond));
    EXPECT_TRUE(overviewRule({5, 0.000001}, diamond));
}

// ------------------------------------------------------------------ leader and colour

TEST(WholeCountryLeader, TiesGoToTheLaterPartyAndZerosNeverLead)
{
    struct Case {
        const char *name;
        ConstituencyResultModel result;
        std::optional<QString> leader;
    };
    // On equal counts the party later in the result-key order wins, whatever order the row lists
    // them in. Zeros are skipped rather than compared: with TKV at -5 and BNP at -3, BNP leads
    // although the other parties' zeros are larger. Only a row with nothing but zeros has no
    // leader.
    const Case cases[] = {
        {"TKV = BNP", row("1", {{"TKV", 500}, {"BNP", 500}, {"NCP", 10}}), QStringLiteral("BNP")},
        {"GOP = BDP (result-key order)", row("1", {{"GOP", 40}, {"BDP", 40}}), QStringLiteral("BDP")},
        {"NCP = GOP = GP", row("1", {{"NCP", 7}, {"GOP", 7}, {"GP", 7}}), QStringLiteral("GP")},
        {"all zero", row("1", {}), std::nullopt},
        {"one small count", row("1", {{"KM", 1}}), QStringLiteral("KM")},
        {"negative only", row("1", {{"TKV", -5}, {"BNP", -3}}), QStringLiteral("BNP")},
        {"a positive beats negatives", row("1", {{"TKV", -5}, {"IAB", 2}}), QStringLiteral("IAB")},
        {"camel-case key", row("1", {{"JP-JP", 90}, {"TKV", 10}}), QStringLiteral("JP-JP")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ProviderWholeCountryMap::getDominantPartyFromResult(c.result), c.leader) << c.name;
}

TEST(WholeCountryLeader, ColourIsTheLeadersAtPointSevenElseTranslucentGrey)
{
    ProviderWholeCountryMap map([] { return QList<GeoFeatureModel>{}; });
    // Ids are compared as text and the first match counts. For seat "1" the row "001" is passed
    // over, the second row gives BNP, and the last row with TKV at 99 is not reached.
    map.results = {row("001", {{"BNP", 10}}), row("1", {{"BNP", 10}}), row("2", {}), row("1", {{"TKV", 99}})};
    const QColor bnp = map.getPolygonColor(seat("1", "A", {}));
    // 0xB3 is 179, and 179 / 255 is about 0.7. The alpha is then set to full so that the rest can
    // be compared with the plain party colour.
    EXPECT_EQ(bnp.alpha(), 0xB3);
    QColor opaque = bnp;
    opaque.setAlpha(255);
    EXPECT_EQ(opaque, getPartyColor(QStringLiteral("BNP"))) << "the first row of id 1 decides";
    // The value is alpha, red, green, blue: 0x4D is 77 of 255, about 0.3, over the grey 9E9E9E. A
    // row of zeros and a missing row give the same colour.
    EXPECT_EQ(map.getPolygonColor(seat("2", "B", {})).rgba(), 0x4D9E9E9Eu) << "all zero";
    EXPECT_EQ(map.getPolygonColor(seat("3", "C", {})).rgba(), 0x4D9E9E9Eu) << "no row";
    EXPECT_EQ(map.getPolygonColor(seat("", "D", {})).rgba(), 0x4D9E9E9Eu) << "empty id";
    EXPECT_FALSE(map.findResultByFeatureId(QStringLiteral("01")));
    // With the "1" rows gone, a match that read ids as numbers would still find BNP here.
    map.results = {row("001", {{"BNP", 10}})};
    EXPECT_EQ(map.getPolygonColor(seat("1", "A", {})).rgba(), 0x4D9E9E9Eu) << "\"001\" is not \"1\"";
}

TEST(WholeCountryPolygons, EveryRingOrOnlyTheSelectedSeatsByName)
{
    const QList<GeoFeatureModel> seats = {seat("1", "Alpha-01", {square(0, 0, 1, 1), square(2, 2, 3, 3), square(4, 4, 5, 5)}),
                                          seat("2", "Beta-01", {square(10, 10, 11, 11)})};
    ProviderWholeCountryMap map([seats] { return seats; });
    map.initiate({row("1", {{"BNP", 3}})});
    auto polygons = map.getPolygons();
    // One polygon for each ring, in seat order: three for Alpha-01 and then one for Beta-01.
    ASSERT_EQ(polygons.size(), 4);
    for (const MapPolygon &p : polygons) {
        EXPECT_EQ(p.borderColor.rgba(), 0xFF1565C0u);
        EXPECT_EQ(p.borderWidth, 1.5);
        EXPECT_TRUE(p.roundCapsAndJoins);
    }
    // Rings of one seat share its colour, here the first and third of Alpha-01. The fourth polygon
    // is Beta-01, which has no row and so is grey.
    EXPECT_EQ(polygons[0].fillColor, polygons[2].fillColor);
    EXPECT_EQ(polygons[3].fillColor.rgba(), 0x4D9E9E9Eu);

    // A selection from an earlier load is matched by name.
    map.selectedFeature = seat("1", "Alpha-01", {square(0, 0, 1, 1), square(2, 2, 3, 3), square(4, 4, 5, 5)});
    polygons = map.getPolygons();
    // The selection is a separately built object, so it can be matched only by its contents. Its
    // three rings remain, with the thicker orange border, and Beta-01 is left out.
    ASSERT_EQ(polygons.size(), 3);
    for (const MapPolygon &p : polygons) {
        EXPECT_EQ(p.borderColor.rgba(), 0xFFFF9800u);
        EXPECT_EQ(p.borderWidth, 3.0);
    }
}

// ------------------------------------------------------------------ loading

TEST(WholeCountryInitiate, SharesTheListLoadsTheSeatsAndNotifiesThrice)
{
    ProviderWholeCountryMap map;
    std::vector<std::pair<bool, qsizetype>> seen;
    // The state is recorded inside the signal, since a look after initiate returns would show only
    // the final values.
    QObject::connect(&map, &ProviderBase::changed, [&] { seen.emplace_back(map.isLoadingGeometry, map.features.size()); });
    const QList<ConstituencyResultModel> list = {row("1", {{"BNP", 1}})};
    map.initiate(list);
    // QList shares its data until one side is written to, so equal constData pointers show that no
    // elements were copied.
    EXPECT_EQ(map.results.constData(), list.constData()) << "the same list, not a copy";
    // No event loop runs in between, so the load and its three notifications are complete when
    // initiate returns. The first comes with the loading flag set and no seats yet, the other two
    // with the flag down and the 300 seats in place.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::make_pair(true, qsizetype(0)));
    EXPECT_EQ(seen[1], std::make_pair(false, qsizetype(300)));
    EXPECT_EQ(seen[2], std::make_pair(false, qsizetype(300)));
}

TEST(WholeCountryInitiate, AFailingLoadIsLoggedAndKeepsTheFeatures)
{
    int calls = 0;
    ProviderWholeCountryMap map([&calls]() -> QList<GeoFeatureModel> {
        // The first call fills the provider and the second throws, so there are earlier features
        // and a selection for the failure to leave alone.
        if (++calls == 2)
            throw std::runtime_error("table damaged");
        return {seat("1", "Alpha-01", {square(0, 0, 1, 1)})};
    });
    map.initiate({});
    map.selectedFeature = map.features.first();
    PrintCapture log;
    int notifications = 0;
    // Connected after the first load, so the count covers only the failing one. It notifies three
    // times just as a good load does, and the loading flag comes down again.
    QObject::connect(&map, &ProviderBase::changed, [&] { ++notifications; });
    map.initiate({row("1", {})});
    EXPECT_EQ(notifications, 3);
    EXPECT_EQ(map.features.size(), 1);
    EXPECT_FALSE(map.isLoadingGeometry);
    EXPECT_TRUE(map.selectedFeature);
    EXPECT_TRUE(log.contains(QStringLiteral("Error loading constituency geometry: table damaged")));
}

// ------------------------------------------------------------------ hit test

TEST(WholeCountryHitTest, FirstFeatureInListOrderAcrossAllRings)
{
    const QList<GeoFeatureModel> seats = {
        seat("1", "Holey", {square(0, 0, 10, 10), square(4, 4, 6, 6)}),
        seat("2", "Filler", {square(4, 4, 6, 6)}),
        seat("3", "TwoParts", {square(20, 20, 21, 21), square(30, 30, 31, 31)}),
    };
    ProviderWholeCountryMap map([seats] { return seats; });
    map.initiate({});
    // The rings of a seat are tested one by one and not subtracted, so the inner square is no
    // hole: (5, 5) is already in Holey's outer ring. Holey stands first in the list and wins over
    // Filler.
    EXPECT_EQ(map.findConstituencyAtPoint({5, 5})->id(), "1") << "the hole's filler comes later";
    EXPECT_EQ(map.findConstituencyAtPoint({30.5, 30.5})->id(), "3");
    EXPECT_EQ(map.findConstituencyAtPoint({50, 50}), nullptr);
}

TEST(WholeCountryHitTest, TheBoxPreTestAnswersAsThePlainRuleOverTheWholeCountry)
{
    ProviderWholeCountryMap map;
    map.initiate({});
    // The reference answer: the first seat with any ring around the point, found without a box
    // test beforehand.
    auto plain = [&](const LatLng &p) -> const GeoFeatureModel * {
        for (const GeoFeatureModel &f : map.features)
            for (const Ring &ring : f.polygons())
                if (ProviderWholeCountryMap::isPointInPolygon(p, ring))
                    return &f;
        return nullptr;
    };
    // The fixed seed gives the same 3000 points on each run, so a mismatch can be repeated. They
    // cover latitudes 20.3 to 26.8 and longitudes 87.9 to 92.8.
    QRandomGenerator random(20261217);
    int hits = 0;
    for (int i = 0; i < 3000; ++i) {
        const LatLng p{20.3 + random.generateDouble() * 6.5, 87.9 + random.generateDouble() * 4.9};
        const GeoFeatureModel *fast = map.findConstituencyAtPoint(p);
        // Addresses are compared, so both searches must stop at the same element of the features
        // list, and not merely at seats that look alike.
        ASSERT_EQ(fast, plain(p)) << p.latitude << "," << p.longitude;
        hits += fast != nullptr;
    }
    // Vertices themselves, where the rule moves the point north.
    for (const GeoFeatureModel &f : map.features)
        for (const Ring &ring : f.polygons())
            for (qsizetype k = 0; k < ring.size(); k += 37)
                ASSERT_EQ(map.findConstituencyAtPoint(ring[k]), plain(ring[k]));
    // Without a lower bound on hits, two searches that found nothing at all would also agree.
    EXPECT_GT(hits, 500);
}

// ------------------------------------------------------------------ taps, hover, reset

namespace {

class WholeCountryTapTest : public ApiTest
{
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        service();
        LocalSave::set(QStringLiteral("accessToken"), QStringLiteral("tok-map-1"));
        // Starts from an empty root, so no selection, expansion or camera is carried over from an
        // earlier test.
        AppRoot::reset();
        AppRoot::registerProvider<ProviderResult>();
        AppRoot::registerProvider<ProviderWholeCountryMap>();
        map().initiate({});
        // The address of the int serves only to identify the view. The layout of 800 by 600 gives
        // the controller the size it needs for a camera.
        map().mapController.bindView(&view, {});
        map().mapController.viewLaidOut(&view, {800, 600});
        // Connected last, so the notifications of the load above are not counted and each test
        // starts at zero.
        QObject::connect(&map(), &ProviderBase::changed, [this] { ++mapNotifications; });
    }
    void TearDown() override
    {
        // The providers are dropped while the fixture still exists, because the map holds the
        // address of view and a connection that writes to mapNotifications.
        AppRoot::reset();
        ApiTest::TearDown();
    }
    ProviderWholeCountryMap &map() { return AppRoot::read<ProviderWholeCountryMap>(); }
    ProviderResult &result() { return AppRoot::read<ProviderResult>(); }
    const GeoFeatureModel &feature(const QString &id)
    {
        for (const GeoFeatureModel &f : map().features)
            if (f.id() == id)
                return f;
        throw std::logic_error("no such seat");
    }
    // A point inside the seat's first ring.
    LatLng inside(const QString &id)
    {
        const Ring &ring = feature(id).polygons().first();
        const LatLngBounds b = calculateBounds({feature(id)});
        // Tries a grid over the seat's box, from the west column by column, 399 steps across and
        // 19 up. The edges of the box are left out.
        for (int i = 1; i < 400; ++i) {
            for (int j = 1; j < 20; ++j) {
                const LatLng p{b.southWest.latitude + (b.northEast.latitude - b.southWest.latitude) * j / 20.0,
                               b.southWest.longitude + (b.northEast.longitude - b.southWest.longitude) * i / 400.0};
                // Being in the ring is not enough, since a seat earlier in the list may cover the
                // same point and would take the tap. The ring test comes first, so the hit test is
                // sure to find some seat and its result can be dereferenced.
                if (ProviderWholeCountryMap::isPointInPolygon(p, ring) && map().findConstituencyAtPoint(p)->id() == id)
                    return p;
            }
        }
        throw std::logic_error("no inner point");
    }
    bool seatRequested(const std::string &id)
    {
        return !service().requestsTo("/api/result/constituency/" + id).empty();
    }

    int view = 0;
    int mapNotifications = 0;
};

} // namespace

TEST_F(WholeCountryTapTest, ATapSelectsFramesExpandsAndLoadsTheSeat)
{
    // Turned beforehand, so the rotation of 0 checked below must come from the framing.
    map().mapController.rotate(30);
    map().handleMapTap(inside("54"), &screen);
    ASSERT_TRUE(map().selectedFeature);
    EXPECT_EQ(map().selectedFeature->id(), "54");
    EXPECT_EQ(map().selectedFeature->name(), "Rajshahi-03");
    EXPECT_EQ(mapNotifications, 1);
    EXPECT_EQ(result().expandedConstituencyId(), QStringLiteral("54"));
    // Read before the event loop has run: the tap itself raises the flag, ahead of any reply.
    EXPECT_TRUE(result().loadingCenters());
    const MapCamera cam = *map().mapController.camera();
    EXPECT_EQ(cam.rotation, 0);
    EXPECT_GT(cam.zoom, 8);
    const LatLngBounds b = calculateBounds({feature("54")});
    // The view is 800 wide, so 50 to 750 leaves the seat a margin of 50 pixels on either side. The
    // small tolerance absorbs rounding.
    const QPointF sw = cam.latLngToScreen(b.southWest), ne = cam.latLngToScreen(b.northEast);
    EXPECT_GE(std::min(sw.x(), ne.x()), 50 - 1e-6);
    EXPECT_LE(std::max(sw.x(), ne.x()), 750 + 1e-6);
    ASSERT_TRUE(waitUntil([&] { return !result().loadingCenters(); }));
    EXPECT_TRUE(seatRequested("54"));
    EXPECT_FALSE(result().constituencyCenterResults().isEmpty());
}

TEST_F(WholeCountryTapTest, ATapInTheSeaChangesNothingAndNotifiesOnce)
{
    // A real seat is selected and fully loaded first, so there is a selection, a camera and a
    // request log that the sea tap could disturb.
    map().handleMapTap(inside("12"), &screen);
    ASSERT_TRUE(waitUntil([&] { return !result().loadingCenters(); }));
    const MapCamera before = *map().mapController.camera();
    mapNotifications = 0;
    service().clearRequests();
    map().handleMapTap({19.0, 91.0}, &screen); // the Bay of Bengal
    EXPECT_EQ(mapNotifications, 1);
    EXPECT_EQ(map().selectedFeature->id(), "12");
    EXPECT_EQ(*map().mapController.camera(), before);
    EXPECT_TRUE(service().requests().empty());
}

TEST_F(WholeCountryTapTest, AFailedEarlierSeatDoesNotTakeTheSpinnerFromTheLaterOne)
{
    service().setFailure("/api/result/constituency/54", TestService::Failure::ServerError);
    // Holding back the reply for seat 12 makes sure that the failure of seat 54 arrives while seat
    // 12 is still loading.
    service().setFailure("/api/result/constituency/12", TestService::Failure::HeldHeaders);
    PrintCapture log;
    map().handleMapTap(inside("54"), &screen);
    map().handleMapTap(inside("12"), &screen);
    ASSERT_TRUE(waitUntil([&] { return log.contains(QStringLiteral("Error loading constituency data from map tap: ")); }));
    EXPECT_EQ(result().expandedConstituencyId(), QStringLiteral("12"));
    EXPECT_TRUE(result().loadingCenters()) << "seat 12 is still loading";
    // The gate is opened only once the held request has reached it; opened earlier, it might let
    // nothing through.
    ASSERT_TRUE(waitUntil([&] { return service().waitingAtGate() == 1; }));
    service().passGate();
    ASSERT_TRUE(waitUntil([&] { return !result().loadingCenters(); }, 8000));
    EXPECT_FALSE(result().constituencyCenterResults().isEmpty());
}

TEST_F(WholeCountryTapTest, TheFailedExpandedSeatLosesItsSpinner)
{
    service().setFailure("/api/result/constituency/54", TestService::Failure::ServerError);
    PrintCapture log;
    map().handleMapTap(inside("54"), &screen);
    ASSERT_TRUE(waitUntil([&] { return log.contains(QStringLiteral("Error loading constituency data from map tap: ")); }));
    // Checked without a further wait, so the flag must already be down when the wait for the log
    // line returns.
    EXPECT_FALSE(result().loadingCenters());
    EXPECT_EQ(map().selectedFeature->id(), "54") << "the selection stays";
}

TEST_F(WholeCountryTapTest, HoverNotifiesOnlyWhenTheFlagChanges)
{
    map().handleMapHover(inside("54"));
    EXPECT_EQ(mapNotifications, 1);
    EXPECT_TRUE(map().isHovering);
    map().handleMapHover(inside("54"));
    // Moving from one seat to the next leaves the flag true, so there is no notification. Only
    // leaving the land changes it.
    map().handleMapHover(inside("55"));
    EXPECT_EQ(mapNotifications, 1);
    map().handleMapHover({19.0, 91.0});
    EXPECT_EQ(mapNotifications, 2);
    EXPECT_FALSE(map().isHovering);
}

TEST_F(WholeCountryTapTest, ResetClearsTheSelectionCameraAndExpansion)
{
    map().handleMapTap(inside("54"), &screen);
    ASSERT_TRUE(waitUntil([&] { return !result().loadingCenters(); }));
    // Moves the camera once more, so it is away from its start in rotation as well as in centre
    // and zoom.
    map().mapController.rotate(20);
    mapNotifications = 0;
    map().resetMap();
    EXPECT_FALSE(map().selectedFeature);
    EXPECT_FALSE(result().expandedConstituencyId());
    const MapCamera cam = *map().mapController.camera();
    EXPECT_EQ(cam.center, (LatLng{23.7, 90.4}));
    EXPECT_EQ(cam.zoom, 7);
    EXPECT_EQ(mapNotifications, 1);
}

TEST_F(WholeCountryTapTest, AFeatureWithoutRingsLeavesTheCamera)
{
    // With no rings there are no bounds to fit, so the camera must stay equal in every field.
    const MapCamera before = *map().mapController.camera();
    map().zoomToConstituency(seat("9", "Empty", {}));
    EXPECT_EQ(*map().mapController.camera(), before);
}

// ------------------------------------------------------------------ the first view

namespace {

// The country's box on the screen of `camera` moved to `fit`.
QRectF countryOnScreen(MapCamera camera, const CameraFitResult &fit, const LatLngBounds &country)
{
    // The camera is a copy, so the caller's keeps its place. Rotation is set to 0 because two
    // opposite corners describe the box only while its sides run along the screen's axes.
    camera.center = fit.center;
    camera.zoom = fit.zoom;
    camera.rotation = 0;
    return QRectF(camera.latLngToScreen(country.northWest()), camera.latLngToScreen(country.southEast())).normalized();
}

} // namespace

TEST(WholeCountryFirstView, TheWholeCountryBesideOrBelowTheCard)
{
    const LatLngBounds country = calculateBounds(MapDataLoader::loadConstituencies());
    // anywhere: no card; under: no strip beside or below the card holds the country at the
    // least zoom, so the card lies over part of it.
    enum Side { beside, below, anywhere, under };
    struct Case {
        const char *name;
        QSizeF map;
        QRectF card; // the white box, in map pixels
        Side side;
    };
    // The strips left by the card decide the side. At 640 by 592 there are 434 pixels to its left,
    // enough for the country. At 400 by 457 only 202 remain there, but 457 - 80 = 377 remain
    // below. In the narrow window the card starts at 8, so only the space below is left.
    const Case cases[] = {
        {"1280 window: the map's half beside the table", {640, 592}, {434, 8, 190, 72}, beside},
        {"1366 window", {683, 625}, {477, 8, 190, 72}, beside},
        {"800 window: too narrow beside the card, so below it", {400, 457}, {202, 8, 190, 72}, below},
        {"narrow window: the low strip above", {480, 480}, {8, 8, 464, 72}, below},
        {"no card", {640, 592}, {}, anywhere},
        {"909 window (1366 x 768 at 150 %): under the card", {455, 408}, {167, 8, 280, 68}, under},
    };
    for (const Case &c : cases) {
        MapCamera camera;
        camera.size = c.map;
        // A turned camera goes in to show that the fit is worked out for an upright map, as
        // countryOnScreen draws it.
        camera.rotation = 30;
        const auto fit = ProviderWholeCountryMap::countryBesideCard(camera, country, c.card);
        ASSERT_TRUE(fit) << c.name;
        EXPECT_GT(fit->zoom, camera.minZoom) << c.name << ": not held at the smallest zoom";
        const QRectF shown = countryOnScreen(camera, *fit, country);
        EXPECT_TRUE(QRectF(QPointF(0, 0), c.map).adjusted(7.5, 7.5, -7.5, -7.5).contains(shown))
            << c.name << ": the whole country within the map";
        if (c.side != under) {
            // With no card, the empty rectangle grows to 15 by 15 around the top-left corner. It
            // ends at 7.5, where the margin checked above begins, so this holds for that case too.
            EXPECT_FALSE(shown.intersects(c.card.adjusted(-7.5, -7.5, 7.5, 7.5))) << c.name << ": clear of the card";
        }
        if (c.side == beside) {
            EXPECT_LE(shown.right(), c.card.left()) << c.name;
        }
        if (c.side == below) {
            EXPECT_GE(shown.top(), c.card.bottom()) << c.name;
        }
    }
}

TEST(WholeCountryFirstView, OnceARunAndNeverOverASelectedSeat)
{
    ProviderWholeCountryMap map;
    EXPECT_FALSE(map.showFirstView({})) << "no camera yet";
    int view = 0;
    map.mapController.bindView(&view, {});
    map.mapController.viewLaidOut(&view, {640, 592});
    // The refusals before the first success must not use up the one showing: no camera, no seats
    // and a selected seat each return false, and the later call still succeeds.
    EXPECT_FALSE(map.showFirstView({})) << "no seats yet";
    map.initiate({});
    map.selectedFeature = map.features.first();
    EXPECT_FALSE(map.showFirstView({}));
    // Still the zoom the camera started with, so the refused call has not moved it.
    EXPECT_EQ(map.mapController.camera()->zoom, 7);

    map.selectedFeature.reset();
    EXPECT_TRUE(map.showFirstView(QRectF(434, 8, 190, 176)));
    const MapCamera first = *map.mapController.camera();
    EXPECT_NE(first.center, (LatLng{23.7, 90.4}));
    // Stands for the user moving the map. The second call must return false and leave zoom 9,
    // although no seat is selected.
    map.mapController.move({23, 90}, 9);
    EXPECT_FALSE(map.showFirstView(QRectF(434, 8, 190, 176))) << "the user's camera stays";
    EXPECT_EQ(map.mapController.camera()->zoom, 9);
}
