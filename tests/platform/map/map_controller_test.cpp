/*
 * Checks camera fitting and MapController without a real widget: tests bind the address of an int
 * as the view, report a layout size for it, then read the camera, the returned change flags or the
 * events a QSignalSpy caught. Binding alone gives no camera; the first viewLaidOut does, so moves
 * and fits succeed only after it. Later tests reach the same controller through fitCameraToBounds
 * and ProviderOverviewMap. The expected zooms follow from Web Mercator with 256-pixel tiles and 50
 * pixels of padding on each side.
 */
#include "platform/map/feature_bounds.h"
#include "platform/map/map_controller.h"
#include "provider/provider_overview_map.h"
#include "service/loader/map_data_loader.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <limits>

namespace {

// A controller whose view has been laid out at `size`.
struct LaidOut {
    explicit LaidOut(QSizeF size = {800, 600}, MapViewLimits limits = {})
    {
        // Binding alone leaves the controller without a camera, so the layout follows at once and
        // a test can call camera() or fit() straight away.
        controller.bindView(&view, limits);
        controller.viewLaidOut(&view, size);
    }
    MapController controller;
    // Only the address is handed over, as the view's identity; the tests never read the value.
    int view = 0;
};

// South-west corner first, latitude before longitude: 1.2 degrees high and 2.4 wide.
const LatLngBounds sampleBox{{21.9, 89.8}, {23.1, 92.2}};

} // namespace

TEST(CameraFit, SampleBoxIn800x600)
{
    LaidOut map;
    const auto fit = map.controller.fit(sampleBox);
    ASSERT_TRUE(fit);
    // The width decides: 700 free pixels / (256 × 2.4 / 360) = 410.2, and log2 of that is 8.680.
    // The height, with 500 free pixels, would allow about 9.08.
    EXPECT_NEAR(fit->zoom, 8.680, 5e-4);
    // The centre is the middle in Mercator space, where degrees stretch towards the pole, so it
    // lies slightly north of the plain mean of 22.5.
    EXPECT_NEAR(fit->center.latitude, 22.5013, 5e-5);
    EXPECT_NEAR(fit->center.longitude, 91.0, 1e-9);
}

TEST(CameraFit, LimitsAndDegenerateBounds)
{
    struct Case {
        const char *name;
        QSizeF view;
        LatLngBounds bounds;
        double zoom;
    };
    const LatLngBounds country{{20.5, 88.0}, {26.7, 92.7}};
    // Padding leaves 200x100 pixels of the 300x200 view, where the country's height would need a
    // zoom of about 4.4, and a negative room of the 80x60 one. Both still give a fit, at the lower
    // limit, rather than none.
    const Case cases[] = {
        {"coincident corners give the largest zoom", {800, 600}, {{22.5, 90.5}, {22.5, 90.5}}, 15},
        {"a tiny area stops at 15", {800, 600}, {{22.5, 90.5}, {22.5001, 90.5001}}, 15},
        {"the whole country in a small view stops at 6.5", {300, 200}, country, 6.5},
        {"padding larger than the view", {80, 60}, sampleBox, 6.5},
    };
    for (const Case &c : cases) {
        LaidOut map(c.view);
        const auto fit = map.controller.fit(c.bounds);
        ASSERT_TRUE(fit) << c.name;
        EXPECT_DOUBLE_EQ(fit->zoom, c.zoom) << c.name;
    }
}

TEST(CameraFit, ViewLimitsTightenTheFitLimits)
{
    // In this view the country alone would fit at about 6.7 and the single point at 15, so both
    // results come from the view's own limits.
    LaidOut map({800, 600}, MapViewLimits{.minZoom = 8, .maxZoom = 12});
    EXPECT_DOUBLE_EQ(map.controller.fit({{20.5, 88.0}, {26.7, 92.7}})->zoom, 8);
    EXPECT_DOUBLE_EQ(map.controller.fit({{22.5, 90.5}, {22.5, 90.5}})->zoom, 12);
}

TEST(CameraFit, KeepsThePaddingFreeAtAnyRotation)
{
    for (double rotation : {0.0, 30.0, 90.0}) {
        LaidOut map;
        ASSERT_TRUE(map.controller.rotate(rotation).ok);
        const auto fit = map.controller.fit(sampleBox);
        ASSERT_TRUE(fit);
        ASSERT_TRUE(map.controller.move(fit->center, fit->zoom).ok);
        const MapCamera cam = *map.controller.camera();
        // The 800x600 view less 50 pixels on each side.
        const QRectF room(50, 50, 700, 500);
        double touching = 0;
        // All four corners are checked because, once the map is turned, the outermost ones need
        // not be the two that define the box.
        for (LatLng corner : {sampleBox.southWest, sampleBox.northEast, sampleBox.northWest(), sampleBox.southEast()}) {
            const QPointF p = cam.latLngToScreen(corner);
            EXPECT_GE(p.x(), room.left() - 1e-6) << rotation;
            EXPECT_LE(p.x(), room.right() + 1e-6) << rotation;
            EXPECT_GE(p.y(), room.top() - 1e-6) << rotation;
            EXPECT_LE(p.y(), room.bottom() + 1e-6) << rotation;
            touching = std::max({touching, std::abs(p.x() - 400) - 350, std::abs(p.y() - 300) - 250});
        }
        EXPECT_NEAR(touching, 0, 1e-6) << "the tighter direction fills the room, rotation " << rotation;
    }
}

TEST(CameraFit, BoundsThatAreNotFiniteGiveNoFit)
{
    LaidOut map;
    constexpr double inf = std::numeric_limits<double>::infinity();
    // An inside-out infinite box and a single NaN coordinate are both refused, so callers must
    // test the result before using it.
    EXPECT_FALSE(map.controller.fit({{inf, inf}, {-inf, -inf}}));
    EXPECT_FALSE(map.controller.fit({{std::nan(""), 90}, {23, 91}}));
}

TEST(MapControllerTest, NoCameraBeforeTheFirstLayout)
{
    MapController controller;
    int view = 0;
    controller.bindView(&view, {});
    EXPECT_FALSE(controller.camera());
    EXPECT_FALSE(controller.move({23, 90}, 8).ok);
    EXPECT_FALSE(controller.moveAndRotate({23, 90}, 8, 0).ok);
    EXPECT_FALSE(controller.rotate(10).ok);
    EXPECT_FALSE(controller.fit(sampleBox));
    EXPECT_FALSE(fitCameraToBounds(controller, sampleBox));
    // The refused calls above must not have created a camera as a side effect.
    EXPECT_FALSE(controller.camera());
}

TEST(MapControllerTest, FirstLayoutMakesTheInitialCameraAndPublishesIt)
{
    MapController controller;
    // Connected before the layout, since a spy records only what is emitted after it is made.
    QSignalSpy events(&controller, &MapController::mapEvent);
    int view = 0;
    controller.bindView(&view, {});
    controller.viewLaidOut(&view, {640, 480});
    ASSERT_TRUE(controller.camera());
    const MapCamera cam = *controller.camera();
    EXPECT_EQ(cam.center, (LatLng{23.7, 90.4}));
    EXPECT_EQ(cam.zoom, 7);
    EXPECT_EQ(cam.rotation, 0);
    EXPECT_EQ(cam.size, QSizeF(640, 480));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0][0].value<MapEvent>().kind, MapEvent::Kind::FirstLayout);

    controller.viewLaidOut(&view, {640, 480}); // same size: nothing
    controller.viewLaidOut(&view, {700, 480});
    // Two events after three layouts: the repeated size emitted nothing, so the second entry
    // belongs to the 700-pixel width.
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[1][0].value<MapEvent>().kind, MapEvent::Kind::SizeChanged);
}

TEST(MapControllerTest, ANewViewKeepsTheCameraOfTheController)
{
    MapController controller;
    int first = 0, second = 0;
    controller.bindView(&first, {});
    controller.viewLaidOut(&first, {800, 600});
    controller.moveAndRotate({22.0, 91.0}, 9.5, 30);
    controller.unbindView(&first);

    // Each initial value differs from the camera left by the first view, so any of them leaking in
    // would show below.
    controller.bindView(&second, MapViewLimits{.initialCenter = {10, 10}, .initialZoom = 12, .initialRotation = 45});
    controller.viewLaidOut(&second, {800, 600});
    const MapCamera cam = *controller.camera();
    EXPECT_EQ(cam.center, (LatLng{22.0, 91.0}));
    EXPECT_EQ(cam.zoom, 9.5);
    EXPECT_EQ(cam.rotation, 30);
}

TEST(MapControllerTest, MovesReportWhatChangedAndHoldTheZoomRange)
{
    LaidOut map;
    MapController &c = map.controller;
    QSignalSpy events(&c, &MapController::mapEvent);

    auto change = c.move({23.7, 90.4}, 7); // where it is
    // A move to the present position succeeds without moving: ok tells whether the request was
    // accepted, moved whether the camera changed.
    EXPECT_TRUE(change.ok);
    EXPECT_FALSE(change.moved);
    EXPECT_EQ(events.size(), 0);

    change = c.move({23.7, 90.4}, 20);
    EXPECT_TRUE(change.moved);
    // The default range is 6 to 16: a zoom beyond it is held at the nearer end instead of being
    // refused.
    EXPECT_EQ(c.camera()->zoom, 16);
    change = c.move({23.7, 90.4}, 17); // held at 16 again: no change
    EXPECT_FALSE(change.moved);
    change = c.move({23.7, 90.4}, 2);
    EXPECT_EQ(c.camera()->zoom, 6);

    c.rotate(30);
    // Drops the events of the moves and the turn above, so that the count below covers one call.
    events.clear();
    change = c.moveAndRotate({23.7, 90.4}, 6, 0); // zoom cannot change, rotation can
    EXPECT_FALSE(change.moved);
    EXPECT_TRUE(change.rotated);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0][0].value<MapEvent>().kind, MapEvent::Kind::Rotate);

    change = c.moveAndRotate({23.7, 90.4}, 7.5, 0);
    EXPECT_TRUE(change.moved);
    EXPECT_FALSE(change.rotated);
    EXPECT_FALSE(c.move({std::nan(""), 90}, 8).ok);
}

TEST(FitCameraToBounds, FitsTurnsNorthUpAndFallsBackToTheDefaultCamera)
{
    LaidOut map;
    map.controller.moveAndRotate({25, 89}, 10, 30);
    // The fit is worked out for the turned view, then the map is turned north up.
    const auto expected = map.controller.fit(sampleBox);
    ASSERT_TRUE(expected);
    // Turned by 30 degrees, the box spans more of the view's height, which now decides: about 8.24
    // instead of 8.680.
    EXPECT_LT(expected->zoom, 8.680);
    ASSERT_TRUE(fitCameraToBounds(map.controller, sampleBox));
    MapCamera cam = *map.controller.camera();
    EXPECT_DOUBLE_EQ(cam.zoom, expected->zoom);
    EXPECT_EQ(cam.rotation, 0);

    map.controller.moveAndRotate({25, 89}, 10, 30);
    constexpr double inf = std::numeric_limits<double>::infinity();
    // True although fit() finds nothing here: the map goes to the default centre and zoom instead.
    // False is left for a controller without a camera.
    ASSERT_TRUE(fitCameraToBounds(map.controller, {{inf, inf}, {-inf, -inf}}));
    cam = *map.controller.camera();
    EXPECT_EQ(cam.center, (LatLng{23.7, 90.4}));
    EXPECT_EQ(cam.zoom, 7);
    EXPECT_EQ(cam.rotation, 30) << "the fallback leaves the rotation";
}

TEST(FitCameraToBounds, OverviewMapMovesItsAreaCameraOnly)
{
    ProviderOverviewMap provider;
    int area = 0, seats = 0;
    provider.mapController().bindView(&area, {});
    provider.constituencyMapController().bindView(&seats, {});
    EXPECT_FALSE(provider.moveToBounds(sampleBox)) << "no camera before the first layout";

    provider.mapController().viewLaidOut(&area, {800, 600});
    provider.constituencyMapController().viewLaidOut(&seats, {800, 600});
    // Made after both layouts, so it counts only what moveToBounds causes.
    QSignalSpy notified(&provider, &ProviderBase::changed);
    EXPECT_TRUE(provider.moveToBounds(sampleBox));
    EXPECT_NEAR(provider.mapController().camera()->zoom, 8.680, 5e-4);
    // Still the initial zoom: the two controllers keep separate cameras.
    EXPECT_EQ(provider.constituencyMapController().camera()->zoom, 7);
    EXPECT_EQ(notified.size(), 0);
}

TEST(FitCameraToBounds, TheWholeCountryOfSeatsFitsAt300x200AtTheSmallestZoom)
{
    LaidOut map({300, 200});
    // Uses the loaded constituency outlines rather than a hand-written box, so a change in that
    // data can alter the outcome.
    ASSERT_TRUE(fitCameraToBounds(map.controller, calculateBounds(MapDataLoader::loadConstituencies())));
    EXPECT_DOUBLE_EQ(map.controller.camera()->zoom, 6.5);
}
