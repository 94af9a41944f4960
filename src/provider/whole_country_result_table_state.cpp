/*
 * Ranks party votes for table rows and runs the expanded seat through its states, which live in
 * ProviderResult and ProviderWholeCountryMap; both are fetched from AppRoot on each call. A tap
 * marks the seat expanded and loading, picks its boundary and calls loadExpandedSeat, whose reply
 * lowers the loading flag on failure and leaves one retry waiting under a fixed key.
 * expandedSeatFigures folds flags and lists into one panel state, which the retry and
 * reloadExpandedSeatIfMissing consult before loading again. The expansion must be set before
 * loadExpandedSeat runs, because the seat id is read from there.
 */
#include "provider/whole_country_result_table_state.h"

#include "api/service_watch.h"
#include "provider/app_root.h"
#include "provider/provider_result.h"
#include "provider/provider_whole_country_map.h"
#include "service/global_function.h"
#include "service/print.h"

#include <QPointer>
#include <algorithm>

namespace WholeCountryTable {
namespace {

// Reads every ranked party through `count`, so seats and centres share one ranking. Counts of 0,
// 40, 70, 40, 10 at indexes 0 to 4 and zeros after give 70 (index 2), 40 (index 1), 40 (index 3).
template <typename Record>
QList<PartyVote> topThree(const Record &record, qint64 (*count)(const Record &, std::size_t))
{
    QList<PartyVote> ranked;
    for (std::size_t i = 0; i < rankedPartyCount; ++i) {
        const qint64 votes = count(record, i);
        if (votes > 0)
            ranked.append({QString::fromLatin1(resultPartyCounts[i].initial), votes});
    }
    // std::sort promises no order for ties, so parties with equal votes could change places.
    std::stable_sort(ranked.begin(), ranked.end(), [](const PartyVote &a, const PartyVote &b) { return a.votes > b.votes; });
    // Without the test, resize would pad a shorter list with nameless entries of 0 votes.
    if (ranked.size() > 3)
        ranked.resize(3);
    return ranked;
}

qint64 seatCount(const ConstituencyResultModel &seat, std::size_t i)
{
    return seat.partyCount(i);
}

// An index must mean the same party in resultModelCountMembers as in resultPartyCounts, from which
// topThree takes the initial.
qint64 centreCount(const ResultModel &centre, std::size_t i)
{
    return centre.*resultModelCountMembers[i];
}

// The expanded seat's reload waiting for the service, kept with the result state.
const QByteArray expandedSeatRetry = QByteArrayLiteral("expandedSeat");

} // namespace

QList<PartyVote> getTopThreeParties(const ConstituencyResultModel &seat)
{
    return topThree<ConstituencyResultModel>(seat, &seatCount);
}

QList<PartyVote> getTopThreePartiesFromResult(const ResultModel &centre)
{
    return topThree<ResultModel>(centre, &centreCount);
}

double submittedFraction(const ConstituencyResultModel &seat)
{
    // 30 submitted of 120 centres gives 0.25; 3 submitted of 0 centres gives 3 / 1, held to 1.0.
    const double divisor = seat.totalCenter == 0 ? 1.0 : double(seat.totalCenter);
    return std::clamp(double(seat.totalSubmitted) / divisor, 0.0, 1.0);
}

QString voteText(qint64 votes)
{
    return englishToBanglaDigit(currencyDigit(votes));
}

QString submittedTooltip(const ConstituencyResultModel &seat)
{
    return QStringLiteral("ভোট ফলাফল সাবমিট হয়েছে: ") + voteText(seat.totalSubmitted) + QLatin1Char('/')
         + voteText(seat.totalCenter);
}

void onRowTap(const QString &constituencyId, QObject *context, bool shown)
{
    ProviderResult &result = AppRoot::read<ProviderResult>();
    ProviderWholeCountryMap &map = AppRoot::read<ProviderWholeCountryMap>();
    // Tested before `shown`, so a tap on the expanded seat collapses it even when the table has
    // left the screen.
    if (result.expandedConstituencyId() == constituencyId) {
        result.toggleConstituencyExpansion(std::nullopt);
        map.resetMap();
        return;
    }
    if (!shown)
        return;
    result.toggleConstituencyExpansion(constituencyId);
    // Raised before the map work, so a reader in between finds the loading panel; loadExpandedSeat
    // raises it again for callers that do not come from a tap.
    result.setLoadingCenters(true);

    // Only the tapped seat's own boundary: a row whose id no boundary has selects none
    // rather than some other seat.
    map.selectedFeature.reset();
    for (const GeoFeatureModel &feature : std::as_const(map.features)) {
        if (feature.id() == constituencyId) {
            map.selectedFeature = feature;
            break;
        }
    }
    if (map.selectedFeature)
        map.zoomToConstituency(*map.selectedFeature);
    map.refresh();

    loadExpandedSeat(context);
}

void backToAllConstituencies()
{
    AppRoot::read<ProviderResult>().toggleConstituencyExpansion(std::nullopt);
    AppRoot::read<ProviderWholeCountryMap>().resetMap();
}

SeatFigures expandedSeatFigures()
{
    const ProviderResult &result = AppRoot::read<ProviderResult>();
    SeatFigures figures;
    const std::optional<QString> &seat = result.expandedConstituencyId();
    if (!seat)
        return figures;
    // Loading wins over the lists: during a reload, figures the seat already has are not shown.
    if (result.loadingCenters()) {
        figures.panel = SeatFigures::Panel::loading;
        return figures;
    }
    // Lists loaded for another seat end here as failed, the state that reloads look for.
    if (result.constituencyResultsOf() != seat) {
        figures.panel = SeatFigures::Panel::failed;
        return figures;
    }
    figures.panel = SeatFigures::Panel::shown;
    // With neither a stored sum nor centre lists, the panel is still `shown`, with no sum and an
    // empty ranking.
    if (result.constituencyResult()) {
        figures.sum = result.constituencyResult();
        figures.ranking = result.constituencyPartyVotes();
    } else if (!result.constituencyCenterResults().isEmpty()) {
        // Collapsing cleared the sum but kept the lists: the same seat expanded again
        // (its new load failed) still has its own figures to show.
        figures.sum = result_logic::constituencySum(result.constituencyCenterResults(), result.mapResults(), *seat);
        figures.ranking = result_logic::partyRanking(*figures.sum);
    }
    return figures;
}

void loadExpandedSeat(QObject *context, std::function<void(const QString &error)> onFailure)
{
    ProviderResult &result = AppRoot::read<ProviderResult>();
    if (!result.expandedConstituencyId())
        return;
    // A copy, because another seat may be expanded by the time the reply comes; the handler
    // compares this id with the one expanded then.
    const QString seat = *result.expandedConstituencyId();
    result.setLoadingCenters(true);
    QPointer<ProviderResult> holder(&result);
    const QPointer<QObject> guard(context);
    const bool hadContext = context != nullptr;
    result.loadAllResultDataOfConstituency(
        context, seat, [holder, seat, guard, hadContext, onFailure = std::move(onFailure)](const ResultLoadOutcome &outcome) {
            if (!holder)
                return;
            if (outcome.ok()) {
                // The lists have arrived, so a reload left waiting by an earlier failure has
                // nothing more to do.
                ServiceWatch::cancelRetry(holder, expandedSeatRetry);
                return;
            }
            // A superseded reply wrote nothing, failed or not: the newer load decides about
            // the retry. Only its failure is told.
            if (!outcome.error)
                return;
            // Taken before onFailure runs, so an answer of the service during that callback still
            // counts as later than the failure.
            const quint64 failedAt = ServiceWatch::instance().backCount();
            if (onFailure)
                onFailure(*outcome.error);
            else if (!outcome.superseded)
                Print::throttled(QStringLiteral("Error loading seat %1: ").arg(seat) + *outcome.error);
            // The loading flag may belong to a newer load by now: if seat A fails after B was
            // tapped, B must go on showing as loading.
            if (outcome.superseded || holder->expandedConstituencyId() != seat)
                return;
            // Whether or not the page is still shown: a seat left expanded must not spin on.
            holder->setLoadingCenters(false);
            if (!hadContext || !guard)
                return;
            // One reload waits for the expanded seat, whichever part of the page asked last.
            ServiceWatch::retryWhenBack(
                holder,
                [guard] {
                    // Checked when the retry fires, since the seat may have been collapsed or
                    // loaded meanwhile. It loads whichever seat is expanded then, and without
                    // onFailure, so a second failure goes to the log.
                    if (guard && expandedSeatFigures().panel == SeatFigures::Panel::failed) {
                        Print::throttled(QStringLiteral("The service answers again: the expanded seat loads again"));
                        loadExpandedSeat(guard);
                    }
                },
                failedAt, expandedSeatRetry);
        });
}

void reloadExpandedSeatIfMissing(QObject *context)
{
    // While a load is on its way the panel is `loading`, so repeated calls start no second one.
    if (expandedSeatFigures().panel == SeatFigures::Panel::failed)
        loadExpandedSeat(context);
}

} // namespace WholeCountryTable
