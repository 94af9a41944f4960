#pragma once

// What the whole-country result table shows and does, without widgets: the top three of
// the 13 ranked parties of a seat or centre, the seat cell's submitted share and tooltip,
// the counts as the cells write them, and the row tap that expands a seat, frames it on
// the map and loads it.
#include "model/constituency_result_model.h"
#include "model/result_model.h"
#include "provider/result_logic.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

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

// What the whole-country page shows of its expanded seat. The seat lists of ProviderResult
// serve every result screen (the seat page of the all-seats tab loads into them too), so
// they count as the expanded seat's only while they were loaded for it.
struct SeatFigures {
    enum class Panel {
        country, // no seat expanded
        loading, // the expanded seat's lists are on their way
        shown,   // the expanded seat's own lists
        failed,  // not the expanded seat's, and none on their way: its load failed (or never ran)
    };
    Panel panel = Panel::country;
    // Shown only: the seat's sum over its centres (none without centres) and its ranking.
    std::optional<ResultModel> sum;
    QList<PartyVoteEntry> ranking;
};
SeatFigures expandedSeatFigures();

// Loads the expanded seat's lists for `context` (the page or one of its parts), with its
// centres shown as loading. A failure clears the loading flag while that seat is still the
// expanded one, passes the error to `onFailure`, and loads the seat again, still for
// `context`, the next time the service is seen answering (at once if it has answered since
// the failure), if a seat is then still expanded without its lists. One such reload waits
// at a time: the last failure's; a seat loaded meanwhile drops it. A reply that a newer seat
// load superseded leaves both as they are (a failed one is still passed to `onFailure`).
// Nothing happens while no seat is expanded.
void loadExpandedSeat(QObject *context, std::function<void(const QString &error)> onFailure = {});
// Loads the expanded seat again when its lists are not there and none are on their way
// (the page opened after another screen loaded another seat, or after a failure).
void reloadExpandedSeatIfMissing(QObject *context);

} // namespace WholeCountryTable
