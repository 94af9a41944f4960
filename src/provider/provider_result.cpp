/*
 * Downloads election results, turns each JSON reply into sorted lists and vote sums, and holds
 * them as state that notifies its listeners. The three download loads take the same path: begin
 * hands out a ticket, the reply is parsed into locals, members are replaced only if the ticket is
 * still current, and then end, refresh and complete run in that order. All loads share one
 * in-flight counter, which drives isLoading_, while a generation per kind decides whether a reply
 * may still write. The seat table is filled synchronously outside this scheme, and a single-shot
 * timer delays the search over it.
 */
#include "provider/provider_result.h"

#include "api/encrypted_data.h"
#include "data/ashon.h"
#include "model/json_read.h"
#include "service/hive_database.h"
#include "service/print.h"

#include <QTimer>
#include <QUrl>
#include <exception>

namespace {

// Returns a reference into the reply, so the reply must outlive it. A key that is missing, a value
// that is not an array and a reply that is not an object all end in the same JsonError, because
// find gives end() on a non-object.
const nlohmann::json &listUnder(const nlohmann::json &reply, const char *key)
{
    auto it = reply.find(key);
    if (it == reply.end() || !it->is_array())
        throw JsonError(std::string("\"") + key + "\" must be a list");
    return *it;
}

// All or nothing: an exception from one row or from the count check discards the whole list. An
// empty array is no error and gives an empty list.
QList<ResultModel> readRows(const nlohmann::json &rows)
{
    QList<ResultModel> out;
    out.reserve(qsizetype(rows.size()));
    for (const auto &row : rows)
        out.append(ResultModel::fromJson(row));
    result_logic::checkCounts(out);
    return out;
}

QString failureText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

ProviderResult::ProviderResult(std::chrono::milliseconds delay, QObject *parent)
    : ProviderBase(parent), searchDelay_(delay)
{
}

ProviderResult::~ProviderResult()
{
    // A pending search must never run on a disposed object.
    if (searchTimer_)
        searchTimer_->stop();
}

bool ProviderResult::hasPendingSearch() const
{
    return searchTimer_ && searchTimer_->isActive();
}

std::optional<QString> ProviderResult::expandedConstituencyName() const
{
    return result_logic::constituencyName(mapResults_, expandedConstituencyId_);
}

// Each call must be matched by one end(). Raising the generation is what outdates earlier tickets
// of this kind: after two seat loads in a row the tickets hold 1 and 2 and generation_[SeatKind]
// is 2, so only the second passes isCurrent. The other kinds are not touched.
ProviderResult::Ticket ProviderResult::begin(Kind kind)
{
    ++inFlight_;
    isLoading_ = true;
    return {kind, ++generation_[kind]};
}

// Runs for failed and superseded replies too, otherwise isLoading_ would stay true for good. With
// two loads in flight the first reply takes the counter from 2 to 1 and loading goes on; the
// second takes it to 0 and ends it.
void ProviderResult::end()
{
    --inFlight_;
    isLoading_ = inFlight_ > 0;
}

std::function<void(double)> ProviderResult::progressFor(const Ticket &ticket)
{
    // The download reports each part of its reply as it arrives, also once this state has
    // gone (a screen's set of state objects replaced): then nobody hears of it.
    return [self = QPointer<ProviderResult>(this), ticket](double fraction) {
        // The order matters: isCurrent reads a member, so the object must be known to exist first.
        // The ticket test keeps an older download from moving the progress of a newer one of its
        // kind.
        if (!self || !self->isCurrent(ticket))
            return;
        self->loadingProgress_ = fraction;
        self->refresh();
    };
}

// A null guard alone is ambiguous: either the caller passed no context or the screen has since
// been destroyed. hadContext, taken when the load started, tells them apart, so a load without a
// screen still gets its completion.
void ProviderResult::complete(const QPointer<QObject> &context, bool hadContext, const Completion &done,
                              const ResultLoadOutcome &outcome)
{
    // The asking screen hears of the outcome only while it is still there.
    if (!done || (hadContext && !context))
        return;
    // The state is already updated and announced by now, so an exception from the caller's
    // completion is only logged and does not travel up into the download's callback.
    try {
        done(outcome);
    } catch (const std::exception &e) {
        Print::throttled(QStringLiteral("Result load completion failed: ") + failureText(e));
    } catch (...) {
        Print::throttled(QStringLiteral("Result load completion failed"));
    }
}

void ProviderResult::loadMapData(QObject *context, Completion done)
{
    const Ticket ticket = begin(MapKind);
    refresh();
    const QPointer<QObject> guard(context);
    const bool hadContext = context != nullptr;
    getAndDecryptApiData(
        context, QStringLiteral("/api/result/map"), this,
        [this, ticket, guard, hadContext, done = std::move(done)](ApiResult<nlohmann::json> result) {
            ResultLoadOutcome outcome;
            outcome.superseded = !isCurrent(ticket);
            // The download error is looked at before the superseded flag, so an outdated load that
            // failed still reports its own error.
            if (!result.ok()) {
                outcome.error = result.error->message();
                outcome.alertShown = true;
            } else if (!outcome.superseded) {
                // Parsing, checks, sorting and sums work on locals; the members are assigned after
                // the last of these steps. A bad seat therefore leaves the earlier map results and
                // country sum in place.
                try {
                    QList<ConstituencyResultModel> seats;
                    seats.reserve(qsizetype(result.value.size()));
                    for (const auto &seat : result.value)
                        seats.append(ConstituencyResultModel::fromJson(seat));
                    result_logic::checkCounts(seats);
                    result_logic::sortByConstituencyId(seats);
                    std::optional<ResultModel> country;
                    QList<PartyVoteEntry> ranking;
                    if (!seats.isEmpty()) {
                        country = result_logic::countrySum(seats);
                        ranking = result_logic::partyRanking(*country);
                    }
                    mapResults_ = std::move(seats);
                    // An empty seat list replaces mapResults_ but leaves the country sum and its
                    // ranking as they were.
                    if (country) {
                        countryResult_ = std::move(country);
                        countryPartyVotes_ = std::move(ranking);
                    }
                } catch (const std::exception &e) {
                    outcome.error = failureText(e);
                }
            }
            // The counter drops before listeners and the completion run, so both already see the
            // isLoading_ that holds after this load.
            end();
            refresh();
            complete(guard, hadContext, done, outcome);
        },
        {.onProgress = progressFor(ticket)});
}

void ProviderResult::loadAllResultDataOfConstituency(QObject *context, const QString &constituencyId, Completion done)
{
    const Ticket ticket = begin(SeatKind);
    // Reset before the refresh, so listeners do not see the fraction left by an earlier load.
    loadingProgress_ = 0;
    refresh();
    const QPointer<QObject> guard(context);
    const bool hadContext = context != nullptr;
    // The id is one path segment, whatever it holds.
    const QString path =
        QStringLiteral("/api/result/constituency/") + QString::fromLatin1(QUrl::toPercentEncoding(constituencyId));
    getAndDecryptApiDataAsMap(
        context, path, this,
        [this, ticket, guard, hadContext, constituencyId, done = std::move(done)](ApiResult<nlohmann::json> result) {
            ResultLoadOutcome outcome;
            outcome.superseded = !isCurrent(ticket);
            if (!result.ok()) {
                outcome.error = result.error->message();
                outcome.alertShown = true;
            } else if (!outcome.superseded) {
                try {
                    const nlohmann::json &reply = result.value;
                    // The three keys are checked before a single row is read. The references point
                    // into result.value, which lives as long as this callback runs.
                    const nlohmann::json &d = listUnder(reply, "districtResult");
                    const nlohmann::json &u = listUnder(reply, "upazillaResult");
                    const nlohmann::json &c = listUnder(reply, "centerResult");
                    const QList<ResultModel> districts = readRows(d);
                    const QList<ResultModel> upazilas = readRows(u);
                    QList<ResultModel> centres = readRows(c);

                    // The combined lists are copies, each sorted on its own, so centres can still
                    // be summed and then moved below. With 1 district, 4 upazilas and 60 centres
                    // the lists hold 65, 64 and 60 rows.
                    QList<ResultModel> all = districts + upazilas + centres;
                    result_logic::sortByName(all);
                    QList<ResultModel> upazilasAndCentres = upazilas + centres;
                    result_logic::sortByName(upazilasAndCentres);
                    result_logic::sortByName(centres);
                    std::optional<ResultModel> sum;
                    QList<PartyVoteEntry> ranking;
                    if (!centres.isEmpty()) {
                        sum = result_logic::constituencySum(centres, mapResults_, constituencyId);
                        ranking = result_logic::partyRanking(*sum);
                    }
                    // Nothing is assigned before every row has been read and summed, so the lists
                    // and the seat id they belong to change together.
                    constituencyAllResults_ = std::move(all);
                    constituencyUpazilaAndCenterResults_ = std::move(upazilasAndCentres);
                    constituencyCenterResults_ = std::move(centres);
                    constituencyResultsOf_ = constituencyId;
                    // A seat without centre rows has no result: never show the previous seat's.
                    constituencyResult_ = std::move(sum);
                    constituencyPartyVotes_ = std::move(ranking);
                    loadingProgress_ = 1;
                } catch (const std::exception &e) {
                    outcome.error = failureText(e);
                }
            }
            // A superseded reply leaves the flag alone because the newer seat load is responsible
            // for it. A current reply clears it even when it failed, so the centre list does not
            // wait forever.
            if (!outcome.superseded)
                loadingCenters_ = false;
            end();
            refresh();
            complete(guard, hadContext, done, outcome);
        },
        progressFor(ticket));
}

void ProviderResult::loadMyConstituencyData(QObject *context, qint64 constituencyId, Completion done)
{
    // The user's own seat has its own kind, so opening another seat does not outdate this load,
    // nor the reverse. The id is an integer, so its decimal form needs no percent encoding: 12
    // asks for "/api/result/constituency/12".
    const Ticket ticket = begin(MineKind);
    loadingProgress_ = 0;
    refresh();
    const QPointer<QObject> guard(context);
    const bool hadContext = context != nullptr;
    getAndDecryptApiDataAsMap(
        context, QStringLiteral("/api/result/constituency/") + QString::number(constituencyId), this,
        [this, ticket, guard, hadContext, done = std::move(done)](ApiResult<nlohmann::json> result) {
            ResultLoadOutcome outcome;
            outcome.superseded = !isCurrent(ticket);
            if (!result.ok()) {
                outcome.error = result.error->message();
                outcome.alertShown = true;
            } else if (!outcome.superseded) {
                try {
                    const nlohmann::json &reply = result.value;
                    const nlohmann::json &d = listUnder(reply, "districtResult");
                    const nlohmann::json &u = listUnder(reply, "upazillaResult");
                    const nlohmann::json &c = listUnder(reply, "centerResult");
                    QList<ResultModel> districts = readRows(d);
                    QList<ResultModel> upazilas = readRows(u);
                    QList<ResultModel> centres = readRows(c);
                    result_logic::sortByName(districts);
                    result_logic::sortByName(upazilas);
                    result_logic::sortByName(centres);
                    // All three or none: a bad centre row leaves the earlier seat's lists whole.
                    myDistrictResults_ = std::move(districts);
                    myUpazilaResults_ = std::move(upazilas);
                    myCenterResults_ = std::move(centres);
                    loadingProgress_ = 1;
                } catch (const std::exception &e) {
                    outcome.error = failureText(e);
                }
            }
            end();
            refresh();
            complete(guard, hadContext, done, outcome);
        },
        progressFor(ticket));
}

// Not counted in inFlight_, as it finishes before returning. That is why isLoading_ is worked out
// from the counter at the end rather than set to false: a download still running keeps it true.
void ProviderResult::loadAllConstituency()
{
    isLoading_ = true;
    try {
        refresh();
        try {
            // A copy for the box; nothing reads it back, so a box problem must not cost the list.
            HiveDatabase::set(QStringLiteral("allConstituencies"), nlohmann::json(ashonList()));
        } catch (const std::exception &e) {
            Print::throttled(QStringLiteral("Error loading constituency list: ") + failureText(e));
        }
        QList<VoterDataStatusModel> seats;
        seats.reserve(qsizetype(ashonList().size()));
        for (const auto &row : ashonList())
            seats.append(VoterDataStatusModel::fromJson(row));
        // Reached only when every row was read; an exception before this keeps both earlier lists.
        allConstituencies_ = std::move(seats);
        result_logic::sortByConstituencyId(allConstituencies_);
        // The filter starts again with the full list. A search still waiting is not cancelled and
        // will filter the new list when its timer fires.
        filteredConstituencies_ = QList<VoterDataStatusModel>(allConstituencies_.cbegin(), allConstituencies_.cend());
    } catch (const std::exception &e) {
        Print::throttled(QStringLiteral("Error loading constituency list: ") + failureText(e));
    }
    isLoading_ = inFlight_ > 0;
    refresh();
}

// Each call restarts the wait, so a burst of typing gives one search. With the default 2000 ms,
// calls at 0, 500 and 1200 ms lead to a single search at about 3200 ms, using the last query.
void ProviderResult::searchConstituency(const QString &query)
{
    if (!searchTimer_) {
        searchTimer_ = new QTimer(this);
        searchTimer_->setSingleShot(true);
        // The query is read from pendingQuery_ when the timer fires, not captured, so this one
        // connection serves all later searches.
        connect(searchTimer_, &QTimer::timeout, this, [this] { performSearch(pendingQuery_); });
    }
    searchTimer_->stop();
    pendingQuery_ = query;
    searchTimer_->start(searchDelay_);
    notifyListeners();
}

// Filters the full list and not the previous matches, so shortening the query can bring seats
// back.
void ProviderResult::performSearch(const QString &query)
{
    filteredConstituencies_ = result_logic::filterConstituencies(allConstituencies_, query);
    notifyListeners();
}

// Stores the id it is given without comparing it to the current one: passing the same id twice
// keeps the seat expanded, and only nullopt collapses it. Collapsing drops the seat's sum and
// ranking but keeps its row lists and constituencyResultsOf_.
void ProviderResult::toggleConstituencyExpansion(const std::optional<QString> &constituencyId)
{
    expandedConstituencyId_ = constituencyId;
    if (!constituencyId) {
        constituencyResult_.reset();
        constituencyPartyVotes_ = {};
    }
    notifyListeners();
}

// The caller raises this flag itself, since starting a seat load does not; the reply of the
// current seat load lowers it.
void ProviderResult::setLoadingCenters(bool loading)
{
    loadingCenters_ = loading;
    notifyListeners();
}
