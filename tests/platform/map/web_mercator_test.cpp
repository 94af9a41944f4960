/*
 * Checks the map geometry in two layers: the projection from latitude and longitude to a unit
 * square and to pixels at a zoom, and the camera that adds centre, rotation and view size. Round
 * trips show that both directions undo each other; fixed values pin down what a round trip cannot
 * see, such as which way the axes run.
 */
#include "platform/map/map_camera.h"
#include "platform/map/web_mercator.h"

#include <gtest/gtest.h>

TEST(WebMercator, DefaultCentreAtZoomSevenLiesInTile96_55)
{
    // x is (90.4 + 180) / 360 * 128 = 96.1 and y, counted from the north, about 0.432 * 128 =
    // 55.3; both are cut down to the whole tile.
    EXPECT_EQ(WebMercator::tileOf({23.7, 90.4}, 7), QPoint(96, 55));
    EXPECT_DOUBLE_EQ(WebMercator::worldSize(7), 256.0 * 128);
}

TEST(WebMercator, KnownPoints)
{
    struct Case {
        LatLng point;
        QPointF unit;
    };
    // y runs from 0 at the northern limit to 1 at the southern one, and longitudes -180 and 180
    // stay at opposite edges instead of being wrapped onto one.
    const Case cases[] = {
        {{0, 0}, {0.5, 0.5}},
        {{0, -180}, {0.0, 0.5}},
        {{0, 180}, {1.0, 0.5}},
        {{WebMercator::maxLatitude, 0}, {0.5, 0.0}},
        {{-WebMercator::maxLatitude, 0}, {0.5, 1.0}},
        {{89.9, 0}, {0.5, 0.0}},  // held at the projection's limit
        {{-90, 0}, {0.5, 1.0}},
    };
    for (const Case &c : cases) {
        const QPointF u = WebMercator::toUnit(c.point);
        EXPECT_NEAR(u.x(), c.unit.x(), 1e-9) << c.point.latitude << "," << c.point.longitude;
        EXPECT_NEAR(u.y(), c.unit.y(), 1e-9) << c.point.latitude << "," << c.point.longitude;
    }
}

TEST(WebMercator, ProjectUnprojectRoundTrip)
{
    for (double zoom : {0.0, 6.5, 7.0, 12.3, 16.0}) {
        for (LatLng p : {LatLng{23.7, 90.4}, LatLng{20.6, 92.3}, LatLng{26.6, 88.0}, LatLng{-33.9, 151.2}}) {
            const LatLng back = WebMercator::unproject(WebMercator::project(p, zoom), zoom);
            EXPECT_NEAR(back.latitude, p.latitude, 1e-9);
            EXPECT_NEAR(back.longitude, p.longitude, 1e-9);
        }
    }
}

TEST(MapCamera, ScreenPointRoundTripsAtRotations0And30)
{
    for (double rotation : {0.0, 30.0}) {
        for (double zoom : {6.0, 7.0, 10.4, 16.0}) {
            MapCamera camera{.center = {23.7, 90.4}, .zoom = zoom, .rotation = rotation, .size = {800, 600}};
            for (QPointF s : {QPointF(0, 0), QPointF(400, 300), QPointF(799, 13), QPointF(123.5, 577.25)}) {
                const LatLng ll = camera.screenToLatLng(s);
                const QPointF back = camera.latLngToScreen(ll);
                EXPECT_NEAR(back.x(), s.x(), 1e-6) << rotation << " " << zoom;
                EXPECT_NEAR(back.y(), s.y(), 1e-6) << rotation << " " << zoom;
                const LatLng again = camera.screenToLatLng(back);
                // At zoom 6 a pixel is 360 / 16384 = 0.022 degrees wide, so this bound is tighter
                // there than the pixel one above.
                EXPECT_NEAR(again.latitude, ll.latitude, 1e-9);
                EXPECT_NEAR(again.longitude, ll.longitude, 1e-9);
            }
        }
    }
}

TEST(MapCamera, MiddleOfTheViewIsTheCentreAndRotationTurnsClockwise)
{
    MapCamera camera{.center = {23.7, 90.4}, .zoom = 8, .rotation = 0, .size = {800, 600}};
    const QPointF middle = camera.latLngToScreen({23.7, 90.4});
    EXPECT_NEAR(middle.x(), 400, 1e-9);
    EXPECT_NEAR(middle.y(), 300, 1e-9);

    // A point east of the centre lies right of it; turned by 90° (clockwise) it lies below.
    const LatLng east{23.7, 91.0};
    EXPECT_GT(camera.latLngToScreen(east).x(), 400);
    camera.rotation = 90;
    const QPointF turned = camera.latLngToScreen(east);
    // The 0.6 degrees are 0.6 / 360 * 65536 = 109 pixels at zoom 8, so the point goes from about
    // (509, 300) to (400, 409).
    EXPECT_NEAR(turned.x(), 400, 1e-6);
    EXPECT_GT(turned.y(), 300);
}

TEST(MapCamera, ZoomAboutAPointKeepsThatPointAndHoldsTheRange)
{
    MapCamera camera{.center = {23.7, 90.4}, .zoom = 7, .rotation = 30, .size = {800, 600}};
    const QPointF pointer(620, 110);
    const LatLng under = camera.screenToLatLng(pointer);
    const MapCamera zoomed = camera.zoomedAbout(pointer, 9.25);
    EXPECT_DOUBLE_EQ(zoomed.zoom, 9.25);
    const QPointF after = zoomed.latLngToScreen(under);
    EXPECT_NEAR(after.x(), pointer.x(), 1e-6);
    EXPECT_NEAR(after.y(), pointer.y(), 1e-6);

    // Requests outside 6 to 16 end at the nearer limit.
    EXPECT_DOUBLE_EQ(camera.zoomedAbout(pointer, 30).zoom, 16);
    EXPECT_DOUBLE_EQ(camera.zoomedAbout(pointer, 1).zoom, 6);
}

TEST(MapCamera, PanMovesTheMapWithThePointer)
{
    MapCamera camera{.center = {23.7, 90.4}, .zoom = 9, .rotation = 30, .size = {800, 600}};
    const LatLng grabbed = camera.screenToLatLng({300, 200});
    // The shift is in screen pixels, so on a turned map it must be turned back before it moves the
    // centre.
    const MapCamera panned = camera.pannedBy({55, -20});
    const QPointF now = panned.latLngToScreen(grabbed);
    EXPECT_NEAR(now.x(), 355, 1e-6);
    EXPECT_NEAR(now.y(), 180, 1e-6);
}
