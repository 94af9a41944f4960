/*
 * Turns one result record into the figures and texts that the result widgets show, and narrows
 * lists of records by a search text. Functions here only read their arguments, so call order does
 * not matter. The party figures start from the record's count table, read by index, while a block
 * finds its party by name; ranking for the details sheet is left to result_logic. Displayed counts
 * and shares pass through a Bangla digit conversion as their last step.
 */
#include "provider/result_display.h"

#include "service/global_function.h"
#include "service/local_function.h"

#include <algorithm>

namespace result_display {

QString othersLabel()
{
    return QStringLiteral("অন্যান্য");
}

QString countText(qint64 count)
{
    return englishToBanglaDigit(currencyDigit(count));
}

QList<PartyVoteEntry> partyVotes(const ResultModel &result)
{
    QList<PartyVoteEntry> out;
    out.reserve(qsizetype(kResultPartyCountTotal));
    for (std::size_t i = 0; i < kResultPartyCountTotal; ++i)
        out.append({QString::fromLatin1(resultPartyCounts[i].initial), result.partyCount(i)});
    return out;
}

qint64 leadingVotes(const ResultModel &result)
{
    // Starting from the first count rather than 0 keeps the result a count that the record really
    // holds.
    qint64 most = result.partyCount(0);
    for (std::size_t i = 1; i < kResultPartyCountTotal; ++i)
        most = std::max(most, result.partyCount(i));
    return most;
}

qint64 blockPartyCount(const QString &name, const ResultModel &result)
{
    return result.votesOf(name.toUpper()).value_or(0);
}

bool isBlockHighlighted(const QString &name, const ResultModel &result)
{
    const qint64 most = leadingVotes(result);
    // Without the test for more than 0, a record with no votes would mark every block, since each
    // count would equal the largest one.
    return most > 0 && blockPartyCount(name, result) == most;
}

qint64 blockShownCount(const QString &name, const ResultModel &result, std::optional<qint64> othersVotes)
{
    // The label is tested first because the party lookup knows no such name and would give 0.
    if (name == othersLabel())
        return othersVotes.value_or(0);
    return blockPartyCount(name, result);
}

TileSummary tileSummary(const ResultModel &result)
{
    QList<PartyVoteEntry> pairs = partyVotes(result);
    TileSummary summary;
    for (const auto &p : pairs)
        summary.total += p.votes;
    // The stable sort settles a tie for third place in favour of the party that comes first in the
    // records. Counts of 50, 20, 30 and 20 give a top of 50, 30, 20, a total of 120 and 20 for the
    // others.
    std::stable_sort(pairs.begin(), pairs.end(), [](const PartyVoteEntry &a, const PartyVoteEntry &b) {
        return a.votes > b.votes;
    });
    qint64 topSum = 0;
    for (qsizetype i = 0; i < std::min<qsizetype>(3, pairs.size()); ++i) {
        summary.top.append(pairs[i]);
        topSum += pairs[i].votes;
    }
    summary.others = summary.total - topSum;
    return summary;
}

QList<PartyVoteEntry> detailsRows(const ResultModel &result)
{
    return result_logic::partyRanking(result);
}

AllianceTotals allianceTotals(const ResultModel &r)
{
    return {r.tkv + r.ncp + r.abp + r.ldp + r.bnip + r.bka + r.bkm + r.km + r.bdp, r.bnp + r.jagpa + r.gop};
}

QString tessaranShareText(const ResultModel &result)
{
    return englishToBanglaDigit(tessaranJotResultPercent(result) + QLatin1Char('%'));
}

QString bnpShareText(const ResultModel &result)
{
    return englishToBanglaDigit(bnpJotResultPercent(result) + QLatin1Char('%'));
}

double turnoutFraction(const ResultModel &result)
{
    // With no voters recorded the divisor 1 avoids a division by zero: 0 cast of 0 gives 0, not
    // NaN.
    const double total = result.totalNum == 0 ? 1.0 : double(result.totalNum);
    return double(result.castingNum) / total;
}

QString loadingProgressText(double progress)
{
    return QStringLiteral("লোডিং: ") + QString::number(progress * 100, 'f', 2) + QLatin1Char('%');
}

QList<ResultModel> filterByName(const QList<ResultModel> &rows, const QString &lowerQuery)
{
    if (lowerQuery.isEmpty())
        return rows;
    QList<ResultModel> out;
    // Only the name is lowered here, so the caller has to pass the query already in lower case.
    for (const auto &row : rows)
        if (row.name.toLower().contains(lowerQuery))
            out.append(row);
    return out;
}

QList<ResultModel> filterCentres(const QList<ResultModel> &rows, const QString &lowerQuery)
{
    if (lowerQuery.isEmpty())
        return rows;
    QList<ResultModel> out;
    // A missing file name becomes an empty text, which cannot match because the query is not empty
    // at this point.
    for (const auto &row : rows)
        if (row.name.toLower().contains(lowerQuery) || row.fileName.value_or(QString()).toLower().contains(lowerQuery))
            out.append(row);
    return out;
}

} // namespace result_display
