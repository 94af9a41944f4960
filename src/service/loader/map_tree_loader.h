#pragma once

// Queries over the overview tree. Absent child lists count as empty; nothing is
// sorted, merged or copied: the results hold the tree's own nodes.
#include "model/map_tree_model.h"

#include <QList>
#include <optional>

class MapTreeLoader
{
public:
    MapTreeLoader() = delete;

    // Every seat: the constituencies of each district of each division, in tree order.
    static QList<MapTreeModel> getAllConstituencies(const MapTreeModel &root);
    // The upazilas of a district: its seats' upazilla lists joined in seat order (the
    // district's own upazilla list is not read; an upazila under two seats comes twice).
    static QList<MapTreeModel> getUpazilasFlattened(const MapTreeModel &district);
    // The party with the largest share; of equal shares (or shares that are not numbers)
    // the later one. None for a node without parties.
    static std::optional<Party> getDominantParty(const MapTreeModel &node);
};
