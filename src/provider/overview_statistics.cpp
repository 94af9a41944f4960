/*
 * Turns tree nodes into table rows of party shares and orders them. levelRows picks the nodes for
 * the current map level, converts them through convertTreeNodesToStats and numbers namesakes, so
 * that a row can be traced back to its node by name and occurrence. The sorts are stable, so equal
 * rows keep their incoming order, and shares are compared through shareOrder. unionStats handles
 * the unions of an upazila separately, sorted by name.
 */
#include "provider/overview_statistics.h"

#include "provider/overview_nodes.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>

using overview_nodes::listed;
using overview_nodes::upazilasWithSeats;

namespace overview_statistics {

namespace {

// A total order of shares: NaN above every number, -0.0 below 0.0.
std::strong_ordering shareOrder(double a, double b)
{
    // Every NaN is replaced by the same positive one, as a negative NaN would sort below all
    // numbers. Plain < would not do: NaN compares false with everything, which breaks the strict
    // weak ordering std::stable_sort requires.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return std::strong_order(std::isnan(a) ? nan : a, std::isnan(b) ? nan : b);
}

// Rows of `nodes` that know which namesake they show; where a name repeats, the seat
// (when known) tells the rows apart.
QList<CountryStatModel> rowsOf(const QList<MapTreeModel> &nodes, const QStringList &seats = {})
{
    QList<CountryStatModel> rows = convertTreeNodesToStats(nodes);
    QHash<QString, int> seen;
    // Names A, B, A get occurrences 0, 0, 1. Afterwards the hash holds the totals, which the next
    // loop needs complete, so the two loops cannot be merged.
    for (qsizetype i = 0; i < rows.size(); ++i)
        rows[i].occurrence = seen[rows[i].name]++;
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (seen.value(rows[i].name) > 1)
            rows[i].distinction = seats.value(i);
    // Without a seat list, value(i) is out of range and gives an empty distinction.
    return rows;
}

} // namespace

// Gives one row per node in the same order; rowsOf relies on this to match seats to rows by index.
// Occurrence and distinction are left to the callers.
QList<CountryStatModel> convertTreeNodesToStats(const QList<MapTreeModel> &nodes)
{
    QList<CountryStatModel> rows;
    rows.reserve(nodes.size());
    for (const auto &node : nodes) {
        CountryStatModel row{node.name(), {}};
        for (const auto &p : node.parties())
            row.parties.append(PartyStatModel::fromParty(p));
        rows.append(std::move(row));
    }
    return rows;
}

// The name must match in case too, unlike in sortByParty; a party not listed counts as 0.
double getPartyPercentage(const CountryStatModel &row, const QString &initial)
{
    for (const auto &p : row.parties)
        if (p.name == initial)
            return p.percentage;
    return 0;
}

QList<PartyStatModel> topThree(const QList<Party> &parties)
{
    QList<PartyStatModel> rows;
    for (const auto &p : parties)
        rows.append(PartyStatModel::fromParty(p));
    // Swapped arguments sort downwards while ties keep their order: 10, 30, 20, 30 gives both 30s
    // as listed, then 20. A NaN share comes first.
    std::stable_sort(rows.begin(), rows.end(), [](const PartyStatModel &a, const PartyStatModel &b) {
        return shareOrder(b.percentage, a.percentage) < 0;
    });
    // The check matters because resize would pad a shorter list with default rows.
    if (rows.size() > 3)
        rows.resize(3);
    return rows;
}

void sortByName(QList<CountryStatModel> &rows)
{
    std::stable_sort(rows.begin(), rows.end(),
                     [](const CountryStatModel &a, const CountryStatModel &b) { return a.name < b.name; });
}

// Rows without the party sort as 0. Descending order swaps the arguments rather than reversing the
// result, so ties keep their order both ways.
void sortByParty(QList<CountryStatModel> &rows, const QString &column, bool ascending)
{
    const QString wanted = column.toLower();
    auto key = [&](const CountryStatModel &row) {
        for (const auto &p : row.parties)
            if (p.name.toLower() == wanted)
                return p.percentage;
        return 0.0;
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const CountryStatModel &a, const CountryStatModel &b) {
        return ascending ? shareOrder(key(a), key(b)) < 0 : shareOrder(key(b), key(a)) < 0;
    });
}

QList<CountryStatModel> levelRows(MapLevel level, const std::optional<MapTreeModel> &tree,
                                  const std::optional<MapTreeModel> &division,
                                  const std::optional<MapTreeModel> &district,
                                  const std::optional<MapTreeModel> &upazila)
{
    QList<CountryStatModel> rows;
    switch (level) {
    case MapLevel::country:
        if (tree)
            rows = rowsOf(listed(tree->divisions()));
        break;
    case MapLevel::division:
        if (division)
            rows = rowsOf(listed(division->districts()));
        break;
    case MapLevel::district:
        if (district) {
            QList<MapTreeModel> nodes;
            QStringList seats;
            // Both lists grow together, so seat i belongs to row i in rowsOf.
            for (const auto &[node, seat] : upazilasWithSeats(*district)) {
                nodes.append(node);
                seats.append(seat);
            }
            rows = rowsOf(nodes, seats);
        }
        break;
    case MapLevel::upazila:
        if (upazila) {
            rows = convertTreeNodesToStats({*upazila});
            // The one row is the chosen namesake of its district's list.
            if (district) {
                // Uses the same flattened list as the district level, so the numbers agree: the
                // second of two namesakes under seats S1 and S2 gets occurrence 1 and distinction
                // S2. An upazila not in the list gets -1.
                const auto all = upazilasWithSeats(*district);
                QList<MapTreeModel> nodes;
                for (const auto &entry : all)
                    nodes.append(entry.first);
                rows[0].occurrence = overview_nodes::occurrenceOf(nodes, *upazila);
                int namesakes = 0;
                for (const auto &node : nodes)
                    namesakes += node.name() == upazila->name();
                for (const auto &[node, seat] : all)
                    if (namesakes > 1 && node.isSameNode(*upazila))
                        rows[0].distinction = seat;
            }
        }
        break;
    default:
        break;
    }
    return rows;
}

QList<CountryStatModel> unionStats(const MapTreeModel &upazila)
{
    // An absent list and an empty one both give no rows.
    if (!upazila.unions() || upazila.unions()->isEmpty())
        return {};
    QList<CountryStatModel> rows = convertTreeNodesToStats(*upazila.unions());
    sortByName(rows);
    return rows;
}

} // namespace overview_statistics
