#include "platform/map/tile_grid.h"

#include "platform/map/web_mercator.h"

#include <algorithm>
#include <cmath>

namespace TileGrid {

std::optional<int> levelFor(double zoom)
{
    if (!std::isfinite(zoom))
        return std::nullopt;
    const double nearest = std::floor(zoom + 0.5);
    if (nearest < minDisplayZoom || nearest > maxDisplayZoom)
        return std::nullopt;
    return std::clamp(int(nearest), minNativeLevel, maxNativeLevel);
}

double scaleFor(double zoom, int level)
{
    return std::exp2(zoom - level);
}

namespace {

// A tile column or row, held to [low, high] while still a double: a camera fitted to huge
// (finite) coordinates puts the view's edges far beyond what an int holds, and converting
// such a double is undefined.
int heldIndex(double index, int low, int high)
{
    return int(std::clamp(index, double(low), double(high)));
}

} // namespace

QRect tileRange(const MapCamera &camera, int z, int margin)
{
    const double n = std::exp2(z);
    const QRectF unit = camera.visibleUnitRect();
    if (std::isnan(unit.left()) || std::isnan(unit.top()) || std::isnan(unit.right()) || std::isnan(unit.bottom()))
        return {};
    const int last = int(n) - 1;
    // Held just far enough outside the world that a view beyond it still covers no tile.
    const int x0 = std::max(0, heldIndex(std::floor(unit.left() * n), -1, last + 1 + margin) - margin);
    const int y0 = std::max(0, heldIndex(std::floor(unit.top() * n), -1, last + 1 + margin) - margin);
    // A right or bottom edge exactly on a tile border does not reach into the next tile.
    const int x1 = std::min(last, heldIndex(std::ceil(unit.right() * n), -margin, last + 2) - 1 + margin);
    const int y1 = std::min(last, heldIndex(std::ceil(unit.bottom() * n), -margin, last + 2) - 1 + margin);
    if (x1 < x0 || y1 < y0)
        return {};
    return QRect(QPoint(x0, y0), QPoint(x1, y1));
}

QList<TileId> tilesNearestFirst(const MapCamera &camera, int z, const QRect &range)
{
    QList<TileId> tiles;
    if (range.isEmpty())
        return tiles;
    const QPointF centre = WebMercator::toUnit(camera.center) * std::exp2(z);
    tiles.reserve(qsizetype(range.width()) * range.height());
    for (int y = range.top(); y <= range.bottom(); ++y)
        for (int x = range.left(); x <= range.right(); ++x)
            tiles.append({z, x, y});
    auto distance = [&](const TileId &t) {
        const double dx = t.x + 0.5 - centre.x(), dy = t.y + 0.5 - centre.y();
        return dx * dx + dy * dy;
    };
    std::stable_sort(tiles.begin(), tiles.end(),
                     [&](const TileId &a, const TileId &b) { return distance(a) < distance(b); });
    return tiles;
}

QString tileAddress(const QString &urlTemplate, const TileId &tile)
{
    QString out = urlTemplate;
    out.replace(QLatin1String("{z}"), QString::number(tile.z));
    out.replace(QLatin1String("{x}"), QString::number(tile.x));
    out.replace(QLatin1String("{y}"), QString::number(tile.y));
    return out;
}

} // namespace TileGrid
