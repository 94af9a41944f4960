#pragma once

// The plane geometry of boundary rings, shared by both maps: the ring test behind every
// hit test and the point an area's name stands on. Longitude is x and latitude y, in
// degrees, unprojected.
#include "model/geo_feature_model.h"
#include "model/lat_lng.h"

#include <optional>

// How the even-odd test treats a point at the very latitude of a vertex. The two maps
// answer differently there and their users see that difference on shared borders, so
// each keeps its own answer.
enum class RingRule {
    // The overview map: an edge counts when one end lies north of the point and the other
    // does not, so a square's south and west sides are inside, its north and east sides
    // outside. NaN makes every comparison false.
    halfOpen,
    // The whole-country map: against every edge with an end at exactly the point's
    // latitude the point counts as lying 0.00001° (about 1.1 m) further north; against
    // every other edge it stays where it is. An edge is counted when its crossing lies
    // strictly east of the point.
    nudgedNorth,
};

// Whether `ring` holds `point`: the even-odd count of the ring's edges (each point to the
// next, the last to the first) crossed by a ray due east of the point. A closing point
// repeating the first changes nothing.
bool isPointInPolygon(const LatLng &point, const GeoFeatureModel::Ring &ring, RingRule rule);

// The mean of the stored points of the feature's first ring (a closing point counts
// again); none for a feature without a point. Labels stand there.
std::optional<LatLng> calculateCentroid(const GeoFeatureModel &feature);
