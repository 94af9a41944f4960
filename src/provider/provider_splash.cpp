/*
 * Runs start-up for a splash screen and keeps the online, service and version state that comes out
 * of it. A run goes from the package info through the connectivity check, the service probe and
 * the stored token to the version file, and ends by replacing the screen stack. The run, the probe
 * and the version read carry generation numbers, so a reply overtaken by a newer one changes
 * nothing. Beside the runs, a watch keeps asking a service that did not answer; it shares the
 * availability flags with the start-up probe, which resets the watch when it starts.
 */
#include "provider/provider_splash.h"

#include "api/api_config.h"
#include "api/http.h"
#include "api/network_access.h"
#include "api/service_watch.h"
#include "config/settings.h"
#include "platform/clock.h"
#include "platform/connectivity.h"
#include "platform/delay.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "service/alert_message.h"
#include "service/global_function.h"
#include "service/navigation.h"
#include "service/print.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimer>
#include <stdexcept>

namespace {

constexpr std::chrono::milliseconds kServerProbeLimit{5000};

// A function-local static is built on first use, so screens can be installed before a
// ProviderSplash exists and without depending on the order in which global objects are
// initialised.
ProviderSplash::Screens &installedScreens()
{
    static ProviderSplash::Screens s;
    return s;
}

std::chrono::milliseconds &probeLimit()
{
    static std::chrono::milliseconds limit = kServerProbeLimit;
    return limit;
}

// Runs `step` at a slot boundary: nothing it throws may leave.
template<typename Fn>
void guarded(const char *what, Fn &&step)
{
    // The replies arrive from the event loop, and Qt does not support exceptions passing out of a
    // slot, so an error ends here as a log line.
    try {
        step();
    } catch (const std::exception &e) {
        Print::throttled(QStringLiteral("Start-up: %1 failed: %2").arg(QLatin1String(what), QString::fromUtf8(e.what())));
    } catch (...) {
        Print::throttled(QStringLiteral("Start-up: %1 failed").arg(QLatin1String(what)));
    }
}

void call(const std::function<void()> &fn)
{
    if (fn)
        fn();
}

std::optional<QString> textOf(const nlohmann::json &value)
{
    return QString::fromStdString(value.get<std::string>());
}

} // namespace

void ProviderSplash::setScreens(Screens screens)
{
    installedScreens() = std::move(screens);
}

const ProviderSplash::Screens &ProviderSplash::screens()
{
    return installedScreens();
}

std::chrono::milliseconds ProviderSplash::serverProbeLimit()
{
    return probeLimit();
}

void ProviderSplash::setServerProbeLimit(std::chrono::milliseconds limit)
{
    probeLimit() = limit;
}

void ProviderSplash::resetServerProbeLimit()
{
    probeLimit() = kServerProbeLimit;
}

ProviderSplash::ProviderSplash()
{
    // Every request of the app speaks for the service as the splash's own probes do: one
    // that finds it gone starts the watch, and an answer while it is watched asks the
    // root at once instead of waiting for the next recheck.
    connect(&ServiceWatch::instance(), &ServiceWatch::serviceLost, this, [this] {
        if (!m_watchingServer)
            noteServerUnreachable();
    });
    connect(&ServiceWatch::instance(), &ServiceWatch::serviceBack, this, [this] {
        if (m_watchingServer)
            recheckServer();
    });
}

QString ProviderSplash::startBanner(const PackageInfo &info, const QDate &today)
{
    const QString esc = QStringLiteral("\x1b");
    QStringList lines;
    lines << esc + QStringLiteral("[36m---- ") + info.appName + QStringLiteral(" | ") + info.version + QStringLiteral(" | ")
                 + readableDateFormat(QDateTime(today, QTime(0, 0))) + QStringLiteral(" ----");
    lines << QStringLiteral("---- Developed by :----");
    lines << QStringLiteral("---- The Velmora campaign team ----");
    lines << QStringLiteral("---- Built with Qt ") + QLatin1String(qVersion()) + QStringLiteral(" ----") + esc
                 + QStringLiteral("[0m");
    return lines.join(QLatin1Char('\n'));
}

void ProviderSplash::initiate(QObject *context, std::function<void()> done)
{
    // From here an older run still waiting for its probe finds its number outdated: it neither
    // navigates nor calls its done.
    const int run = ++m_run;
    const QPointer<QObject> ctx(context);

    // 1. Without the version information the run stops here.
    try {
        m_packageInfo = AppInfo::packageInfo();
    } catch (const std::exception &e) {
        Print::throttled(QStringLiteral("Start-up stopped: ") + QString::fromUtf8(e.what()));
        return;
    }
    // 2. Always printed, also in release builds.
    Print::console(startBanner(*m_packageInfo, Clock::today()));
    // 3., 4.
    if (isDisplayed(ctx))
        loadAppNameVersionInfo();
    if (isDisplayed(ctx))
        checkInternetStatus(ctx.data());
    // 5. One more listener per run; it lives as long as this object (the whole run).
    Connectivity::listen(this, [this, ctx](const Connections &) { checkInternetStatus(ctx.data()); });

    // Shared by both ways out of step 6: run when the probe has answered, or directly when no
    // probe is made. The token is read before any navigation because navigateToNextScreen chooses
    // between Home and SignIn by it.
    auto afterProbe = [this, run, ctx, done = std::move(done)] {
        if (run != m_run)
            return; // a later run is in charge
        // 7.
        m_accessToken = ProviderAuth::storedAccessToken();
        // 8., 9.
        if (m_isInternetAvailable && m_isServerAvailable) {
            if (isDisplayed(ctx)) {
                checkForUpdate(ctx.data(), [this, done] {
                    refresh();
                    call(done);
                });
                return;
            }
        } else if (isDisplayed(ctx)) {
            navigateToNextScreen(ctx.data());
        }
        refresh();
        call(done);
    };

    // 6.
    if (m_isInternetAvailable && isDisplayed(ctx)) {
        checkServerStatus(ctx.data(), std::move(afterProbe));
    } else {
        // Without a network the service was not asked: it is, once the network is back.
        watchServer();
        afterProbe();
    }
}

void ProviderSplash::loadAppNameVersionInfo()
{
    m_appNameVersion = QStringLiteral("Velmora - v") + AppInfo::version() + QLatin1Char('\n') + AppInfo::footerNote();
    refresh();
}

bool ProviderSplash::internetAvailable()
{
    return AppRoot::isRegistered<ProviderSplash>() && AppRoot::read<ProviderSplash>().isInternetAvailable();
}

// Runs at start-up and again from each run's connectivity listener. After two runs, one network
// change calls this twice; m_recheckRunning turns the second recheck away, so one request goes
// out.
void ProviderSplash::checkInternetStatus(QObject *context)
{
    m_isInternetAvailable = Connectivity::isOnline();
    if (!m_isInternetAvailable && isDisplayed(context))
        SnackBarMessage::error(context, offlineText, false, noInternetTitle);
    if (m_isInternetAvailable && m_watchingServer)
        recheckServer();
    refresh();
}

void ProviderSplash::probeServer(QObject *receiver, std::function<void(bool)> done)
{
    // A plain request: no token, no content type, the API client's messages stay out of it.
    QNetworkRequest request{QUrl(ApiConfig::apiBaseUrl())};
    QNetworkReply *reply = ApiNetwork::manager().get(request);
    // As a child of the reply, the timer is deleted with it. On timeout, abort makes the reply
    // emit finished, so a timeout and an answer leave by the same handler.
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    timer->start(serverProbeLimit());
    const QPointer<QObject> guard(receiver);
    // A QPointer is null both for a receiver that was never given and for one since destroyed;
    // this flag tells them apart, so that a null receiver still gets its answer.
    const bool hasReceiver = receiver != nullptr;
    connect(reply, &QNetworkReply::finished, reply, [reply, timer, guard, hasReceiver, done = std::move(done)] {
        timer->stop();
        reply->deleteLater();
        const int status = ApiNetwork::status(reply);
        Print::debug(QStringLiteral("Service probe: ") + QString::number(status));
        if (hasReceiver && !guard)
            return;
        const bool available = !ApiNetwork::isTransportFailure(reply) && status == 200;
        if (done)
            done(available);
    });
}

void ProviderSplash::noteServerUnreachable()
{
    m_isServerAvailable = false;
    m_serverProbeFailed = true;
    if (!m_watchingServer)
        watchServer();
    refresh();
}

void ProviderSplash::watchServer()
{
    m_watchingServer = true;
    scheduleRecheck();
}

// At most one timer is pending. A recheck that fails calls this again, which makes the loop: with
// the default limit, a service that stays silent is asked again after 10 to 15 seconds, the 10
// second pause plus up to 5 seconds of probe.
void ProviderSplash::scheduleRecheck()
{
    // Offline there is nothing to ask: the connectivity listener asks once the network is back.
    if (!m_watchingServer || !m_isInternetAvailable || m_recheckScheduled)
        return;
    m_recheckScheduled = true;
    // The number is compared when the timer fires; checkServerStatus raises it, so a timer from
    // before that probe returns without touching the flags of the new watch.
    const int recheck = m_recheck;
    Delay::after(serverRecheckInterval, this, [this, recheck] {
        if (recheck != m_recheck)
            return; // a start-up probe has spoken since
        m_recheckScheduled = false;
        recheckServer();
    });
}

// Called by the timer, by a connectivity change and by ServiceWatch; m_recheckRunning keeps these
// from probing side by side. A timer still pending when another caller gets a good answer finds
// the watch ended and does nothing.
void ProviderSplash::recheckServer()
{
    if (!m_watchingServer || m_recheckRunning)
        return;
    m_recheckRunning = true;
    const int recheck = m_recheck;
    probeServer(this, [this, recheck](bool available) {
        if (recheck != m_recheck)
            return; // a start-up probe has spoken since
        // Cleared before the guarded step, so that an exception there cannot block later rechecks.
        m_recheckRunning = false;
        if (!m_watchingServer)
            return;
        guarded("service recheck", [&] {
            m_isServerAvailable = available;
            m_serverProbeFailed = !available;
            if (!available) {
                scheduleRecheck();
                return;
            }
            // The watch ends before serverBack is emitted, so a slot that finds the service gone
            // again can start a new watch through noteServerUnreachable, which would not schedule
            // one while this flag is set.
            m_watchingServer = false;
            refresh();
            Q_EMIT serverBack();
        });
    });
}

void ProviderSplash::checkServerStatus(QObject *context, std::function<void()> done)
{
    const int probe = ++m_probe;
    const QPointer<QObject> ctx(context);
    // This probe speaks for the service now: a recheck still under way is out of date.
    ++m_recheck;
    // The overtaken timer and reply return on the number check without clearing their flags, so
    // they are cleared here. With m_recheckScheduled left true, scheduleRecheck would refuse to
    // start another timer.
    m_recheckRunning = false;
    m_recheckScheduled = false;
    m_watchingServer = false;

    probeServer(this, [this, probe, ctx, done = std::move(done)](bool available) {
        if (probe != m_probe)
            return; // a later probe is in charge
        guarded("service probe", [&] {
            m_isServerAvailable = available;
            m_serverProbeFailed = !m_isServerAvailable;
            if (!m_isServerAvailable) {
                watchServer();
                if (isDisplayed(ctx))
                    SnackBarMessage::error(ctx.data(), offlineText, false, serverDownTitle);
            }
            refresh();
        });
        // Guarded apart from the step above, so start-up goes on even if updating the state or
        // raising the message throws.
        guarded("start-up", [&] { call(done); });
    });
}

void ProviderSplash::checkForUpdate(QObject *context, std::function<void()> done)
{
    const int read = ++m_versionRead;
    const QPointer<QObject> ctx(context);
    auto onReply = [this, read, ctx, done = std::move(done)](Http::Reply reply) {
        if (read != m_versionRead)
            return; // a later read is in charge
        // The returns within the guarded step leave that step only; done below still runs for a
        // missing, ignored or stopped file as well as for a complete one.
        guarded("version file", [&] {
            try {
                if (!reply) {
                    if (isDisplayed(ctx))
                        navigateToNextScreen(ctx.data());
                    return;
                }
                switch (readVersionFile(*reply)) {
                case VersionFileRead::ignored:
                    if (isDisplayed(ctx))
                        navigateToNextScreen(ctx.data());
                    return;
                // Some fields may have changed before the wrong value was met, so listeners are
                // told; m_updateAvailable keeps its earlier value.
                case VersionFileRead::stopped:
                    if (isDisplayed(ctx))
                        navigateToNextScreen(ctx.data());
                    refresh();
                    return;
                case VersionFileRead::complete:
                    break;
                }
                const std::optional<QString> running =
                    m_packageInfo ? std::optional<QString>(m_packageInfo->version) : std::nullopt;
                m_updateAvailable = isUpdateAvailable(running, m_latestAppVersion);
                // The update page is offered for any newer version; m_forceUpdate does not enter
                // into this choice.
                if (m_updateAvailable && isDisplayed(ctx)) {
                    if (QObject *page = makeScreen(installedScreens().updatePage, "UpdatePage"))
                        routeAndResetAllRoutes(ctx.data(), page);
                } else if (isDisplayed(ctx)) {
                    navigateToNextScreen(ctx.data());
                }
                refresh();
            } catch (const std::exception &e) {
                // Any other failure (a reply that is a list, say): start-up goes on.
                Print::debug(QStringLiteral("Version file: ") + QString::fromUtf8(e.what()));
                refresh();
                if (isDisplayed(ctx))
                    navigateToNextScreen(ctx.data());
            }
        });
        guarded("start-up", [&] { call(done); });
    };
    Http::get(context, Settings::instance().versionFileUrl, this, std::move(onReply), {.isFullUrl = true});
}

// Chooses by the token that initiate stored in m_accessToken: null or empty leads to SignIn at
// once, otherwise getUserInfo decides. SignIn therefore also appears for a stored token whose user
// info did not load.
void ProviderSplash::navigateToNextScreen(QObject *context)
{
    const QPointer<QObject> ctx(context);
    if (m_accessToken && !m_accessToken->isEmpty() && isDisplayed(ctx)) {
        ProviderAuth &auth = AppRoot::read<ProviderAuth>();
        auth.getUserInfo(context, [ctx, &auth](bool loaded) {
            // A failed load leaves the stored token as it is.
            if (!isDisplayed(ctx))
                return;
            QObject *page = loaded ? makeScreen(installedScreens().home, "Home")
                                   : makeScreen(installedScreens().signIn, "SignIn");
            if (!page)
                return;
            // The notice is taken only once page is in place. When ctx is no longer displayed or
            // no page could be made, the returns above leave it with auth.
            routeAndResetAllRoutes(ctx.data(), page);
            // What went wrong on the way (the profile, say) is told on the screen that stays.
            if (const std::optional<QString> notice = auth.takeNotice())
                SnackBarMessage::error(page, *notice, true);
        });
        return;
    }
    if (isDisplayed(ctx)) {
        if (QObject *page = makeScreen(installedScreens().signIn, "SignIn"))
            routeAndResetAllRoutes(ctx.data(), page);
    }
}

QObject *ProviderSplash::makeScreen(const std::function<QObject *()> &factory, const char *name)
{
    QObject *page = factory ? factory() : nullptr;
    if (!page)
        Print::throttled(QStringLiteral("Start-up: no %1 screen is installed").arg(QLatin1String(name)));
    return page;
}

// Compares number by number, not as text: 1.9 against 1.10.0 becomes [1,9,0] against [1,10,0], and
// 10 > 9 in the second place gives true. 2 against 2.0 pads to equal lists and gives false. A
// suffix zeroes its part: 1.2.3-beta reads as [1,2,0], so it is not newer than 1.2.3.
bool ProviderSplash::isUpdateAvailable(const std::optional<QString> &current, const std::optional<QString> &latest)
{
    if (!current || !latest)
        return false;
    try {
        auto parts = [](const QString &version) {
            std::vector<qint64> out;
            for (const QString &part : version.split(QLatin1Char('.'))) {
                bool ok = false;
                const qint64 n = part.toLongLong(&ok);
                out.push_back(ok ? n : 0);
            }
            return out;
        };
        std::vector<qint64> a = parts(*current);
        std::vector<qint64> b = parts(*latest);
        const size_t n = std::max(a.size(), b.size());
        a.resize(n, 0);
        b.resize(n, 0);
        for (size_t i = 0; i < n; ++i) {
            if (a[i] != b[i])
                return b[i] > a[i];
        }
        return false;
    } catch (...) {
        return false;
    }
}

ProviderSplash::VersionFileRead ProviderSplash::readVersionFile(const nlohmann::json &file)
{
    if (!file.is_object())
        throw std::invalid_argument("the version file is not a JSON object");
    const auto status = file.find("statusCode");
    if (status == file.end() || !status->is_number() || *status != 200)
        return VersionFileRead::ignored;

    // The value under `key`, or null when it is missing or null.
    auto valueOf = [&file](const char *key) -> const nlohmann::json * {
        const auto it = file.find(key);
        return it == file.end() || it->is_null() ? nullptr : &*it;
    };
    // The read helpers return false only for a value of the wrong type and then leave the field
    // alone. A missing or null key is no error: it resets the field to null, an empty list or the
    // given default, so an older value does not survive.
    auto readText = [&](const char *key, std::optional<QString> &field) {
        const nlohmann::json *v = valueOf(key);
        if (v && !v->is_string())
            return false;
        field = v ? textOf(*v) : std::nullopt;
        return true;
    };
    auto readFlag = [&](const char *key, bool &field, bool whenMissing) {
        const nlohmann::json *v = valueOf(key);
        if (v && !v->is_boolean())
            return false;
        field = v ? v->get<bool>() : whenMissing;
        return true;
    };
    auto readList = [&](const char *key, QStringList &field) {
        const nlohmann::json *v = valueOf(key);
        if (!v) {
            field.clear();
            return true;
        }
        if (!v->is_array())
            return false;
        // Items are gathered aside, so a list with one wrong item leaves the field as it was
        // instead of half filled.
        QStringList items;
        for (const nlohmann::json &item : *v) {
            if (!item.is_string())
                return false;
            items.append(QString::fromStdString(item.get<std::string>()));
        }
        field = items;
        return true;
    };

    // The && chain stops at the first failure, so the order of the calls decides what is kept. If
    // whatsNew is a plain string, the version, forceUpdate, notice and banner are already written,
    // while whatsNew and the flags after it keep their values.
    const bool complete = readText("latestAppVersion", m_latestAppVersion)
        && readFlag("forceUpdate", m_forceUpdate, false) && readText("updateNotice", m_updateNotice)
        && readText("bannerImg", m_bannerImg) && readList("whatsNew", m_whatsNew)
        && readFlag("showElectionResult", m_showElectionResult, true)
        && readFlag("showOverviewMap", m_showOverviewMap, true)
        && readFlag("showElectionService", m_showElectionService, true)
        && readFlag("allowVoterListPublic", m_allowVoterListPublic, false);
    return complete ? VersionFileRead::complete : VersionFileRead::stopped;
}
