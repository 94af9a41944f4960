#pragma once

// What the whole-country result table shows and does, without widgets: the top three of
// the 13 ranked parties of a seat or centre, the seat cell's submitted share and tooltip,
// the counts as the cells write them, and the row tap that expands a seat, frames it on
// the map and loads it.
#include "model/constituency_result_model.h"
#include "model/result_model.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

// One ranked party of a row: its initial and its votes (always more than 0).
struct PartyVote {
    QString name;
    qint64 votes = 0;
    friend bool operator==(const PartyVote &, const PartyVote &) = default;
};

namespace WholeCountryTable {

// TKV, BNP, NCP, IAB, ABP, LDP, JAGPA, BNIP, BKA, BKM, KM, GOP, BDP: the first 13 counts.
inline constexpr std::size_t rankedPartyCount = 13;

// The ranked parties with votes above 0, most first (equal votes keep the fixed order),
// at most three.
QList<PartyVote> getTopThreeParties(const ConstituencyResultModel &seat);
QList<PartyVote> getTopThreePartiesFromResult(const ResultModel &centre);

// submitted ÷ centres (divisor 1 for no centres) held to 0..1.
double submittedFraction(const ConstituencyResultModel &seat);
// "ভোট ফলাফল সাবমিট হয়েছে: " + submitted + "/" + centres, grouped, Bangla digits.
QString submittedTooltip(const ConstituencyResultModel &seat);
// A count grouped in the Indian way in Bangla digits ("১,২৩,৪৫৬").
QString voteText(qint64 votes);

// The row tap of seat `constituencyId`. Tapping the expanded seat collapses it and resets
// the map. Otherwise the seat is expanded with its centres loading, the boundary whose id
// equals it (exact text) is selected and framed (none, and the camera stays, when no
// boundary has that id), the map is told after the next frame, and the seat's results are
// loaded for `context`. A failed load clears the loading flag while that seat is still
// the expanded one. `shown` says whether the table is still on screen when the tap runs.
void onRowTap(const QString &constituencyId, QObject *context, bool shown = true);

// The back bar of the centre view: collapse, then reset the map.
void backToAllConstituencies();

} // namespace WholeCountryTable
