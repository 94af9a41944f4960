#pragma once

// Boxes around boundary features: the widened box a camera fit frames, and each ring's
// own box, which culling and the hit tests check before the ring test itself; and the
// hit test of both maps built on them.
#include "model/geo_feature_model.h"
#include "platform/map/lat_lng_bounds.h"
#include "platform/map/ring_geometry.h"

#include <QList>

// One box around every point of every ring of `features`, each axis widened by a tenth
// of its span on both sides. A coordinate that is not a number changes no extreme. A
// list without any point gives infinite corners (not finite: a fit to it fails).
LatLngBounds calculateBounds(const QList<GeoFeatureModel> &features);

// The box of one ring, edges included. A ring holding a coordinate that is not a number
// gets an unbounded box, so a check against it never rules the ring out.
struct RingBox {
    double south = 0;
    double west = 0;
    double north = -1;
    double east = -1;
    bool unbounded = false;

    static RingBox of(const GeoFeatureModel::Ring &ring);
    bool mayContain(const LatLng &point) const
    {
        return unbounded
            || (point.latitude >= south && point.latitude <= north && point.longitude >= west
                && point.longitude <= east);
    }
    // Whether the ring test of `rule` can find the point in this ring. Under the nudged
    // rule a point west of the ring may still count (its edges are judged at two
    // latitudes), so only the latitudes and the eastern edge rule it out.
    bool mayHold(const LatLng &point, RingRule rule) const
    {
        if (rule == RingRule::halfOpen)
            return mayContain(point);
        return unbounded || (point.latitude >= south && point.latitude <= north && point.longitude < east);
    }
};

// The ring boxes of a feature list, in the order of the features and their rings;
// computed once per list.
class FeatureBoxes
{
public:
    FeatureBoxes() = default;
    explicit FeatureBoxes(const QList<GeoFeatureModel> &features);

    // boxes()[feature][ring]
    const QList<QList<RingBox>> &boxes() const { return m_boxes; }
    bool isEmpty() const { return m_boxes.isEmpty(); }

    // The index of the first feature one of whose rings passes `ringContains`, testing
    // only rings whose box may hold the point under `rule`; -1 when none does.
    // `features` must be the list the boxes were made from.
    template <typename RingTest>
    int firstContaining(const QList<GeoFeatureModel> &features, const LatLng &point, RingTest ringContains,
                        RingRule rule = RingRule::halfOpen) const
    {
        for (qsizetype f = 0; f < features.size() && f < m_boxes.size(); ++f) {
            const auto &rings = features[f].polygons();
            const auto &boxes = m_boxes[f];
            for (qsizetype r = 0; r < rings.size() && r < boxes.size(); ++r) {
                if (boxes[r].mayHold(point, rule) && ringContains(point, rings[r]))
                    return int(f);
            }
        }
        return -1;
    }
    // The same with the ring test of `rule`.
    int firstContaining(const QList<GeoFeatureModel> &features, const LatLng &point, RingRule rule) const
    {
        return firstContaining(
            features, point,
            [rule](const LatLng &p, const GeoFeatureModel::Ring &ring) { return isPointInPolygon(p, ring, rule); },
            rule);
    }

private:
    QList<QList<RingBox>> m_boxes;
};

// What a tap or a hover over a map asks: the first feature of a list, in list order, one
// of whose rings holds the point by the map's rule. The ring boxes are made again only
// when asked about a list holding other rings (a new level, selection or load); the copy
// of the list kept here keeps the compared rings alive, so a ring's address cannot be
// taken by another.
class FeatureHitTest
{
public:
    explicit FeatureHitTest(RingRule rule) : m_rule(rule) {}

    // The index in `features` of the hit; -1 when none.
    int indexAt(const QList<GeoFeatureModel> &features, const LatLng &point);

private:
    RingRule m_rule;
    QList<GeoFeatureModel> m_features;
    FeatureBoxes m_boxes;
};
