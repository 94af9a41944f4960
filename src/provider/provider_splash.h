#pragma once

// The observable start-up state, and the start-up work every Splash runs: the version
// text and start banner, the connectivity and service checks, the stored token, the
// remote version file with its feature flags, and the step to the next screen.
//
// The rest of the program reads the online flag, the version text and the four feature
// flags here. All four flags stay on until a version file has been read successfully.
//
// Operations that take a `context` take the screen that runs them (the splash, or the
// update page for "Continue"). Having waited, they navigate or raise a message only
// while that screen is displayed; their state changes happen regardless. The provider
// notifies only through refresh() (after the next frame).
#include "constant/app_info.h"
#include "provider/provider_base.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

class ProviderSplash : public ProviderBase
{
    Q_OBJECT
public:
    // The screens start-up leads to. The screens are widgets, so the UI installs their
    // factories (MyApp at start-up, or a test).
    struct Screens {
        std::function<QObject *()> home;
        std::function<QObject *()> signIn;
        std::function<QObject *()> updatePage;
        // A new Splash: sign-in and sign-out restart start-up on it.
        std::function<QObject *()> splash;
    };
    static void setScreens(Screens screens);
    static const Screens &screens();

    // The longest wait of the service probe (5 seconds; tests install a shorter one).
    static std::chrono::milliseconds serverProbeLimit();
    static void setServerProbeLimit(std::chrono::milliseconds limit);
    static void resetServerProbeLimit();

    // A plain GET of the service base URL (no headers, not through the API client, no
    // message), limited to serverProbeLimit(): `done(true)` on status 200. `done` runs once,
    // after the call has returned, unless `receiver` has gone by then.
    static void probeServer(QObject *receiver, std::function<void(bool available)> done);

    // While the service is not known to answer (start-up found it down, or could not ask
    // it without a network), it is asked again at every connectivity change that leaves
    // the device online, and every serverRecheckInterval() while it stays online.
    static constexpr std::chrono::milliseconds serverRecheckInterval{10000};

    // Texts of the two snack bars.
    static inline const QString offlineText = QStringLiteral("অ্যাপ অফলাইন মোডে চলছে...");
    static inline const QString noInternetTitle = QStringLiteral("ইন্টারনেট সংযোগ নেই");
    static inline const QString serverDownTitle = QStringLiteral("সার্ভার ডাউন হয়েছে");

    ProviderSplash();

    // "Velmora - v" + version + "\n" + footer note, once loadAppNameVersionInfo has run.
    const std::optional<QString> &appNameVersion() const { return m_appNameVersion; }
    const std::optional<QString> &accessToken() const { return m_accessToken; }
    bool isInternetAvailable() const { return m_isInternetAvailable; }
    // The same, read from the registered splash state (false while none is registered).
    static bool internetAvailable();
    bool isServerAvailable() const { return m_isServerAvailable; }
    // The last probe of the service root got no answer with status 200 (false before any probe).
    bool serverProbeFailed() const { return m_serverProbeFailed; }
    // The service is asked again until it answers (see serverRecheckInterval).
    bool isWatchingServer() const { return m_watchingServer; }
    // Someone found the service not answering after the probe said it did (the session
    // request, say): it counts as down and is watched until it answers.
    void noteServerUnreachable();
    const std::optional<PackageInfo> &packageInfo() const { return m_packageInfo; }

    // From the version file.
    const std::optional<QString> &latestAppVersion() const { return m_latestAppVersion; }
    bool forceUpdate() const { return m_forceUpdate; }
    const std::optional<QString> &updateNotice() const { return m_updateNotice; }
    const std::optional<QString> &bannerImg() const { return m_bannerImg; }
    const QStringList &whatsNew() const { return m_whatsNew; }
    bool updateAvailable() const { return m_updateAvailable; }
    bool showElectionResult() const { return m_showElectionResult; }
    bool showOverviewMap() const { return m_showOverviewMap; }
    bool showElectionService() const { return m_showElectionService; }
    bool allowVoterListPublic() const { return m_allowVoterListPublic; }

    // The start-up work of one splash screen. `done` (optional) runs when the run has
    // finished its own steps; the step to the next screen may still be under way. A
    // later run supersedes this one: the replies this one still waits for write nothing.
    void initiate(QObject *context, std::function<void()> done = {});

    void loadAppNameVersionInfo();
    // Sets the online flag from the connectivity in force; offline and displayed: the
    // snack bar "ইন্টারনেট সংযোগ নেই: অ্যাপ অফলাইন মোডে চলছে...".
    void checkInternetStatus(QObject *context);
    // A plain GET of the service base URL (no headers, not through the API client),
    // limited to serverProbeLimit(); available only on status 200. Not available and
    // displayed: the snack bar "সার্ভার ডাউন হয়েছে: অ্যাপ অফলাইন মোডে চলছে...".
    void checkServerStatus(QObject *context, std::function<void()> done = {});
    // Reads the version file and leads on to UpdatePage, Home or SignIn.
    void checkForUpdate(QObject *context, std::function<void()> done = {});
    // Replaces the whole screen stack with Home (a stored token whose session loads) or SignIn.
    void navigateToNextScreen(QObject *context);

    // True when `latest` names a newer version than `current` (dot-separated whole
    // numbers; a part that is not a whole number counts 0; the shorter is padded with 0).
    static bool isUpdateAvailable(const std::optional<QString> &current, const std::optional<QString> &latest);

    // How a version file was read into the fields.
    enum class VersionFileRead {
        ignored,  // "statusCode" is not the number 200: nothing read
        stopped,  // a value of the wrong type: the keys before it were read, the rest kept
        complete, // every key read
    };
    // Reads the keys in their order. Throws std::invalid_argument for a document that
    // is not a JSON object.
    VersionFileRead readVersionFile(const nlohmann::json &file);

    // The start banner (cyan), as printed to standard output.
    static QString startBanner(const PackageInfo &info, const QDate &today);

Q_SIGNALS:
    // The service answers again: a session that start-up had to take from this computer
    // can now be loaded from it. Emitted once per watch.
    void serverBack();

private:
    void watchServer();
    void scheduleRecheck();
    void recheckServer();

    static QObject *makeScreen(const std::function<QObject *()> &factory, const char *name);

    std::optional<QString> m_appNameVersion;
    std::optional<QString> m_accessToken;
    bool m_isInternetAvailable = false;
    bool m_isServerAvailable = false;
    bool m_serverProbeFailed = false;
    std::optional<QString> m_latestAppVersion;
    bool m_forceUpdate = false;
    std::optional<QString> m_updateNotice;
    std::optional<QString> m_bannerImg;
    QStringList m_whatsNew;
    bool m_updateAvailable = false;
    std::optional<PackageInfo> m_packageInfo;
    bool m_showElectionResult = true;
    bool m_showOverviewMap = true;
    bool m_showElectionService = true;
    bool m_allowVoterListPublic = true;

    // Generation numbers: a newer run, probe or version read makes the older one's reply stale.
    int m_run = 0;
    int m_probe = 0;
    int m_versionRead = 0;
    int m_recheck = 0;

    bool m_watchingServer = false;
    bool m_recheckRunning = false;
    bool m_recheckScheduled = false;
};
