/*
 * Checks the arithmetic that turns a camera into tiles: a zoom gives a native level and a drawing
 * scale, the camera and level give a rectangle of tile columns and rows, and that rectangle gives
 * a list starting at the centre. Ranges are clipped to the world, which is 2^level tiles on a
 * side, even for coordinates no int can hold. The last tests cover the tile address and the
 * User-Agent header sent with requests.
 */
#include "platform/map/tile_grid.h"
#include "platform/map/tile_source.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

TEST(TileGrid, LevelIsTheNearestWholeNumberHalvesUp)
{
    struct Case {
        double zoom;
        std::optional<int> level;
        double scale;
    };
    // The scale is 2^(zoom - level): 6.5 rounds up to 7 and draws at 2^-0.5 = 0.7071. A zoom
    // rounding to 20 still uses level 19, so 20.49 gives 2^1.49 = 2.8089; one rounding to 21 or to
    // -1 has no level.
    const Case cases[] = {
        {6.49, 6, 1.4044}, {6.5, 7, 0.7071}, {7.0, 7, 1.0}, {16.0, 16, 1.0},
        {19.4, 19, 1.3195}, {19.6, 19, 1.5157}, // held to the native levels, drawn larger
        {20.49, 19, 2.8089}, {20.5, std::nullopt, 0}, {-0.6, std::nullopt, 0}, {-0.5, 0, 0.7071},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TileGrid::levelFor(c.zoom), c.level) << c.zoom;
        // Rows without a level have no scale to compare; their 0 is only a filler.
        if (c.level) {
            EXPECT_NEAR(TileGrid::scaleFor(c.zoom, *c.level), c.scale, 1e-4) << c.zoom;
        }
    }
}

TEST(TileGrid, RangeCoversTheViewWithTheMarginAndStaysInTheWorld)
{
    // 1280×800 at the default camera, zoom 7: the centre lies in tile (96, 55).
    MapCamera camera{.center = {23.7, 90.4}, .zoom = 7, .size = {1280, 800}};
    const QRect visible = TileGrid::tileRange(camera, 7, 0);
    EXPECT_TRUE(visible.contains(96, 55));
    // The centre is at column 96.14, and 640 pixels are 2.5 tiles, so the view runs from 93.64 to
    // 98.64: columns 93 to 98.
    EXPECT_EQ(visible.width(), 6);  // 1280 px over 256-px tiles, straddling borders
    EXPECT_EQ(visible.height(), 4);
    const QRect loaded = TileGrid::tileRange(camera, 7, 1);
    // The margin is in whole tiles and added on each side.
    EXPECT_EQ(loaded, visible.adjusted(-1, -1, 1, 1));

    MapCamera corner{.center = {85, -179.9}, .zoom = 1, .size = {1280, 800}};
    const QRect world = TileGrid::tileRange(corner, 1, 1);
    // The world at zoom 1 is 512 pixels wide, less than the view, so the range is cut to its 2 by
    // 2 tiles and does not wrap round the date line.
    EXPECT_EQ(world, QRect(0, 0, 2, 2));
}

// Cameras fitted to huge (finite) boundary coordinates: the view's edges lie far beyond
// what an int holds; the range stays within the world, or is empty beyond it.
TEST(TileGrid, HugeCoordinatesGiveARangeInTheWorldOrNone)
{
    const double huge = 1e300;
    const struct {
        const char *what;
        LatLng center;
        double zoom;
        QSizeF size;
        std::optional<QRect> range; // none: empty
    } cases[] = {
        {"far east", {23.7, huge}, 7, {1280, 800}, std::nullopt},
        {"far west", {23.7, -huge}, 7, {1280, 800}, std::nullopt},
        {"far east, just beyond a realistic int", {23.7, 1e12}, 7, {1280, 800}, std::nullopt},
        {"north pole and beyond", {huge, 90.4}, 7, {1280, 800}, QRect(QPoint(92, 0), QPoint(99, 2))},
        {"a view as wide as the largest double", {23.7, 90.4}, 7, {huge, huge}, QRect(0, 0, 128, 128)},
        {"infinite longitude", {23.7, std::numeric_limits<double>::infinity()}, 7, {1280, 800}, std::nullopt},
        {"no number", {std::nan(""), std::nan("")}, 7, {1280, 800}, std::nullopt},
    };
    // The polar row is held at the world's top edge: 400 pixels below it reach row 1, the margin
    // adds row 2, and the rows above 0 are cut off.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const MapCamera camera{.center = c.center, .zoom = c.zoom, .size = c.size};
        const QRect range = TileGrid::tileRange(camera, 7, 1);
        if (c.range)
            EXPECT_EQ(range, *c.range);
        else
            EXPECT_TRUE(range.isEmpty()) << range.x() << "," << range.y() << " " << range.width() << "x" << range.height();
        // QRect::contains is false for a null rectangle, so an empty range has to pass on its own.
        // The call after it only has to return for such ranges.
        EXPECT_TRUE(QRect(0, 0, 128, 128).contains(range) || range.isEmpty());
        (void)TileGrid::tilesNearestFirst(camera, 7, range);
    }
}

TEST(TileGrid, NearestTheCentreFirst)
{
    MapCamera camera{.center = {23.7, 90.4}, .zoom = 7, .size = {1280, 800}};
    const auto tiles = TileGrid::tilesNearestFirst(camera, 7, TileGrid::tileRange(camera, 7, 1));
    ASSERT_FALSE(tiles.isEmpty());
    EXPECT_EQ(tiles.front(), (TileId{7, 96, 55}));
    // The margin makes the 6 by 4 visible tiles 8 by 6, and each is listed once.
    EXPECT_EQ(tiles.size(), 8 * 6);
}

TEST(TileGrid, AddressFillsTheTemplate)
{
    // TileId holds zoom, column and row in that order.
    EXPECT_EQ(TileGrid::tileAddress(QStringLiteral("https://t.example/{z}/{x}/{y}.png"), {7, 96, 55}),
              QStringLiteral("https://t.example/7/96/55.png"));
}

TEST(TileUserAgent, PackageNameRule)
{
    QMap<QString, QString> headers;
    // An empty name fills the header only when it is absent; a given name replaces whatever is
    // there.
    offerTileUserAgent(headers, QString());
    EXPECT_EQ(headers.value("User-Agent"), "VelmoraMap ()");
    offerTileUserAgent(headers, QStringLiteral("com.velmora.app"));
    EXPECT_EQ(headers.value("User-Agent"), "VelmoraMap + VelmoraTileCache (com.velmora.app)");

    // Without a name an existing value stays.
    offerTileUserAgent(headers, QString());
    EXPECT_EQ(headers.value("User-Agent"), "VelmoraMap + VelmoraTileCache (com.velmora.app)");
    // Both values went under the same key, so replacing left no second header.
    EXPECT_EQ(headers.size(), 1);
}
