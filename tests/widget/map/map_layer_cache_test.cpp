/*
 * Checks the cache that renders map polygons and markers into an image off to the side and reuses
 * that image for nearby cameras. A test fills the cache, calls request() to start a render and
 * waitForRender() to let it finish, or renderNow() to do both at once, then asks serves() whether
 * the image is sharp for a camera and pixel ratio. frameOf() paints through the cache and
 * directly() paints through the layers themselves, which gives the reference image. Renders
 * overtaken by a change must be counted as dropped and must not reach the screen.
 */
#include "widget/map/map_layer_cache.h"

#include "service/loader/map_data_loader.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// The features are loaded once and kept, so every call hands out rings from the same source. The
// case of an equal list handed over again relies on this: a second call must count as no change.
// The default fill is translucent, with alpha 178 of 255.
QList<MapPolygon> seats(QColor fill = QColor(21, 101, 192, 178))
{
    static const QList<GeoFeatureModel> features = MapDataLoader::loadConstituencies();
    QList<MapPolygon> out;
    for (const GeoFeatureModel &f : features)
        for (const auto &ring : f.polygons())
            out.append({.points = ring, .fillColor = fill, .borderColor = QColor(0xFF1565C0), .borderWidth = 1.5});
    return out;
}

QList<MapMarker> labels()
{
    QList<MapMarker> out;
    for (const auto &[name, point] : {std::pair{QStringLiteral("Dhaka"), LatLng{23.78, 90.40}},
                                      std::pair{QStringLiteral("Khulna"), LatLng{22.8, 89.55}}}) {
        // The painter fills only the inside of the box: 60×16 less 4 on each side leaves 52×8.
        out.append({.point = point, .size = QSizeF(60, 16), .key = name, .paint = [](QPainter &p, const QRectF &box) {
                        p.fillRect(box.adjusted(4, 4, -4, -4), QColor(0x26, 0x32, 0x38));
                    }});
    }
    return out;
}

MapCamera cameraOf(double zoom, double rotation = 0, LatLng center = {23.7, 90.4})
{
    MapCamera camera;
    camera.center = center;
    camera.zoom = zoom;
    camera.rotation = rotation;
    camera.size = QSizeF(480, 360);
    return camera;
}

const QColor background(0xE0, 0xE0, 0xE0);

QImage frameOf(const MapLayerCache &cache, const MapCamera &camera)
{
    QImage image(camera.size.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    cache.paint(painter, camera);
    return image;
}

// Draws the polygons first and the markers over them, on the same background and image format as
// frameOf(), so that the two results can be compared pixel by pixel.
QImage directly(const QList<MapPolygon> &polygons, const QList<MapMarker> &markers, const MapCamera &camera)
{
    QImage image(camera.size.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    PolygonLayer layer;
    layer.setPolygons(polygons);
    MarkerLayer marks;
    marks.setMarkers(markers);
    QPainter painter(&image);
    layer.paint(painter, camera);
    marks.paint(painter, camera);
    return image;
}

// The share of pixels whose channels differ by more than `tolerance`.
double differing(const QImage &a, const QImage &b, int tolerance = 3)
{
    // Both images must have the same size, since the bounds of the first are used to read the
    // second.
    int off = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            // A pixel counts once however many of its channels are off, and alpha is not compared.
            // With the default tolerance a difference of 3 still passes and 4 counts.
            if (std::abs(p.red() - q.red()) > tolerance || std::abs(p.green() - q.green()) > tolerance
                || std::abs(p.blue() - q.blue()) > tolerance)
                ++off;
        }
    return double(off) / (a.width() * a.height());
}

} // namespace

TEST(MapLayerCache, TheCachedImageMatchesADirectRendering)
{
    // The image is made once, then serves the cameras a pan reaches (whole pixels) without
    // being made again; at each the frame equals drawing every polygon for that camera.
    struct Case {
        const char *name;
        MapCamera render;
        QPointF pan;
    };
    const Case cases[] = {
        {"the whole country", cameraOf(7), {0, 0}},
        {"panned 37 px right and 90 up", cameraOf(7), {37, -90}},
        {"turned 30°, panned", cameraOf(8, 30, {23.78, 90.40}), {-120, 64}},
        {"close in, panned", cameraOf(12.4, 0, {23.78, 90.40}), {150, 10}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MapLayerCache cache;
        cache.setPolygons(seats());
        cache.setMarkers(labels());
        cache.request(c.render, 1.0);
        cache.waitForRender();
        // This camera was never requested. The cache has to answer for it with the image made for
        // c.render, moved by the pan.
        const MapCamera camera = c.render.pannedBy(c.pan);
        EXPECT_TRUE(cache.serves(camera, 1.0));
        const QImage cached = frameOf(cache, camera);
        const QImage direct = directly(seats(), labels(), camera);
        // The frame has 480 × 360 = 172,800 pixels, so at most 172 of them may be off.
        EXPECT_LT(differing(cached, direct), 0.001);
        QImage plain(direct.size(), direct.format());
        plain.fill(background);
        // Two blank images would match perfectly, so more than a twentieth of the frame, 8,640
        // pixels, must differ from plain background.
        EXPECT_GT(differing(direct, plain), 0.05) << "the map drew something";
    }
}

TEST(MapLayerCache, ASupersededRenderIsDroppedNeverDrawn)
{
    MapLayerCache cache;
    QSignalSpy shown(&cache, &MapLayerCache::imageChanged);
    const MapCamera camera = cameraOf(7);
    // Both colours are opaque, unlike the default fill, so the pixel read at the end can be
    // compared exactly, with no background mixed in.
    const QColor before(200, 0, 0), after(0, 150, 0);
    cache.setPolygons(seats(before));
    cache.request(camera, 1.0);
    ASSERT_TRUE(cache.renderRunning());
    cache.setPolygons(seats(after)); // the selection changed while the render was out
    // There is no second request() after the colours change. The cache has to drop the outdated
    // result and make the present image by itself before this call returns.
    cache.waitForRender();

    EXPECT_EQ(cache.droppedRenders(), 1);
    EXPECT_EQ(shown.count(), 1) << "only the render of the present colours was taken in";
    EXPECT_TRUE(cache.serves(camera, 1.0));
    const QColor middle = frameOf(cache, camera).pixelColor(camera.latLngToScreen({23.9, 90.2}).toPoint());
    EXPECT_EQ(middle, after);
}

TEST(MapLayerCache, ARenderForAnOldSizeIsDropped)
{
    MapLayerCache cache;
    cache.setPolygons(seats());
    MapCamera camera = cameraOf(7);
    cache.request(camera, 1.0);
    // The size belongs to what an image was rendered for, so the first render is useless once the
    // second request arrives, although centre, zoom and polygons are the same.
    camera.size = QSizeF(320, 480); // the window was resized meanwhile
    cache.request(camera, 1.0);
    cache.waitForRender();
    EXPECT_EQ(cache.droppedRenders(), 1);
    EXPECT_TRUE(cache.serves(camera, 1.0));
}

TEST(MapLayerCache, WhatEachChangeAsksOfTheCache)
{
    // After the first image: whether the change leaves the image sharp, and whether it
    // starts a render.
    struct Case {
        const char *name;
        // Applies one change and returns the camera of the next frame. It may alter the cache's
        // contents, the camera, or neither in effect.
        std::function<MapCamera(MapLayerCache &, const MapCamera &)> change;
        bool sharp;
    };
    const Case cases[] = {
        {"the hover's rebuild hands an equal list",
         [](MapLayerCache &c, const MapCamera &cam) {
             c.setPolygons(seats());
             c.setMarkers(labels());
             return cam;
         },
         true},
        {"a pan within the margin", [](MapLayerCache &, const MapCamera &cam) { return cam.pannedBy({150, -150}); },
         true},
        {"a pan near the image's edge", [](MapLayerCache &, const MapCamera &cam) { return cam.pannedBy({220, 0}); },
         false},
        {"a zoom step", [](MapLayerCache &, const MapCamera &cam) { return cam.zoomedAbout({100, 100}, 7.5); },
         false},
        {"a turn", [](MapLayerCache &, const MapCamera &cam) { MapCamera t = cam; t.rotation = 5; return t; },
         false},
        {"a new colour",
         [](MapLayerCache &c, const MapCamera &cam) {
             c.setPolygons(seats(QColor(0xE6FF9800u)));
             return cam;
         },
         false},
        {"a label fewer",
         [](MapLayerCache &c, const MapCamera &cam) {
             // mid(1) leaves out the first label and keeps the other unchanged.
             c.setMarkers(labels().mid(1));
             return cam;
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MapLayerCache cache;
        cache.setPolygons(seats());
        cache.setMarkers(labels());
        const MapCamera start = cameraOf(7);
        // The first image is complete before the change is made, so no render is under way that
        // the change could overtake. That is why the number of dropped renders stays 0 in every
        // case.
        cache.renderNow(start, 1.0);
        const MapCamera next = c.change(cache, start);
        // The request is made in the unchanged cases too: when the present image still serves, it
        // must not start a render. The pans show the margin around the frame: 150 px both ways is
        // still covered, 220 px is not.
        cache.request(next, 1.0);
        EXPECT_EQ(cache.serves(next, 1.0), c.sharp);
        EXPECT_EQ(cache.renderRunning(), !c.sharp);
        // Meanwhile the last image stands in, moved and scaled to the camera.
        const QImage meanwhile = frameOf(cache, next);
        // Reads a point that lies on a filled seat. Any colour other than the background shows
        // that the old image is still drawn while the new one is being made, so the map does not
        // go blank.
        EXPECT_NE(meanwhile.pixelColor(next.latLngToScreen({23.9, 90.2}).toPoint()), background);
        cache.waitForRender();
        EXPECT_TRUE(cache.serves(next, 1.0));
        EXPECT_EQ(cache.droppedRenders(), 0);
    }
}

TEST(MapLayerCache, AnotherPixelRatioMakesASharperImage)
{
    MapLayerCache cache;
    cache.setPolygons(seats());
    const MapCamera camera = cameraOf(7);
    cache.renderNow(camera, 1.0);
    // The camera is the same, but a ratio of 2 needs twice the pixels each way, so the image made
    // at 1 does not count as sharp.
    EXPECT_FALSE(cache.serves(camera, 2.0));
    cache.request(camera, 2.0);
    cache.waitForRender();
    EXPECT_TRUE(cache.serves(camera, 2.0));
}
