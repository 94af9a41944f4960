/*
 * Loads the polling agents of the signed-in user's seat and falls back to rows kept from an
 * earlier visit when the download fails. Each load takes a new generation number, and a reply that
 * no longer matches it is dropped before it touches any state. Listeners hear changed() twice per
 * load: when it starts and when its reply has been applied.
 */
#include "provider/polling_agents_state.h"

#include "api/encrypted_data.h"
#include "api/service_watch.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "provider/provider_election.h"
#include "service/global_function.h"

PollingAgentsState::PollingAgentsState(QObject *parent) : QObject(parent) {}

QString PollingAgentsState::heading() const
{
    return QStringLiteral("পোলিং এজেন্ট (") + englishToBanglaDigit(QString::number(m_agents.size())) + QStringLiteral(")");
}

void PollingAgentsState::loadPollingAgents()
{
    const quint64 generation = ++m_generation;
    m_isLoading = true;
    Q_EMIT changed();
    const ProviderAuth &auth = AppRoot::read<ProviderAuth>();
    // Seat and user are read once and captured, so the reply is stored and looked up under the
    // pair it was requested for, even if the session changes meanwhile.
    const qint64 seat = auth.constituencyId();
    const qint64 user = auth.userId();
    // This load is the one that waits for the service, should it fail.
    ServiceWatch::cancelRetry(this);
    getAndDecryptApiData(m_context, pathPrefix + QString::number(seat), this,
                         [this, generation, user, seat](ApiResult<nlohmann::json> result) {
                             if (generation != m_generation)
                                 return;
                             // The download only ever succeeds with a list; a failure has shown
                             // its alert and leaves the agents we have on screen, or those this
                             // tab showed on an earlier visit.
                             m_loadFailed = !result.ok() || !result.value.is_array();
                             ProviderElection *election = ProviderElection::ifRegistered();
                             if (!m_loadFailed) {
                                 // The reply is moved out here, so the copy to keep is taken from
                                 // m_agents afterwards.
                                 m_agents = std::move(result.value);
                                 if (election)
                                     election->keep(ProviderElection::List::agents, user, seat, {m_agents});
                             } else if (m_agents.empty() && election) {
                                 // Kept rows fill an empty list only, and m_loadFailed stays true
                                 // beside them.
                                 if (const auto *kept = election->kept(ProviderElection::List::agents, user, seat))
                                     m_agents = kept->rows;
                             }
                             m_isLoading = false;
                             // A refusal such as 404 would only repeat, so it arms no retry; 503
                             // or a missing reply does.
                             const bool refused =
                                 result.error && ServiceWatch::isRefusal(result.error->httpStatus());
                             ServiceWatch::afterLoad(this, m_loadFailed && !refused, [this] { loadPollingAgents(); });
                             Q_EMIT changed();
                         });
}
