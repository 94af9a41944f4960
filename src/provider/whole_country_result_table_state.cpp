#include "provider/whole_country_result_table_state.h"

#include "provider/app_root.h"
#include "provider/provider_result.h"
#include "provider/provider_whole_country_map.h"
#include "service/global_function.h"
#include "service/print.h"

#include <QPointer>
#include <algorithm>

namespace WholeCountryTable {
namespace {

template <typename Record>
QList<PartyVote> topThree(const Record &record, qint64 (*count)(const Record &, std::size_t))
{
    QList<PartyVote> ranked;
    for (std::size_t i = 0; i < rankedPartyCount; ++i) {
        const qint64 votes = count(record, i);
        if (votes > 0)
            ranked.append({QString::fromLatin1(resultPartyCounts[i].initial), votes});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const PartyVote &a, const PartyVote &b) { return a.votes > b.votes; });
    if (ranked.size() > 3)
        ranked.resize(3);
    return ranked;
}

qint64 seatCount(const ConstituencyResultModel &seat, std::size_t i)
{
    return seat.partyCount(i);
}

qint64 centreCount(const ResultModel &centre, std::size_t i)
{
    return centre.*resultModelCountMembers[i];
}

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
    if (result.expandedConstituencyId() == constituencyId) {
        result.toggleConstituencyExpansion(std::nullopt);
        map.resetMap();
        return;
    }
    if (!shown)
        return;
    result.toggleConstituencyExpansion(constituencyId);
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

    QPointer<ProviderResult> holder(&result);
    result.loadAllResultDataOfConstituency(context, constituencyId, [holder, constituencyId](const ResultLoadOutcome &outcome) {
        if (outcome.ok())
            return;
        // Whether or not the table is still shown: a seat left expanded must not spin on.
        if (holder && !outcome.superseded && holder->expandedConstituencyId() == constituencyId)
            holder->setLoadingCenters(false);
    });
}

void backToAllConstituencies()
{
    AppRoot::read<ProviderResult>().toggleConstituencyExpansion(std::nullopt);
    AppRoot::read<ProviderWholeCountryMap>().resetMap();
}

} // namespace WholeCountryTable
