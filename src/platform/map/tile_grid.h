#pragma once

// Which raster tiles a camera needs: the tile level for a fractional zoom, the scale at
// which that level is drawn, and the tile range over the view with a margin, nearest
// the centre first.
#include "platform/map/map_camera.h"

#include <QList>
#include <QRect>
#include <optional>

struct TileId {
    int z = 0;
    int x = 0;
    int y = 0;
    friend bool operator==(const TileId &, const TileId &) = default;
    friend auto operator<=>(const TileId &, const TileId &) = default;
};

namespace TileGrid {

inline constexpr int minNativeLevel = 0;
inline constexpr int maxNativeLevel = 19;
inline constexpr int minDisplayZoom = 0;
inline constexpr int maxDisplayZoom = 20;

// The whole number nearest to `zoom` (halves go up) held to the native levels; none when
// that number lies outside the display range (nothing is drawn then).
std::optional<int> levelFor(double zoom);
// 2^(zoom − level): how much a tile of `level` is scaled at `zoom`.
double scaleFor(double zoom, int level);

// Column and row range (inclusive) of the level-`z` tiles that the view covers, widened
// by `margin` tiles on every side and held to the world (no wrapping). Empty when the
// view lies outside the world.
QRect tileRange(const MapCamera &camera, int z, int margin);

// The tiles of `range` at level `z`, nearest to the camera's centre first.
QList<TileId> tilesNearestFirst(const MapCamera &camera, int z, const QRect &range);

// The tile's address: `urlTemplate` with {z}, {x} and {y} replaced.
QString tileAddress(const QString &urlTemplate, const TileId &tile);

} // namespace TileGrid
