#pragma once

// Lookups over the nodes of the overview tree and the boundary features beside them, as
// the overview's drill-down and tables make them. Area names are matched exactly first
// and then in their normalised form (normalizeAreaName), since the tree and the boundary
// tables spell some names differently.
#include "model/geo_feature_model.h"
#include "model/map_tree_model.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace overview_nodes {

// A child list, absent counting as empty.
QList<MapTreeModel> listed(const MapTreeModel::Children &children);

// First node of `list` whose name equals `name` exactly; then, when that found nothing or a
// node without parties, the first whose normalised name equals the normalised `name`.
// An absent list gives none, a list without a match the empty tree node.
std::optional<MapTreeModel> lookupNode(const std::optional<QList<MapTreeModel>> &list, const QString &name);

// The first node named `name`, exactly or (when `normalised`) in normalised form.
std::optional<MapTreeModel> nodeNamed(const QList<MapTreeModel> &list, const QString &name, bool normalised);

// The place of `node` among the nodes of `list` that bear its name: 0 for the first; -1
// when `node` is not in the list.
int occurrenceOf(const QList<MapTreeModel> &list, const MapTreeModel &node);

// The `occurrence`-th node of `list` named exactly `name`.
std::optional<MapTreeModel> nthNamed(const QList<MapTreeModel> &list, const QString &name, int occurrence);

// A chosen node looked up again in a new tree: the same namesake where it was a later one,
// else by the chosen feature's name (`occurrence` then becomes 0).
std::optional<MapTreeModel> nodeAgain(const std::optional<QList<MapTreeModel>> &list,
                                      const std::optional<MapTreeModel> &before, int &occurrence,
                                      const QString &featureName);

// The upazila nodes of a district with the name of the seat each stands under.
QList<std::pair<MapTreeModel, QString>> upazilasWithSeats(const MapTreeModel &district);

// The first feature that passes `test`; the empty feature when none does.
template <typename Test>
GeoFeatureModel firstFeature(const QList<GeoFeatureModel> &features, Test test)
{
    for (const auto &f : features)
        if (test(f))
            return f;
    return GeoFeatureModel();
}

// The first feature named `name` exactly, else the first named so in normalised form; the
// empty feature when none is.
GeoFeatureModel featureNamed(const QList<GeoFeatureModel> &features, const QString &name);

// The node of the area map's `feature` (found by the area's name) among `nodes`: the node
// named exactly as the feature; when there is none or it has no parties, the first named
// `areaName` in normalised form. None without nodes; the empty node when nothing matches.
std::optional<MapTreeModel> areaNode(const GeoFeatureModel &feature, const std::optional<QList<MapTreeModel>> &nodes,
                                     const QString &areaName);

// The seat nodes by lower-cased name and by lower-cased normalised name (the first node of
// each), made at the first lookup: every seat polygon looks its node up at every rebuild of
// the seat map.
class SeatIndex
{
public:
    // Lower-cased exact name first; when that finds nothing or a node without parties, the
    // lower-cased normalised name; the empty node when neither finds one. The first node of
    // `seats` wins in both. None for an empty list.
    std::optional<MapTreeModel> find(const QList<MapTreeModel> &seats, const QString &name);
    // For a new list of seats.
    void reset() { m_made = false; }

private:
    bool m_made = false;
    QHash<QString, qsizetype> m_byName;
    QHash<QString, qsizetype> m_byNormalisedName;
};

} // namespace overview_nodes
