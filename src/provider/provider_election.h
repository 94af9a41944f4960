#pragma once

#include "model/voter_data_status_model.h"
#include "provider/provider_base.h"
#include "service/candidate_sheet.h"

#include <QtGlobal>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <tuple>
#include <vector>

// Registered at the root beside the other state objects. The election-service tabs, the
// candidate list and the voter-data status screen are pages made anew at each visit; this
// object keeps, for the rest of the run, the lists each of them last loaded, so that a
// page whose load fails (the service has gone away since) shows those rows instead of
// nothing. Kept in memory only, the tabs' lists per user and seat, the candidate sheet and
// the seats' voter-data status once (they are the same for everyone); nothing is written
// to the device. It never notifies.
class ProviderElection : public ProviderBase
{
    Q_OBJECT
public:
    enum class List { agents, contributors, emergencyContacts };
    struct Kept {
        nlohmann::json rows = nlohmann::json::array();
        nlohmann::json areas = nlohmann::json::array(); // the contributors' areas
    };

    explicit ProviderElection(QObject *parent = nullptr) : ProviderBase(parent) {}

    // The lists of a load that succeeded.
    void keep(List list, qint64 userId, qint64 seat, Kept kept) { m_kept[{list, userId, seat}] = std::move(kept); }
    // What the last good load of this list, user and seat gave; none before one.
    const Kept *kept(List list, qint64 userId, qint64 seat) const
    {
        const auto it = m_kept.find({list, userId, seat});
        return it == m_kept.end() ? nullptr : &it->second;
    }

    // The rows of the candidate sheet's last good load; null before one.
    using CandidateRowList = std::shared_ptr<const std::vector<CandidateRow>>;
    void keepCandidates(CandidateRowList rows) { m_candidates = std::move(rows); }
    const CandidateRowList &keptCandidates() const { return m_candidates; }

    // The seats of the voter-data status's last good load; none before one.
    void keepVoterDataStatus(std::vector<VoterDataStatusModel> seats) { m_voterDataStatus = std::move(seats); }
    const std::vector<VoterDataStatusModel> &keptVoterDataStatus() const { return m_voterDataStatus; }

    // The run's object when the root has it registered (tests may leave it out).
    static ProviderElection *ifRegistered();

private:
    std::map<std::tuple<List, qint64, qint64>, Kept> m_kept;
    CandidateRowList m_candidates;
    std::vector<VoterDataStatusModel> m_voterDataStatus;
};
