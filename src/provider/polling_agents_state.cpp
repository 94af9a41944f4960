#include "provider/polling_agents_state.h"

#include "api/encrypted_data.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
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
    const qint64 seat = AppRoot::read<ProviderAuth>().constituencyId();
    getAndDecryptApiData(m_context, pathPrefix + QString::number(seat), this,
                         [this, generation](ApiResult<nlohmann::json> result) {
                             if (generation != m_generation)
                                 return;
                             m_agents = result.ok() && result.value.is_array() ? std::move(result.value)
                                                                                : nlohmann::json::array();
                             m_isLoading = false;
                             Q_EMIT changed();
                         });
}
