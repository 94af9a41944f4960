/*
 * Drives a ProviderOverviewMap through taps, hovers, back steps and resets, and checks the level,
 * breadcrumb, colours, notifications and camera moves that follow. The fixture stores a small tree
 * in HiveDatabase, loads it with the online source off and then starts counting
 * ProviderBase::changed, so tests compare counts from zero or from a saved value. Camera moves
 * wait in the AfterFrame queue: a test flushes it before it looks at a camera, and reads its
 * pending count to see whether a fit was asked for. Two plain tests pin the edge rule of
 * isPointInPolygon on small rings, and the last test holds seat taps against a slow walk over all
 * rings.
 */
#include "platform/map/feature_bounds.h"
#include "provider/after_frame.h"
#include "provider/provider_overview_map.h"
#include "service/hive_database.h"
#include "support/overview_load.h"
#include "support/test_env.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using nlohmann::json;

namespace {

// The piece before the dot is dropped when the tree is read, so tests see these parties as BNP and
// TKV.
json shares(double bnp, double tkv)
{
    return json::array({{{"name", "Party.BNP"}, {"percentage", bnp}}, {{"name", "Party.TKV"}, {"percentage", tkv}}});
}

// Real boundary names, with a district in another spelling and a division without data.
json fixtureTree()
{
    // The one upazila here with unions, and one where TKV leads by far (70 to 10). The colour test
    // needs that lead to show that the upazila level ignores it.
    json kaliganj = {{"name", "Kaliganj"}, {"parties", shares(10, 70)}, {"unions", json::array({{{"name", "U1"}}})}};
    json kaliakair = {{"name", "Kaliakair"}, {"parties", shares(30, 40)}};
    json sadar = {{"name", "Gazipur Sadar"}, {"parties", shares(50, 40)}};
    json seat1 = {{"name", "Gazipur-01"}, {"upazillas", json::array({kaliakair, kaliganj})}};
    // json::array is spelled out because braces around a single json value may be read as a copy
    // of that value instead of a list of one.
    json seat2 = {{"name", "Gazipur-02"}, {"upazillas", json::array({sadar})}};
    json gazipur = {{"name", "Gazipur"}, {"parties", shares(20, 60)}, {"constituencies", json::array({seat1, seat2})}};
    // Chittagong is a close case, 44 to 45, so TKV leads there while BNP leads in Dhaka. Rangpur
    // is absent, which the test of unknown areas relies on.
    return {{"name", "Bangladesh"},
            {"parties", shares(40, 35)},
            {"divisions",
             {{{"name", "Dhaka"}, {"parties", shares(52, 30)}, {"districts", {gazipur, {{"name", "Dhaka"}}}}},
              {{"name", "Chittagong"},
               {"parties", shares(44, 45)},
               {"districts", {{{"name", "Comilla District"}, {"parties", shares(33, 20)}}}}},
              {{"name", "Sylhet"}}}}};
}

// Latitude comes first. inDhakaCity and inGazipur lie in two districts of the same division, so a
// test can cross a district border without leaving Dhaka; inTheSea hits no area at all.
const LatLng inDhakaCity{23.78, 90.40};
const LatLng inGazipur{24.09, 90.44};
const LatLng inKaliganjOfGazipur{23.95, 90.55};
const LatLng inTheSea{20.5, 90.5};

// A view of the given size bound to a controller, so that its camera exists.
struct FakeView {
    explicit FakeView(MapController &c, QSizeF size = {800, 600}) : controller(c)
    {
        // The object's address serves as the view's identity, so the same pointer has to go to
        // bindView, viewLaidOut and unbindView.
        controller.bindView(this, MapViewLimits{});
        controller.viewLaidOut(this, size);
    }
    // The provider that owns the controller is a fixture member and outlives a view declared in a
    // test body, so the reference still holds here.
    ~FakeView() { controller.unbindView(this); }
    MapController &controller;
};

class OverviewDrillDownTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HiveDatabase::initialize();
        HiveDatabase::set(ProviderOverviewMap::treeKey, fixtureTree());
        // Being offline, the load works from the tree stored just above, which therefore has to be
        // set first.
        provider.setOnlineSource([] { return false; });
        ASSERT_TRUE(loadToEnd(provider));
        ASSERT_FALSE(provider.isLoading());
        ASSERT_FALSE(provider.hasError());
        // Connected after the load, so that the load's own notifications are not counted and the
        // first action of a test brings the count to 1.
        QObject::connect(&provider, &ProviderBase::changed, [this] { ++notifications; });
        // Stands in for the real union page: it records the node and title it was asked for and
        // hands back a bare object.
        ProviderOverviewMap::setUnionPageFactory([this](const MapTreeModel &node, const QString &title) {
            pages.push_back({node, title});
            return new QObject;
        });
    }
    void TearDown() override
    {
        // The factory is static and captures this fixture. Left in place, it would point to a
        // destroyed object in the next test.
        ProviderOverviewMap::setUnionPageFactory({});
        // The queue is shared as well. It is emptied while the provider still exists, so no queued
        // work reaches into the next test.
        AfterFrame::flush();
    }

    // Gives the first match. The parent tells namesakes in different districts apart. An unknown
    // name marks the test as failed but does not stop it; the caller goes on with an empty model.
    GeoFeatureModel feature(const QList<GeoFeatureModel> &list, const QString &name, const QString &parent = {})
    {
        for (const auto &f : list)
            if (f.name() == name && (parent.isEmpty() || f.parentName() == parent))
                return f;
        ADD_FAILURE() << "no feature " << name.toStdString();
        return {};
    }

    // Down to the upazila Kaliganj of Gazipur.
    void drillToKaliganj()
    {
        // A selection steps down one level from the one shown, so the order matters and the call
        // has to start at country level. It ends with a breadcrumb of four entries.
        provider.handleFeatureSelection(feature(provider.divisionFeatures(), "Dhaka"), nullptr);
        provider.handleFeatureSelection(feature(provider.districtFeatures(), "Gazipur"), nullptr);
        provider.handleFeatureSelection(feature(provider.upazilaFeatures(), "Kaliganj", "Gazipur"), nullptr);
    }

    static QStringList names(const QList<GeoFeatureModel> &features)
    {
        QStringList out;
        for (const auto &f : features)
            out << f.name();
        return out;
    }

    // Declared before the provider, so it is built first and destroyed last.
    TestEnv env;
    ProviderOverviewMap provider;
    int notifications = 0;
    std::vector<std::pair<MapTreeModel, QString>> pages;
};

} // namespace

TEST_F(OverviewDrillDownTest, TapInsideADivisionStepsDown)
{
    provider.handleMapTap(inDhakaCity, nullptr);
    EXPECT_EQ(provider.level(), MapLevel::division);
    EXPECT_EQ(provider.breadcrumb(), (QStringList{"Country", "Dhaka"}));
    EXPECT_EQ(notifications, 1);
    ASSERT_TRUE(provider.selectedDivisionNode());
    EXPECT_TRUE(provider.selectedDivisionNode()->isSameNode((*provider.tree()->divisions())[0]));
    // The tree lists just two districts for Dhaka, so a count of 13 shows that the features come
    // from the boundary data and not from the tree.
    EXPECT_EQ(provider.getCurrentLevelFeatures().size(), 13);
}

TEST_F(OverviewDrillDownTest, NormalisedNameFindsTheNodeAndUnknownAreasStillStepDown)
{
    provider.handleFeatureSelection(feature(provider.divisionFeatures(), "Chittagong"), nullptr);
    // The boundary says Comilla and the tree says Comilla District. An exact comparison fails, so
    // the node is found by its normalised name.
    provider.handleFeatureSelection(feature(provider.districtFeatures(), "Comilla"), nullptr);
    ASSERT_TRUE(provider.selectedDistrictNode());
    EXPECT_EQ(provider.selectedDistrictNode()->name(), "Comilla District");

    // Part of a reset waits for the next frame. The flush finishes it before the next selection.
    provider.resetMap();
    AfterFrame::flush();
    provider.handleFeatureSelection(feature(provider.divisionFeatures(), "Rangpur"), nullptr);
    EXPECT_EQ(provider.level(), MapLevel::division);
    ASSERT_TRUE(provider.selectedDivisionNode());
    // The selection is an empty node rather than none, so the level can step down although there
    // are no figures to show.
    EXPECT_EQ(provider.selectedDivisionNode()->name(), "");
    EXPECT_TRUE(provider.statsForCurrentLevel().isEmpty());
}

TEST_F(OverviewDrillDownTest, UpazilaLevelShowsOnlyTheChosenUpazila)
{
    provider.handleFeatureSelection(feature(provider.divisionFeatures(), "Dhaka"), nullptr);
    provider.handleMapTap(inGazipur, nullptr);
    ASSERT_EQ(provider.breadcrumb(), (QStringList{"Country", "Dhaka", "Gazipur"}));
    // All five upazilas of the boundary data are listed, though the tree has three and holds them
    // in another order (Kaliakair, Kaliganj, Gazipur Sadar).
    EXPECT_EQ(names(provider.getCurrentLevelFeatures()),
              (QStringList{"Gazipur Sadar", "Kaliakair", "Kaliganj", "Kapasia", "Sreepur"}));
    provider.handleMapTap(inKaliganjOfGazipur, nullptr);
    ASSERT_EQ(provider.level(), MapLevel::upazila);
    const auto shown = provider.getCurrentLevelFeatures();
    // The five areas shrink to the chosen one. The parent is checked too, since the name alone
    // would also fit a Kaliganj of another district.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].parentName(), "Gazipur");
    // One polygon is drawn for each ring of the feature.
    EXPECT_EQ(provider.polygonsForCurrentLevel().size(), shown[0].polygons().size());
    ASSERT_TRUE(provider.selectedUpazilaNode());
    EXPECT_EQ(provider.selectedUpazilaNode()->name(), "Kaliganj");
}

TEST_F(OverviewDrillDownTest, TapAtUpazilaLevelOpensTheUnionPageWithoutNotifying)
{
    drillToKaliganj();
    const int before = notifications;
    // Upazila is the deepest level of the map, so the tap goes to the page factory and leaves the
    // level, the breadcrumb and the notification count as they were.
    provider.handleMapTap(inKaliganjOfGazipur, nullptr);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].second, "Kaliganj");
    EXPECT_EQ(notifications, before);
    EXPECT_EQ(provider.breadcrumb().size(), 4);

    provider.handleAreaCellTap(nullptr, QStringLiteral("Kaliganj Upazila"));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1].second, "Kaliganj Upazila"); // titled with the tapped text
    // A name that matches nothing opens no page, so the count stays at two.
    provider.handleAreaCellTap(nullptr, QStringLiteral("Nowhere"));
    EXPECT_EQ(pages.size(), 2u);
}

TEST_F(OverviewDrillDownTest, AreaCellTapDrillsDownLikeTheMap)
{
    provider.handleAreaCellTap(nullptr, QStringLiteral("  Dhaka ")); // normalised pass
    EXPECT_EQ(provider.breadcrumb(), (QStringList{"Country", "Dhaka"}));
    // Gazipur-01 is in the tree, but as a constituency under Gazipur. It is not among the
    // districts that can be chosen at this level.
    provider.handleAreaCellTap(nullptr, QStringLiteral("Gazipur-01")); // a seat name: nothing
    EXPECT_EQ(provider.level(), MapLevel::division);
}

TEST_F(OverviewDrillDownTest, GoingBackMovesTheCameraInOrder)
{
    // Bound before drilling down, because a fit needs the size of a laid out view.
    FakeView view(provider.mapController());
    drillToKaliganj();
    // Runs whatever the drill queued, so that the spy created next sees just the moves made by
    // going back.
    AfterFrame::flush();
    QSignalSpy moves(&provider.mapController(), &MapController::mapEvent);
    const int before = notifications;

    // The areas shown after the first step back. Their bounds are worked out here, apart from the
    // provider, to have an independent value to compare with.
    const auto gazipurUpazilas = [&] {
        QList<GeoFeatureModel> out;
        for (const auto &f : provider.upazilaFeatures())
            if (f.parentName() == "Gazipur")
                out.append(f);
        return out;
    }();
    const auto dhakaDistricts = [&] {
        QList<GeoFeatureModel> out;
        for (const auto &f : provider.districtFeatures())
            if (f.parentName() == "Dhaka")
                out.append(f);
        return out;
    }();
    // Taken before the steps back run, since a fit depends on the camera it starts from.
    const auto fitA = provider.mapController().fit(calculateBounds(gazipurUpazilas));
    // Three steps within one frame: upazila to district, district to division, division to
    // country. Each notifies at once, while its camera move joins the queue.
    provider.goBack();
    provider.goBack();
    provider.goBack();
    EXPECT_EQ(notifications, before + 3);
    EXPECT_EQ(provider.breadcrumb(), QStringList{"Country"});
    EXPECT_FALSE(provider.selectedDivision());
    EXPECT_EQ(moves.count(), 0); // nothing moves before the next frame
    AfterFrame::flush();

    std::vector<MapCamera> cameras;
    for (const auto &args : moves)
        cameras.push_back(args[0].value<MapEvent>().camera);
    // At least one move for each step. Had the queue kept just the latest request, the first two
    // fits would be missing.
    ASSERT_GE(cameras.size(), 3u);
    ASSERT_TRUE(fitA);
    EXPECT_NEAR(cameras[0].zoom, fitA->zoom, 1e-9);
    EXPECT_NEAR(cameras[0].center.latitude, fitA->center.latitude, 1e-9);
    // The second fit is computed on the camera the first one left.
    MapCamera afterA = cameras[0];
    const auto fitB = fitCamera(afterA, calculateBounds(dhakaDistricts));
    ASSERT_TRUE(fitB);
    EXPECT_NEAR(cameras[1].zoom, fitB->zoom, 1e-9);
    // The last step goes to the fixed country camera, zoom 7 at (23.7, 90.4), and not to a fit of
    // bounds.
    EXPECT_NEAR(cameras.back().zoom, 7.0, 1e-12);
    EXPECT_NEAR(cameras.back().center.latitude, 23.7, 1e-12);
    EXPECT_NEAR(cameras.back().center.longitude, 90.4, 1e-12);

    provider.goBack(); // at country: nothing changes, still one notification
    EXPECT_EQ(notifications, before + 4);
    EXPECT_EQ(AfterFrame::pendingCount(), 0);
}

TEST_F(OverviewDrillDownTest, BreadcrumbAndReset)
{
    drillToKaliganj();
    int before = notifications;
    // The entries have the indexes 0 to 3, so 4 is one past the end and is ignored without a
    // notification.
    provider.navigateToBreadcrumb(4);
    EXPECT_EQ(notifications, before);
    EXPECT_EQ(provider.breadcrumb().size(), 4);

    // Index 1 is Dhaka. District and upazila are dropped together, with one notification for both
    // levels.
    provider.navigateToBreadcrumb(1);
    EXPECT_EQ(notifications, before + 1);
    EXPECT_EQ(provider.breadcrumb(), (QStringList{"Country", "Dhaka"}));
    EXPECT_EQ(provider.level(), MapLevel::division);
    EXPECT_TRUE(provider.selectedDivision());
    EXPECT_FALSE(provider.selectedDistrict());
    EXPECT_FALSE(provider.selectedUpazila());
    AfterFrame::flush();

    FakeView view(provider.mapController());
    // Moves the camera away from the country defaults so that the reset has something to change,
    // and does so before the spy exists so that this move is not counted.
    provider.mapController().move({24.0, 91.0}, 9);
    QSignalSpy moves(&provider.mapController(), &MapController::mapEvent);
    const QStringList held = provider.breadcrumb();
    before = notifications;
    int movesAtNotification = -1;
    // Notes how many moves had happened when the notification came. It stays at -1 if none comes,
    // and 0 would mean that listeners were told before the camera moved.
    QObject::connect(&provider, &ProviderBase::changed, [&] { movesAtNotification = int(moves.count()); });
    // Level, selection and breadcrumb change at once; the camera move and the notification follow
    // on the next frame, in that order.
    provider.resetMap();
    EXPECT_EQ(provider.level(), MapLevel::country);
    EXPECT_FALSE(provider.selectedDivision());
    EXPECT_EQ(provider.breadcrumb(), QStringList{"Country"});
    EXPECT_EQ(held.size(), 2); // a new list: the old one is unchanged
    EXPECT_EQ(notifications, before);
    AfterFrame::flush();
    EXPECT_EQ(notifications, before + 1);
    EXPECT_EQ(movesAtNotification, 1); // the camera moved first
    EXPECT_NEAR(provider.mapController().camera()->zoom, 7.0, 1e-12);
}

TEST_F(OverviewDrillDownTest, RebuildsKeepThePanAndZoomBelowCountryLevel)
{
    FakeView view(provider.mapController());
    provider.handleFeatureSelection(feature(provider.divisionFeatures(), "Dhaka"), nullptr);
    // Building the polygons is what queues the fit for a new selection, so the test has to ask for
    // them.
    provider.polygonsForCurrentLevel();
    EXPECT_EQ(AfterFrame::pendingCount(), 1);
    AfterFrame::flush();
    const double fitted = provider.mapController().camera()->zoom;

    // Stands for the user's own pan and zoom. It is 1.3 away from the fitted zoom, so a second fit
    // would show.
    provider.mapController().move({23.9, 90.3}, fitted + 1.3);
    provider.handleMapHover(inGazipur); // enters a district: one notification and a rebuild
    provider.polygonsForCurrentLevel();
    // The rebuild after the hover must queue no fit, since that would throw away the user's
    // position.
    EXPECT_EQ(AfterFrame::pendingCount(), 0);
    AfterFrame::flush();
    EXPECT_NEAR(provider.mapController().camera()->zoom, fitted + 1.3, 1e-12);
    EXPECT_NEAR(provider.mapController().camera()->center.latitude, 23.9, 1e-12);

    // A new selection fits again.
    provider.handleFeatureSelection(feature(provider.districtFeatures(), "Gazipur"), nullptr);
    provider.polygonsForCurrentLevel();
    EXPECT_EQ(AfterFrame::pendingCount(), 1);
}

TEST_F(OverviewDrillDownTest, HoverNotifiesOnlyOnChange)
{
    provider.handleFeatureSelection(feature(provider.divisionFeatures(), "Dhaka"), nullptr);
    const int before = notifications;
    // The notification follows the hovering flag and not the area below the pointer. Gazipur,
    // Dhaka and Gazipur again are three hovers but one change, from not hovering to hovering.
    provider.handleMapHover(inGazipur);
    EXPECT_TRUE(provider.isHovering());
    provider.handleMapHover(inDhakaCity); // the neighbouring district
    provider.handleMapHover(inGazipur);
    EXPECT_EQ(notifications, before + 1);
    provider.handleMapHover(inTheSea);
    EXPECT_FALSE(provider.isHovering());
    EXPECT_EQ(notifications, before + 2);
    // A tap that hits no area is ignored: same level, no notification.
    provider.handleMapTap(inTheSea, nullptr);
    EXPECT_EQ(provider.level(), MapLevel::division);
    EXPECT_EQ(notifications, before + 2);
}

TEST_F(OverviewDrillDownTest, AreaColoursFollowTheLeadingParty)
{
    // Colours read as alpha, red, green, blue. BNP leads Dhaka by 52 to 30 and gives the fill, at
    // alpha B3, about 70 percent.
    EXPECT_EQ(provider.getPolygonColor(feature(provider.divisionFeatures(), "Dhaka")).rgba(), 0xB3E9C46Au);
    // Sylhet has no parties in the tree, so it gets the neutral grey at alpha 4D, about 30
    // percent.
    EXPECT_EQ(provider.getPolygonColor(feature(provider.divisionFeatures(), "Sylhet")).rgba(), 0x4D9E9E9Eu);
    EXPECT_EQ(provider.getDominantParty("Chittagong"), "TKV");
    drillToKaliganj();
    // At upazila level the fill is that same grey although TKV leads Kaliganj by 70 to 10; the
    // blue border marks the area.
    for (const auto &polygon : provider.polygonsForCurrentLevel()) {
        EXPECT_EQ(polygon.fillColor.rgba(), 0x4D9E9E9Eu);
        EXPECT_EQ(polygon.borderColor.rgba(), 0xFF1565C0u);
        EXPECT_EQ(polygon.borderWidth, 1.5);
    }
}

TEST(OverviewRingTest, SquareSidesFollowTheRayRule)
{
    // Points are (latitude, longitude); the square spans 0..2 on both axes.
    const QList<LatLng> corners{{0, 0}, {0, 2}, {2, 2}, {2, 0}};
    // The sides are half open: those at latitude 0 and longitude 0 belong to the square, those at
    // 2 do not. So (0, 1) is inside and (2, 1) outside, and of the four corners just (0, 0)
    // counts. By the same rule a neighbour spanning 2 to 4 would claim the side at 2. A NaN
    // coordinate is outside.
    const std::vector<std::pair<LatLng, bool>> cases = {
        {{1, 1}, true},  {{0, 1}, true},   {{1, 0}, true},  {{0, 0}, true},  {{2, 1}, false}, {{1, 2}, false},
        {{0, 2}, false}, {{2, 2}, false},  {{2, 0}, false}, {{1, 3}, false}, {{1, -1}, false}, {{3, 1}, false},
        {{-1, 1}, false}, {{std::nan(""), 1}, false}, {{1, std::nan("")}, false},
    };
    // Four starting corners, two directions, open or closed: 16 ways to write one square, and the
    // answers must not depend on which is used.
    for (int start = 0; start < 4; ++start) {
        for (bool reversed : {false, true}) {
            for (bool closed : {false, true}) {
                GeoFeatureModel::Ring ring;
                // Reversed, 4 - k runs 4, 3, 2, 1 and the modulo wraps it. With start 1 the
                // corners come in the order 1, 0, 3, 2.
                for (int k = 0; k < 4; ++k)
                    ring.append(corners[(start + (reversed ? 4 - k : k)) % 4]);
                if (closed)
                    ring.append(ring.first());
                for (const auto &[point, inside] : cases)
                    EXPECT_EQ(ProviderOverviewMap::isPointInPolygon(point, ring), inside)
                        << point.latitude << "," << point.longitude << " start " << start << " rev " << reversed
                        << " closed " << closed;
            }
        }
    }
}

TEST(OverviewRingTest, OtherShapes)
{
    using Ring = GeoFeatureModel::Ring;
    auto in = [](const LatLng &p, const Ring &r) { return ProviderOverviewMap::isPointInPolygon(p, r); };
    // An L: full width up to latitude 2, then just longitudes 0 to 2 up to latitude 4. (3, 2) and
    // (2, 3) lie on the sides of the inner corner, which are upper sides and so outside.
    const Ring l{{0, 0}, {0, 4}, {2, 4}, {2, 2}, {4, 2}, {4, 0}};
    EXPECT_FALSE(in({3, 2}, l));
    EXPECT_FALSE(in({2, 3}, l));
    EXPECT_TRUE(in({1, 0}, l));
    EXPECT_TRUE(in({0, 3}, l));
    // All three points share latitude 1 with the corners (1, 0) and (1, 2). A ray through a corner
    // has to count it once, although two edges meet there.
    const Ring diamond{{0, 1}, {1, 2}, {2, 1}, {1, 0}};
    EXPECT_TRUE(in({1, 1}, diamond));
    EXPECT_FALSE(in({1, -0.5}, diamond));
    EXPECT_FALSE(in({1, 2.5}, diamond));
    // The notch reaches down to (1, 3) and touches latitude 1 without crossing it. That corner has
    // to count twice or not at all; a single count would turn (1, 1) or (1, 5) round.
    const Ring dip{{0, 0}, {0, 4}, {3, 4}, {1, 3}, {3, 2}, {3, 0}};
    EXPECT_TRUE(in({1, 1}, dip));
    EXPECT_TRUE(in({1, 3.5}, dip));
    EXPECT_FALSE(in({1, 5}, dip));
    Ring star;
    // Steps of 144 degrees, starting at the top, join every second tip, so the outline crosses
    // itself.
    for (int k = 0; k < 5; ++k) {
        const double a = M_PI / 2 + k * 4 * M_PI / 5;
        star.append({std::sin(a), std::cos(a)});
    }
    // The outline winds round the centre twice. Crossings are counted as even or odd, so the
    // centre is outside.
    EXPECT_FALSE(in({0, 0}, star));
    EXPECT_TRUE(in({0.9, 0.0}, star)); // inside the top tip
    // Rings without an area hold nothing, not even a point that lies on their one corner or
    // segment.
    EXPECT_FALSE(in({0, 0}, Ring{}));
    EXPECT_FALSE(in({1, 1}, Ring{{1, 1}}));
    EXPECT_FALSE(in({1, 1}, Ring{{0, 0}, {2, 2}}));
    // A hole: the outer ring holds the point, so the area is hit.
    GeoFeatureModel holed("1", "Holed", "ADM3", QString("X"), {Ring{{0, 0}, {0, 10}, {10, 10}, {10, 0}},
                                                               Ring{{4, 4}, {6, 4}, {6, 6}, {4, 6}}});
    bool hit = false;
    // Rings are tested one at a time and a hole is not subtracted: (5, 5) lies in both, and one
    // hit is enough.
    for (const auto &ring : holed.polygons())
        hit = hit || in({5, 5}, ring);
    EXPECT_TRUE(hit);
}

TEST_F(OverviewDrillDownTest, SeatTapSelectsClearsAndNeverMovesTheCamera)
{
    FakeView view(provider.constituencyMapController());
    QSignalSpy moves(&provider.constituencyMapController(), &MapController::mapEvent);
    const int before = notifications;
    provider.handleConstituencyMapTap(inTheSea); // nothing chosen: nothing happens
    EXPECT_EQ(notifications, before);
    provider.handleConstituencyMapTap(inDhakaCity);
    ASSERT_TRUE(provider.selectedConstituency());
    const QString seat = provider.selectedConstituency()->name();
    EXPECT_EQ(notifications, before + 1);
    provider.handleConstituencyMapTap(inDhakaCity); // the same seat again: kept, notified
    EXPECT_EQ(provider.selectedConstituency()->name(), seat);
    EXPECT_EQ(notifications, before + 2);

    // The chosen seat is painted in a fixed orange instead of a party colour.
    bool orange = false;
    for (const auto &f : provider.constituencyFeatures())
        if (f.name() == seat)
            orange = provider.getConstituencyPolygonColor(f).rgba() == 0xE6FF9800u;
    EXPECT_TRUE(orange);

    // Unlike the first tap in the sea, this one has a choice to clear, so it notifies.
    provider.handleConstituencyMapTap(inTheSea);
    EXPECT_FALSE(provider.selectedConstituency());
    EXPECT_EQ(notifications, before + 3);
    // Flushed before counting, so that a move still waiting in the queue would be seen.
    AfterFrame::flush();
    EXPECT_EQ(moves.count(), 0);

    // A new load keeps the chosen seat.
    provider.handleConstituencyMapTap(inGazipur);
    ASSERT_TRUE(loadToEnd(provider));
    EXPECT_TRUE(provider.selectedConstituency());
}

TEST_F(OverviewDrillDownTest, HoverAndTapTestTheLevelShownNow)
{
    // The ring boxes are made for the features of the level shown: a level left behind
    // must not answer for the one shown now.
    const LatLng inSylhet{24.9, 91.87};
    provider.handleMapHover(inSylhet);
    EXPECT_TRUE(provider.isHovering()) << "country level: every division";
    // The level now shows Dhaka's districts, so the point that hit a division a moment ago has to
    // miss.
    provider.handleFeatureSelection(feature(provider.divisionFeatures(), "Dhaka"), nullptr);
    provider.handleMapHover(inSylhet);
    EXPECT_FALSE(provider.isHovering()) << "Dhaka's districts only";
    provider.handleMapTap(inGazipur, nullptr);
    ASSERT_EQ(provider.level(), MapLevel::district);
    // Dhaka city is in the same division but in no upazila of Gazipur. Boxes kept from the
    // division level would report a hit.
    provider.handleMapHover(inDhakaCity);
    EXPECT_FALSE(provider.isHovering()) << "Gazipur's upazilas only";
    provider.goBack();
    provider.handleMapHover(inDhakaCity);
    EXPECT_TRUE(provider.isHovering());
}

TEST_F(OverviewDrillDownTest, SeatTapsFindTheFirstSeatThatHoldsThePoint)
{
    // Points on and beside the corners of every seat (where the ray rule decides edges)
    // and across the country: the tap picks what a walk over every ring picks.
    const auto &seats = provider.constituencyFeatures();
    // The slow reference: the first seat in list order with a ring that holds the point, or an
    // empty name. List order matters where seats overlap.
    auto firstByWalk = [&](const LatLng &p) -> QString {
        for (const auto &f : seats)
            for (const auto &ring : f.polygons())
                if (ProviderOverviewMap::isPointInPolygon(p, ring))
                    return f.name();
        return {};
    };
    QList<LatLng> points;
    // Takes every 37th corner of each ring, from index 0, in four variants: exact, 1e-9 up in
    // latitude, 1e-9 down in longitude, and 1e-4 off on both. The tiny steps fall on either side
    // of an edge, where a rounded box could lose a hit.
    for (const auto &f : seats)
        for (const auto &ring : f.polygons())
            for (qsizetype i = 0; i < ring.size(); i += 37)
                for (const LatLng d : {LatLng{0, 0}, LatLng{1e-9, 0}, LatLng{0, -1e-9}, LatLng{-1e-4, 1e-4}})
                    points.append({ring[i].latitude + d.latitude, ring[i].longitude + d.longitude});
    // A grid of 48 by 37 points, 1776 in all, that also covers places outside any seat.
    for (double lat = 20.5; lat < 26.7; lat += 0.13)
        for (double lng = 88.0; lng < 92.7; lng += 0.13)
            points.append({lat, lng});
    int mismatches = 0, hits = 0;
    for (const LatLng &p : points) {
        // The taps share one provider, so a miss has to clear the previous choice, or the old name
        // would show up as a mismatch.
        provider.handleConstituencyMapTap(p);
        const QString chosen = provider.selectedConstituency() ? provider.selectedConstituency()->name() : QString();
        const QString expected = firstByWalk(p);
        hits += expected.isEmpty() ? 0 : 1;
        // The counter moves only when the names differ. The first four mismatches are printed and
        // the rest just counted, which keeps a broken run readable.
        if (chosen != expected && ++mismatches < 5)
            ADD_FAILURE() << p.latitude << ", " << p.longitude << ": " << chosen.toStdString() << " instead of "
                          << expected.toStdString();
    }
    EXPECT_EQ(mismatches, 0);
    // Guards against an empty success: with points that hit no seat, both sides would agree on
    // nothing.
    EXPECT_GT(hits, 1000);
}
