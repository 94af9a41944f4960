/*
 * Checks, sorts, sums, ranks and searches lists of result records, holding no state between calls.
 * Rows are meant to pass checkCounts first, because the limits it enforces are what keep the later
 * sums within 64 bits. The templates reach the figures through tables of member pointers, so seat
 * rows and centre rows share one implementation. Sums that fill a record throw on overflow,
 * whereas the single-figure totals stop at the 64-bit bound.
 */
#include "provider/result_logic.h"

#include "model/json_read.h"

#include <algorithm>
#include <limits>

namespace result_logic {

namespace {

void add(qint64 &sum, qint64 value)
{
    // The builtin stores the wrapped value in `sum` even when it reports overflow, so the sum is
    // unusable after the throw; the exception also abandons the record being filled.
    if (__builtin_add_overflow(sum, value, &sum))
        throw JsonError("the result counts add up beyond 64 bits");
}

// Sums totalNum, castingNum and the 47 counts of any list of result records.
template <typename Row, std::size_t N>
void addFigures(ResultModel &sum, const QList<Row> &rows, const std::array<qint64 Row::*, N> &counts)
{
    for (const Row &row : rows) {
        add(sum.totalNum, row.totalNum);
        add(sum.castingNum, row.castingNum);
        for (std::size_t i = 0; i < N; ++i)
            add(sum.*resultModelCountMembers[i], row.*counts[i]);
    }
}

template <typename Row>
qint64 sumOf(const QList<Row> &rows, qint64 Row::*field)
{
    qint64 sum = 0;
    for (const Row &row : rows) {
        // Adding can overflow only when both numbers have the same sign, so the sign of the value
        // tells which bound was passed. The rows after that are not read.
        if (__builtin_add_overflow(sum, row.*field, &sum))
            return row.*field < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    }
    return sum;
}

// Adds `value` to `total`; false for a count below zero or once the total leaves the limit.
bool withinLimit(qint64 &total, qint64 value)
{
    // The value is checked before it is added. As the total is also at most the limit at that
    // point, the addition reaches 2,000,000,000,000,000 at most and cannot overflow.
    if (value < 0 || value > countLimit)
        return false;
    total += value;
    return total <= countLimit;
}

template <typename Row, std::size_t N>
void checkRows(const QList<Row> &rows, const std::array<qint64 Row::*, N> &counts,
               std::initializer_list<qint64 Row::*> figures, std::initializer_list<std::optional<qint64> Row::*> optional)
{
    std::array<qint64, N> partyTotals{};
    // One slot for each figure, taken by `figures` first and `optional` after them. Both callers
    // use five of the eight; a call with more than eight would write past the end.
    std::array<qint64, 8> figureTotals{};
    for (const Row &row : rows) {
        bool ok = true;
        for (std::size_t i = 0; i < N && ok; ++i)
            ok = withinLimit(partyTotals[i], row.*counts[i]);
        // Restarting at 0 for each row keeps a slot tied to the same figure, so each slot adds up
        // one column.
        std::size_t f = 0;
        for (auto member : figures)
            ok = ok && withinLimit(figureTotals[f++], row.*member);
        // An absent centre count is taken as 0 and so never fails the check.
        for (auto member : optional)
            ok = ok && withinLimit(figureTotals[f++], (row.*member).value_or(0));
        if (!ok)
            throw JsonError("a result count lies beyond what a count can be");
    }
}

} // namespace

void checkCounts(const QList<ResultModel> &rows)
{
    // In these rows the three centre counts are optional, so they go in the second list; seat rows
    // hold them as plain numbers and pass them all in the first.
    checkRows(rows, resultModelCountMembers, {&ResultModel::totalNum, &ResultModel::castingNum},
              {&ResultModel::totalCenter, &ResultModel::totalEnrolled, &ResultModel::totalSubmitted});
}

void checkCounts(const QList<ConstituencyResultModel> &seats)
{
    checkRows(seats, constituencyResultModelCountMembers,
              {&ConstituencyResultModel::totalNum, &ConstituencyResultModel::castingNum,
               &ConstituencyResultModel::totalCenter, &ConstituencyResultModel::totalEnrolled,
               &ConstituencyResultModel::totalSubmitted},
              {});
}

void sortByName(QList<ResultModel> &rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const ResultModel &a, const ResultModel &b) { return a.name < b.name; });
}

void sortByConstituencyId(QList<ConstituencyResultModel> &seats)
{
    std::stable_sort(seats.begin(), seats.end(), [](const ConstituencyResultModel &a, const ConstituencyResultModel &b) {
        return a.constituencyId < b.constituencyId;
    });
}

void sortByConstituencyId(QList<VoterDataStatusModel> &seats)
{
    std::stable_sort(seats.begin(), seats.end(), [](const VoterDataStatusModel &a, const VoterDataStatusModel &b) {
        return a.constituencyId < b.constituencyId;
    });
}

ResultModel countrySum(const QList<ConstituencyResultModel> &seats)
{
    ResultModel sum{.name = QStringLiteral("Bangladesh")};
    addFigures(sum, seats, constituencyResultModelCountMembers);
    return sum;
}

ResultModel constituencySum(const QList<ResultModel> &centres, const QList<ConstituencyResultModel> &mapResults,
                            const QString &seatId)
{
    // The centre counts are cleared explicitly so that an unknown seat shows them as absent rather
    // than as 0.
    ResultModel sum{.name = QStringLiteral("Constituency"),
                    .totalCenter = std::nullopt,
                    .totalEnrolled = std::nullopt,
                    .totalSubmitted = std::nullopt};
    const auto seat = std::find_if(mapResults.cbegin(), mapResults.cend(),
                                   [&](const ConstituencyResultModel &s) { return s.constituencyId == seatId; });
    if (seat != mapResults.cend()) {
        sum.name = seat->constituencyName;
        sum.totalCenter = seat->totalCenter;
        sum.totalEnrolled = seat->totalEnrolled;
        sum.totalSubmitted = seat->totalSubmitted;
    }
    // Voters and votes come from the centres even when the seat was found, so an empty centre list
    // gives 0 for them beside the seat's own name and centre counts.
    addFigures(sum, centres, resultModelCountMembers);
    return sum;
}

QList<PartyVoteEntry> partyRanking(const ResultModel &sum)
{
    QList<PartyVoteEntry> ranking;
    ranking.reserve(qsizetype(kResultPartyCountTotal));
    for (std::size_t i = 0; i < kResultPartyCountTotal; ++i) {
        const qint64 votes = sum.partyCount(i);
        if (votes > 0)
            ranking.append({QString::fromLatin1(resultPartyCounts[i].initial), votes});
    }
    // Counts of 5, 0, 9 and 5 become 9, 5, 5: the zero was dropped above, and the first 5 stays
    // ahead of the second.
    std::stable_sort(ranking.begin(), ranking.end(),
                     [](const PartyVoteEntry &a, const PartyVoteEntry &b) { return a.votes > b.votes; });
    return ranking;
}

QList<VoterDataStatusModel> filterConstituencies(const QList<VoterDataStatusModel> &all, const QString &query)
{
    // Building from iterators gives the result its own buffer; returning `all` itself would share
    // the caller's.
    if (query.isEmpty())
        return QList<VoterDataStatusModel>(all.cbegin(), all.cend());
    const QString q = query.toLower();
    QList<VoterDataStatusModel> out;
    for (const VoterDataStatusModel &seat : all) {
        // Each optional name is tested before it is read, so a seat without names can still match
        // by its id.
        if (seat.constituencyId.toLower().contains(q)
            || (seat.constituencyNameBn && seat.constituencyNameBn->toLower().contains(q))
            || (seat.constituencyName && seat.constituencyName->toLower().contains(q)))
            out.append(seat);
    }
    return out;
}

qint64 totalSubmitted(const QList<ConstituencyResultModel> &seats)
{
    return sumOf(seats, &ConstituencyResultModel::totalSubmitted);
}

qint64 totalEnrolled(const QList<ConstituencyResultModel> &seats)
{
    return sumOf(seats, &ConstituencyResultModel::totalEnrolled);
}

qint64 totalCenter(const QList<ConstituencyResultModel> &seats)
{
    return sumOf(seats, &ConstituencyResultModel::totalCenter);
}

std::optional<QString> constituencyName(const QList<ConstituencyResultModel> &seats, const std::optional<QString> &id)
{
    if (!id)
        return std::nullopt;
    for (const ConstituencyResultModel &seat : seats)
        if (seat.constituencyId == *id)
            return seat.constituencyName;
    // An id missing from the list is still shown, as itself, instead of leaving the name empty.
    return id;
}

} // namespace result_logic
