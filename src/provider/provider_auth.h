#pragma once

// The observable session: who is signed in (name, roles, id), the user's own seat, the
// contributor areas and the polling-agent record, and the text of the sign-in screen's
// token field. Start-up loads it for a stored token; the sign-in screen stores a pasted
// token; sign-out ends it.
//
// Every session the service loads is also kept on this computer: the user's record in
// the box under "sessionUser" (bound to the token by its SHA-256, never the token
// itself), the areas under "myContributorAreas". When start-up cannot reach the service,
// the kept copy of the stored token's session is the session, so a worker offline keeps
// their own menu, profile and centres; a token the service never accepted opens nothing.
// Once the service answers again, the session is loaded from it without a restart.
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
    static inline const QString profileNotLoadedText =
        QStringLiteral("প্রোফাইলের তথ্য সার্ভার থেকে আসেনি; আগের তথ্যই দেখানো হচ্ছে।");
    static inline const QString sessionNotLoadedText =
        QStringLiteral("সার্ভার থেকে সেশনের তথ্য আসেনি। একটু পরে আবার চেষ্টা করুন।");
    // Box keys of the session kept on this computer.
    static inline const QString keptUserKey = QStringLiteral("sessionUser");
    static inline const QString keptAreasKey = QStringLiteral("myContributorAreas");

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
    // What the sign-in screen says under the token field (the service cannot be reached,
    // say); none: nothing.
    const std::optional<QString> &signInNotice() const { return m_signInNotice; }
    // A pasted token is being checked: the log-in button waits.
    bool isCheckingToken() const { return m_checkingToken; }
    // The session shown is the copy kept on this computer; it is loaded from the service
    // as soon as the service answers again.
    bool isKeptSession() const { return m_keptSession; }
    // A failure of the last session load that the screen shown after it tells (once).
    std::optional<QString> takeNotice();

    // The roles are exactly ["ROLE_VISITOR"].
    bool isOnlyVisitor() const;
    bool isAdmin() const { return m_role.contains(adminRole); }

    // The stored "accessToken"; none when absent.
    static std::optional<QString> storedAccessToken();

    // Loads the session of the stored token. With the service (online, and the splash's
    // probe did not fail): "/api/auth/user" (name, roles, id, seat), a welcome snack bar,
    // then "/api/user/profile/<id>" (areas, agent record); the session is then kept on
    // this computer. A profile reply that cannot be used (no reply, a refused request, a
    // body that is not the profile) changes nothing of what was kept or shown, and leaves a
    // notice (takeNotice). Without the service: the kept session of the stored token.
    // `done(false)` when the user request gives no usable reply, a value has the wrong
    // type, or nothing is kept for the token offline (the sign-in screen then says why);
    // the fields set before the failure keep their new values. A later load supersedes
    // this one: its replies write nothing and `done` is not called.
    void getUserInfo(QObject *context, std::function<void(bool loaded)> done);

    // Takes the trimmed text of the token field: stored, and start-up restarts at a new
    // Splash, when the service answers (it judges the token at the session load) or the
    // token is the one whose session is kept here. Otherwise nothing is stored, the field
    // keeps the text and the sign-in screen says the service cannot be reached. A blank
    // field stores nothing and stays.
    void setAccessTokenFromWindows(QObject *context);
    // Whether `token` may be taken (as above). `done` runs after the call has returned.
    void checkToken(const QString &token, std::function<void(bool acceptable)> done);
    void setSignInNotice(std::optional<QString> notice);

    // Ends the session: removes "accessToken" and "refreshToken" first (whatever happens
    // after), resets every session field and the token field, removes the kept session
    // from the box (and from its file), signs out of the outside services, then restarts
    // at a new Splash with "Signed out successfully". A failing outside sign-out shows
    // "Failed to sign out: <reason>" and stays on the screen; the session is ended all the same.
    void signOut(QObject *context);

    // The kept copy's binding to a token: its SHA-256 in hex.
    static QString tokenHash(const QString &token);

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
    void setUserId(qint64 userId) { m_userId = userId; }
    void setAgent(std::optional<nlohmann::json> agent) { m_agent = std::move(agent); }

private:
    // A start-up load welcomes the user and leaves its notices to the next screen; a load
    // after the service came back does neither, and a refused token ends the session.
    enum class LoadKind { startUp, serviceBack };
    void loadSession(QObject *context, LoadKind kind, std::function<void(bool)> done);
    bool restoreKeptSession();
    void keepSession();
    void forgetKeptSession();
    void keepProfileAfterFailure(const nlohmann::json &keptBefore);
    void welcome(QObject *context);
    void applyUserReply(const nlohmann::json &reply);
    // Throws SessionError for a reply that is not a usable profile.
    void applyProfileReply(const nlohmann::json &reply);
    void resetSession();
    void watchServer();
    void onServerBack();
    void endRefusedSession(QObject *context);

    QString m_userName;
    QString m_displayName;
    std::optional<QString> m_pastedToken;
    QStringList m_role{visitorRole};
    std::optional<nlohmann::json> m_contributors;
    std::optional<nlohmann::json> m_agent;
    qint64 m_userId = 0;
    qint64 m_constituencyId = 0;
    TextController m_accessTokenController;
    std::optional<QString> m_signInNotice;
    std::optional<QString> m_notice;
    bool m_checkingToken = false;
    bool m_keptSession = false;
    int m_tokenCheck = 0; // generation of the paste check in charge

    SessionLoader m_loader;
    RemoteSignOut m_remoteSignOut;
    int m_load = 0; // generation of the session load in charge
};
