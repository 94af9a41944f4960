#pragma once

// The observable session. For now it holds only what start-up needs: the stored access
// token and the session load the splash waits for before it opens the home shell. The
// session itself (user name, roles, user id, constituency, contributor areas, agent
// record), its online and offline loads and sign-out come with sign-in.
#include "provider/provider_base.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

class ProviderAuth : public ProviderBase
{
    Q_OBJECT
public:
    // Runs the session load for `context`; `done(true)` once a session has been loaded,
    // `done(false)` on any failure. `done` runs after the call has returned.
    using SessionLoader = std::function<void(QObject *context, std::function<void(bool loaded)> done)>;

    ProviderAuth();

    // The stored "accessToken"; none when absent.
    static std::optional<QString> storedAccessToken();

    // Loads the session of the stored token (online from the service, offline from the
    // box). Until that load exists, the stand-in reports a loaded session.
    void getUserInfo(QObject *context, std::function<void(bool loaded)> done);

    // Replaces the session load (tests, until the real one exists).
    void setSessionLoader(SessionLoader loader) { m_loader = std::move(loader); }

    // What the voter-list chooser reads of the session. Added ahead of the session load,
    // which fills them; until then a session is a visitor's without contributor areas.
    // The user's roles.
    const QStringList &role() const { return m_role; }
    void setRole(QStringList role) { m_role = std::move(role); }
    // True exactly when the one role is "ROLE_VISITOR".
    bool isOnlyVisitor() const;
    // The contributor areas: a list of records read for "centerIds" and "areaCode"; absent
    // when the service gave none.
    const std::optional<nlohmann::json> &contributors() const { return m_contributors; }
    void setContributors(std::optional<nlohmann::json> contributors) { m_contributors = std::move(contributors); }

private:
    SessionLoader m_loader;
    QStringList m_role{QStringLiteral("ROLE_VISITOR")};
    std::optional<nlohmann::json> m_contributors;
};
