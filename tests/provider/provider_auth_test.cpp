/*
 * Checks how ProviderAuth gains, keeps and ends a session: reading the user and profile replies,
 * opening a kept session when the service does not answer, taking a pasted token and signing out.
 * The Session fixture runs the providers against a local service, and newRun() replaces the
 * provider objects while the stores stay, which plays a restart. A usual test stores a token with
 * signInAs(), sets the online flag, calls load() and then compares what the provider shows, what
 * the stores hold and which messages were raised. The online flag has to be set again after
 * newRun(), since the splash that learned it is replaced.
 */
#include "api/service_watch.h"
#include "provider/provider_auth.h"

#include "api/http.h"
#include "api/network_access.h"
#include "platform/connectivity.h"
#include "platform/identity_service.h"
#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/provider_splash.h"
#include "sample_users.h"
#include "service/feedback.h"
#include "service/hive_database.h"
#include "service/local_save.h"
#include "service/navigation.h"
#include "service/print.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QFile>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

// The key under which LocalSave holds the token. Many tests check it because a failed load leaves
// the token in place, while a sign-out removes it.
const QString tokenKey = QStringLiteral("accessToken");

// Builds a screen factory whose objects carry the given name, which top() reads back to tell which
// screen is showing. The lambda keeps only the pointer, so the name has to be a string literal or
// something that lives as long.
std::function<QObject *()> named(const char *name)
{
    return [name] {
        auto *page = new QObject;
        page->setObjectName(QLatin1String(name));
        return page;
    };
}

// A row without an expected number must throw. Text counts when the whole of it is an integer, so
// "17" and "-3" pass, while " 17" with a leading blank does not. The number 17.0 is refused
// although its value is whole, because JSON reads it as a fraction. Null is refused here too; a
// caller that allows null has to check for it first.
TEST(ProviderAuthRules, WholeNumbers)
{
    const struct {
        const char *json;
        std::optional<qint64> expected;
    } cases[] = {
        {"17", 17},       {R"("17")", 17},   {R"("-3")", -3},   {"0", 0},
        {"null", {}},     {"17.0", {}},      {"17.5", {}},      {"true", {}},
        {R"("12a")", {}}, {R"("")", {}},     {R"(" 17")", {}},  {R"("1.5")", {}},
        {"[17]", {}},     {R"({"id":1})", {}},
    };
    for (const auto &c : cases) {
        const auto value = nlohmann::json::parse(c.json);
        if (c.expected) {
            EXPECT_EQ(ProviderAuth::wholeNumberOf(value, "userId"), *c.expected) << c.json;
        } else {
            EXPECT_THROW(ProviderAuth::wholeNumberOf(value, "userId"), SessionError) << c.json;
        }
    }
}

TEST(ProviderAuthRules, OnlyVisitorMeansTheOneRoleIsVisitor)
{
    // The rule needs a list of exactly one role, the visitor's. An empty list is therefore not a
    // visitor, although a fresh session, which starts with that role, is one.
    struct Case {
        QStringList roles;
        bool onlyVisitor;
    };
    const std::vector<Case> cases = {
        {{QStringLiteral("ROLE_VISITOR")}, true},
        {{QStringLiteral("ROLE_VISITOR"), QStringLiteral("ROLE_ADMIN")}, false},
        {{QStringLiteral("ROLE_CONTRIBUTOR")}, false},
        {{}, false},
    };
    // One object serves all the rows, so they also show that setRole replaces the earlier roles
    // and does not add to them.
    ProviderAuth auth;
    EXPECT_TRUE(auth.isOnlyVisitor()) << "a fresh session is a visitor's";
    EXPECT_FALSE(auth.contributors().has_value());
    for (const Case &c : cases) {
        auth.setRole(c.roles);
        EXPECT_EQ(auth.isOnlyVisitor(), c.onlyVisitor) << c.roles.join(u',').toStdString();
    }
}

// The fixture of every session test below. Its stores outlast the provider objects, so a test can
// start a second run in the middle and see what the first one left behind.
class Session : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes first because auth() and splash() read from AppRoot, which has nothing to give
        // until the providers are registered.
        newRun();
        ScreenStack::setCurrent(&stack);
        // The three screens are plain named objects, so navigation can be followed without any
        // real page.
        ProviderSplash::setScreens({.home = named("Home"), .signIn = named("SignIn"), .splash = named("Splash")});
        Print::setSink([](Print::Channel, const QString &) {});
        // Ownership goes to IdentityService. The raw pointer kept in identity is only borrowed, to
        // set and read the current user, and is good until TearDown replaces the instance.
        auto owned = std::make_unique<MemoryIdentityService>();
        identity = owned.get();
        IdentityService::setInstance(std::move(owned));
        HiveDatabase::initialize();
        screen = new QObject;
        screen->setObjectName(QStringLiteral("Screen"));
        stack.push(screen);
    }
    void TearDown() override
    {
        // Connections kept open for reuse are dropped, and the events of their closing are
        // handled, while the service inside env still exists.
        ApiNetwork::manager().clearConnectionCache();
        QCoreApplication::processEvents();
        IdentityService::setInstance(nullptr);
        ProviderSplash::setScreens({});
        Print::setSink({});
        AppRoot::reset();
        ScreenStack::setCurrent(nullptr);
    }

    // A new run of the program: fresh state objects over the same disk.
    static void newRun()
    {
        // Destroys the current providers, so a reference obtained earlier from auth() or splash()
        // dangles after this call. Tests that compare across runs copy the values first.
        AppRoot::reset();
        AppRoot::registerProvider<ProviderSplash>();
        AppRoot::registerProvider<ProviderAuth>();
    }
    ProviderAuth &auth() { return AppRoot::read<ProviderAuth>(); }
    ProviderSplash &splash() { return AppRoot::read<ProviderSplash>(); }
    QString top() const { return stack.top() ? stack.top()->objectName() : QString(); }

    // The online flag as the splash would have set it.
    void setOnline(bool online)
    {
        // The device flag is changed before the check, which reads it. Tests that want the device
        // online without the splash having noticed call network.setOnline alone.
        network.setOnline(online);
        splash().checkInternetStatus(nullptr);
    }
    TestService &service()
    {
        // The service starts on first use, so a test that needs none does not pay for it.
        if (!env.service)
            env.startService();
        return *env.service;
    }
    // Only stores the sample user's token. The provider knows nothing of the user until load() has
    // run, so calling this in the middle of a run acts as a change of token.
    void signInAs(const char *name)
    {
        LocalSave::set(tokenKey, QString::fromStdString(sample::userByName(name)->token));
    }
    // Runs getUserInfo to its end.
    bool load()
    {
        // Stays empty until the callback runs, which separates a load that answered false from one
        // that never answered. The latter records a test failure and counts as false.
        std::optional<bool> result;
        auth().getUserInfo(screen, [&](bool loaded) { result = loaded; });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); })) << "the session load did not finish";
        // Runs the work put off until after a frame, so the messages and screen changes it makes
        // are there when the caller looks.
        AfterFrame::flush();
        return result.value_or(false);
    }
    // Converted to std::string so that a failed comparison prints readable text.
    std::vector<std::string> snackBars() const
    {
        std::vector<std::string> out;
        for (const auto &s : feedback.snackBars)
            out.push_back(s.shownText().toStdString());
        return out;
    }

    TestEnv env;
    RecordingFeedback feedback;
    FakeConnectivity network;
    ScreenStack stack;
    // Becomes null by itself when the screen object is destroyed, for example when the navigation
    // removes it from the stack.
    QPointer<QObject> screen;
    MemoryIdentityService *identity = nullptr;
};

TEST_F(Session, TheFirstStateIsAVisitor)
{
    EXPECT_EQ(auth().role(), QStringList{QStringLiteral("ROLE_VISITOR")});
    EXPECT_TRUE(auth().isOnlyVisitor());
    EXPECT_EQ(auth().userId(), 0);
    EXPECT_EQ(auth().constituencyId(), 0);
    EXPECT_FALSE(auth().contributors().has_value());
    EXPECT_FALSE(auth().agent().has_value());
    EXPECT_FALSE(auth().pastedToken().has_value());
}

TEST_F(Session, OnlineLoadOfAContributor)
{
    TestService &s = service();
    setOnline(true);
    signInAs("contributor");
    // The display name differs from the service's Bengali user name, so the welcome below shows
    // which of the two is used.
    identity->setCurrentUser(IdentityUser{QStringLiteral("Farhana Akter")});
    ASSERT_TRUE(load());

    EXPECT_EQ(auth().userName(), QStringLiteral("ফারহানা আক্তার"));
    EXPECT_EQ(auth().role(), QStringList{QStringLiteral("ROLE_CONTRIBUTOR")});
    EXPECT_FALSE(auth().isOnlyVisitor());
    EXPECT_EQ(auth().userId(), 2045);
    EXPECT_EQ(auth().constituencyId(), 156);
    EXPECT_EQ(auth().displayName(), QStringLiteral("Farhana Akter"));
    ASSERT_TRUE(auth().contributors().has_value());
    ASSERT_EQ(auth().contributors()->size(), 2u);
    EXPECT_EQ((*auth().contributors())[0]["areaCode"], "NK1-5012");
    EXPECT_EQ((*auth().contributors())[0]["centerIds"][0], 5012);
    EXPECT_FALSE(auth().agent().has_value());
    // What the provider shows and what the box holds must agree after an online load, since a
    // later start without the service reads the box.
    EXPECT_EQ(HiveDatabase::get(QStringLiteral("myContributorAreas")), *auth().contributors());
    EXPECT_EQ(snackBars(), std::vector<std::string>{"স্বাগতম: Farhana Akter"});

    // Both requests carry the token in the body and in the bearer header.
    const std::string token = sample::userByName("contributor")->token;
    for (const char *path : {"/api/auth/user", "/api/user/profile/2045"}) {
        const auto requests = s.requestsTo(path);
        ASSERT_EQ(requests.size(), 1u) << path;
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(nlohmann::json::parse(requests[0].body), (nlohmann::json{{"token", token}}));
        EXPECT_EQ(requests[0].header("Authorization"), "Bearer " + token);
    }
}

TEST_F(Session, OnlineLoadOfAnAgentWithDigitTextAndOfAnAdmin)
{
    service();
    setOnline(true);
    signInAs("agent");
    ASSERT_TRUE(load());
    EXPECT_EQ(auth().userId(), 3310);
    EXPECT_EQ(auth().constituencyId(), 194);
    ASSERT_TRUE(auth().agent().has_value());
    EXPECT_EQ((*auth().agent())["centerId"], 6101);
    // An empty list means the service answered that there are no areas. That is a different state
    // from no value at all, which the tests below meet when a reply has null.
    EXPECT_EQ(auth().contributors(), nlohmann::json::array());
    EXPECT_FALSE(auth().isAdmin());

    // A second load in the same run, so anything the agent's session left in the provider would
    // show up here.
    signInAs("admin");
    ASSERT_TRUE(load());
    EXPECT_TRUE(auth().isAdmin());
    EXPECT_FALSE(auth().isOnlyVisitor());
    EXPECT_FALSE(auth().agent().has_value()) << "the agent record of the earlier session must go";
}

TEST_F(Session, UserRepliesReadStrictly)
{
    TestService &s = service();
    setOnline(true);
    signInAs("visitor");
    // The refused rows show the order of reading. A missing name or a bad role leaves the user id
    // at 0 although the reply has 17, while a bad seat leaves it at 17: name and roles are read
    // before the id, and the seat after it. A seat that is null or missing is no error and gives
    // 0.
    const struct {
        const char *name;
        const char *reply;
        bool loaded;
        qint64 userId, seat;
    } cases[] = {
        {"user id as text", R"({"userName":"ক","role":["ROLE_AGENT"],"userId":"17"})", true, 17, 0},
        {"seat null", R"({"userName":"ক","role":[],"userId":17,"constituencyId":null})", true, 17, 0},
        {"seat as text", R"({"userName":"ক","role":[],"userId":17,"constituencyId":"54"})", true, 17, 54},
        {"no user id", R"({"userName":"ক","role":[]})", false, 0, 0},
        {"user id null", R"({"userName":"ক","role":[],"userId":null})", false, 0, 0},
        {"user id a fraction", R"({"userName":"ক","role":[],"userId":17.5})", false, 0, 0},
        {"seat not a number", R"({"userName":"ক","role":[],"userId":17,"constituencyId":"x"})", false, 17, 0},
        {"no name", R"({"role":[],"userId":17})", false, 0, 0},
        {"role not a list", R"({"userName":"ক","role":"ROLE_ADMIN","userId":17})", false, 0, 0},
        {"a role not text", R"({"userName":"ক","role":[1],"userId":17})", false, 0, 0},
        {"a list reply", R"([1,2])", false, 0, 0},
    };
    for (const auto &c : cases) {
        // A new run for each row, so that an id of 17 left by the row before cannot pass for this
        // row's result. The first rows also leave a kept session for this token; the refused rows
        // still end at 0, so a reply that came but cannot be read does not open that session.
        newRun();
        setOnline(true);
        sample::setSessionReply(s, "/api/auth/user", std::string(c.reply));
        sample::setSessionReply(s, "/api/user/profile/17", std::string(R"({"contributors":null,"agent":null})"));
        // Comes last in the setup, so that the count of profile requests below covers this row
        // alone.
        s.clearRequests();
        EXPECT_EQ(load(), c.loaded) << c.name;
        EXPECT_EQ(auth().userId(), c.userId) << c.name;
        EXPECT_EQ(auth().constituencyId(), c.seat) << c.name;
        // The profile is asked for only after a usable user reply.
        EXPECT_EQ(s.requestsTo("/api/user/profile/17").size(), c.loaded ? 1u : 0u) << c.name;
    }
}

TEST_F(Session, ProfileReplies)
{
    TestService &s = service();
    setOnline(true);
    signInAs("visitor");
    sample::setSessionReply(s, "/api/auth/user", std::string(R"({"userName":"ক","role":["ROLE_AGENT"],"userId":17})"));
    const nlohmann::json areas = nlohmann::json::parse(R"([{"areaCode":"A12","centerIds":[501]}])");
    // Null and an empty list have to stay apart: null gives no value, while [] gives an empty
    // array. The last reply lacks the agent key altogether, which is accepted and read as no
    // agent.
    const struct {
        const char *name;
        std::string reply;
        std::optional<nlohmann::json> contributors;
        bool agent;
    } cases[] = {
        {"areas and agent", R"({"contributors":[{"areaCode":"A12","centerIds":[501]}],"agent":{"id":3}})", areas, true},
        {"nulls", R"({"contributors":null,"agent":null})", std::nullopt, false},
        {"only the areas", R"({"contributors":[]})", nlohmann::json::array(), false},
    };
    for (const auto &c : cases) {
        // Filled again before each load, so that a reply with no areas is seen to overwrite stored
        // ones and not merely to find nothing there.
        HiveDatabase::set(QStringLiteral("myContributorAreas"), areas);
        sample::setSessionReply(s, "/api/user/profile/17", c.reply);
        EXPECT_TRUE(load()) << c.name;
        EXPECT_EQ(auth().contributors(), c.contributors) << c.name;
        EXPECT_EQ(auth().agent().has_value(), c.agent) << c.name;
        // Online loads keep what they read in the box (null when nothing).
        const nlohmann::json *stored = HiveDatabase::box().find(QStringLiteral("myContributorAreas"));
        // Finding nothing also has to be written: the key must exist and hold a JSON null.
        ASSERT_NE(stored, nullptr) << c.name;
        EXPECT_EQ(*stored, c.contributors.value_or(nlohmann::json())) << c.name;
        EXPECT_FALSE(auth().takeNotice().has_value()) << c.name;
    }
}

// The stored areas as they read back from the box file.
std::string areasOnDisk()
{
    // Closing and reopening the box makes the value come from the file and not from memory.
    // Pointers returned earlier by box().find() must not be used after this. An absent key gives
    // "<absent>", which keeps it apart from a stored null, dumped as "null".
    HiveDatabase::closeForTests();
    HiveDatabase::initialize();
    const nlohmann::json *stored = HiveDatabase::box().find(QStringLiteral("myContributorAreas"));
    return stored ? stored->dump() : std::string("<absent>");
}

TEST_F(Session, AProfileReplyThatFailsKeepsWhatWasStoredAndShownAndSaysSoOnce)
{
    TestService &s = service();
    setOnline(true);
    signInAs("contributor");
    ASSERT_TRUE(load());
    // The state to be preserved, taken from both places: the file and the provider. The search for
    // the area code makes sure that the later comparisons are not between two empty values.
    const std::string stored = areasOnDisk();
    ASSERT_NE(stored.find("NK1-5012"), std::string::npos);
    const auto areas = auth().contributors();
    ASSERT_EQ(areas->size(), 2u);

    using F = TestService::Failure;
    // Each row sets one of the two: a failure switch on the profile path, or a reply of the wrong
    // shape that arrives with status 200. An areas object or an agent list spoils the whole
    // profile, so even the valid empty areas beside a bad agent are not taken.
    const struct {
        const char *name;
        std::optional<F> failure;           // a failure switch on the profile path
        std::optional<std::string> reply;   // else this reply, with status 200
    } cases[] = {
        {"500 with an HTML page", F::ServerError, {}},
        {"404", F::NotFound, {}},
        {"an HTML page with 200", F::HtmlPage, {}},
        {"garbage", F::Malformed, {}},
        {"null", F::NullBody, {}},
        {"invalid UTF-8", F::InvalidUtf8, {}},
        {"an empty body", F::EmptyBody, {}},
        {"another shape", F::WrongShape, {}},
        {"a list", {}, std::string("[]")},
        {"areas as an object", {}, std::string(R"({"contributors":{"areaCode":"A12"}})")},
        {"agent as a list", {}, std::string(R"({"contributors":[],"agent":[]})")},
        // These make the app see the service gone (a 503 or 502 comes from a gateway in
        // front of a service that does not answer), after which a start-up load opens the
        // kept session without asking the service at all: each is a run of its own.
        {"503", F::Unavailable, {}},
        {"502", F::BadGateway, {}},
        {"a dropped connection", F::DropConnection, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        feedback.alerts.clear();
        feedback.snackBars.clear();
        s.clearFailures();
        if (c.failure == F::Unavailable || c.failure == F::BadGateway || c.failure == F::DropConnection) {
            newRun();
            // ServiceWatch is a single instance that newRun() does not replace, so its finding
            // that the service is gone would carry over from the row before.
            ServiceWatch::instance().resetForTests();
            setOnline(true);
        }
        // An empty reply takes away the one set by an earlier row, which leaves the failure switch
        // alone to decide the outcome.
        sample::setSessionReply(s, "/api/user/profile/2045", c.reply);
        if (c.failure)
            s.setFailure("/api/user/profile/", *c.failure);

        ASSERT_TRUE(load()) << "the user reply was good: the session loads";
        EXPECT_EQ(auth().contributors(), areas);
        EXPECT_EQ(areasOnDisk(), stored);
        // One message, for the screen that follows; nothing else was raised.
        EXPECT_EQ(auth().takeNotice(), ProviderAuth::profileNotLoadedText);
        EXPECT_TRUE(feedback.alerts.empty());
        // No identity user is set in this test, so the welcome falls back to the user name from
        // the service.
        EXPECT_EQ(snackBars(), std::vector<std::string>{"স্বাগতম: ফারহানা আক্তার"});
    }

    // A fresh start whose profile fails takes the areas kept for this user from the disk.
    newRun();
    // The earlier provider and its areas are gone at this point, so the areas expected below can
    // only have come from the disk.
    setOnline(true);
    s.setFailure("/api/user/profile/", F::ServerError);
    ASSERT_TRUE(load());
    EXPECT_EQ(auth().contributors(), areas);
    EXPECT_EQ(areasOnDisk(), stored);

    // A good reply afterwards replaces them.
    s.clearFailures();
    // Once a profile can be read it wins over the stored areas, in the provider and in the file
    // alike, and no notice is left waiting.
    sample::setSessionReply(s, "/api/user/profile/2045", std::string(R"({"contributors":[{"areaCode":"B7","centerIds":[7]}],"agent":null})"));
    ASSERT_TRUE(load());
    EXPECT_EQ(auth().contributors(), nlohmann::json::parse(R"([{"areaCode":"B7","centerIds":[7]}])"));
    EXPECT_EQ(areasOnDisk(), R"([{"areaCode":"B7","centerIds":[7]}])");
    EXPECT_FALSE(auth().takeNotice().has_value());
}

TEST_F(Session, AProfileThatFailsForAnotherUserDoesNotShowThePreviousUsersAreas)
{
    TestService &s = service();
    setOnline(true);
    signInAs("contributor");
    ASSERT_TRUE(load());
    // The same run, another token: the admin's profile fails.
    signInAs("admin");
    // The user request still works, so the provider learns that the user is now another one before
    // the profile fails. Keeping the old areas is right only for the same user; here they are
    // dropped in memory and overwritten on disk.
    s.setFailure("/api/user/profile/", TestService::Failure::ServerError);
    ASSERT_TRUE(load());
    EXPECT_EQ(auth().userId(), 1);
    EXPECT_FALSE(auth().contributors().has_value());
    // The text of a stored JSON null. An absent key would have read "<absent>".
    EXPECT_EQ(areasOnDisk(), "null");
}

TEST_F(Session, ARefusedTokenFailsAndLeavesTheSessionAndToken)
{
    service();
    setOnline(true);
    LocalSave::set(tokenKey, QStringLiteral("not-a-real-token"));
    // The service did answer here, so this is a refusal and not an outage: the load fails, and the
    // provider stays in its first state.
    EXPECT_FALSE(load());
    EXPECT_TRUE(auth().isOnlyVisitor());
    EXPECT_EQ(auth().userId(), 0);
    EXPECT_EQ(LocalSave::get(tokenKey), QStringLiteral("not-a-real-token"));
    // The API client reported the refusal itself; no welcome, nothing more to say.
    ASSERT_EQ(feedback.snackBars.size(), 1u);
    EXPECT_EQ(feedback.snackBars[0].text, QStringLiteral("Invalid or expired token"));
    EXPECT_FALSE(auth().signInNotice().has_value());
}

TEST_F(Session, WhenTheServiceAnswersAgainTheKeptSessionLoadsFromIt)
{
    TestService &s = service();
    setOnline(true);
    signInAs("contributor");
    ASSERT_TRUE(load());
    // A new run starts without a network...
    newRun();
    // Offline, the load opens what the first run kept, and isKeptSession marks it as not confirmed
    // by the service.
    setOnline(false);
    ASSERT_TRUE(load());
    ASSERT_TRUE(auth().isKeptSession());
    int changes = 0;
    QObject::connect(&auth(), &ProviderBase::changed, [&] { ++changes; });

    // ... and the service answers again: the session comes from it, without a welcome.
    s.clearRequests();
    feedback.snackBars.clear();
    // Differs from the areas that were kept, so the comparison below proves that the session was
    // read anew.
    sample::setSessionReply(s, "/api/user/profile/2045",
                            std::string(R"({"contributors":[{"areaCode":"B7","centerIds":[7]}],"agent":null})"));
    // Only the device flag is set. The provider has to react to the serverBack signal that follows
    // and not to a check made by the helper.
    network.setOnline(true);
    Q_EMIT splash().serverBack();
    ASSERT_TRUE(waitUntil([&] { return !auth().isKeptSession(); }));
    AfterFrame::flush();
    // One signal leads to one user request.
    EXPECT_EQ(s.requestsTo("/api/auth/user").size(), 1u);
    EXPECT_EQ(auth().contributors(), nlohmann::json::parse(R"([{"areaCode":"B7","centerIds":[7]}])"));
    EXPECT_EQ(auth().userName(), QStringLiteral("ফারহানা আক্তার"));
    EXPECT_TRUE(feedback.snackBars.empty());
    EXPECT_TRUE(feedback.alerts.empty());
    EXPECT_GT(changes, 0) << "the screens are told";

    // A session that came from the service is not loaded again.
    s.clearRequests();
    Q_EMIT splash().serverBack();
    // A condition that is never true keeps the events running for the full 200 ms, which gives an
    // unwanted request time to show itself.
    waitUntil([] { return false; }, 200);
    EXPECT_TRUE(s.requestsTo("/api/auth/user").empty());
}

TEST_F(Session, AKeptSessionSurvivesAFailedLoadWhenTheServiceIsBackButNotARefusedToken)
{
    TestService &s = service();
    setOnline(true);
    // A token no sample user has: the service knows it only through the reply set next, so taking
    // that reply away later turns it into an unknown token.
    LocalSave::set(tokenKey, QStringLiteral("tok-kept"));
    sample::setSessionReply(s, "/api/auth/user", std::string(R"({"userName":"ক","role":["ROLE_CONTRIBUTOR"],"userId":17})"));
    sample::setSessionReply(s, "/api/user/profile/17", std::string(R"({"contributors":[{"areaCode":"A1"}],"agent":null})"));
    ASSERT_TRUE(load());
    // Brings every case to the same point: a new run holding the kept session, the device online
    // again and no messages recorded. The signal that the service is back is left to the case
    // itself.
    auto startKept = [&] {
        newRun();
        setOnline(false);
        ASSERT_TRUE(load());
        ASSERT_TRUE(auth().isKeptSession());
        network.setOnline(true);
        feedback.alerts.clear();
        feedback.snackBars.clear();
    };

    using F = TestService::Failure;
    // A case fills either alert or snackBar, and the other is null. A connection that breaks is
    // told as an alert, while an answer that cannot be used is told as a snack bar.
    const struct {
        const char *name;
        F failure;
        const char *alert;     // what was said, as an alert...
        const char *snackBar;  // ... or as a snack bar
    } cases[] = {
        {"500 with an HTML page", F::ServerError, nullptr, "সার্ভার থেকে সেশনের তথ্য আসেনি। একটু পরে আবার চেষ্টা করুন।"},
        {"a reply of another shape", F::WrongShape, nullptr, "সার্ভার থেকে সেশনের তথ্য আসেনি। একটু পরে আবার চেষ্টা করুন।"},
        {"a dropped connection", F::DropConnection, "সার্ভারের সাথে এখন যোগাযোগ করা যাচ্ছে না। একটু পরে আবার চেষ্টা করুন।", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        startKept();
        s.setFailure("/api/auth/user", c.failure);
        s.clearRequests();
        Q_EMIT splash().serverBack();
        // Three waits in order: the request was made, its failure was reported, and then 100 ms
        // more in which a second message would appear. Only after that does the count of exactly
        // one mean something.
        ASSERT_TRUE(waitUntil([&] { return !s.requestsTo("/api/auth/user").empty(); }));
        ASSERT_TRUE(waitUntil([&] { return feedback.alerts.size() + feedback.snackBars.size() > 0; }));
        waitUntil([] { return false; }, 100);
        EXPECT_TRUE(auth().isKeptSession());
        EXPECT_EQ(auth().userName(), QStringLiteral("ক"));
        EXPECT_EQ(auth().role(), QStringList{QStringLiteral("ROLE_CONTRIBUTOR")});
        EXPECT_EQ(auth().contributors(), nlohmann::json::parse(R"([{"areaCode":"A1"}])"));
        EXPECT_EQ(top(), QStringLiteral("Screen"));
        EXPECT_EQ(feedback.alerts.size() + feedback.snackBars.size(), 1u);
        if (c.alert) {
            ASSERT_EQ(feedback.alerts.size(), 1u);
            EXPECT_EQ(feedback.alerts[0].text.toStdString(), c.alert);
        } else {
            ASSERT_EQ(feedback.snackBars.size(), 1u);
            EXPECT_EQ(feedback.snackBars[0].text.toStdString(), c.snackBar);
        }
        s.clearFailures();
    }

    // The service no longer knows the token: the session ends at the sign-in screen, and
    // nothing kept can open it offline again. The token stays stored, as after any refusal.
    startKept();
    // With the reply gone the service refuses the token. Unlike the failures above this is a
    // definite answer, so the kept session is given up as well.
    sample::setSessionReply(s, "/api/auth/user", std::nullopt);
    Q_EMIT splash().serverBack();
    ASSERT_TRUE(waitUntil([&] { return top() == QStringLiteral("SignIn"); }));
    AfterFrame::flush();
    EXPECT_TRUE(auth().isOnlyVisitor());
    EXPECT_EQ(auth().userId(), 0);
    EXPECT_FALSE(auth().isKeptSession());
    // The token stays stored, so it is the removal of this record that makes the offline load at
    // the end fail.
    EXPECT_FALSE(HiveDatabase::box().contains(ProviderAuth::keptUserKey));
    EXPECT_EQ(LocalSave::get(tokenKey), QStringLiteral("tok-kept"));
    EXPECT_EQ(snackBars(), std::vector<std::string>{"Invalid or expired token"});
    setOnline(false);
    EXPECT_FALSE(load());
}

TEST_F(Session, WithoutTheServiceTheKeptSessionOfTheStoredTokenIsTheSession)
{
    TestService &s = service();
    setOnline(true);
    signInAs("agent");
    identity->setCurrentUser(IdentityUser{QStringLiteral("Saiful")});
    ASSERT_TRUE(load());
    // Copied, because newRun() destroys the provider that holds it.
    const nlohmann::json agent = *auth().agent();

    // The next start has no network, in a new run.
    newRun();
    // With the identity user gone, the display name checked below can only come from the kept
    // session.
    identity->setCurrentUser(std::nullopt);
    setOnline(false);
    s.clearRequests();
    ASSERT_TRUE(load());
    // Offline, the kept session opens without a single request being tried.
    EXPECT_TRUE(s.requests().empty());
    EXPECT_TRUE(auth().isKeptSession());
    EXPECT_EQ(auth().userName(), QStringLiteral("মোঃ সাইফুল ইসলাম"));
    EXPECT_EQ(auth().displayName(), QStringLiteral("Saiful"));
    EXPECT_EQ(auth().role(), QStringList{QStringLiteral("ROLE_AGENT")});
    EXPECT_FALSE(auth().isOnlyVisitor());
    EXPECT_EQ(auth().userId(), 3310);
    EXPECT_EQ(auth().constituencyId(), 194);
    EXPECT_EQ(auth().agent(), agent);
    EXPECT_EQ(auth().contributors(), nlohmann::json::array());
    EXPECT_FALSE(auth().signInNotice().has_value());

    // Damaged areas cost the areas, not the session.
    HiveDatabase::set(QStringLiteral("myContributorAreas"), nlohmann::json{{"areaCode", "X"}});
    ASSERT_TRUE(load());
    EXPECT_FALSE(auth().contributors().has_value());
    EXPECT_EQ(auth().userId(), 3310);
}

TEST_F(Session, ASessionRequestTheServiceDoesNotAnswerOpensTheKeptSession)
{
    TestService &s = service();
    setOnline(true);
    signInAs("contributor");
    ASSERT_TRUE(load());
    using F = TestService::Failure;
    for (const F failure : {F::ServerError, F::Unavailable, F::DropConnection}) {
        SCOPED_TRACE(int(failure));
        newRun();
        setOnline(true);
        // Only the session request fails. The online check before it succeeded, so the load starts
        // as an online one and changes over to the kept session on the way.
        s.setFailure("/api/auth/user", failure);
        ASSERT_TRUE(load()) << "the root answered, the session request did not";
        EXPECT_TRUE(auth().isKeptSession());
        EXPECT_EQ(auth().userId(), 2045);
        EXPECT_EQ(auth().contributors()->size(), 2u);
        // The watch has to be running, as its signal is what later replaces the kept session with
        // one from the service.
        EXPECT_TRUE(splash().isWatchingServer());
        EXPECT_EQ(auth().takeNotice(), NoReplyText::server);
        s.clearFailures();
    }
}

TEST_F(Session, WithoutTheServiceATokenNothingIsKeptForOpensNothing)
{
    service();
    setOnline(true);
    signInAs("contributor");
    ASSERT_TRUE(load());
    // The arrangements are functions because they have to run inside the loop, one after another
    // on the same stores. The second puts the right token back before it removes the record, and
    // the third keeps that token and writes a record whose user id is not a number.
    const struct {
        const char *name;
        std::function<void()> arrange;
    } cases[] = {
        {"another token", [] { LocalSave::set(tokenKey, QStringLiteral("garbage")); }},
        {"nothing kept", [this] {
             signInAs("contributor");
             HiveDatabase::box().remove(ProviderAuth::keptUserKey);
         }},
        {"a damaged record", [] { HiveDatabase::set(ProviderAuth::keptUserKey, nlohmann::json{{"userId", "x"}}); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        newRun();
        c.arrange();
        setOnline(false);
        EXPECT_FALSE(load());
        EXPECT_TRUE(auth().isOnlyVisitor());
        EXPECT_EQ(auth().userId(), 0);
        // The reason is left as a notice for the sign-in screen, because no session opened that
        // could show it.
        EXPECT_EQ(auth().signInNotice(), NoReplyText::server);
        EXPECT_TRUE(LocalSave::get(tokenKey).has_value()) << "the stored token stays";
    }
}

TEST_F(Session, TheWelcomeNamesTheUser)
{
    struct Case {
        const char *displayName;
        const char *userName;
        const char *expected;
    };
    // The display name comes first, then the user name, each with its outer blanks removed before
    // it is judged. In the third row the display name is blank, so the trimmed user name is used.
    // With both empty the result is empty.
    const Case cases[] = {
        {"Farhana Akter", "ফারহানা আক্তার", "Farhana Akter"},
        {"", "ফারহানা আক্তার", "ফারহানা আক্তার"},
        {"   ", " ফারহানা আক্তার ", "ফারহানা আক্তার"},
        {"", "", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ProviderAuth::welcomeName(QString::fromUtf8(c.displayName), QString::fromUtf8(c.userName)),
                  QString::fromUtf8(c.expected))
            << c.displayName << "|" << c.userName;

    // Without a display name the bar names the user by the service's name, never "স্বাগতম: ".
    service();
    setOnline(true);
    signInAs("contributor");
    identity->setCurrentUser(std::nullopt);
    ASSERT_TRUE(load());
    EXPECT_EQ(snackBars(), std::vector<std::string>{"স্বাগতম: ফারহানা আক্তার"});
}

TEST_F(Session, PastingATokenStoresItTrimmedAndRestartsAtTheSplash)
{
    service();
    setOnline(true);
    for (const QString &blank : {QString(), QStringLiteral("   \t ")}) {
        auth().accessTokenController().setText(blank);
        auth().setAccessTokenFromWindows(screen);
        EXPECT_FALSE(auth().isCheckingToken());
        EXPECT_FALSE(LocalSave::get(tokenKey).has_value());
        EXPECT_EQ(top(), QStringLiteral("Screen"));
        // A blank paste still counts as an attempt: the value is present but empty, whereas a
        // fresh session has none. A comparison with an empty optional would fail here.
        EXPECT_EQ(auth().pastedToken(), QString());
    }
    auth().accessTokenController().setText(QStringLiteral("  vlm-agent-5d93a7c2e8\n"));
    auth().setAccessTokenFromWindows(screen);
    // The token is checked with the service first, so storing it and moving to the splash happen
    // later, in the event loop.
    EXPECT_TRUE(auth().isCheckingToken());
    ASSERT_TRUE(waitUntil([&] { return top() == QStringLiteral("Splash"); }));
    EXPECT_FALSE(auth().isCheckingToken());
    EXPECT_EQ(LocalSave::get(tokenKey), QStringLiteral("vlm-agent-5d93a7c2e8"));
    EXPECT_EQ(auth().pastedToken(), QStringLiteral("vlm-agent-5d93a7c2e8"));
    // The splash takes the place of the old screen and is not put on top of it, so there is no way
    // back to the page of the paste.
    EXPECT_EQ(stack.size(), 1);
    EXPECT_TRUE(feedback.snackBars.empty());
    EXPECT_FALSE(auth().signInNotice().has_value());
}

TEST_F(Session, APasteIsTakenWithoutTheServiceOnlyForTheTokenWhoseSessionIsKept)
{
    service();
    setOnline(true);
    signInAs("contributor");
    ASSERT_TRUE(load());
    const QString kept = QString::fromStdString(sample::userByName("contributor")->token);
    // Removes only the token. The kept session stays in the box, and the cases below depend on it.
    LocalSave::remove(tokenKey);

    // Without the service, a token can be checked only against the kept session. The admin's token
    // would be accepted by a running service, yet it is refused here because the session kept is
    // the contributor's.
    const struct {
        const char *name;
        bool deviceOnline;
        QString pasted;
        bool taken;
    } cases[] = {
        {"garbage, no network", false, QStringLiteral("garbage"), false},
        {"garbage, service down", true, QStringLiteral("garbage"), false},
        {"another user's token, service down", true, QString::fromStdString(sample::userByName("admin")->token), false},
        {"the kept session's token, no network", false, kept, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LocalSave::remove(tokenKey);
        // A fresh screen for each case, because navigation may have replaced the last one. It also
        // puts the stack back to a single known entry.
        screen = new QObject;
        screen->setObjectName(QStringLiteral("Screen"));
        stack.pushAndRemoveAll(screen);
        network.setOnline(c.deviceOnline);
        // Separates the two kinds of outage: the device can be online while the service's address
        // stays silent, and both have to end with the same notice.
        Settings::setInstance(TestEnv::offlineSettings()); // nothing answers at the service's address
        auth().accessTokenController().setText(c.pasted);
        auth().setAccessTokenFromWindows(screen);
        ASSERT_TRUE(waitUntil([&] { return !auth().isCheckingToken(); }));
        AfterFrame::flush();
        if (c.taken) {
            EXPECT_EQ(LocalSave::get(tokenKey), c.pasted);
            EXPECT_EQ(top(), QStringLiteral("Splash"));
            EXPECT_FALSE(auth().signInNotice().has_value());
        } else {
            EXPECT_FALSE(LocalSave::get(tokenKey).has_value());
            EXPECT_EQ(top(), QStringLiteral("Screen"));
            EXPECT_EQ(auth().signInNotice(), NoReplyText::server);
            EXPECT_EQ(auth().accessTokenController().text(), c.pasted) << "the field keeps the text for another try";
        }
        EXPECT_TRUE(feedback.alerts.empty());
    }
}

TEST_F(Session, SignOutEndsTheWholeSessionAndAnOfflineStartFindsNothing)
{
    service();
    setOnline(true);
    signInAs("contributor");
    LocalSave::set(QStringLiteral("refreshToken"), QStringLiteral("refresh"));
    identity->setCurrentUser(IdentityUser{QStringLiteral("Farhana")});
    ASSERT_TRUE(load());
    // Text left in the entry field belongs to the session too and has to be emptied by the
    // sign-out.
    auth().accessTokenController().setText(QStringLiteral("vlm-contributor-8b24f06e15"));
    feedback.snackBars.clear();

    auth().signOut(screen);
    AfterFrame::flush();
    EXPECT_FALSE(LocalSave::get(tokenKey).has_value());
    EXPECT_FALSE(LocalSave::get(QStringLiteral("refreshToken")).has_value());
    EXPECT_FALSE(identity->currentUser().has_value());
    EXPECT_TRUE(auth().userName().isEmpty());
    EXPECT_TRUE(auth().isOnlyVisitor());
    EXPECT_EQ(auth().userId(), 0);
    EXPECT_EQ(auth().constituencyId(), 0);
    EXPECT_TRUE(auth().displayName().isEmpty());
    EXPECT_FALSE(auth().contributors().has_value());
    EXPECT_FALSE(auth().agent().has_value());
    EXPECT_FALSE(auth().pastedToken().has_value());
    EXPECT_TRUE(auth().accessTokenController().text().isEmpty());
    const nlohmann::json *stored = HiveDatabase::box().find(QStringLiteral("myContributorAreas"));
    // The areas key is kept and set to null, while the user record checked below is removed
    // altogether.
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->is_null());
    EXPECT_EQ(top(), QStringLiteral("Splash"));
    ASSERT_EQ(feedback.snackBars.size(), 1u);
    EXPECT_EQ(feedback.snackBars[0].type, AlertType::success);
    EXPECT_EQ(feedback.snackBars[0].text, QStringLiteral("Signed out successfully"));

    EXPECT_FALSE(HiveDatabase::box().contains(ProviderAuth::keptUserKey));

    // The next start is offline: nothing opens, not even with the old token.
    signInAs("contributor");
    setOnline(false);
    EXPECT_FALSE(load());
    EXPECT_FALSE(auth().contributors().has_value());
    EXPECT_EQ(auth().constituencyId(), 0);
}

TEST_F(Session, AfterSignOutNeitherTheTokenNorTheKeptSessionIsOnDisk)
{
    // The credentials in their file, the box in its file: what a thief of the disk finds.
    const QString credentials = env.root() + QStringLiteral("/credentials.json");
    // A file-backed store makes the credentials readable as raw bytes. LocalSave is reset after
    // the swap and before the token is stored, so that the token lands in this file.
    CredentialStore::setInstance(CredentialStore::createFileFallback(credentials));
    LocalSave::resetForTests();
    service();
    setOnline(true);
    signInAs("contributor");
    ASSERT_TRUE(load());
    // Writes the box out, so that the checks before the sign-out find its contents in the file.
    HiveDatabase::box().flush();
    // Searches the raw bytes, so leftovers that the box itself would no longer return are found
    // too. A file that cannot be opened counts as not holding the text, which is why the checks
    // before the sign-out have to find everything first.
    auto fileHolds = [](const QString &path, const std::string &text) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) && f.readAll().contains(QByteArray::fromStdString(text));
    };
    const QString box = HiveDatabase::box().path();
    const std::string token = sample::userByName("contributor")->token;
    const std::string hash = ProviderAuth::tokenHash(QString::fromStdString(token)).toStdString();
    ASSERT_TRUE(fileHolds(credentials, token));
    ASSERT_TRUE(fileHolds(box, "ফারহানা আক্তার"));
    ASSERT_TRUE(fileHolds(box, hash));
    ASSERT_TRUE(fileHolds(box, "NK1-5012"));

    auth().signOut(screen);
    EXPECT_FALSE(fileHolds(credentials, token));
    // There is no flush between the sign-out and this check: signOut itself has to have brought
    // the file up to date. The last entry is a key name, so not even an empty record may remain.
    for (const std::string &kept : {std::string("ফারহানা আক্তার"), hash, std::string("NK1-5012"), std::string("sessionUser")})
        EXPECT_FALSE(fileHolds(box, kept)) << kept;
    // The store is a global instance, so the tests that follow would otherwise go on using this
    // test's file.
    CredentialStore::setInstance(CredentialStore::createMemory());
}

TEST_F(Session, AFailingOutsideSignOutIsReportedButTheTokensAreGone)
{
    signInAs("admin");
    LocalSave::set(QStringLiteral("refreshToken"), QStringLiteral("refresh"));
    // Takes the place of the outside sign-out. When it throws, the local tokens and the session
    // still go, but the screen does not change and the exception's text is shown as an error.
    auth().setRemoteSignOut([] { throw std::runtime_error("network unreachable"); });
    auth().signOut(screen);
    EXPECT_FALSE(LocalSave::get(tokenKey).has_value());
    EXPECT_FALSE(LocalSave::get(QStringLiteral("refreshToken")).has_value());
    EXPECT_TRUE(auth().isOnlyVisitor());
    EXPECT_EQ(top(), QStringLiteral("Screen"));
    ASSERT_EQ(feedback.snackBars.size(), 1u);
    EXPECT_EQ(feedback.snackBars[0].type, AlertType::error);
    EXPECT_EQ(feedback.snackBars[0].text, QStringLiteral("Failed to sign out: network unreachable"));
}

TEST_F(Session, ASignOutDuringALoadKeepsTheLoadFromWritingAnything)
{
    service();
    setOnline(true);
    signInAs("contributor");
    bool called = false;
    // Called directly and not through load(), which would wait for a callback that is expected
    // never to come. The sign-out follows before the event loop runs again, so no reply can have
    // been handled in between.
    auth().getUserInfo(screen, [&](bool) { called = true; });
    auth().signOut(screen);
    // Let any reply arrive.
    waitUntil([] { return false; }, 300);
    EXPECT_FALSE(called);
    EXPECT_EQ(auth().userId(), 0);
    EXPECT_FALSE(auth().contributors().has_value());
}

TEST_F(Session, OnlyVisitorIsExactlyTheVisitorRole)
{
    TestService &s = service();
    setOnline(true);
    signInAs("visitor");
    // The same rule as in the plain test above, this time through a whole load: an empty role list
    // is a valid reply, so the session loads, and its user does not count as a visitor.
    const struct {
        const char *roles;
        bool onlyVisitor;
    } cases[] = {
        {R"(["ROLE_VISITOR"])", true},
        {R"(["ROLE_VISITOR","ROLE_ADMIN"])", false},
        {R"([])", false},
        {R"(["ROLE_AGENT"])", false},
    };
    for (const auto &c : cases) {
        sample::setSessionReply(s, "/api/auth/user",
                                std::string(R"({"userName":"ক","userId":5,"role":)") + c.roles + "}");
        // All rows share one run, so each load also has to replace the roles of the one before.
        ASSERT_TRUE(load()) << c.roles;
        EXPECT_EQ(auth().isOnlyVisitor(), c.onlyVisitor) << c.roles;
    }
}

} // namespace
