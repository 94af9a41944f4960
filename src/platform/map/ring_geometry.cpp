/*
 * Tests whether a point lies in a ring by counting the edges met on the way east from it, an odd
 * count meaning inside, and averages a ring's points into a centre. The two edge helpers differ in
 * how they treat a point level with a vertex.
 */
#include "platform/map/ring_geometry.h"

#include <utility>

namespace {

// The edge from `from` to `to` under the half-open rule.
bool crossesHalfOpen(const LatLng &to, const LatLng &from, double x, double y)
{
    const double xi = to.longitude, yi = to.latitude;
    const double xj = from.longitude, yj = from.latitude;
    // A vertex level with the point counts as not above it, so a boundary passing through that
    // vertex is counted once. Horizontal edges end here, which keeps the division below from zero.
    if ((yi > y) == (yj > y))
        return false;
    return x < (xj - xi) * (y - yi) / (yj - yi) + xi;
}

// The edge from `a` to `b` with the point nudged north at a vertex latitude.
bool crossesNudged(LatLng a, LatLng b, double x, double y)
{
    if (a.latitude > b.latitude)
        std::swap(a, b);
    // For y = 1 and edges spanning 0 to 1 and 1 to 2, the nudged 1.00001 misses the first and
    // meets the second.
    const double t = (y == a.latitude || y == b.latitude) ? y + 0.00001 : y;
    if (t < a.latitude || t > b.latitude)
        return false;
    if (x >= a.longitude && x >= b.longitude)
        return false;
    if (x < a.longitude && x < b.longitude)
        return true;
    return x < a.longitude + (t - a.latitude) * ((b.longitude - a.longitude) / (b.latitude - a.latitude));
}

} // namespace

bool isPointInPolygon(const LatLng &point, const GeoFeatureModel::Ring &ring, RingRule rule)
{
    const double x = point.longitude;
    const double y = point.latitude;
    const qsizetype n = ring.size();
    bool inside = false;
    // j starts at the last point, so the closing edge is tested too; if the ring repeats its first
    // point, that edge has no height and never counts.
    for (qsizetype i = 0, j = n - 1; i < n; j = i++) {
        const bool crosses = rule == RingRule::halfOpen ? crossesHalfOpen(ring[i], ring[j], x, y)
                                                        : crossesNudged(ring[j], ring[i], x, y);
        if (crosses)
            inside = !inside;
    }
    return inside;
}

std::optional<LatLng> calculateCentroid(const GeoFeatureModel &feature)
{
    if (feature.polygons().isEmpty() || feature.polygons().first().isEmpty())
        return std::nullopt;
    const auto &ring = feature.polygons().first();
    double latitude = 0, longitude = 0;
    // A plain mean of the first ring's points, not its centre of area: closely spaced points pull
    // it their way, as longitudes 0, 0 and 4 give 1.33.
    for (const auto &p : ring) {
        latitude += p.latitude;
        longitude += p.longitude;
    }
    return LatLng{latitude / double(ring.size()), longitude / double(ring.size())};
}
