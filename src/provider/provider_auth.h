#pragma once

// The observable session: who is signed in (name, roles, id), the user's own seat, the
// contributor areas and the polling-agent record, and the text of the sign-in screen's
// token field. Start-up loads it for a stored token (online from the service, offline
// only the contributor areas kept in the box, so an offline session is a visitor
// session); the sign-in screen stores a pasted token; sign-out ends it.
//
// Operations that take a `context` take the screen that runs them. Having waited, they
// navigate or raise a message only while that screen is displayed; their state changes
// happen regardless. The provider notifies only through refresh() (after the next frame).
#include "provider/provider_base.h"
#include "service/text_controller.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

// A session reply that cannot be used; what() names the key and the reason.
class SessionError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class ProviderAuth : public ProviderBase
{
    Q_OBJECT
public:
    static inline const QString visitorRole = QStringLiteral("ROLE_VISITOR");
    static inline const QString adminRole = QStringLiteral("ROLE_ADMIN");
    static inline const QString welcomeTitle = QStringLiteral("স্বাগতম");
    // The name the welcome bar shows: the identity service's display name, else the
    // service's user name (both trimmed); empty only when both are.
    static QString welcomeName(const QString &displayName, const QString &userName);
    static inline const QString signedOutText = QStringLiteral("Signed out successfully");
    static inline const QString signOutFailedText = QStringLiteral("Failed to sign out: ");

    // Runs the session load for `context`; `done(true)` once a session has been loaded,
    // `done(false)` on any failure. `done` runs after the call has returned.
    using SessionLoader = std::function<void(QObject *context, std::function<void(bool loaded)> done)>;
    // Signs out of the outside services (identity service, sign-in client); throws on failure.
    using RemoteSignOut = std::function<void()>;

    ProviderAuth();

    const QString &userName() const { return m_userName; }
    const QString &displayName() const { return m_displayName; }
    const std::optional<QString> &pastedToken() const { return m_pastedToken; }
    const QStringList &role() const { return m_role; }
    // The contributor areas: a JSON list of objects ("centerIds", "areaCode"), or none.
    const std::optional<nlohmann::json> &contributors() const { return m_contributors; }
    // The polling-agent record (a JSON object), or none.
    const std::optional<nlohmann::json> &agent() const { return m_agent; }
    qint64 userId() const { return m_userId; }
    // 0: the user has no seat of their own.
    qint64 constituencyId() const { return m_constituencyId; }
    // The text of the sign-in screen's token field.
    TextController &accessTokenController() { return m_accessTokenController; }

    // The roles are exactly ["ROLE_VISITOR"].
    bool isOnlyVisitor() const;
    bool isAdmin() const { return m_role.contains(adminRole); }

    // The stored "accessToken"; none when absent.
    static std::optional<QString> storedAccessToken();

    // Loads the session of the stored token. Online: "/api/auth/user" (name, roles, id,
    // seat), a welcome snack bar, then "/api/user/profile/<id>" (areas, agent record),
    // whose areas are kept in the box under "myContributorAreas". Offline: only the areas
    // from the box. `done(false)` when the user request gives no usable reply or a value
    // has the wrong type; the fields set before the failure keep their new values. A
    // later load supersedes this one: its replies write nothing and `done` is not called.
    void getUserInfo(QObject *context, std::function<void(bool loaded)> done);

    // Stores the trimmed text of the token field and restarts at a new Splash; a blank
    // field stores nothing and stays.
    void setAccessTokenFromWindows(QObject *context);

    // Ends the session: removes "accessToken" and "refreshToken" first (whatever happens
    // after), resets every session field, the token field and the box's areas, signs out
    // of the outside services, then restarts at a new Splash with "Signed out
    // successfully". A failing outside sign-out shows "Failed to sign out: <reason>" and
    // stays on the screen; the session is ended all the same.
    void signOut(QObject *context);

    // The whole number written by the text form of a reply value: an integer, or a text
    // of decimal digits with an optional sign. Anything else (null, a fraction, true,
    // "12a") throws SessionError naming `key`.
    static qint64 wholeNumberOf(const nlohmann::json &value, const char *key);

    // Tests: replace the session load or the outside sign-out.
    void setSessionLoader(SessionLoader loader) { m_loader = std::move(loader); }
    void setRemoteSignOut(RemoteSignOut signOut) { m_remoteSignOut = std::move(signOut); }
    // Tests of the screens that read the session: set the roles or the areas directly.
    void setRole(QStringList role) { m_role = std::move(role); }
    void setContributors(std::optional<nlohmann::json> contributors) { m_contributors = std::move(contributors); }
    void setConstituencyId(qint64 constituencyId) { m_constituencyId = constituencyId; }

private:
    void loadSession(QObject *context, std::function<void(bool)> done);
    void welcome(QObject *context);
    void applyUserReply(const nlohmann::json &reply);
    void applyProfileReply(const std::optional<nlohmann::json> &reply);
    void resetSession();

    QString m_userName;
    QString m_displayName;
    std::optional<QString> m_pastedToken;
    QStringList m_role{visitorRole};
    std::optional<nlohmann::json> m_contributors;
    std::optional<nlohmann::json> m_agent;
    qint64 m_userId = 0;
    qint64 m_constituencyId = 0;
    TextController m_accessTokenController;

    SessionLoader m_loader;
    RemoteSignOut m_remoteSignOut;
    int m_load = 0; // generation of the session load in charge
};
