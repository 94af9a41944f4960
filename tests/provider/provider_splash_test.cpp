/*
 * Tests ProviderSplash in two parts: rules that need no network, such as comparing versions and
 * reading a version file, and whole start-up runs on a screen stack. A run looks at the
 * connection, probes the service's root, reads the version file and, given a stored token, loads
 * the session; it ends with Home, SignIn or UpdatePage in place of the splash. Providers, the
 * current stack, the print sink and the probe limit are shared by the whole process, so the
 * fixture sets them up and clears them around each test. Several runs also follow the watch that
 * asks the root again after the service was lost.
 */
#include "provider/provider_splash.h"

#include "api/http.h"
#include "api/network_access.h"
#include "platform/clock.h"
#include "platform/connectivity.h"
#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "service/feedback.h"
#include "service/local_save.h"
#include "service/navigation.h"
#include "service/print.h"
#include "support/manual_delay.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Sets the application version, a value of the whole process, for as long as the object lives and
// then puts the earlier one back.
struct VersionScope {
    // The old version is read in the initializer list, before the body overwrites it.
    explicit VersionScope(const QString &version) : old(QCoreApplication::applicationVersion())
    {
        QCoreApplication::setApplicationVersion(version);
    }
    ~VersionScope() { QCoreApplication::setApplicationVersion(old); }
    QString old;
};

// Makes a factory whose pages carry the given object name, by which a test knows the screen on
// top. The pointer is kept, not the text, so the name must outlive the factory, as a string
// literal does.
std::function<QObject *()> named(const char *name)
{
    return [name] {
        auto *page = new QObject;
        page->setObjectName(QLatin1String(name));
        return page;
    };
}

// ------------------------------------------------------------------ pure rules

TEST(ProviderSplashRules, IsUpdateAvailable)
{
    const std::optional<QString> none;
    auto v = [](const char *text) { return std::optional<QString>(QString::fromLatin1(text)); };
    // Versions are compared part by part as numbers, and a missing part counts 0. So 1.2 against
    // 1.2.1 is 0 against 1 in the third part, an update, while 1.2.0 against 1.2 is equal and
    // none. If either version is missing, the answer is false.
    const struct {
        std::optional<QString> current, latest;
        bool expected;
    } cases[] = {
        {v("1.2.10"), v("1.2.9"), false},
        {v("1.2"), v("1.2.1"), true},
        {v("1.2.0"), v("1.2"), false},
        {v("1.3.0+5"), v("1.3.0"), false}, // "0+5" counts 0
        {v("1.0.0"), none, false},
        {none, v("2.0.0"), false},
        {v("1.0.0"), v("1.0.0"), false},
        {v("1.0.0"), v("9.9.0"), true},
        {v("2.0.0"), v("1.9.9"), false},
        {v("1.beta.0"), v("1.0.1"), true}, // "beta" counts 0
        {v("1..2"), v("1.0.2"), false},    // an empty part counts 0
        {v("1.9"), v("1.10"), true},       // numbers, not text
    };
    for (const auto &c : cases)
        EXPECT_EQ(ProviderSplash::isUpdateAvailable(c.current, c.latest), c.expected)
            << c.current.value_or(QStringLiteral("<none>")).toStdString() << " -> "
            << c.latest.value_or(QStringLiteral("<none>")).toStdString();
}

// The fields read from a version file, to compare in one go.
struct Snapshot {
    std::optional<QString> latest;
    bool force;
    std::optional<QString> notice;
    std::optional<QString> banner;
    QStringList whatsNew;
    // Snapshots are filled by position, here and in the table below, so the order of the members
    // matters: two flags swapped would still compile.
    bool result, overview, service, publicList;
    bool operator==(const Snapshot &) const = default;
};

Snapshot snapshot(const ProviderSplash &p)
{
    return {p.latestAppVersion(), p.forceUpdate(),       p.updateNotice(),        p.bannerImg(),
            p.whatsNew(),         p.showElectionResult(), p.showOverviewMap(), p.showElectionService(),
            p.allowVoterListPublic()};
}

// GoogleTest prints a Snapshot with this when a comparison fails, and finds it because it shares
// the type's namespace. The flags follow the member order: flags=1110 means that only the public
// list is off.
std::ostream &operator<<(std::ostream &os, const Snapshot &s)
{
    return os << s.latest.value_or(QStringLiteral("<none>")).toStdString() << " force=" << s.force
              << " notice=" << s.notice.value_or(QStringLiteral("<none>")).toStdString()
              << " banner=" << s.banner.value_or(QStringLiteral("<none>")).toStdString()
              << " whatsNew=" << s.whatsNew.join(QLatin1Char('|')).toStdString() << " flags=" << s.result
              << s.overview << s.service << s.publicList;
}

// Each case reads a complete file first and its own file second. An ignored file changes nothing.
// A complete one sets every field, with defaults for missing or null keys. A stopped one has
// written the fields before the bad key and leaves that field and the later ones as they were.
TEST(ProviderSplashRules, ReadsTheVersionFileKeyByKey)
{
    using R = ProviderSplash::VersionFileRead;
    // What a provider looks like after reading a complete file with every flag off.
    const char *before = R"({"statusCode": 200, "latestAppVersion": "1.1.0", "forceUpdate": true,
        "updateNotice": "আগের নোটিশ", "bannerImg": "https://cdn.example/old.png", "whatsNew": ["পুরোনো"],
        "showElectionResult": false, "showOverviewMap": false, "showElectionService": false,
        "allowVoterListPublic": false})";
    // Apart from the public list flag, each value differs from the default for a missing key, so
    // the table can tell a field that was kept from one that was reset.
    const Snapshot previous{QStringLiteral("1.1.0"), true, QStringLiteral("আগের নোটিশ"),
                            QStringLiteral("https://cdn.example/old.png"), {QStringLiteral("পুরোনো")},
                            false, false, false, false};
    // The provider's own key order decides what a stop leaves behind. With latestAppVersion
    // "2.0.0" and forceUpdate "yes", the version becomes 2.0.0, reading stops, and forceUpdate
    // stays true from the file before. The old notice, banner, list and flags stay too, although
    // the new file has showOverviewMap true.
    const struct {
        const char *name;
        const char *file;
        R outcome;
        // whatsNew is replaced as a whole: when its second item is the number 2, the old list
        // stays and the good first item is not taken.
        Snapshot after;
    } cases[] = {
        {"status as text is ignored", R"({"statusCode": "200", "latestAppVersion": "9.0.0", "showOverviewMap": true})",
         R::ignored, previous},
        {"another status is ignored", R"({"statusCode": 404, "latestAppVersion": "9.0.0"})", R::ignored, previous},
        {"no status is ignored", R"({"latestAppVersion": "9.0.0"})", R::ignored, previous},
        {"status 200.0 is the number 200", R"({"statusCode": 200.0, "latestAppVersion": "2.0.0"})", R::complete,
         {QStringLiteral("2.0.0"), false, std::nullopt, std::nullopt, {}, true, true, true, false}},
        {"missing flags: three on, the public list off", R"({"statusCode": 200})", R::complete,
         {std::nullopt, false, std::nullopt, std::nullopt, {}, true, true, true, false}},
        {"nulls take the defaults",
         R"({"statusCode": 200, "latestAppVersion": null, "forceUpdate": null, "whatsNew": null,
             "showElectionResult": null, "allowVoterListPublic": null})",
         R::complete, {std::nullopt, false, std::nullopt, std::nullopt, {}, true, true, true, false}},
        {"every key",
         R"({"statusCode": 200, "latestAppVersion": "1.4.2", "forceUpdate": true, "updateNotice": "হালনাগাদ করুন",
             "bannerImg": "", "whatsNew": ["এক", "দুই"], "showElectionResult": true, "showOverviewMap": false,
             "showElectionService": true, "allowVoterListPublic": true, "extra": [1, 2]})",
         R::complete,
         {QStringLiteral("1.4.2"), true, QStringLiteral("হালনাগাদ করুন"), QString(),
          {QStringLiteral("এক"), QStringLiteral("দুই")}, true, false, true, true}},
        {"a wrong type stops at that key",
         R"({"statusCode": 200, "latestAppVersion": "2.0.0", "forceUpdate": "yes", "updateNotice": "নতুন",
             "showOverviewMap": true})",
         R::stopped,
         {QStringLiteral("2.0.0"), true, QStringLiteral("আগের নোটিশ"), QStringLiteral("https://cdn.example/old.png"),
          {QStringLiteral("পুরোনো")}, false, false, false, false}},
        {"a list item that is not text stops the list",
         R"({"statusCode": 200, "latestAppVersion": "2.0.0", "whatsNew": ["এক", 2], "showElectionResult": true})",
         R::stopped,
         {QStringLiteral("2.0.0"), false, std::nullopt, std::nullopt, {QStringLiteral("পুরোনো")}, false, false, false,
          false}},
        {"a flag given as a number stops there",
         R"({"statusCode": 200, "showElectionResult": true, "showOverviewMap": 1, "showElectionService": true})",
         R::stopped,
         {std::nullopt, false, std::nullopt, std::nullopt, {}, true, false, false, false}},
        {"a version given as a number stops at once", R"({"statusCode": 200, "latestAppVersion": 2})", R::stopped,
         previous},
    };
    for (const auto &c : cases) {
        ProviderSplash p;
        // The starting state is checked as well, because the expected values of the ignored and
        // stopped cases build on it.
        ASSERT_EQ(p.readVersionFile(nlohmann::json::parse(before)), R::complete);
        ASSERT_EQ(snapshot(p), previous);
        EXPECT_EQ(p.readVersionFile(nlohmann::json::parse(c.file)), c.outcome) << c.name;
        EXPECT_EQ(snapshot(p), c.after) << c.name;
    }
}

// Before any file is read the public list flag is on too, whereas a complete file without that key
// turns it off. The internet is not taken as available until it has been looked at.
TEST(ProviderSplashRules, FlagsAreOnUntilAFileIsRead)
{
    ProviderSplash p;
    EXPECT_TRUE(p.showElectionResult());
    EXPECT_TRUE(p.showOverviewMap());
    EXPECT_TRUE(p.showElectionService());
    EXPECT_TRUE(p.allowVoterListPublic());
    EXPECT_FALSE(p.isInternetAvailable());
    EXPECT_FALSE(p.appNameVersion().has_value());
}

// Such a document throws instead of returning ignored, even the bare number 200. A start-up run
// survives this, as the list among the unusable version files further down shows.
TEST(ProviderSplashRules, AVersionFileThatIsNotAnObjectIsAFailure)
{
    ProviderSplash p;
    for (const char *doc : {"[1, 2]", "\"text\"", "200"})
        EXPECT_THROW(p.readVersionFile(nlohmann::json::parse(doc)), std::invalid_argument) << doc;
}

TEST(ProviderSplashRules, StartBanner)
{
    const QString banner = ProviderSplash::startBanner({QStringLiteral("Velmora"), QStringLiteral("velmora"),
                                                        QStringLiteral("1.0.0")},
                                                       QDate(2026, 2, 5));
    const QStringList lines = banner.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 4);
    // The colour code opens the first line and the reset code ends the last, so all four lines
    // print in one colour and the text after them does not.
    EXPECT_EQ(lines[0], QStringLiteral("\x1b[36m---- Velmora | 1.0.0 | 05 Feb 2026 ----"));
    EXPECT_EQ(lines[1], QStringLiteral("---- Developed by :----"));
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral("\x1b[0m")));
}

// ------------------------------------------------------------------ start-up runs

class SplashRun : public ::testing::Test
{
protected:
    // The stack is made current and the screens are set before any run needs them, and the splash
    // is pushed last, onto that stack. Every test starts with newly registered providers.
    void SetUp() override
    {
        AppRoot::reset();
        AppRoot::registerProvider<ProviderSplash>();
        AppRoot::registerProvider<ProviderAuth>();
        ScreenStack::setCurrent(&stack);
        ProviderSplash::setScreens({named("Home"), named("SignIn"), named("UpdatePage")});
        // Keeps the console channel only. The sink captures this, so TearDown has to take it off
        // before the fixture goes.
        Print::setSink([this](Print::Channel channel, const QString &text) {
            if (channel == Print::Channel::console)
                console.append(text);
        });
        pushSplash();
    }
    void TearDown() override
    {
        // Connections are closed and the events this causes are handled while the providers and
        // the sink are still in place.
        ApiNetwork::manager().clearConnectionCache();
        QCoreApplication::processEvents();
        Print::setSink({});
        ProviderSplash::setScreens({});
        // The probe limit is static and would otherwise carry over from the test that shortens it
        // to 100 ms.
        ProviderSplash::resetServerProbeLimit();
        AppRoot::reset();
    }

    // Starts the service on the first call; later calls return the running one and ignore their
    // options. A test that needs options must pass them on its first call.
    TestService &service(TestService::Options options = {})
    {
        if (!env.service)
            env.startService(options);
        return *env.service;
    }
    // Looked up anew on each call, because some tests reset AppRoot and register new providers
    // halfway.
    ProviderSplash &provider() { return AppRoot::read<ProviderSplash>(); }
    QString top() const { return stack.top() ? stack.top()->objectName() : QString(); }

    // splash is a QPointer and turns null by itself when the page is deleted, which one test waits
    // for.
    QObject *pushSplash()
    {
        auto *page = new QObject;
        page->setObjectName(QStringLiteral("Splash"));
        stack.push(page);
        splash = page;
        return page;
    }
    // Runs the splash's start-up work and waits until a next screen is on top.
    void runUntilScreen(const QString &expected)
    {
        // The completion and the change of page are waited for one after the other, each with its
        // own message. A failed ASSERT leaves this helper only, not the test that called it.
        bool finished = false;
        provider().initiate(splash, [&] { finished = true; });
        ASSERT_TRUE(waitUntil([&] { return finished; })) << "start-up did not finish";
        ASSERT_TRUE(waitUntil([&] { return top() == expected; })) << "on top: " << top().toStdString();
        // Runs notifications put off until after the frame, so a test that counts changes
        // afterwards counts only its own.
        AfterFrame::flush();
    }
    // The shown text joins title and message with a colon, which is why the tests compare one
    // string for each snack bar.
    std::vector<std::string> snackBars() const
    {
        std::vector<std::string> out;
        for (const auto &s : feedback.snackBars)
            out.push_back(s.shownText().toStdString());
        return out;
    }

    // Declared first, so the environment is set up before the other members and outlives them.
    TestEnv env;
    VersionScope version{QStringLiteral("1.0.0")};
    RecordingFeedback feedback;
    FakeConnectivity network;
    ScreenStack stack;
    QPointer<QObject> splash;
    QStringList console;
};

// The service is up although the network is reported as gone, so the empty request list shows that
// the run did not even try.
TEST_F(SplashRun, OfflineWithoutTokenGoesToSignInWithoutARequest)
{
    TestService &s = service();
    network.setConnections({ConnectionKind::none});
    runUntilScreen(QStringLiteral("SignIn"));

    EXPECT_TRUE(s.requests().empty());
    ASSERT_EQ(snackBars(), std::vector<std::string>{"ইন্টারনেট সংযোগ নেই: অ্যাপ অফলাইন মোডে চলছে..."});
    EXPECT_EQ(feedback.snackBars[0].type, AlertType::error);
    EXPECT_FALSE(provider().isInternetAvailable());
    EXPECT_TRUE(provider().showElectionResult() && provider().showOverviewMap() && provider().showElectionService()
                && provider().allowVoterListPublic());
    // The next screen has taken the place of the splash instead of lying on top of it.
    EXPECT_EQ(stack.size(), 1);
}

// Offline, a token alone is not enough to go Home: without a kept session the user stays at
// sign-in and is told why. The token is not erased, so a later start can still use it.
TEST_F(SplashRun, OfflineATokenWithoutAKeptSessionStaysAtSignInWithANotice)
{
    TestService &s = service();
    HiveDatabase::initialize();
    LocalSave::set(QStringLiteral("accessToken"), QStringLiteral("stored-token"));
    network.setConnections({ConnectionKind::none});
    runUntilScreen(QStringLiteral("SignIn"));
    EXPECT_TRUE(s.requests().empty());
    EXPECT_EQ(provider().accessToken(), QStringLiteral("stored-token"));
    EXPECT_EQ(LocalSave::get(QStringLiteral("accessToken")), QStringLiteral("stored-token"));
    EXPECT_EQ(AppRoot::read<ProviderAuth>().signInNotice(), NoReplyText::server);
    EXPECT_TRUE(AppRoot::read<ProviderAuth>().isOnlyVisitor());
}

TEST_F(SplashRun, OfflineStartAsksTheServiceOnceTheNetworkIsBack)
{
    // With this in place delays pass only when a test advances them, and Delay::pending() tells
    // how many are waiting.
    ManualDelay delay;
    TestService &s = service();
    network.setConnections({ConnectionKind::none});
    runUntilScreen(QStringLiteral("SignIn"));
    EXPECT_TRUE(provider().isWatchingServer());
    EXPECT_EQ(Delay::pending(), 0) << "nothing to ask without a network";

    // The spy is attached before the network returns, so the signal cannot be missed. The change
    // of connection by itself leads to the one request to the root, without a recheck having been
    // scheduled.
    QSignalSpy back(&provider(), &ProviderSplash::serverBack);
    network.setConnections({ConnectionKind::wifi});
    ASSERT_TRUE(waitUntil([&] { return back.count() == 1; }));
    EXPECT_EQ(s.requestsTo("/").size(), 1u);
    EXPECT_TRUE(provider().isServerAvailable());
    EXPECT_FALSE(provider().isWatchingServer());
}

TEST_F(SplashRun, AnEmptyTokenCountsAsNone)
{
    service();
    LocalSave::set(QStringLiteral("accessToken"), QString());
    int loads = 0;
    // The loader would report success, so loads staying 0 shows that the session was never asked
    // for, not that it was refused.
    AppRoot::read<ProviderAuth>().setSessionLoader([&](QObject *, std::function<void(bool)> done) {
        ++loads;
        done(true);
    });
    runUntilScreen(QStringLiteral("SignIn"));
    EXPECT_EQ(loads, 0);
}

TEST_F(SplashRun, AFailedSessionLoadLeadsToSignInAndKeepsTheToken)
{
    service();
    LocalSave::set(QStringLiteral("accessToken"), QStringLiteral("stale-token"));
    AppRoot::read<ProviderAuth>().setSessionLoader([](QObject *, std::function<void(bool)> done) {
        // Answers on a later turn of the event loop, as a real request would. done is copied into
        // the lambda because the parameter is gone by then.
        QTimer::singleShot(0, [done] { done(false); });
    });
    runUntilScreen(QStringLiteral("SignIn"));
    // A failed load does not sign the user out: the stored token is left as it was.
    EXPECT_EQ(LocalSave::get(QStringLiteral("accessToken")), QStringLiteral("stale-token"));
}

// Having a network and reaching the service are two separate states: the first is true here, the
// second false. With the root failing, the version file is not asked for, so the flags keep their
// starting values.
TEST_F(SplashRun, ServiceDownSkipsTheVersionFile)
{
    TestService &s = service();
    s.setFailure("/", TestService::Failure::Unavailable);
    runUntilScreen(QStringLiteral("SignIn"));

    EXPECT_EQ(s.requestsTo("/").size(), 1u);
    EXPECT_TRUE(s.requestsTo("/files/velmora/version.json").empty());
    EXPECT_EQ(snackBars(), std::vector<std::string>{"সার্ভার ডাউন হয়েছে: অ্যাপ অফলাইন মোডে চলছে..."});
    EXPECT_TRUE(provider().isInternetAvailable());
    EXPECT_FALSE(provider().isServerAvailable());
    EXPECT_TRUE(provider().allowVoterListPublic());
}

// Two starts in one test. The first, with the service up, keeps the session; the second finds the
// service down and opens Home from what was kept. Delays are then advanced by hand until the
// service is back and the session is loaded afresh.
TEST_F(SplashRun, ServiceDownAKeptSessionGoesHomeAsItsUserAndLoadsAgainOnceTheServiceIsBack)
{
    ManualDelay delay;
    TestService &s = service();
    HiveDatabase::initialize();
    LocalSave::set(QStringLiteral("accessToken"), QStringLiteral("vlm-contributor-8b24f06e15"));
    runUntilScreen(QStringLiteral("Home")); // with the service: the session is kept
    ProviderAuth &auth = AppRoot::read<ProviderAuth>();
    // Taken as a value of its own, because the reset below removes the provider it came from and
    // it is compared again later.
    const auto areas = auth.contributors();
    ASSERT_EQ(areas->size(), 2u);

    // The next start finds the service down.
    AppRoot::reset();
    // Newly registered providers know nothing of the first run, as after a restart of the app.
    // What carries over is the stored token and the box.
    AppRoot::registerProvider<ProviderSplash>();
    AppRoot::registerProvider<ProviderAuth>();
    s.setFailure("/", TestService::Failure::Unavailable);
    // The requests and the snack bars of the first run are dropped, so the checks below see the
    // second run alone.
    s.clearRequests();
    feedback.snackBars.clear();
    pushSplash();
    runUntilScreen(QStringLiteral("Home"));
    ProviderAuth &kept = AppRoot::read<ProviderAuth>();
    // The session request would fail as well: it is never sent.
    EXPECT_TRUE(s.requestsTo("/api/auth/user").empty());
    EXPECT_TRUE(kept.isKeptSession());
    EXPECT_EQ(kept.role(), QStringList{QStringLiteral("ROLE_CONTRIBUTOR")});
    EXPECT_EQ(kept.userName(), QStringLiteral("ফারহানা আক্তার"));
    EXPECT_EQ(kept.userId(), 2045);
    EXPECT_EQ(kept.contributors(), areas);
    const QString serverDown = ProviderSplash::serverDownTitle + QStringLiteral(": ") + ProviderSplash::offlineText;
    EXPECT_EQ(snackBars(), std::vector<std::string>{serverDown.toStdString()});
    EXPECT_TRUE(provider().isWatchingServer());

    // Still down at the next look, a little later.
    s.clearRequests();
    // Passing one full interval makes the waiting recheck due. It fails again, and exactly one new
    // recheck has to take its place.
    delay.advance(int(ProviderSplash::serverRecheckInterval.count()));
    ASSERT_TRUE(waitUntil([&] { return s.requestsTo("/").size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return Delay::pending() == 1; })) << "asked again later";
    EXPECT_TRUE(kept.isKeptSession());

    // Back: the session comes from the service, without a restart.
    s.clearFailures();
    QSignalSpy back(&provider(), &ProviderSplash::serverBack);
    delay.advance(int(ProviderSplash::serverRecheckInterval.count()));
    // Waits for the session and not for the signal, because the session is loaded after the
    // service has answered. Once it is no longer the kept one, the signal and both session
    // requests can be counted.
    ASSERT_TRUE(waitUntil([&] { return !kept.isKeptSession(); }));
    EXPECT_EQ(back.count(), 1);
    EXPECT_EQ(s.requestsTo("/api/auth/user").size(), 1u);
    EXPECT_EQ(s.requestsTo("/api/user/profile/2045").size(), 1u);
    EXPECT_FALSE(provider().isWatchingServer());
    EXPECT_EQ(Delay::pending(), 0);
    EXPECT_EQ(top(), QStringLiteral("Home"));
}

// The reply's headers take 500 ms and the limit is 100 ms, so the run gives up on the probe and
// treats the service as down, with the same snack bar as for a failing root.
TEST_F(SplashRun, AServiceProbeThatTakesTooLongCountsAsDown)
{
    TestService &s = service();
    ProviderSplash::setServerProbeLimit(100ms);
    s.setFailure("/", TestService::Failure::SlowHeaders, 500);
    runUntilScreen(QStringLiteral("SignIn"));
    EXPECT_FALSE(provider().isServerAvailable());
    EXPECT_EQ(snackBars(), std::vector<std::string>{"সার্ভার ডাউন হয়েছে: অ্যাপ অফলাইন মোডে চলছে..."});
}

TEST_F(SplashRun, TheProbeIsPlainAndTheVersionFileIsRead)
{
    TestService &s = service();
    // A token is stored so that its absence from the probe means something: the probe must carry
    // neither the token nor a content type.
    LocalSave::set(QStringLiteral("accessToken"), QStringLiteral("secret-token"));
    AppRoot::read<ProviderAuth>().setSessionLoader([](QObject *, std::function<void(bool)> done) { done(false); });
    runUntilScreen(QStringLiteral("SignIn"));

    const auto probes = s.requestsTo("/");
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(probes[0].header("Authorization"), "");
    EXPECT_EQ(probes[0].header("Content-Type"), "");
    ASSERT_EQ(s.requestsTo("/files/velmora/version.json").size(), 1u);
    EXPECT_TRUE(provider().isServerAvailable());
    // Equal to the version the fixture sets, so there is no update to offer.
    EXPECT_EQ(provider().latestAppVersion(), QStringLiteral("1.0.0"));
    EXPECT_FALSE(provider().updateAvailable());
    EXPECT_TRUE(feedback.snackBars.empty());
    EXPECT_TRUE(feedback.alerts.empty());
}

TEST_F(SplashRun, ANewerVersionOpensTheUpdatePage)
{
    // Options count only when the service starts, so they are handed to the first service() call
    // of the test.
    TestService::Options options;
    options.updateAvailable = true;
    options.forceUpdate = true;
    service(options);
    // 9.9.0 is above the fixture's 1.0.0, so the update page comes up in place of SignIn.
    runUntilScreen(QStringLiteral("UpdatePage"));
    EXPECT_TRUE(provider().updateAvailable());
    EXPECT_TRUE(provider().forceUpdate());
    EXPECT_EQ(provider().latestAppVersion(), QStringLiteral("9.9.0"));
    EXPECT_EQ(provider().whatsNew().size(), 3);
    EXPECT_EQ(stack.size(), 1);
}

TEST_F(SplashRun, UnusableVersionFilesLeadOnWithoutAnUpdate)
{
    const struct {
        const char *body;
        // Tells whether the public list flag keeps its starting value, true. A file that is read
        // to its end without that key turns it off, so this flag separates a complete read from
        // all the failed ones.
        bool flagsKept;
    } cases[] = {
        {R"({"statusCode": "200", "latestAppVersion": "9.9.0", "showOverviewMap": false})", true},
        {R"([{"statusCode": 200}])", true},
        {"not json at all", true},
        {R"({"statusCode": 200, "latestAppVersion": "9.9.0", "forceUpdate": "no"})", true},
        {R"({"statusCode": 200, "latestAppVersion": "1.0.0"})", false},
    };
    TestService &s = service();
    for (const auto &c : cases) {
        // New providers for each body, so that every case begins with the starting flags and not
        // with what the case before has left.
        AppRoot::reset();
        AppRoot::registerProvider<ProviderSplash>();
        AppRoot::registerProvider<ProviderAuth>();
        s.setVersionFile(std::string(c.body));
        pushSplash();
        runUntilScreen(QStringLiteral("SignIn"));
        // In the fourth case the version 9.9.0 is read before the wrong forceUpdate stops the
        // file, and still no update is offered.
        EXPECT_FALSE(provider().updateAvailable()) << c.body;
        EXPECT_EQ(provider().allowVoterListPublic(), c.flagsKept) << c.body;
        EXPECT_TRUE(provider().showOverviewMap()) << c.body;
    }
    EXPECT_TRUE(feedback.alerts.empty());
}

TEST_F(SplashRun, TheStartBannerAndVersionTextArePrinted)
{
    service();
    // Set before the run, as both the date in the banner and the year in the footer come from it.
    // Being offline does not keep the banner from being printed.
    Clock::setNow(QDateTime(QDate(2026, 2, 5), QTime(10, 0)));
    network.setConnections({ConnectionKind::none});
    runUntilScreen(QStringLiteral("SignIn"));
    ASSERT_EQ(console.size(), 1);
    EXPECT_TRUE(console[0].startsWith(QStringLiteral("\x1b[36m---- ") + QCoreApplication::applicationName()
                                      + QStringLiteral(" | 1.0.0 | 05 Feb 2026 ----\n")))
        << console[0].toStdString();
    EXPECT_EQ(provider().appNameVersion(), QStringLiteral("Velmora - v1.0.0\n") + AppInfo::footerNote());
    EXPECT_TRUE(provider().appNameVersion()->contains(QStringLiteral("© 2026 Velmora")));
}

// The connection is followed by the provider and not by the page, so its state stays right after
// the splash is gone. The user gets no snack bar then, as there is no splash to show it for.
TEST_F(SplashRun, ConnectivityKeepsBeingFollowedAfterTheSplashHasGone)
{
    service();
    runUntilScreen(QStringLiteral("SignIn"));
    // Waits until the page has really been deleted, not just taken off the stack.
    ASSERT_TRUE(waitUntil([&] { return splash.isNull(); }));
    ASSERT_TRUE(provider().isInternetAvailable());
    feedback.snackBars.clear();

    QSignalSpy changed(&provider(), &ProviderBase::changed);
    network.setConnections({ConnectionKind::none});
    // The value itself changes at once; only the notification is put off.
    EXPECT_FALSE(provider().isInternetAvailable());
    EXPECT_EQ(changed.count(), 0); // notified after the next frame
    AfterFrame::flush();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(feedback.snackBars.empty());

    network.setConnections({ConnectionKind::mobile});
    EXPECT_TRUE(provider().isInternetAvailable());
}

// Each call of initiate() adds a listener and none is removed at the end of a run. After three
// runs one change of connection is handled three times, hence the three notifications.
TEST_F(SplashRun, EveryRunAddsOneMoreConnectivityListener)
{
    service();
    const int before = Connectivity::listenerCount();
    for (int run = 0; run < 3; ++run) {
        // The first run uses the page pushed in SetUp; the later ones need a new splash, since the
        // one before was replaced.
        if (run > 0)
            pushSplash();
        runUntilScreen(QStringLiteral("SignIn"));
    }
    EXPECT_EQ(Connectivity::listenerCount(), before + 3);
    QSignalSpy changed(&provider(), &ProviderBase::changed);
    network.setConnections({ConnectionKind::none});
    AfterFrame::flush();
    EXPECT_EQ(changed.count(), 3);
    EXPECT_FALSE(provider().isInternetAvailable());
}

// The same offline state is checked twice, first for an object that is not on the stack and then
// for the splash. The object passed in decides whether the user is told.
TEST_F(SplashRun, AnOfflineSnackBarOnlyWhileTheSplashIsDisplayed)
{
    service();
    network.setConnections({ConnectionKind::none});
    QObject elsewhere; // not on the stack
    provider().checkInternetStatus(&elsewhere);
    EXPECT_TRUE(feedback.snackBars.empty());
    provider().checkInternetStatus(splash);
    EXPECT_EQ(feedback.snackBars.size(), 1u);
}

TEST_F(SplashRun, ALaterProbeSupersedesAnEarlierOne)
{
    TestService &s = service();
    // The first probe answers 200, but late; the second answers 503 at once.
    s.setFailure("/", TestService::Failure::SlowHeaders, 400);
    bool firstDone = false, secondDone = false;
    provider().checkServerStatus(splash, [&] { firstDone = true; });
    // The first probe must have reached the service before the failure is changed, or it would get
    // the 503 as well.
    ASSERT_TRUE(waitUntil([&] { return s.requestsTo("/").size() == 1; }));
    s.setFailure("/", TestService::Failure::Unavailable);
    provider().checkServerStatus(splash, [&] { secondDone = true; });
    ASSERT_TRUE(waitUntil([&] { return secondDone; }));
    EXPECT_FALSE(provider().isServerAvailable());
    // Let the first reply arrive: it writes nothing.
    QElapsedTimer t;
    t.start();
    // Used for its waiting, not its result: it lasts about 700 ms, past the 400 ms after which the
    // first reply comes, and well within its own limit of 1500 ms.
    waitUntil([&] { return t.elapsed() > 700; }, 1500);
    // Unlike a superseded seat load in ProviderResult, a superseded probe does not call its
    // completion at all.
    EXPECT_FALSE(firstDone);
    EXPECT_FALSE(provider().isServerAvailable());
}

// With no version set the run ends before the banner, the first request and the change of page,
// and its completion is not called.
TEST_F(SplashRun, WithoutVersionInformationTheRunStops)
{
    TestService &s = service();
    // Overwrites the version set by the fixture's VersionScope, which still puts the original one
    // back at the end.
    QCoreApplication::setApplicationVersion(QString());
    bool finished = false;
    provider().initiate(splash, [&] { finished = true; });
    QCoreApplication::processEvents();
    EXPECT_FALSE(finished);
    EXPECT_TRUE(console.isEmpty());
    EXPECT_TRUE(s.requests().empty());
    EXPECT_EQ(top(), QStringLiteral("Splash"));
}

} // namespace

// The watch is not tied to start-up: any request that cannot reach the service starts it, and any
// request that gets an answer brings the next look at the root forward.
TEST_F(SplashRun, AnyRequestThatLosesTheServiceStartsTheWatchAndAnAnswerEndsItAtOnce)
{
    ManualDelay delay;
    service();
    runUntilScreen(QStringLiteral("SignIn"));
    ASSERT_TRUE(provider().isServerAvailable());
    ASSERT_FALSE(provider().isWatchingServer());

    // Sends an ordinary request that has nothing to do with the provider. It only has to end, with
    // a reply or without; the encoded body in the address is a pair of braces.
    const auto ask = [&] {
        bool done = false;
        Http::get(nullptr, QStringLiteral("/api/test/reply?body=%7B%7D"), nullptr, [&](Http::Reply) { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
    };
    // Mid-session the service goes away: a screen's request finds it gone.
    const int port = env.service->port();
    // The port was noted before this, because the next service has to listen on the same one to be
    // found again.
    env.service.reset();
    // Drops connections still open to the ended service, so the next request has to connect anew
    // and notices that nobody answers.
    ApiNetwork::manager().clearConnectionCache();
    ask();
    EXPECT_TRUE(provider().isWatchingServer());
    EXPECT_FALSE(provider().isServerAvailable());
    EXPECT_EQ(Delay::pending(), 1) << "the root is asked again later";

    // Another request gets an answer before that recheck is due: the root is asked at once.
    env.service = std::make_unique<TestService>();
    env.service->start("127.0.0.1", port);
    TestService &s = *env.service;
    // Attached before the request whose answer ends the watch, so the signal cannot come too early
    // to be counted.
    QSignalSpy back(&provider(), &ProviderSplash::serverBack);
    ask();
    ASSERT_TRUE(waitUntil([&] { return back.count() == 1; }));
    EXPECT_EQ(s.requestsTo("/").size(), 1u);
    EXPECT_TRUE(provider().isServerAvailable());
    EXPECT_FALSE(provider().isWatchingServer());
    // Passes the time at which the earlier recheck would have been due. The count of root requests
    // stays at 1, so no second probe follows.
    delay.advance(int(ProviderSplash::serverRecheckInterval.count()));
    QCoreApplication::processEvents();
    EXPECT_EQ(s.requestsTo("/").size(), 1u) << "the due recheck has nothing left to ask";
}
