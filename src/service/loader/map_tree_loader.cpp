/*
 * Collects nodes from two or three levels of optional child lists, testing each list before it is
 * dereferenced, and picks a node's leading party in one pass.
 */
#include "service/loader/map_tree_loader.h"

QList<MapTreeModel> MapTreeLoader::getAllConstituencies(const MapTreeModel &root)
{
    QList<MapTreeModel> seats;
    if (!root.divisions())
        return seats;
    for (const auto &division : *root.divisions()) {
        if (!division.districts())
            continue;
        for (const auto &district : *division.districts())
            if (district.constituencies())
                seats.append(*district.constituencies());
    }
    return seats;
}

QList<MapTreeModel> MapTreeLoader::getUpazilasFlattened(const MapTreeModel &district)
{
    QList<MapTreeModel> upazilas;
    if (!district.constituencies())
        return upazilas;
    for (const auto &seat : *district.constituencies())
        if (seat.upazillas())
            upazilas.append(*seat.upazillas());
    return upazilas;
}

std::optional<Party> MapTreeLoader::getDominantParty(const MapTreeModel &node)
{
    const auto &parties = node.parties();
    if (parties.isEmpty())
        return std::nullopt;
    const Party *winner = &parties.first();
    // The negated comparison decides ties and NaN: with shares 40, 40 the second replaces the
    // first, and with 40, NaN, 10 the result is 10, since each comparison with NaN is false.
    for (qsizetype i = 1; i < parties.size(); ++i)
        if (!(winner->percentage > parties[i].percentage))
            winner = &parties[i];
    return *winner;
}
