#include "provider/provider_auth.h"

#include "api/http.h"
#include "platform/connectivity.h"
#include "platform/identity_service.h"
#include "provider/app_root.h"
#include "provider/provider_splash.h"
#include "service/alert_message.h"
#include "service/hive_database.h"
#include "service/local_save.h"
#include "service/navigation.h"
#include "service/print.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <utility>

namespace {

const QString accessTokenKey = QStringLiteral("accessToken");
const QString refreshTokenKey = QStringLiteral("refreshToken");

nlohmann::ordered_json tokenBody()
{
    return {{"token", LocalSave::get(accessTokenKey).value_or(QString()).toStdString()}};
}

QString reasonOf(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

QObject *newScreen(const std::function<QObject *()> &factory, const char *name)
{
    QObject *page = factory ? factory() : nullptr;
    if (!page)
        Print::throttled(QStringLiteral("Session: no %1 screen is installed").arg(QLatin1String(name)));
    return page;
}

// The page on display, for messages of work no screen asked for.
QObject *currentPage()
{
    const ScreenStack *stack = ScreenStack::current();
    return stack ? stack->topOf(RouteKind::page) : nullptr;
}

// The box refuses a value nested beyond what it reads back: the session has it, the
// kept copy keeps its previous value.
void keep(const QString &key, const nlohmann::json &value)
{
    try {
        HiveDatabase::set(key, value);
    } catch (const std::exception &e) {
        Print::throttled(QStringLiteral("Session: \"%1\" was not kept: ").arg(key) + QString::fromUtf8(e.what()));
    }
}

nlohmann::json keptRecord()
{
    if (!HiveDatabase::isOpen())
        return nullptr;
    const nlohmann::json *record = HiveDatabase::box().find(ProviderAuth::keptUserKey);
    return record ? *record : nlohmann::json();
}

bool isKeptFor(const nlohmann::json &record, const QString &token)
{
    if (!record.is_object() || token.isEmpty())
        return false;
    const auto hash = record.find("tokenHash");
    return hash != record.end() && hash->is_string()
        && QString::fromStdString(hash->get<std::string>()) == ProviderAuth::tokenHash(token);
}

QString statusText(const Http::Response &response)
{
    return response.status == 0 ? QStringLiteral("no response") : QStringLiteral("status %1").arg(response.status);
}

} // namespace

ProviderAuth::ProviderAuth()
{
    m_loader = [this](QObject *context, std::function<void(bool)> done) {
        loadSession(context, LoadKind::startUp, std::move(done));
    };
    m_remoteSignOut = [] { IdentityService::instance().signOut(); };
}

bool ProviderAuth::isOnlyVisitor() const
{
    return m_role.size() == 1 && m_role.first() == visitorRole;
}

std::optional<QString> ProviderAuth::storedAccessToken()
{
    return LocalSave::get(accessTokenKey);
}

QString ProviderAuth::tokenHash(const QString &token)
{
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

std::optional<QString> ProviderAuth::takeNotice()
{
    return std::exchange(m_notice, std::nullopt);
}

void ProviderAuth::setSignInNotice(std::optional<QString> notice)
{
    m_signInNotice = std::move(notice);
    refresh();
}

qint64 ProviderAuth::wholeNumberOf(const nlohmann::json &value, const char *key)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_string()) {
        static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
        const QString text = QString::fromStdString(value.get<std::string>());
        bool ok = false;
        const qint64 n = text.toLongLong(&ok);
        if (ok && digits.match(text).hasMatch())
            return n;
    }
    throw SessionError(std::string("\"") + key + "\" is not a whole number: " + value.dump());
}

void ProviderAuth::getUserInfo(QObject *context, std::function<void(bool loaded)> done)
{
    if (!done)
        done = [](bool) {};
    m_loader(context, std::move(done));
}

void ProviderAuth::applyUserReply(const nlohmann::json &reply)
{
    if (!reply.is_object())
        throw SessionError("the user reply is not a JSON object");
    const auto name = reply.find("userName");
    if (name == reply.end() || !name->is_string())
        throw SessionError("the user reply has no \"userName\" text");
    m_userName = QString::fromStdString(name->get<std::string>());

    const auto roles = reply.find("role");
    if (roles == reply.end() || !roles->is_array())
        throw SessionError("the user reply has no \"role\" list");
    QStringList role;
    for (const auto &r : *roles) {
        if (!r.is_string())
            throw SessionError("a role is not a text: " + r.dump());
        role.append(QString::fromStdString(r.get<std::string>()));
    }
    m_role = role;

    const auto id = reply.find("userId");
    const qint64 previousUser = m_userId;
    m_userId = wholeNumberOf(id == reply.end() ? nlohmann::json() : *id, "userId");
    if (previousUser != 0 && previousUser != m_userId) {
        // Another user: the areas and agent record held so far are not theirs.
        m_contributors.reset();
        m_agent.reset();
    }

    const auto seat = reply.find("constituencyId");
    m_constituencyId = seat == reply.end() || seat->is_null() ? 0 : wholeNumberOf(*seat, "constituencyId");

    const auto user = IdentityService::instance().currentUser();
    m_displayName = user ? user->displayName : QString();
}

void ProviderAuth::applyProfileReply(const nlohmann::json &reply)
{
    if (!reply.is_object())
        throw SessionError("the profile reply is not a JSON object");
    const auto areas = reply.find("contributors");
    const auto record = reply.find("agent");
    // An object without either key is some other document (an error wrapped in a 200, say),
    // not a profile that holds nothing.
    if (areas == reply.end() && record == reply.end())
        throw SessionError("the profile reply has neither \"contributors\" nor \"agent\"");
    std::optional<nlohmann::json> contributors;
    std::optional<nlohmann::json> agent;
    if (areas != reply.end() && !areas->is_null()) {
        if (!areas->is_array())
            throw SessionError("\"contributors\" is not a list");
        contributors = *areas;
    }
    if (record != reply.end() && !record->is_null()) {
        if (!record->is_object())
            throw SessionError("\"agent\" is not an object");
        agent = *record;
    }
    m_contributors = std::move(contributors);
    m_agent = std::move(agent);
    keep(keptAreasKey, m_contributors.value_or(nlohmann::json()));
}

void ProviderAuth::keepProfileAfterFailure(const nlohmann::json &keptBefore)
{
    // What this run already holds stays. After a fresh start it is only on disk: taken from
    // there when it is this user's, under this token.
    const std::optional<QString> token = storedAccessToken();
    const auto keptId = keptBefore.is_object() ? keptBefore.find("userId") : keptBefore.end();
    const bool sameUser = isKeptFor(keptBefore, token.value_or(QString())) && keptId != keptBefore.end()
        && keptId->is_number_integer() && keptId->get<qint64>() == m_userId;
    if (sameUser && HiveDatabase::isOpen()) {
        if (!m_contributors) {
            const nlohmann::json *areas = HiveDatabase::box().find(keptAreasKey);
            if (areas && areas->is_array())
                m_contributors = *areas;
        }
        if (!m_agent) {
            const auto agent = keptBefore.find("agent");
            if (agent != keptBefore.end() && agent->is_object())
                m_agent = *agent;
        }
    } else if (keptBefore.is_object()) {
        // Kept for someone else: the areas on disk are not this user's.
        keep(keptAreasKey, nlohmann::json());
    }
}

void ProviderAuth::keepSession()
{
    const std::optional<QString> token = storedAccessToken();
    if (!token || token->isEmpty())
        return;
    nlohmann::json roles = nlohmann::json::array();
    for (const QString &r : m_role)
        roles.push_back(r.toStdString());
    keep(keptUserKey, nlohmann::json{{"tokenHash", tokenHash(*token).toStdString()},
                                     {"userId", m_userId},
                                     {"userName", m_userName.toStdString()},
                                     {"displayName", m_displayName.toStdString()},
                                     {"role", roles},
                                     {"constituencyId", m_constituencyId},
                                     {"agent", m_agent.value_or(nlohmann::json())}});
}

bool ProviderAuth::restoreKeptSession()
{
    const std::optional<QString> token = storedAccessToken();
    const nlohmann::json record = keptRecord();
    if (record.is_null()) {
        Print::debug(QStringLiteral("Session: nothing is kept on this computer"));
        return false;
    }
    if (!isKeptFor(record, token.value_or(QString()))) {
        Print::throttled(QStringLiteral("Session: the kept session belongs to another token; not opened"));
        return false;
    }
    QString userName, displayName;
    QStringList role;
    qint64 userId = 0, seat = 0;
    std::optional<nlohmann::json> agent;
    try {
        auto text = [&](const char *key) {
            const auto it = record.find(key);
            if (it == record.end() || !it->is_string())
                throw SessionError(std::string("no \"") + key + "\" text");
            return QString::fromStdString(it->get<std::string>());
        };
        auto whole = [&](const char *key) {
            const auto it = record.find(key);
            if (it == record.end() || !it->is_number_integer())
                throw SessionError(std::string("no \"") + key + "\" number");
            return it->get<qint64>();
        };
        userName = text("userName");
        displayName = text("displayName");
        userId = whole("userId");
        seat = whole("constituencyId");
        const auto roles = record.find("role");
        if (roles == record.end() || !roles->is_array())
            throw SessionError("no \"role\" list");
        for (const auto &r : *roles) {
            if (!r.is_string())
                throw SessionError("a role is not a text");
            role.append(QString::fromStdString(r.get<std::string>()));
        }
        const auto kept = record.find("agent");
        if (kept != record.end() && kept->is_object())
            agent = *kept;
        else if (kept != record.end() && !kept->is_null())
            throw SessionError("\"agent\" is not an object");
    } catch (const std::exception &e) {
        Print::throttled(QStringLiteral("Session: the kept session cannot be read: ") + QString::fromUtf8(e.what()));
        return false;
    }

    m_userName = userName;
    m_displayName = displayName;
    m_role = role;
    m_userId = userId;
    m_constituencyId = seat;
    m_agent = std::move(agent);
    // Nothing or null kept: no areas. A damaged list costs the areas, not the session.
    const nlohmann::json areas = HiveDatabase::get(keptAreasKey);
    if (areas.is_array()) {
        m_contributors = areas;
    } else {
        Print::throttled(QStringLiteral("Session: the kept contributor areas are not a list; left out"));
        m_contributors.reset();
    }
    m_keptSession = true;
    return true;
}

void ProviderAuth::forgetKeptSession()
{
    try {
        if (!HiveDatabase::isOpen())
            return;
        HiveDatabase::set(keptAreasKey, nlohmann::json());
        HiveDatabase::box().remove(keptUserKey);
    } catch (const std::exception &e) {
        Print::throttled(QStringLiteral("Session: the kept session was not removed: ") + QString::fromUtf8(e.what()));
    }
}

void ProviderAuth::loadSession(QObject *context, LoadKind kind, std::function<void(bool)> done)
{
    const int load = ++m_load;
    const QPointer<QObject> ctx(context);
    m_notice.reset();
    // Results are delivered after the call has returned, like a reply.
    auto finish = [this, load, done](bool loaded) {
        QTimer::singleShot(0, this, [this, load, done, loaded] {
            if (load == m_load)
                done(loaded);
        });
    };
    auto fail = [finish](const std::exception_ptr &failure) {
        Print::debug(QStringLiteral("Session load failed: ") + reasonOf(failure));
        finish(false);
    };

    // Without the service (no network, or the splash's probe of the service root failed)
    // the session is the one kept on this computer for the stored token, which the service
    // accepted when it was kept: a worker whose service is down keeps their menu, profile
    // and centres. A token nobody has checked opens nothing.
    const ProviderSplash &splash = AppRoot::read<ProviderSplash>();
    if (kind == LoadKind::startUp && (!splash.isInternetAvailable() || splash.serverProbeFailed())) {
        watchServer();
        if (restoreKeptSession()) {
            m_signInNotice.reset();
            refresh();
            finish(true);
            return;
        }
        m_signInNotice = NoReplyText::server;
        refresh();
        fail(std::make_exception_ptr(SessionError("the service cannot be reached and no session is kept for the token")));
        return;
    }

    const nlohmann::json keptBefore = keptRecord();
    Http::postWithStatus(
        context, QStringLiteral("/api/auth/user"), tokenBody(), this,
        [this, load, kind, ctx, keptBefore, finish, fail](Http::Response reply) {
            if (load != m_load)
                return; // a later load is in charge
            try {
                if (!reply.value)
                    throw SessionError("no usable reply to the user request (" + statusText(reply).toStdString() + ")");
                applyUserReply(*reply.value);
            } catch (...) {
                if (kind == LoadKind::serviceBack) {
                    if (reply.status == 401) {
                        endRefusedSession(ctx.data());
                        return;
                    }
                    // The kept session stays as it was; the reply may have changed part of it.
                    restoreKeptSession();
                    refresh();
                    if (!reply.reported && isDisplayed(ctx))
                        SnackBarMessage::error(ctx.data(), sessionNotLoadedText, true);
                } else if (reply.status == 0 || reply.status >= 500) {
                    // The probe said yes, the service says nothing: as without the service,
                    // the kept session opens, and it loads again once the service answers.
                    if (restoreKeptSession()) {
                        AppRoot::read<ProviderSplash>().noteServerUnreachable();
                        watchServer();
                        if (!reply.reported || reply.status == 0)
                            m_notice = NoReplyText::server;
                        refresh();
                        finish(true);
                        return;
                    }
                    // The client's own message (an alert on the splash) leaves with the
                    // splash; the sign-in screen says what happened.
                    m_signInNotice = NoReplyText::server;
                    refresh();
                } else if (!reply.reported) {
                    m_signInNotice = sessionNotLoadedText;
                    refresh();
                }
                fail(std::current_exception());
                return;
            }
            m_signInNotice.reset();
            refresh();
            if (kind == LoadKind::startUp && isDisplayed(ctx))
                welcome(ctx.data());

            // No message from the client here: a start-up load leaves its screen right after,
            // and one notice of ours covers every way the profile can fail.
            const QString path = QStringLiteral("/api/user/profile/") + QString::number(m_userId);
            Http::postWithStatus(
                nullptr, path, tokenBody(), this,
                [this, load, kind, ctx, keptBefore, finish](Http::Response profile) {
                    if (load != m_load)
                        return;
                    try {
                        if (profile.status != 200 && profile.status != 201)
                            throw SessionError("the profile request failed (" + statusText(profile).toStdString() + ")");
                        if (!profile.value)
                            throw SessionError("the profile reply is not JSON");
                        applyProfileReply(*profile.value);
                    } catch (const std::exception &e) {
                        Print::throttled(QStringLiteral("Session: profile not loaded: ") + QString::fromUtf8(e.what()));
                        keepProfileAfterFailure(keptBefore);
                        m_notice = profileNotLoadedText;
                    }
                    m_keptSession = false;
                    keepSession();
                    refresh();
                    if (kind == LoadKind::serviceBack) {
                        if (const std::optional<QString> notice = takeNotice(); notice && isDisplayed(ctx))
                            SnackBarMessage::error(ctx.data(), *notice, true);
                    }
                    finish(true);
                });
        });
}

void ProviderAuth::watchServer()
{
    if (!AppRoot::isRegistered<ProviderSplash>())
        return;
    connect(&AppRoot::read<ProviderSplash>(), &ProviderSplash::serverBack, this, &ProviderAuth::onServerBack,
            Qt::UniqueConnection);
}

void ProviderAuth::onServerBack()
{
    if (m_signInNotice == NoReplyText::server) {
        m_signInNotice.reset();
        refresh();
    }
    const std::optional<QString> token = storedAccessToken();
    if (!m_keptSession || !token || token->isEmpty())
        return;
    loadSession(currentPage(), LoadKind::serviceBack, [](bool) {});
}

void ProviderAuth::endRefusedSession(QObject *context)
{
    // The service no longer takes the token: nothing kept may open it offline again. The
    // token itself stays stored, as after any refused start-up load.
    forgetKeptSession();
    resetSession();
    refresh();
    if (isDisplayed(context)) {
        if (QObject *page = newScreen(ProviderSplash::screens().signIn, "SignIn"))
            routeAndResetAllRoutes(context, page);
    }
}

void ProviderAuth::welcome(QObject *context)
{
    // The identity service often has no display name for a token pasted from the
    // browser; the service's user name stands in, and a bar never ends in ": ".
    const QString name = welcomeName(m_displayName, m_userName);
    if (name.isEmpty())
        SnackBarMessage::success(context, welcomeTitle, welcomeTitle, true);
    else
        SnackBarMessage::success(context, name, welcomeTitle);
}

QString ProviderAuth::welcomeName(const QString &displayName, const QString &userName)
{
    const QString shown = displayName.trimmed();
    return shown.isEmpty() ? userName.trimmed() : shown;
}

void ProviderAuth::checkToken(const QString &token, std::function<void(bool)> done)
{
    const int check = ++m_tokenCheck;
    auto answer = [this, check, done](bool acceptable) {
        if (check == m_tokenCheck && done)
            done(acceptable);
    };
    // The token whose session is kept here was accepted when it was kept.
    if (isKeptFor(keptRecord(), token)) {
        QTimer::singleShot(0, this, [answer] { answer(true); });
        return;
    }
    if (!Connectivity::isOnline()) {
        QTimer::singleShot(0, this, [answer] { answer(false); });
        return;
    }
    ProviderSplash::probeServer(this, answer);
}

void ProviderAuth::setAccessTokenFromWindows(QObject *context)
{
    const QString token = m_accessTokenController.text().trimmed();
    m_pastedToken = token;
    if (token.isEmpty())
        return;
    const QPointer<QObject> ctx(context);
    m_signInNotice.reset();
    m_checkingToken = true;
    refresh();
    checkToken(token, [this, ctx, token](bool acceptable) {
        m_checkingToken = false;
        if (!acceptable) {
            // Nobody can tell now whether the token is good: it is not taken, and the field
            // keeps it for another try.
            m_signInNotice = NoReplyText::server;
            watchServer();
            refresh();
            return;
        }
        LocalSave::set(accessTokenKey, token);
        refresh();
        if (isDisplayed(ctx)) {
            if (QObject *splash = newScreen(ProviderSplash::screens().splash, "Splash"))
                routeAndResetAllRoutes(ctx.data(), splash);
        }
    });
}

void ProviderAuth::resetSession()
{
    ++m_load;       // a load still under way writes nothing now
    ++m_tokenCheck; // nor does a token check
    m_userName.clear();
    m_role = QStringList{visitorRole};
    m_userId = 0;
    m_displayName.clear();
    m_pastedToken.reset();
    m_contributors.reset();
    m_agent.reset();
    m_constituencyId = 0;
    m_accessTokenController.clear();
    m_signInNotice.reset();
    m_notice.reset();
    m_checkingToken = false;
    m_keptSession = false;
}

void ProviderAuth::signOut(QObject *context)
{
    const QPointer<QObject> ctx(context);
    // The stored tokens go first, whatever fails afterwards.
    LocalSave::remove(accessTokenKey);
    LocalSave::remove(refreshTokenKey);
    resetSession();
    forgetKeptSession();
    try {
        // The box file only grows: the user's record stays in its superseded frames until
        // they are squeezed out.
        if (HiveDatabase::isOpen())
            HiveDatabase::box().compactNow();
    } catch (const std::exception &e) {
        Print::throttled(QStringLiteral("Sign-out: the box was not compacted: ") + QString::fromUtf8(e.what()));
    }

    try {
        if (m_remoteSignOut)
            m_remoteSignOut();
    } catch (...) {
        const QString reason = reasonOf(std::current_exception());
        if (isDisplayed(ctx))
            SnackBarMessage::error(ctx.data(), signOutFailedText + reason);
        refresh();
        return;
    }

    if (isDisplayed(ctx)) {
        // The message belongs to the new first screen: the old one is leaving.
        QObject *shown = ctx.data();
        if (QObject *splash = newScreen(ProviderSplash::screens().splash, "Splash")) {
            routeAndResetAllRoutes(ctx.data(), splash);
            shown = splash;
        }
        SnackBarMessage::success(shown, signedOutText);
    }
    refresh();
}
