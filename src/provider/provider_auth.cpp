#include "provider/provider_auth.h"

#include "api/http.h"
#include "platform/identity_service.h"
#include "provider/app_root.h"
#include "provider/provider_splash.h"
#include "service/alert_message.h"
#include "service/hive_database.h"
#include "service/local_save.h"
#include "service/navigation.h"
#include "service/print.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

namespace {

const QString accessTokenKey = QStringLiteral("accessToken");
const QString refreshTokenKey = QStringLiteral("refreshToken");
const QString areasKey = QStringLiteral("myContributorAreas");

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

QObject *newSplash()
{
    const auto &factory = ProviderSplash::screens().splash;
    QObject *page = factory ? factory() : nullptr;
    if (!page)
        Print::throttled(QStringLiteral("Session: no Splash screen is installed"));
    return page;
}

} // namespace

ProviderAuth::ProviderAuth()
{
    m_loader = [this](QObject *context, std::function<void(bool)> done) { loadSession(context, std::move(done)); };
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
    m_userId = wholeNumberOf(id == reply.end() ? nlohmann::json() : *id, "userId");

    const auto seat = reply.find("constituencyId");
    m_constituencyId = seat == reply.end() || seat->is_null() ? 0 : wholeNumberOf(*seat, "constituencyId");

    const auto user = IdentityService::instance().currentUser();
    m_displayName = user ? user->displayName : QString();
}

void ProviderAuth::applyProfileReply(const std::optional<nlohmann::json> &reply)
{
    std::optional<nlohmann::json> contributors;
    std::optional<nlohmann::json> agent;
    if (reply && reply->is_object()) {
        const auto areas = reply->find("contributors");
        if (areas != reply->end() && !areas->is_null()) {
            if (!areas->is_array())
                throw SessionError("\"contributors\" is not a list");
            contributors = *areas;
        }
        const auto record = reply->find("agent");
        if (record != reply->end() && !record->is_null()) {
            if (!record->is_object())
                throw SessionError("\"agent\" is not an object");
            agent = *record;
        }
    }
    m_contributors = std::move(contributors);
    m_agent = std::move(agent);
    try {
        HiveDatabase::set(areasKey, m_contributors.value_or(nlohmann::json()));
    } catch (const std::exception &e) {
        // The box refused the list (nested beyond what it reads back): the session has it,
        // the offline copy keeps the previous one.
        Print::throttled(QStringLiteral("The contributor areas were not stored: ") + QString::fromUtf8(e.what()));
    }
}

void ProviderAuth::loadSession(QObject *context, std::function<void(bool)> done)
{
    const int load = ++m_load;
    const QPointer<QObject> ctx(context);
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
    // the session is the one kept on this computer: a worker whose service is down still
    // reaches the voter lists already downloaded.
    const ProviderSplash &splash = AppRoot::read<ProviderSplash>();
    if (!splash.isInternetAvailable() || splash.serverProbeFailed()) {
        try {
            const nlohmann::json areas = HiveDatabase::get(areasKey);
            if (!areas.is_array())
                throw SessionError("the stored contributor areas are not a list");
            m_contributors = areas;
            refresh();
            finish(true);
        } catch (...) {
            fail(std::current_exception());
        }
        return;
    }

    Http::post(context, QStringLiteral("/api/auth/user"), tokenBody(), this,
               [this, load, ctx, finish, fail](Http::Reply reply) {
                   if (load != m_load)
                       return; // a later load is in charge
                   try {
                       if (!reply)
                           throw SessionError("no reply to the user request");
                       applyUserReply(*reply);
                   } catch (...) {
                       fail(std::current_exception());
                       return;
                   }
                   refresh();
                   if (isDisplayed(ctx))
                       welcome(ctx.data());

                   const QString path = QStringLiteral("/api/user/profile/") + QString::number(m_userId);
                   Http::post(ctx.data(), path, tokenBody(), this, [this, load, finish, fail](Http::Reply profile) {
                       if (load != m_load)
                           return;
                       try {
                           applyProfileReply(profile);
                       } catch (...) {
                           fail(std::current_exception());
                           return;
                       }
                       refresh();
                       finish(true);
                   });
               });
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

void ProviderAuth::setAccessTokenFromWindows(QObject *context)
{
    const QString token = m_accessTokenController.text().trimmed();
    m_pastedToken = token;
    if (token.isEmpty())
        return;
    LocalSave::set(accessTokenKey, token);
    if (isDisplayed(context)) {
        if (QObject *splash = newSplash())
            routeAndResetAllRoutes(context, splash);
    }
}

void ProviderAuth::resetSession()
{
    ++m_load; // a load still under way writes nothing now
    m_userName.clear();
    m_role = QStringList{visitorRole};
    m_userId = 0;
    m_displayName.clear();
    m_pastedToken.reset();
    m_contributors.reset();
    m_agent.reset();
    m_constituencyId = 0;
    m_accessTokenController.clear();
}

void ProviderAuth::signOut(QObject *context)
{
    const QPointer<QObject> ctx(context);
    // The stored tokens go first, whatever fails afterwards.
    LocalSave::remove(accessTokenKey);
    LocalSave::remove(refreshTokenKey);
    resetSession();
    try {
        HiveDatabase::set(areasKey, nlohmann::json());
    } catch (const std::exception &e) {
        Print::throttled(QStringLiteral("Sign-out: the stored areas were not cleared: ") + QString::fromUtf8(e.what()));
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
        if (QObject *splash = newSplash()) {
            routeAndResetAllRoutes(ctx.data(), splash);
            shown = splash;
        }
        SnackBarMessage::success(shown, signedOutText);
    }
    refresh();
}
