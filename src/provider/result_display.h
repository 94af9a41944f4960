#pragma once

// What the result cards, party blocks and the details sheet show of one result record,
// worked out apart from the widgets that draw it.
#include "model/result_model.h"
#include "provider/result_logic.h"

#include <QList>
#include <QString>
#include <optional>

namespace result_display {

// The label of the block that stands for every party outside the top three.
QString othersLabel();

// A count as the result screens write it: Indian grouping, then Bangla digits
// (1234567 -> "১২,৩৪,৫৬৭").
QString countText(qint64 count);

// The 47 parties with their counts, in the records' order.
QList<PartyVoteEntry> partyVotes(const ResultModel &result);
// The largest of the 47 counts.
qint64 leadingVotes(const ResultModel &result);

// ---- party block
// The count of the party whose initial is `name` in upper case; 0 for any other name
// (the others label included).
qint64 blockPartyCount(const QString &name, const ResultModel &result);
// The party leads the record: its count equals the largest count, which is above 0.
// Every party tied for the lead is marked; the others block never is.
bool isBlockHighlighted(const QString &name, const ResultModel &result);
// The number the block shows: `othersVotes` (none: 0) for the others block, else the party count.
qint64 blockShownCount(const QString &name, const ResultModel &result, std::optional<qint64> othersVotes);

// ---- result card
struct TileSummary {
    QList<PartyVoteEntry> top; // the three parties with the most votes, most first
    qint64 total = 0;          // the 47 counts added (totalNum and castingNum are not used)
    qint64 others = 0;         // total less the top three
};
TileSummary tileSummary(const ResultModel &result);

// ---- details sheet
// The parties with votes, most first; equal votes keep the records' order.
QList<PartyVoteEntry> detailsRows(const ResultModel &result);

struct AllianceTotals {
    qint64 tessaran = 0; // TKV, NCP, ABP, LDP, BNIP, BKA, BKM, KM, BDP
    qint64 bnp = 0;      // BNP, JAGPA, GOP
};
AllianceTotals allianceTotals(const ResultModel &result);
// "৭৫.০০%": an alliance share from the share functions, with "%" and in Bangla digits.
QString tessaranShareText(const ResultModel &result);
QString bnpShareText(const ResultModel &result);

// castingNum / totalNum (divided by 1 when totalNum is 0); not clamped.
double turnoutFraction(const ResultModel &result);

// ---- seat screen
// "লোডিং: 40.00%" for a progress of 0.4.
QString loadingProgressText(double progress);

// The rows whose name in lower case contains `lowerQuery` (all for an empty query).
QList<ResultModel> filterByName(const QList<ResultModel> &rows, const QString &lowerQuery);
// The same, also matching the file name (the centre's serial) in lower case.
QList<ResultModel> filterCentres(const QList<ResultModel> &rows, const QString &lowerQuery);

} // namespace result_display
