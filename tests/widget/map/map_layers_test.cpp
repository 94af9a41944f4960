/*
 * Checks the two layers that draw map content straight onto a painter: PolygonLayer, with its
 * fills and shared borders, and MarkerLayer, with its pictures kept by key. Each test hands a
 * layer small made-up shapes, draws them for a chosen camera into an offscreen image and judges
 * single pixels or the layer's own counts. The borders rest on neighbouring polygons sharing arcs,
 * so that a common side is drawn once. samePolygons() is tested separately, as the check that
 * tells a rebuilt list from a changed one.
 */
#include "widget/map/map_layers.h"

#include "platform/map/web_mercator.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// A 3×3 block of squares 0.1° wide around 23.7, 90.4, each sharing its sides with its
// neighbours, in three opaque colours.
QList<MapPolygon> grid(double borderWidth = 0, QColor border = Qt::transparent)
{
    // Built once and kept, so every grid() call hands out the same rings and not just equal ones.
    // The samePolygons() test needs this for its list made anew.
    static const QList<GeoFeatureModel::Ring> rings = [] {
        QList<GeoFeatureModel::Ring> out;
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                const double s = 23.55 + row * 0.1, w = 90.25 + col * 0.1;
                // South-west corner first, then south-east, north-east and north-west, and the
                // first point again to close the ring. The square of row 0 and column 0 starts at
                // 23.55, 90.25; the one of row 2 and column 2 ends at 23.85, 90.55.
                out.append({{s, w}, {s, w + 0.1}, {s + 0.1, w + 0.1}, {s + 0.1, w}, {s, w}});
            }
        return out;
    }();
    const QColor fills[] = {QColor(200, 40, 40), QColor(40, 160, 40), QColor(40, 40, 200)};
    QList<MapPolygon> out;
    for (qsizetype i = 0; i < rings.size(); ++i)
        out.append({.points = rings[i], .fillColor = fills[i % 3], .borderColor = border, .borderWidth = borderWidth});
    return out;
}

QImage draw(PolygonLayer &layer, const MapCamera &camera, QColor background = Qt::white)
{
    QImage image(camera.size.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    layer.paint(painter, camera);
    return image;
}

MapCamera cameraOf(double zoom, double rotation, LatLng center = {23.7, 90.4}, QSizeF size = {400, 300})
{
    MapCamera camera;
    camera.center = center;
    camera.zoom = zoom;
    camera.rotation = rotation;
    camera.size = size;
    return camera;
}

} // namespace

TEST(PolygonLayer, NeighboursLeaveNoCrackAtAnyZoomOrTurn)
{
    // Without borders nothing hides a seam: every pixel well inside the block must be one of
    // the three fills, never the white beneath or a blend with it.
    struct Case {
        double zoom, rotation;
        LatLng center;
    };
    const Case cases[] = {
        {10, 0, {23.7, 90.4}},       {10.37, 0, {23.7013, 90.3991}}, {11.5, 30, {23.7, 90.4}},
        {12.2, 45, {23.65, 90.35}},  {14, 0, {23.65, 90.35}},         {16, 17, {23.75, 90.45}},
    };
    // One layer serves all the cameras in turn, so anything it keeps from one drawing must not
    // spoil the next.
    PolygonLayer layer;
    layer.setPolygons(grid());
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " turned " << c.rotation);
        const MapCamera camera = cameraOf(c.zoom, c.rotation, c.center);
        const QImage image = draw(layer, camera);
        const QTransform toUnit = camera.screenToUnit();
        // The corners are the north-west and the south-east one, each moved 0.001° inwards. That
        // keeps the block's outer edge, where blending with the white is expected, out of the
        // count.
        const QRectF block(WebMercator::toUnit({23.85 - 0.001, 90.25 + 0.001}),
                           WebMercator::toUnit({23.55 + 0.001, 90.55 - 0.001}));
        int checked = 0, cracks = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // Maps the centre of the pixel, hence the added 0.5, back to map units. This holds
                // for turned cameras too, where the block is no upright rectangle on the screen.
                if (!block.contains(toUnit.map(QPointF(x + 0.5, y + 0.5))))
                    continue;
                ++checked;
                const QColor px = image.pixelColor(x, y);
                // The match is exact: even a slight blend of two neighbouring fills counts as a
                // crack.
                const bool fill = px == QColor(200, 40, 40) || px == QColor(40, 160, 40) || px == QColor(40, 40, 200);
                cracks += fill ? 0 : 1;
            }
        // Without this, a camera that missed the block would pass with no cracks found.
        EXPECT_GT(checked, 1000);
        EXPECT_EQ(cracks, 0);
    }
}

TEST(PolygonLayer, ThinBordersAreOnePixelLinesDrawnOncePerArc)
{
    // Black borders of unfilled squares over white: the ink across a shared border is one
    // pixel's worth, where a 1.5-px pen drawn once from each side laid down about twice that.
    QList<MapPolygon> polygons = grid(1.5, QColor(0, 0, 0));
    for (MapPolygon &p : polygons)
        p.fillColor = Qt::transparent;
    PolygonLayer layer;
    layer.setPolygons(polygons);
    const MapCamera camera = cameraOf(10, 0);
    const QImage image = draw(layer, camera);
    // The block's outline cut at the eight junctions along it into 8 arcs, and 12 inner sides.
    EXPECT_EQ(layer.lastDrawnArcs(), 20);
    // Each of the nine squares counts as drawn although its fill is transparent, because its
    // border still shows.
    EXPECT_EQ(layer.lastDrawnCount(), 9);

    // The first point lies on the side between columns 0 and 1 in the middle row, the second
    // between columns 1 and 2 in the bottom row. Both are clear of the junctions, so no crossing
    // border adds ink.
    for (const LatLng &on : {LatLng{23.72, 90.35}, LatLng{23.61, 90.45}}) {
        const QPointF at = camera.latLngToScreen(on);
        double ink = 0;
        // Adds up darkness across the line: a black pixel gives 1 and a white one 0. A one-pixel
        // line that falls between two pixels gives about 0.5 + 0.5, so the sum does not depend on
        // where exactly the line lies.
        for (int dx = -4; dx <= 4; ++dx)
            ink += (255 - image.pixelColor(int(at.x()) + dx, int(at.y())).lightness()) / 255.0;
        EXPECT_NEAR(ink, 1.0, 0.25) << on.latitude << ", " << on.longitude;
    }
}

TEST(PolygonLayer, ASharedBorderTakesTheColourOfTheLastPolygonWithOne)
{
    struct Case {
        const char *name;
        QColor firstBorder;
        double firstWidth;
        QColor secondBorder;
        double secondWidth;
        QColor seen;
    };
    const Case cases[] = {
        {"the later polygon's colour", QColor(255, 0, 0), 1.5, QColor(0, 0, 255), 1.5, QColor(0, 0, 255)},
        {"the later one has none", QColor(255, 0, 0), 1.5, Qt::transparent, 0, QColor(255, 0, 0)},
        {"the later one is wide: drawn at its width over the thin one", QColor(255, 0, 0), 1.0, QColor(0, 160, 0), 6,
         QColor(0, 160, 0)},
    };
    const GeoFeatureModel::Ring left{{23.6, 90.3}, {23.6, 90.4}, {23.8, 90.4}, {23.8, 90.3}, {23.6, 90.3}};
    // The common side at 90.4 runs north in the left ring and south in this one, so the layer has
    // to recognise it whichever way it is traversed.
    const GeoFeatureModel::Ring right{{23.6, 90.4}, {23.6, 90.5}, {23.8, 90.5}, {23.8, 90.4}, {23.6, 90.4}};
    const MapCamera camera = cameraOf(10, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PolygonLayer layer;
        layer.setPolygons({{left, Qt::transparent, c.firstBorder, c.firstWidth},
                           {right, Qt::transparent, c.secondBorder, c.secondWidth}});
        const QImage image = draw(layer, camera);
        const QPointF at = camera.latLngToScreen({23.7, 90.4});
        // The darkest pixel across the border is the line's own colour.
        QColor darkest = Qt::white;
        for (int dx = -2; dx <= 2; ++dx) {
            const QColor px = image.pixelColor(int(at.x()) + dx, int(at.y()));
            if (px.lightness() < darkest.lightness())
                darkest = px;
        }
        // Over white, the line's colour is the pixel's strongest channel.
        auto strongest = [](const QColor &c) {
            // Gives 0 for red, 1 for green and 2 otherwise. A thin line may be blended with the
            // white, so the exact colour cannot be compared, but half-covered red such as (255,
            // 128, 128) still gives 0.
            return c.red() > std::max(c.green(), c.blue()) ? 0 : c.green() > std::max(c.red(), c.blue()) ? 1 : 2;
        };
        EXPECT_EQ(strongest(darkest), strongest(c.seen)) << darkest.name().toStdString();
    }
}

TEST(PolygonLayer, SameListsAreToldFromChangedOnes)
{
    const QList<MapPolygon> a = grid(1.5, Qt::blue);
    // The copies share their rings with the first list, so each variant below differs from it in
    // just the one thing changed.
    QList<MapPolygon> recoloured = a;
    recoloured[4].fillColor = QColor(0xE6FF9800u);
    QList<MapPolygon> widened = a;
    widened[0].borderWidth = 3;
    QList<MapPolygon> copiedPoints = a;
    copiedPoints[2].points = GeoFeatureModel::Ring(a[2].points.begin(), a[2].points.end()); // equal, not shared
    QList<MapPolygon> shorter = a;
    shorter.removeLast();
    const std::pair<const char *, std::pair<QList<MapPolygon>, bool>> cases[] = {
        {"a list made anew from the same rings and colours", {grid(1.5, Qt::blue), true}},
        {"one fill changed", {recoloured, false}},
        {"one border widened", {widened, false}},
        {"equal points in a list of their own", {copiedPoints, false}},
        {"one polygon fewer", {shorter, false}},
    };
    // Sameness of points goes by shared storage, not by value: equal points in a list of their own
    // count as a change.
    for (const auto &[name, c] : cases)
        EXPECT_EQ(samePolygons(a, c.first), c.second) << name;
}

TEST(MarkerLayer, AKeyedMarkerIsLaidOutOncePerKeyAndSize)
{
    int paints = 0;
    auto marker = [&](QString key, double width) {
        MapMarker m;
        m.point = {23.7, 90.4};
        m.size = QSizeF(width, 20);
        m.key = key;
        // Counts its calls. A picture drawn again from the layer's store does not come through
        // here, so the count tells layouts from drawings.
        m.paint = [&paints](QPainter &p, const QRectF &box) {
            ++paints;
            p.fillRect(box, Qt::black);
        };
        return m;
    };
    MarkerLayer layer;
    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    // The camera is centred on the marker, which puts it at the middle of the 200×100 image, at
    // (100, 50), whatever the rotation.
    auto frame = [&](double rotation = 0) {
        image.fill(Qt::white);
        QPainter painter(&image);
        layer.paint(painter, cameraOf(9, rotation, {23.7, 90.4}, {200, 100}));
    };

    layer.setMarkers({marker(QStringLiteral("Gazipur\n11"), 60)});
    frame();
    frame(30);
    layer.setMarkers({marker(QStringLiteral("Gazipur\n11"), 60)}); // the rebuild after a hover
    frame();
    // Three frames, one of them turned and one after a new setMarkers() call, need a single
    // layout: the stored picture outlives the marker object it came from.
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(image.pixelColor(100, 50), QColor(Qt::black)) << "the picture is drawn where the marker is";
    // The box is 60 wide, from x = 70 to 130, so x = 135 is just outside it.
    EXPECT_EQ(image.pixelColor(100 + 35, 50), QColor(Qt::white));

    // Position and width are as before, so it is the new key alone that calls for a second layout.
    layer.setMarkers({marker(QStringLiteral("Gazipur\n12"), 60)}); // the next zoom's size
    frame();
    EXPECT_EQ(paints, 2);

    layer.setMarkers({marker(QString(), 60)}); // no key: painted every time
    frame();
    frame();
    // The two frames without a key add one paint each to the 2 counted so far.
    EXPECT_EQ(paints, 4);
}
