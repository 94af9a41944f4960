#pragma once

// The observable state of the election results, shared by the result screens, the
// whole-country map and the candidate details. One instance lives for the whole run
// (registered at the root, created at first read).
//
// Loads are asynchronous and report through an optional completion:
//
//   provider.loadAllResultDataOfConstituency(this, seat.constituencyId,
//       [this](const ResultLoadOutcome &outcome) {
//           if (outcome.superseded) return;  // the newer load reports
//           if (!outcome.ok()) { ...show outcome.error unless outcome.alertShown... }
//       });
//
// The completion runs once, on the UI thread, while `context` (the asking screen) still
// exists; the state is updated whether or not the screen is still there.
//
// Each load kind (country list, one seat, own seat) counts its requests: a reply to a
// request that a newer one of the same kind has replaced writes nothing and completes
// with `superseded` set. `isLoading` stays true while any result load is in flight.
#include "api/api_error.h"
#include "model/constituency_result_model.h"
#include "model/result_model.h"
#include "model/voter_data_status_model.h"
#include "provider/provider_base.h"
#include "provider/result_logic.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

class QTimer;

// How a result load ended.
struct ResultLoadOutcome {
    // The failure's text: the download's "Failed to load data: ..." or a reply that
    // could not be read. None on success.
    std::optional<QString> error;
    // The download has already shown its alert for this failure.
    bool alertShown = false;
    // A newer load of the same kind was started meanwhile; this reply wrote nothing. It
    // may carry an error all the same (its own download failed).
    bool superseded = false;

    // The load wrote its reply: a superseded one never did, whatever became of it.
    bool ok() const { return !error && !superseded; }
};

class ProviderResult : public ProviderBase
{
    Q_OBJECT
public:
    using Completion = std::function<void(const ResultLoadOutcome &)>;

    static constexpr std::chrono::milliseconds searchDelay{2000};

    // `delay`: the wait of the seat search after the last call (tests shorten it).
    explicit ProviderResult(std::chrono::milliseconds delay = searchDelay, QObject *parent = nullptr);
    ~ProviderResult() override; // cancels a pending search

    // ---- state
    const QList<VoterDataStatusModel> &allConstituencies() const { return allConstituencies_; }
    const QList<VoterDataStatusModel> &filteredConstituencies() const { return filteredConstituencies_; }
    bool hasPendingSearch() const;
    bool isLoading() const { return isLoading_; }
    const QList<ResultModel> &myDistrictResults() const { return myDistrictResults_; }
    const QList<ResultModel> &myUpazilaResults() const { return myUpazilaResults_; }
    const QList<ResultModel> &myCenterResults() const { return myCenterResults_; }
    const QList<ResultModel> &constituencyAllResults() const { return constituencyAllResults_; }
    const QList<ResultModel> &constituencyUpazilaAndCenterResults() const { return constituencyUpazilaAndCenterResults_; }
    const QList<ResultModel> &constituencyCenterResults() const { return constituencyCenterResults_; }
    // The seat (as its id was asked for) whose sheets the three lists above hold; none
    // before the first seat has loaded. A failed load leaves the lists, and this, as they were.
    const std::optional<QString> &constituencyResultsOf() const { return constituencyResultsOf_; }
    const QList<ConstituencyResultModel> &mapResults() const { return mapResults_; }
    double loadingProgress() const { return loadingProgress_; }
    const std::optional<QString> &expandedConstituencyId() const { return expandedConstituencyId_; }
    bool loadingCenters() const { return loadingCenters_; }
    const std::optional<ResultModel> &countryResult() const { return countryResult_; }
    const QList<PartyVoteEntry> &countryPartyVotes() const { return countryPartyVotes_; }
    const std::optional<ResultModel> &constituencyResult() const { return constituencyResult_; }
    const QList<PartyVoteEntry> &constituencyPartyVotes() const { return constituencyPartyVotes_; }

    // Sums over mapResults, computed at every read.
    qint64 totalSubmittedCountry() const { return result_logic::totalSubmitted(mapResults_); }
    qint64 totalEnrolledCountry() const { return result_logic::totalEnrolled(mapResults_); }
    qint64 totalCenterCountry() const { return result_logic::totalCenter(mapResults_); }
    // The expanded seat's name from mapResults; the id itself when no seat has it; none when collapsed.
    std::optional<QString> expandedConstituencyName() const;

    // ---- loads
    // "/api/result/map": mapResults sorted by id; with seats, countryResult and countryPartyVotes.
    void loadMapData(QObject *context, Completion done = {});
    // "/api/result/constituency/" + the id as one path segment: the three seat lists sorted by
    // name, constituencyResult over the centre rows (none without centre rows) and its ranking.
    void loadAllResultDataOfConstituency(QObject *context, const QString &constituencyId, Completion done = {});
    // The signed-in user's seat (ProviderAuth's constituencyId, sent in decimal): the three own-seat lists.
    void loadMyConstituencyData(QObject *context, qint64 constituencyId, Completion done = {});
    // The seat table into allConstituencies / filteredConstituencies (sorted by id), and a copy
    // of the table into the box under "allConstituencies". Synchronous.
    void loadAllConstituency();

    // Restarts the search wait; notifies at once. The list changes when the wait ends.
    void searchConstituency(const QString &query);
    void toggleConstituencyExpansion(const std::optional<QString> &constituencyId);
    void setLoadingCenters(bool loading);

private:
    enum Kind { MapKind, SeatKind, MineKind, KindCount };

    struct Ticket {
        Kind kind;
        quint64 generation;
    };
    Ticket begin(Kind kind);
    bool isCurrent(const Ticket &ticket) const { return generation_[ticket.kind] == ticket.generation; }
    void end();
    std::function<void(double)> progressFor(const Ticket &ticket);
    static void complete(const QPointer<QObject> &context, bool hadContext, const Completion &done,
                         const ResultLoadOutcome &outcome);

    void performSearch(const QString &query);

    QList<VoterDataStatusModel> allConstituencies_;
    QList<VoterDataStatusModel> filteredConstituencies_;
    QTimer *searchTimer_ = nullptr;
    QString pendingQuery_;
    bool isLoading_ = true;
    QList<ResultModel> myDistrictResults_;
    QList<ResultModel> myUpazilaResults_;
    QList<ResultModel> myCenterResults_;
    QList<ResultModel> constituencyAllResults_;
    QList<ResultModel> constituencyUpazilaAndCenterResults_;
    QList<ResultModel> constituencyCenterResults_;
    std::optional<QString> constituencyResultsOf_;
    QList<ConstituencyResultModel> mapResults_;
    double loadingProgress_ = 0;
    std::optional<QString> expandedConstituencyId_;
    bool loadingCenters_ = false;
    std::optional<ResultModel> countryResult_;
    QList<PartyVoteEntry> countryPartyVotes_;
    std::optional<ResultModel> constituencyResult_;
    QList<PartyVoteEntry> constituencyPartyVotes_;

    std::chrono::milliseconds searchDelay_;
    quint64 generation_[KindCount] = {};
    int inFlight_ = 0;
};
