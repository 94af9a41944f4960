#include "provider/provider_auth.h"

#include "service/local_save.h"

#include <QTimer>

ProviderAuth::ProviderAuth()
{
    // Stand-in until the session load is built: nothing is fetched, the session counts as loaded.
    m_loader = [this](QObject *, std::function<void(bool)> done) {
        QTimer::singleShot(0, this, [done = std::move(done)] { done(true); });
    };
}

std::optional<QString> ProviderAuth::storedAccessToken()
{
    return LocalSave::get(QStringLiteral("accessToken"));
}

void ProviderAuth::getUserInfo(QObject *context, std::function<void(bool loaded)> done)
{
    if (!done)
        done = [](bool) {};
    m_loader(context, std::move(done));
}

bool ProviderAuth::isOnlyVisitor() const
{
    return m_role.size() == 1 && m_role.first() == QStringLiteral("ROLE_VISITOR");
}
