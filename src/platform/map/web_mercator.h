#pragma once

// Spherical Web Mercator (EPSG:3857) as the maps use it: 256-pixel tiles, so the
// world at zoom z is 256·2^z pixels wide, x growing east from longitude −180 and y
// growing south from latitude +85.0511. Latitudes beyond ±85.0511 are held at that
// limit, where the projection ends.
#include "model/lat_lng.h"

#include <QPoint>
#include <QPointF>

namespace WebMercator {

inline constexpr double tileSize = 256.0;
inline constexpr double maxLatitude = 85.0511287798066;

// The world's width (and height) in pixels at `zoom`: 256·2^zoom.
double worldSize(double zoom);

// A point in the unit square (0..1 on both axes), independent of the zoom.
QPointF toUnit(const LatLng &point);
LatLng fromUnit(const QPointF &unit);

// A point in world pixels at `zoom`.
QPointF project(const LatLng &point, double zoom);
LatLng unproject(const QPointF &pixel, double zoom);

// The slippy-map tile (column, row) holding `point` at the whole level `z`.
QPoint tileOf(const LatLng &point, int z);

} // namespace WebMercator
