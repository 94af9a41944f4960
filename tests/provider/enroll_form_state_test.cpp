/*
 * Runs the contributor and polling-agent enrolment forms against a test service, from building an
 * option list to sending the enrolment. In the fixture tests the service is started first, then a
 * sample user signs in, a form state is built from a pin, and preparation fills the state before
 * any field or choice is changed and submitted. What the user would see is read from the recorded
 * alerts and snack bars, and what was sent from the requests the service recorded. Closing the
 * form is played by taking its screen off the widget stack while a reply is still awaited.
 */
#include "provider/enroll_as_contributor_state.h"
#include "provider/enroll_as_polling_agent_state.h"

#include "api/http.h"
#include "data/ashon.h"
#include "platform/identity_service.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "provider/provider_more_option.h"
#include "provider/provider_splash.h"
#include "sample_enrolment.h"
#include "sample_users.h"
#include "service/feedback.h"
#include "service/local_save.h"
#include "service/navigation.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "support/widget_env.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using json = nlohmann::json;

// Takes the expected name from the shared seat list instead of a literal. An id that is not in the
// list gives a null string, so the comparison with a real name fails.
QString seatNameBn(const std::string &id)
{
    for (const auto &row : ashonList())
        if (row["constituencyId"] == id)
            return QString::fromStdString(row["constituencyNameBn"].get<std::string>());
    return {};
}

// Keeps the order and any repeats of the options, so a caller can check both sorting and
// uniqueness on the result.
QStringList names(const std::vector<json> &options, const char *key)
{
    QStringList out;
    for (const json &o : options)
        out.append(EnrollFormState::nameOf(o, key));
    return out;
}

// Gives each test a signed-out app root, a known identity and one empty screen. The service is not
// started here, because some tests set a failure on it in the same statement that starts it.
class EnrollFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The app root and the identity service are reached through static calls, so state left by
        // an earlier test has to be cleared before the new provider is registered.
        AppRoot::reset();
        AppRoot::registerProvider<ProviderAuth>();
        // A bare widget stands in for the splash. Its object name is how a test recognises that
        // the success alert led there.
        ProviderSplash::setScreens({.splash = [] {
            auto *w = new QWidget;
            w->setObjectName(QStringLiteral("Splash"));
            return static_cast<QObject *>(w);
        }});
        // Preparation prefills the name, email and phone fields from this identity, so the
        // literals here are the ones the tests expect in the fields and in the request body.
        auto identity = std::make_unique<MemoryIdentityService>();
        identity->setCurrentUser(IdentityUser{QStringLiteral("ফারহানা আক্তার"), QStringLiteral("farhana.akter@example.com"),
                                              true, QString(), QStringLiteral("01711-000111")});
        IdentityService::setInstance(std::move(identity));
        screen = new QWidget;
        screens.stack()->push(screen);
        WidgetEnv::settle();
    }
    // The window goes first and its pending events are run while the identity and the provider
    // still exist; the shared services are cleared after that.
    void TearDown() override
    {
        screens.window.reset();
        WidgetEnv::settle();
        IdentityService::setInstance(nullptr);
        ProviderSplash::setScreens({});
        AppRoot::reset();
    }

    // Sets the two halves of a session: the token that goes out as the bearer header and the user
    // id that goes into the body. The user is dereferenced unchecked, so the name has to be one of
    // the sample users.
    void signInAs(const char *name)
    {
        const auto *user = sample::userByName(name);
        LocalSave::set(QStringLiteral("accessToken"), QString::fromStdString(user->token));
        AppRoot::read<ProviderAuth>().setUserId(user->userId);
    }
    // Turns the callback of initiate into a blocking wait. A failed ASSERT leaves this helper but
    // not the calling test, which then goes on with an unprepared state.
    void prepare(EnrollFormState &state)
    {
        bool done = false;
        state.initiate(screen, [&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }, 10000));
    }
    // A template because submitEnrollment is called on the concrete form state. The wait ends when
    // the callback runs, which also happens when a check stops the form before anything is sent.
    template<class State>
    void submit(State &state)
    {
        bool done = false;
        state.submitEnrollment(screen, [&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }, 10000));
    }
    // Leaves out bars that are not flagged plain and keeps the order shown, so a list of texts
    // also proves which check spoke first.
    QStringList plainBars() const
    {
        QStringList out;
        for (const auto &bar : feedback.snackBars)
            if (bar.plain)
                out.append(bar.text);
        return out;
    }

    TestEnv env;
    WidgetEnv screens;
    RecordingFeedback feedback;
    QWidget *screen = nullptr;
};

} // namespace

// Pins how a reply becomes options: entries without a usable name are dropped, the first entry of
// each name is kept, and the rest is sorted by UTF-16 code unit, not by locale.
TEST(EnrollFormOptions, FirstOfEachNonEmptyNameInCodeUnitOrder)
{
    struct Case {
        const char *what;
        json reply;
        QStringList expected;
    };
    // Worked orders: "10" precedes "9" because '1' (U+0031) is below '9' (U+0039), and "Zeta"
    // precedes the Bangla name because 'Z' is U+005A. The nukta pair starts with U+09A1, below the
    // precomposed U+09DC; no normalisation joins the two. The number 17 and the text "17" both
    // read as "17", so one option remains.
    const std::vector<Case> cases = {
        {"B, A, B, nameless, a number",
         json::array({json{{"areaName", "B"}, {"areaCode", "b1"}}, json{{"areaName", "A"}}, json{{"areaName", "B"}, {"areaCode", "b2"}},
                      json{{"areaCode", "x"}}, 5}),
         {"A", "B"}},
        {"a number and the same digits as text are one name",
         json::array({json{{"areaName", 17}}, json{{"areaName", "17"}}}), {"17"}},
        {"capitals first, 10 before 9, a prefix first",
         json::array({json{{"areaName", "b"}}, json{{"areaName", "9"}}, json{{"areaName", "B"}}, json{{"areaName", "10"}},
                      json{{"areaName", "Ba"}}}),
         {"10", "9", "B", "Ba", "b"}},
        {"Latin before Bangla", json::array({json{{"areaName", "ঢাকা"}}, json{{"areaName", "Zeta"}}}), {"Zeta", "ঢাকা"}},
        {"null and empty names are left out", json::array({json{{"areaName", nullptr}}, json{{"areaName", ""}}}), {}},
        {"precomposed and nukta forms are two names",
         json::array({json{{"areaName", "\u09DC"}}, json{{"areaName", "\u09A1\u09BC"}}}), {"\u09A1\u09BC", "\u09DC"}},
        {"an object is no list", json{{"areaName", "A"}}, {}},
    };
    for (const Case &c : cases) {
        QStringList expected;
        for (const QString &e : c.expected)
            expected.append(e);
        EXPECT_EQ(names(EnrollFormState::buildOptions(c.reply, "areaName"), "areaName"), expected) << c.what;
    }
    // The first B stays whole, with its other keys.
    const auto options = EnrollFormState::buildOptions(cases[0].reply, "areaName");
    // Index 1 is B because A sorts ahead of it. The code b1 shows that the earlier of the two B
    // entries was kept.
    EXPECT_EQ(options[1], (json{{"areaName", "B"}, {"areaCode", "b1"}}));
}

// The seat is what follows the first four characters of the pin: 7390156 gives 156. Its name comes
// from the seat list, the personal fields from the identity, and the areas from one request for
// that seat.
TEST_F(EnrollFormTest, PreparationFindsTheSeatPrefillsAndLoadsTheAreas)
{
    env.startService();
    signInAs("contributor");
    EnrollAsContributorState state(QStringLiteral("7390156"));
    // The state counts as loading from construction on, before initiate is called.
    EXPECT_TRUE(state.isLoading());
    prepare(state);
    EXPECT_FALSE(state.isLoading());
    EXPECT_EQ(state.userId(), 2045);
    EXPECT_EQ(state.constituencies().size(), 300u);
    EXPECT_EQ(state.constituencies().front().constituencyId,
              QString::fromStdString(ashonList().front()["constituencyId"].get<std::string>()));
    ASSERT_TRUE(state.selectedConstituency());
    EXPECT_EQ(state.selectedConstituency()->constituencyId, QStringLiteral("156"));
    EXPECT_EQ(state.constituencyController().text(), seatNameBn("156"));
    EXPECT_EQ(state.nameController().text(), QStringLiteral("ফারহানা আক্তার"));
    EXPECT_EQ(state.emailController().text(), QStringLiteral("farhana.akter@example.com"));
    EXPECT_EQ(state.phoneController().text(), QStringLiteral("01711-000111"));
    EXPECT_EQ(env.service->requestsTo("/api/area/list/constituency/156").size(), 1u);
    // The service lists one area twice: one option per name, in name order.
    const QStringList areas = names(state.areas(), "areaName");
    EXPECT_FALSE(areas.isEmpty());
    QStringList unique = areas;
    // removeDuplicates returns how many entries it removed, so 0 means that each name was there
    // once. It changes the list, hence the copy.
    EXPECT_EQ(unique.removeDuplicates(), 0);
    QStringList sorted = areas;
    // QString's own comparison goes by code unit, the same order buildOptions uses, so sorting a
    // copy must change nothing.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(areas, sorted);
}

// A seat part that matches no known seat is kept as the id under the name Unknown, and the areas
// are still requested for it. A pin of four characters or fewer has no prefix to drop: 73 stays
// 73.
TEST_F(EnrollFormTest, SuffixThatNamesNoSeatGivesUnknownAndIsStillAsked)
{
    env.startService();
    signInAs("contributor");
    struct Case {
        QString pin;
        std::string path;
    };
    // The slash must become %2F, or it would split the path into two segments. The three Bangla
    // digits take three UTF-8 bytes each and so go out as nine escapes.
    for (const Case &c : {Case{QStringLiteral("7390a/%"), "/api/area/list/constituency/a%2F%25"},
                          Case{QStringLiteral("73"), "/api/area/list/constituency/73"},
                          Case{QStringLiteral("7390১৫৭"), "/api/area/list/constituency/%E0%A7%A7%E0%A7%AB%E0%A7%AD"}}) {
        // One service serves all three cases, so earlier requests are cleared to let the
        // comparison below demand exactly one.
        env.service->clearRequests();
        EnrollAsContributorState state(c.pin);
        prepare(state);
        ASSERT_TRUE(state.selectedConstituency());
        EXPECT_EQ(state.constituencyController().text(), QStringLiteral("Unknown"));
        EXPECT_EQ(state.selectedConstituency()->constituencyName, QStringLiteral("Unknown"));
        EXPECT_EQ(state.selectedConstituency()->constituencyId, ProviderMoreOption::seatPart(c.pin));
        // The suffix goes out percent-encoded as one path segment.
        std::vector<std::string> asked;
        for (const auto &r : env.service->requests())
            if (r.path.rfind("/api/area/list/constituency/", 0) == 0)
                asked.push_back(r.target);
        EXPECT_EQ(asked, std::vector<std::string>{c.path});
        EXPECT_FALSE(state.isLoading());
    }
}

// A 404 for the centre list must still run the callback and end the loading; otherwise the form
// would wait forever.
TEST_F(EnrollFormTest, AReplyThatIsNoListLeavesNoOptionsAndEndsTheLoading)
{
    env.startService().setFailure("/api/vote-center/", TestService::Failure::NotFound);
    signInAs("agent");
    EnrollAsPollingAgentState state(QStringLiteral("4521194"));
    prepare(state);
    EXPECT_FALSE(state.isLoading());
    EXPECT_TRUE(state.centers().empty());
}

// The slowed reply arrives after the screen has gone. The callback still runs, but the state must
// not be touched.
TEST_F(EnrollFormTest, ClosingTheFormDuringTheWaitStoresNothing)
{
    env.startService().setFailure("/api/area/", TestService::Failure::SlowHeaders, 300);
    signInAs("contributor");
    EnrollAsContributorState state(QStringLiteral("7390156"));
    bool done = false;
    state.initiate(screen, [&] { done = true; });
    screens.stack()->remove(screen);
    ASSERT_TRUE(waitUntil([&] { return done; }, 10000));
    // Still loading is the expected result here: ending the loading would itself be a change made
    // after the form was closed.
    EXPECT_TRUE(state.isLoading());
    EXPECT_TRUE(state.areas().empty());
    EXPECT_TRUE(feedback.alerts.empty());
}

// Each submit stops at its first failed check and shows one bar. The name is blank throughout, so
// three area messages followed by one name message prove that the area is checked first.
TEST_F(EnrollFormTest, ContributorChecksComeFirstAndSendNothing)
{
    env.startService();
    signInAs("contributor");
    EnrollAsContributorState state(QStringLiteral("7390156"));
    prepare(state);
    state.nameController().setText(QStringLiteral("   "));
    submit(state);                                           // no area, no name
    // An area without a usable code counts as no area, whether the key is absent, as here, or
    // null, as in the next attempt.
    state.setSelectedArea(json{{"areaName", "কোডহীন"}});       // an area without a code
    submit(state);
    state.setSelectedArea(json{{"areaName", "X"}, {"areaCode", nullptr}});
    submit(state);
    // With a real area chosen, the blank name is the one thing left to complain about. Three
    // spaces count as empty.
    state.setSelectedArea(state.areas().front());
    submit(state);                                           // the name is blank
    EXPECT_EQ(plainBars(), (QStringList{QStringLiteral("এলাকা নির্বাচন করুন"), QStringLiteral("এলাকা নির্বাচন করুন"),
                                        QStringLiteral("এলাকা নির্বাচন করুন"), QStringLiteral("পুরো নাম")}));
    EXPECT_TRUE(env.service->requestsTo("/api/contributor/add").empty());
    EXPECT_FALSE(state.isSubmitting());
}

// Follows one enrolment through the whole path: field values, request body, header, alert, splash,
// and the profile that a later session load would read.
TEST_F(EnrollFormTest, ContributorEnrolmentIsSentOnceAndLeadsToTheSplash)
{
    env.startService();
    signInAs("contributor");
    EnrollAsContributorState state(QStringLiteral("7390156"));
    prepare(state);
    // The first area named by a text (the seat's list also has a number for a name).
    const json area = *std::find_if(state.areas().begin(), state.areas().end(),
                                    [](const json &a) { return a["areaName"].is_string(); });
    state.setSelectedArea(area);
    EXPECT_EQ(state.areaController().text(), EnrollFormState::nameOf(area, "areaName"));
    // Spaces around the name are cut in the body but stay in the field. The empty phone below does
    // not block the form and is sent as an empty text.
    state.nameController().setText(QStringLiteral("  ফারহানা আক্তার "));
    state.phoneController().setText(QString());
    submit(state);

    const auto sent = env.service->requestsTo("/api/contributor/add");
    ASSERT_EQ(sent.size(), 1u);
    const json body = json::parse(sent[0].body);
    // Comparing whole objects also rules out extra keys. The seat id is the text "156" while the
    // user id is a number, and JSON equality tells the two kinds apart.
    EXPECT_EQ(body, (json{{"userId", 2045}, {"areaCode", area["areaCode"]}, {"masterCon", false}, {"areaCon", true},
                          {"constituencyCon", false}, {"constituencyId", "156"}, {"name", "ফারহানা আক্তার"},
                          {"phone", ""}}));
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer " + sample::userByName("contributor")->token);
    ASSERT_EQ(feedback.alerts.size(), 1u);
    EXPECT_EQ(feedback.alerts[0].type, AlertType::success);
    EXPECT_EQ(feedback.alerts[0].text, QStringLiteral("এনরোলমেন্ট সফলভাবে জমা দেওয়া হয়েছে"));
    EXPECT_FALSE(state.isSubmitting());
    // The field keeps what the user typed.
    EXPECT_EQ(state.nameController().text(), QStringLiteral("  ফারহানা আক্তার "));

    // The alert's button opens the splash; the next session load sees the new area.
    ASSERT_TRUE(feedback.alerts[0].onTap);
    // The alert is only recorded, so its button is pressed by calling the handler.
    feedback.alerts[0].onTap();
    EXPECT_EQ(screens.stack()->top()->objectName(), QStringLiteral("Splash"));
    const auto profile = sample::withEnrolments(*env.service, 2045, sample::userByName("contributor")->profileReply);
    // Comparing dumps keeps the JSON type in view: a code stored as 17 would not match one sent as
    // "17".
    EXPECT_EQ(profile["contributors"].back()["areaCode"].dump(), area["areaCode"].dump());
}

// A refusal by the service must leave the form ready for another try: the choice and the name
// stay, submitting ends, and a single bar carries the service's words with no alert beside it.
TEST_F(EnrollFormTest, ContributorRefusalKeepsTheFormAndShowsOnlyTheServicesMessage)
{
    env.startService();
    signInAs("contributor");
    EnrollAsContributorState state(QStringLiteral("7390156"));
    prepare(state);
    // A numeric code goes as text; this one belongs to no area of the seat, so the
    // service refuses it.
    state.setSelectedArea(json{{"areaName", "অন্য"}, {"areaCode", 17}});
    submit(state);
    const auto sent = env.service->requestsTo("/api/contributor/add");
    ASSERT_EQ(sent.size(), 1u);
    // The comparison is with a JSON string, so a code sent as the number 17 would fail it.
    EXPECT_EQ(json::parse(sent[0].body)["areaCode"], "17");
    EXPECT_EQ(json::parse(sent[0].body).size(), 8u);
    EXPECT_TRUE(feedback.alerts.empty());
    ASSERT_EQ(feedback.snackBars.size(), 1u);
    EXPECT_EQ(feedback.snackBars[0].text, QStringLiteral("এলাকাটি এই আসনের নয়"));
    EXPECT_FALSE(state.isSubmitting());
    EXPECT_TRUE(state.selectedArea());
    EXPECT_EQ(state.nameController().text(), QStringLiteral("ফারহানা আক্তার"));
}

// Builds the expected list from the sample data by the same rule as the options, one entry per
// name in code unit order. Also pins the form's starting values: not a leader, and an empty NID
// field.
TEST_F(EnrollFormTest, AgentCentresComeOnePerName)
{
    env.startService();
    signInAs("agent");
    EnrollAsPollingAgentState state(QStringLiteral("4521194"));
    prepare(state);
    EXPECT_EQ(env.service->requestsTo("/api/vote-center/list/constituency/194").size(), 1u);
    const auto all = sample::seatCentres(194);
    QStringList expected;
    for (const auto &c : all)
        expected.append(QString::fromStdString(c["centerName"].get<std::string>()));
    expected.removeDuplicates();
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(state.centers(), "centerName"), expected);
    EXPECT_FALSE(state.isLeader());
    EXPECT_TRUE(state.nidController().text().isEmpty());
}

// The centre id has to keep the type it arrived with, so the cases pick one centre with a number
// id and one with a text id. An unset leader flag is sent as false rather than left out or null.
TEST_F(EnrollFormTest, AgentBodyCarriesTheCentreIdAsReceivedAndTheLeaderFlag)
{
    env.startService();
    signInAs("agent");
    EnrollAsPollingAgentState state(QStringLiteral("4521194"));
    prepare(state);
    submit(state); // no centre yet
    EXPECT_EQ(plainBars(), QStringList{QStringLiteral("কেন্দ্র নির্বাচন করুন")});

    struct Case {
        const char *what;
        bool textId;
        std::optional<bool> leader;
    };
    for (const Case &c : {Case{"number id, leader", false, true}, Case{"text id, none as leader", true, std::nullopt}}) {
        env.service->clearRequests();
        std::optional<json> centre;
        // The loop has no break, so the last centre with the wanted kind of id is used. The ASSERT
        // below stops the test if the seat has none.
        for (const json &e : state.centers())
            if (e["id"].is_string() == c.textId)
                centre = e;
        ASSERT_TRUE(centre) << c.what;
        state.setSelectedCenter(centre);
        state.setLeader(c.leader);
        // The surrounding spaces are there to show that the number is trimmed before it is sent.
        state.nidController().setText(QStringLiteral(" 1990123456789 "));
        submit(state);
        const auto sent = env.service->requestsTo("/api/agent/add");
        ASSERT_EQ(sent.size(), 1u) << c.what;
        const json body = json::parse(sent[0].body);
        EXPECT_EQ(body.size(), 9u);
        EXPECT_EQ(body["centerId"], (*centre)["id"]) << c.what;
        EXPECT_EQ(body["centerName"], (*centre)["centerName"]);
        EXPECT_EQ(body["isLeader"], c.leader.value_or(false)) << c.what;
        EXPECT_EQ(body["nid"], "1990123456789");
        EXPECT_EQ(body["constituencyId"], "194");
        EXPECT_EQ(body["email"], "farhana.akter@example.com");
    }
    // Alerts are not cleared between the cases, so two means one success for each; the earlier
    // missing-centre message was a snack bar.
    EXPECT_EQ(feedback.alerts.size(), 2u);
}

// A 200 counts as success whatever its body holds. Other statuses give a snack bar, and no reply
// at all gives an alert that is not a success. Each case fills one of the two text columns, which
// selects the branch checked below.
TEST_F(EnrollFormTest, AnEnrolmentIsJudgedByItsStatusAloneAndEveryFailureIsToldOnce)
{
    using F = TestService::Failure;
    const QString success = EnrollFormState::successText;
    const QString notTaken = EnrollFormState::notTakenText;
    struct Case {
        const char *what;
        std::optional<F> failure; // none: nothing answers at the service's address
        QString alert;            // the one alert shown, or
        QString snackBar;         // the one snack bar shown (how its text begins)
    };
    const Case cases[] = {
        {"200, not UTF-8", F::InvalidUtf8, success, {}},
        {"200, an HTML page", F::HtmlPage, success, {}},
        {"200, null", F::NullBody, success, {}},
        {"200, empty", F::EmptyBody, success, {}},
        {"200, another shape", F::WrongShape, success, {}},
        {"500 with an HTML page", F::ServerError, {}, notTaken},
        {"503", F::Unavailable, {}, notTaken},
        {"400 with the service's words", F::BadRequest, {}, QStringLiteral("অনুরোধটি গ্রহণ করা")},
        {"404", F::NotFound, {}, QStringLiteral("Not Found")},
        {"dropped connection", F::DropConnection, NoReplyText::server, {}},
        {"connection refused", std::nullopt, NoReplyText::server, {}},
    };
    // The settings are copied after the service has started, so they point at it. The
    // refused-connection case replaces them, and this copy brings them back.
    const Settings running = [&] {
        env.startService();
        return Settings::instance();
    }();
    signInAs("agent");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both resets come before prepare, which needs a working service to load the centres. The
        // failure is set only afterwards, so it hits the submit alone.
        Settings::setInstance(running);
        env.service->clearFailures();
        EnrollAsPollingAgentState state(QStringLiteral("4521194"));
        prepare(state);
        state.setSelectedCenter(state.centers().front());
        state.nameController().setText(QStringLiteral("মোঃ সাইফুল ইসলাম"));
        if (c.failure)
            env.service->setFailure("/api/agent/add", *c.failure);
        else
            Settings::setInstance(TestEnv::offlineSettings());
        feedback.alerts.clear();
        feedback.snackBars.clear();
        submit(state);
        // Runs events still queued after the callback, so a second message posted late would be
        // counted by the next check.
        QCoreApplication::processEvents();
        EXPECT_EQ(feedback.alerts.size() + feedback.snackBars.size(), 1u);
        if (!c.alert.isEmpty()) {
            ASSERT_EQ(feedback.alerts.size(), 1u);
            EXPECT_EQ(feedback.alerts[0].text, c.alert);
            // Ties the alert's type to its text in both directions: the success text needs the
            // success type, and the no-reply text must not have it.
            EXPECT_EQ(feedback.alerts[0].type == AlertType::success, c.alert == success);
        } else {
            ASSERT_EQ(feedback.snackBars.size(), 1u);
            // Only the start is compared, so the case table need not repeat a whole message.
            EXPECT_TRUE(feedback.snackBars[0].text.startsWith(c.snackBar)) << feedback.snackBars[0].text.toStdString();
        }
        EXPECT_FALSE(state.isSubmitting());
        EXPECT_TRUE(state.selectedCenter()) << "the form keeps what was chosen";
        EXPECT_EQ(state.nameController().text(), QStringLiteral("মোঃ সাইফুল ইসলাম"));
    }

    // A good reply afterwards: the enrolment is made and told.
    Settings::setInstance(running);
    env.service->clearFailures();
    EnrollAsPollingAgentState state(QStringLiteral("4521194"));
    prepare(state);
    state.setSelectedCenter(state.centers().front());
    feedback.alerts.clear();
    feedback.snackBars.clear();
    submit(state);
    ASSERT_EQ(feedback.alerts.size(), 1u);
    EXPECT_EQ(feedback.alerts[0].type, AlertType::success);
    EXPECT_TRUE(feedback.snackBars.empty());
    const auto profile = sample::withEnrolments(*env.service, 3310, sample::userByName("agent")->profileReply);
    EXPECT_EQ(profile["agent"]["centerName"].dump(), state.centers().front()["centerName"].dump());
}

// Submitting is true as soon as the call returns, with the reply still held back. Once the screen
// is gone the callback still runs, but the outcome is shown neither as an alert nor as a bar.
TEST_F(EnrollFormTest, ClosingTheFormWhileItsRequestRunsShowsNothing)
{
    env.startService().setFailure("/api/agent/add", TestService::Failure::SlowHeaders, 300);
    signInAs("agent");
    EnrollAsPollingAgentState state(QStringLiteral("4521194"));
    prepare(state);
    state.setSelectedCenter(state.centers().front());
    bool done = false;
    state.submitEnrollment(screen, [&] { done = true; });
    EXPECT_TRUE(state.isSubmitting());
    screens.stack()->remove(screen);
    ASSERT_TRUE(waitUntil([&] { return done; }, 10000));
    EXPECT_TRUE(feedback.alerts.empty());
    EXPECT_TRUE(feedback.snackBars.empty());
}
