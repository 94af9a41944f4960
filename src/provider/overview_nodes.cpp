/*
 * Finds tree nodes and boundary features by name, although spellings may differ and several places
 * may share a name. The main lookups try the exact spelling, then the normalised one when the
 * first gives nothing usable, which for a tree node includes having no parties. Namesakes are told
 * apart by their place in list order: occurrenceOf yields that number, and nodeAgain passes it to
 * nthNamed to find the same node in a new tree.
 */
#include "provider/overview_nodes.h"

#include "service/local_function.h"

#include <algorithm>

namespace overview_nodes {

QList<MapTreeModel> listed(const MapTreeModel::Children &children)
{
    return children ? *children : QList<MapTreeModel>();
}

std::optional<MapTreeModel> lookupNode(const std::optional<QList<MapTreeModel>> &list, const QString &name)
{
    if (!list)
        return std::nullopt;
    std::optional<MapTreeModel> found;
    if (!name.isEmpty()) {
        found = MapTreeModel();
        for (const auto &node : *list)
            if (node.name() == name) {
                found = node;
                break;
            }
    }
    // An empty name skips the exact pass and arrives here with nothing found. An exact match
    // without parties is dropped but not lost: its own name matches again below, unless an earlier
    // node has the same normalised form.
    if (!found || found->parties().isEmpty()) {
        found = MapTreeModel();
        const QString wanted = normalizeAreaName(name);
        for (const auto &node : *list)
            if (normalizeAreaName(node.name()) == wanted) {
                found = node;
                break;
            }
    }
    return found;
}

std::optional<MapTreeModel> nodeNamed(const QList<MapTreeModel> &list, const QString &name, bool normalised)
{
    const QString wanted = normalised ? normalizeAreaName(name) : name;
    for (const auto &node : list)
        if ((normalised ? normalizeAreaName(node.name()) : node.name()) == wanted)
            return node;
    return std::nullopt;
}

int occurrenceOf(const QList<MapTreeModel> &list, const MapTreeModel &node)
{
    int seen = 0;
    for (const auto &n : list) {
        // Tested before the name is counted, so a node does not count itself: in A, B, A the last
        // one gives 1.
        if (n.isSameNode(node))
            return seen;
        if (n.name() == node.name())
            ++seen;
    }
    return -1;
}

std::optional<MapTreeModel> nthNamed(const QList<MapTreeModel> &list, const QString &name, int occurrence)
{
    // The count drops only at a name match, since && stops before it otherwise; with 1, the first
    // match lowers it to 0 and the second is returned.
    for (const auto &n : list)
        if (n.name() == name && occurrence-- == 0)
            return n;
    return std::nullopt;
}

std::optional<MapTreeModel> nodeAgain(const std::optional<QList<MapTreeModel>> &list,
                                      const std::optional<MapTreeModel> &before, int &occurrence,
                                      const QString &featureName)
{
    // Only a later namesake needs its number; 0, or -1 from occurrenceOf, goes to the lookup by
    // name.
    if (list && before && occurrence > 0)
        if (auto same = nthNamed(*list, before->name(), occurrence))
            return same;
    occurrence = 0;
    return lookupNode(list, featureName);
}

QList<std::pair<MapTreeModel, QString>> upazilasWithSeats(const MapTreeModel &district)
{
    QList<std::pair<MapTreeModel, QString>> out;
    for (const auto &seat : listed(district.constituencies()))
        for (const auto &upazila : listed(seat.upazillas()))
            out.append({upazila, seat.name()});
    return out;
}

GeoFeatureModel featureNamed(const QList<GeoFeatureModel> &features, const QString &name)
{
    GeoFeatureModel found = firstFeature(features, [&](const GeoFeatureModel &f) { return f.name() == name; });
    if (found.name().isEmpty()) {
        const QString wanted = normalizeAreaName(name);
        found = firstFeature(features, [&](const GeoFeatureModel &f) { return normalizeAreaName(f.name()) == wanted; });
    }
    return found;
}

std::optional<MapTreeModel> areaNode(const GeoFeatureModel &feature, const std::optional<QList<MapTreeModel>> &nodes,
                                     const QString &areaName)
{
    std::optional<MapTreeModel> node;
    if (!feature.name().isEmpty() && nodes)
        node = nodeNamed(*nodes, feature.name(), false).value_or(MapTreeModel());
    // The empty node from a failed exact search has no parties either, so it also leads here; this
    // result replaces the first even when nothing matches.
    if ((!node || node->parties().isEmpty()) && nodes)
        node = nodeNamed(*nodes, areaName, true).value_or(MapTreeModel());
    return node;
}

std::optional<MapTreeModel> SeatIndex::find(const QList<MapTreeModel> &seats, const QString &name)
{
    if (seats.isEmpty())
        return std::nullopt;
    if (!m_made) {
        // reset() clears only the flag, so old positions must go or the minimum below could keep
        // them.
        m_byName.clear();
        m_byNormalisedName.clear();
        for (qsizetype i = 0; i < seats.size(); ++i) {
            const QString &n = seats[i].name();
            // Keeps the first position of a repeated name: with seats 0 and 4 alike, min(4, 0)
            // stays 0. Positions hold only for the list indexed, hence reset() for a new one.
            m_byName.insert(n.toLower(), std::min(i, m_byName.value(n.toLower(), i)));
            const QString normalised = normalizeAreaName(n).toLower();
            m_byNormalisedName.insert(normalised, std::min(i, m_byNormalisedName.value(normalised, i)));
        }
        m_made = true;
    }
    const qsizetype exact = m_byName.value(name.toLower(), -1);
    if (exact >= 0 && !seats[exact].parties().isEmpty())
        return seats[exact];
    const qsizetype normalised = m_byNormalisedName.value(normalizeAreaName(name).toLower(), -1);
    return normalised >= 0 ? seats[normalised] : MapTreeModel();
}

} // namespace overview_nodes
