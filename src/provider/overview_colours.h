#pragma once

// The colours of the overview's two maps: an area is filled in the colour of its leading
// party, or grey without data; every ring gets the same blue border.
#include "model/geo_feature_model.h"
#include "model/map_tree_model.h"
#include "platform/map/map_polygon.h"

#include <QColor>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace overview_colours {

inline const QColor noData = QColor::fromRgba(0x4D9E9E9Eu);
inline const QColor border = QColor::fromRgba(0xFF1565C0u);
inline const QColor chosenSeat = QColor::fromRgba(0xE6FF9800u);

// The upper-cased initial of the node's leading party; none without a node or parties.
std::optional<QString> leaderOf(const std::optional<MapTreeModel> &node);

// The colour of the party with that initial at 70 %; none: the no-data grey.
QColor fillFor(const std::optional<QString> &initial);

// One polygon per ring of each feature, in order, filled by `fill` (asked once per
// feature) and bordered in blue, 1.5 wide.
QList<MapPolygon> polygonsOf(const QList<GeoFeatureModel> &features,
                             const std::function<QColor(const GeoFeatureModel &)> &fill);

} // namespace overview_colours
