/*
 * Converts between degrees and map pixels by way of a unit square; zoom enters only as a scale
 * factor, so project and unproject reuse the same two formulas.
 */
#include "platform/map/web_mercator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace WebMercator {

double worldSize(double zoom)
{
    return tileSize * std::exp2(zoom);
}

QPointF toUnit(const LatLng &point)
{
    // At a pole sinLat would reach ±1 and the logarithm below would be infinite.
    const double lat = std::clamp(point.latitude, -maxLatitude, maxLatitude);
    const double sinLat = std::sin(lat * std::numbers::pi / 180.0);
    const double x = (point.longitude + 180.0) / 360.0;
    const double y = 0.5 - std::log((1.0 + sinLat) / (1.0 - sinLat)) / (4.0 * std::numbers::pi);
    return {x, y};
}

LatLng fromUnit(const QPointF &unit)
{
    const double longitude = unit.x() * 360.0 - 180.0;
    const double n = std::numbers::pi * (1.0 - 2.0 * unit.y());
    const double latitude = std::atan(std::sinh(n)) * 180.0 / std::numbers::pi;
    return {latitude, longitude};
}

QPointF project(const LatLng &point, double zoom)
{
    return toUnit(point) * worldSize(zoom);
}

LatLng unproject(const QPointF &pixel, double zoom)
{
    return fromUnit(pixel / worldSize(zoom));
}

QPoint tileOf(const LatLng &point, int z)
{
    const QPointF unit = toUnit(point);
    const double n = std::exp2(z);
    // Longitude 180 gives x = 1, which at z = 2 floors to column 4; the clamp brings it back to 3.
    // z must be 0 to 30, or last turns negative or n outgrows an int.
    const int last = int(n) - 1;
    return {std::clamp(int(std::floor(unit.x() * n)), 0, last), std::clamp(int(std::floor(unit.y() * n)), 0, last)};
}

} // namespace WebMercator
