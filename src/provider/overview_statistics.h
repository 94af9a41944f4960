#pragma once

// The rows of the overview's statistics tables and their orders: one row per area with
// its parties' shares, the top three parties of an area, and the orders by name and by a
// party's share. Pure functions of the tree nodes handed in; the overview state picks the
// nodes (level, chosen areas) and keeps the chosen order.
#include "constant/enums.h"
#include "model/map_tree_model.h"
#include "model/party_stat_model.h"

#include <QList>
#include <QString>
#include <optional>

namespace overview_statistics {

// One row per node, in node order: its name and its parties' shares as sent.
QList<CountryStatModel> convertTreeNodesToStats(const QList<MapTreeModel> &nodes);

// The share of the row's first entry named exactly `initial`; 0 when none.
double getPartyPercentage(const CountryStatModel &row, const QString &initial);

// The three largest shares, largest first; equal shares keep their order.
QList<PartyStatModel> topThree(const QList<Party> &parties);

// By name (UTF-16 code units; no locale, no case folding); equal names keep their order.
void sortByName(QList<CountryStatModel> &rows);
// By the share of the party `column` (matched ignoring case; a row without it counts 0),
// largest first unless `ascending`; equal shares keep their order.
void sortByParty(QList<CountryStatModel> &rows, const QString &column, bool ascending);

// The area-wise table at `level`, in tree order: the divisions of `tree`, the districts of
// the chosen division, the upazilas of the chosen district (under each of its seats), or
// the chosen upazila alone. Each row knows which of its namesakes it shows, and where a
// name repeats the seat tells the rows apart. No node for the level: no rows.
QList<CountryStatModel> levelRows(MapLevel level, const std::optional<MapTreeModel> &tree,
                                  const std::optional<MapTreeModel> &division,
                                  const std::optional<MapTreeModel> &district,
                                  const std::optional<MapTreeModel> &upazila);

// The union rows of an upazila node, always in name order (no unions: none).
QList<CountryStatModel> unionStats(const MapTreeModel &upazila);

} // namespace overview_statistics
