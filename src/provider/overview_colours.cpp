/*
 * Turns map tree nodes into party colours and geographic features into drawable polygons. leaderOf
 * yields the initial that fillFor colours, and polygonsOf takes its colours from the caller's
 * function.
 */
#include "provider/overview_colours.h"

#include "service/loader/map_tree_loader.h"
#include "service/local_function.h"

namespace overview_colours {

std::optional<QString> leaderOf(const std::optional<MapTreeModel> &node)
{
    // Nodes without parties must leave here, because the dominant party's initial is read below
    // without a further test.
    if (!node || node->parties().isEmpty())
        return std::nullopt;
    return MapTreeLoader::getDominantParty(*node)->initial().toUpper();
}

QColor fillFor(const std::optional<QString> &initial)
{
    if (!initial)
        return noData;
    QColor color = getPartyColor(*initial);
    color.setAlphaF(0.7f);
    return color;
}

QList<MapPolygon> polygonsOf(const QList<GeoFeatureModel> &features,
                             const std::function<QColor(const GeoFeatureModel &)> &fill)
{
    QList<MapPolygon> polygons;
    for (const auto &f : features) {
        const QColor colour = fill(f);
        for (const auto &ring : f.polygons())
            polygons.append(MapPolygon{ring, colour, border, 1.5});
    }
    return polygons;
}

} // namespace overview_colours
