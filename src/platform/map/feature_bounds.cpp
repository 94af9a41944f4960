/*
 * Reduces boundary rings to latitude/longitude boxes and answers point hits with their help.
 * calculateBounds folds the points of a whole list into one widened box, while RingBox::of boxes a
 * single ring and FeatureBoxes stores those boxes in feature and ring order.
 * FeatureHitTest::indexAt keeps a list together with its boxes, remakes both when the rings
 * differ, and then lets firstContaining run the costlier ring test only where a box may hold the
 * point.
 */
#include "platform/map/feature_bounds.h"

#include <cmath>
#include <limits>

LatLngBounds calculateBounds(const QList<GeoFeatureModel> &features)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    double south = inf, west = inf, north = -inf, east = -inf;
    for (const GeoFeatureModel &feature : features) {
        for (const GeoFeatureModel::Ring &ring : feature.polygons()) {
            for (const LatLng &p : ring) {
                // NaN compares false and so changes nothing.
                if (p.latitude < south)
                    south = p.latitude;
                // A separate check, not an else: the first point has to set both extremes, or
                // latitudes that only fall would leave north at -inf.
                if (p.latitude > north)
                    north = p.latitude;
                if (p.longitude < west)
                    west = p.longitude;
                if (p.longitude > east)
                    east = p.longitude;
            }
        }
    }
    // Latitudes from 20 to 26 give a margin of 0.6 and a box from 19.4 to 26.6; a single point
    // gives no margin at all.
    const double latMargin = 0.1 * (north - south);
    const double lngMargin = 0.1 * (east - west);
    return {{south - latMargin, west - lngMargin}, {north + latMargin, east + lngMargin}};
}

RingBox RingBox::of(const GeoFeatureModel::Ring &ring)
{
    RingBox box;
    if (ring.isEmpty())
        return box; // south > north: contains nothing, as an empty ring
    // The default 0 and -1 mark an empty box and must not take part in the extremes.
    box.south = box.west = std::numeric_limits<double>::infinity();
    box.north = box.east = -std::numeric_limits<double>::infinity();
    for (const LatLng &p : ring) {
        if (std::isnan(p.latitude) || std::isnan(p.longitude)) {
            box.unbounded = true;
            continue;
        }
        box.south = std::min(box.south, p.latitude);
        box.north = std::max(box.north, p.latitude);
        box.west = std::min(box.west, p.longitude);
        box.east = std::max(box.east, p.longitude);
    }
    return box;
}

FeatureBoxes::FeatureBoxes(const QList<GeoFeatureModel> &features)
{
    m_boxes.reserve(features.size());
    for (const GeoFeatureModel &feature : features) {
        QList<RingBox> rings;
        rings.reserve(feature.polygons().size());
        for (const GeoFeatureModel::Ring &ring : feature.polygons())
            rings.append(RingBox::of(ring));
        m_boxes.append(std::move(rings));
    }
}

namespace {

bool sameRings(const QList<GeoFeatureModel> &a, const QList<GeoFeatureModel> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const auto &x = a[i].polygons(), &y = b[i].polygons();
        // Compares addresses, not coordinates: copies of a shared list keep its data pointer, so
        // no point is read. Equal points held in other storage count as different and only cost a
        // rebuild.
        if (x.size() != y.size() || x.constData() != y.constData())
            return false;
    }
    return true;
}

} // namespace

int FeatureHitTest::indexAt(const QList<GeoFeatureModel> &features, const LatLng &point)
{
    if (!sameRings(m_features, features)) {
        m_features = features;
        m_boxes = FeatureBoxes(features);
    }
    // The index found in m_features holds for `features` too, as both have the same rings in the
    // same order.
    return m_boxes.firstContaining(m_features, point, m_rule);
}
