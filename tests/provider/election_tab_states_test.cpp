// The states of the election-service tabs against the local service: polling agents,
// contributors and emergency contacts.
#include "../api/api_test_support.h"
#include "election_sample.h"
#include "provider/app_root.h"
#include "provider/contributors_state.h"
#include "provider/emergency_contacts_state.h"
#include "provider/provider_election.h"
#include "provider/polling_agents_state.h"
#include "provider/provider_auth.h"
#include "service/election_service_records.h"
#include "support/service_return.h"
#include "support/wait.h"
#include "support/widget_env.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

// SetUp saves this as the stored access token, and the tests of the contributor and emergency
// requests expect the same text back in the body, so the two stay in step through this one
// constant.
const QString kToken = QStringLiteral("vlm-contributor-8b24f06e15");

// The contributor's seat, which has sample agents, areas and contributors.
int seat()
{
    return election_sample::userSeat("contributor");
}
// The seat as decimal text, ready to be joined to a request path.
std::string seatText()
{
    return std::to_string(seat());
}

// Each test gets the local service from ApiTest, a registry that holds just ProviderAuth with the
// sample seat, a stored token, a widget to act as the tab, and a feedback recorder whose alerts
// and snack bars can be counted. Tests that need another provider register it themselves.
class ElectionTabStates : public ApiTest
{
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        service();
        // The registry is emptied before ProviderAuth goes in, so nothing of an earlier test's
        // user or seat is left. The seat can be set only after the registration, because read() is
        // what hands the provider out.
        AppRoot::reset();
        AppRoot::registerProvider<ProviderAuth>();
        AppRoot::read<ProviderAuth>().setConstituencyId(seat());
        LocalSave::set(QStringLiteral("accessToken"), kToken);
        // The tab on display: messages of the states' own are raised only while it is.
        ui = std::make_unique<WidgetEnv>();
        // From here on messages land in feedback.alerts and feedback.snackBars, which is what lets
        // the tests tell one message from two or none.
        Feedback::setPresenter(&feedback);
    }
    // Roughly the reverse of SetUp: the widget goes first, then pending work gets a chance to run
    // while the providers still exist, and only then is the registry emptied and the base torn
    // down.
    void TearDown() override
    {
        ui.reset();
        WidgetEnv::settle();
        AppRoot::reset();
        ApiTest::TearDown();
    }
    // The context handed to the states. The fixture owns the widget, so it outlives every state
    // that is a local of a test body.
    QWidget *tab() const { return ui->first; }
    // The recorded requests in order, each as method and path, such as "GET /api/...". Tests
    // compare the whole vector, so an extra request or a changed order fails them as well as a
    // missing one.
    std::vector<std::string> paths()
    {
        std::vector<std::string> out;
        for (const auto &r : service().requests())
            out.push_back(r.method + " " + r.path);
        return out;
    }

    // A state whose first load meets `outage`: the load fails with a retry waiting, and
    // once the service answers the state loads again by itself, sending `path` once.
    template <class State, class Rows>
    void loadsAgainOnceTheServiceAnswers(ServiceReturn::Outage outage, void (State::*load)(), const std::string &path,
                                         Rows rows)
    {
        // The watch is one shared instance and this helper runs several times within a test, so
        // what an earlier run left in it is dropped before the new state is made.
        ServiceWatch::instance().resetForTests();
        State state;
        state.setContext(tab());
        ServiceReturn::begin(env, outage);
        (state.*load)();
        // Waiting for both conditions makes sure the load has really ended and has ended in
        // failure. The retry and the empty rows are looked at only after that.
        ASSERT_TRUE(waitUntil([&] { return state.loadFailed() && !state.isLoading(); }, 10000));
        EXPECT_EQ(rows(state), 0u);
        EXPECT_TRUE(ServiceWatch::hasRetry(&state)) << "nothing would load the tab again";

        // Forgets what was sent up to now, so the count of one below covers only requests made
        // after the outage ends.
        service().clearRequests();
        // Ending the outage is not enough by itself: a waiting retry is sent at the service's
        // first answer, so the service has to be asked something too. The other helper uses plain
        // end() to leave the retry waiting.
        ASSERT_TRUE(ServiceReturn::endAndAsk(env, outage));
        // No load is called here. The failed flag can fall only if the retry has loaded the state.
        ASSERT_TRUE(waitUntil([&] { return !state.loadFailed(); }, 10000)) << "not loaded again by itself";
        EXPECT_GT(rows(state), 0u);
        EXPECT_EQ(service().requestsTo(path).size(), 1u) << "sent once";
        EXPECT_FALSE(ServiceWatch::hasRetry(&state));
    }

    // A state whose first load met an outage, with a retry waiting; the service is back, but
    // nothing has asked it yet. A load started now (a tap on refresh) takes the retry's
    // place, and when the service refuses it nothing sends `path` a second time.
    template <class State>
    void aLoadStartedWhileARetryWaitsTakesItsPlace(void (State::*load)(), const std::string &path)
    {
        using ServiceReturn::Outage;
        ServiceWatch::instance().resetForTests();
        State state;
        state.setContext(tab());
        // With the service stopped, the first load leaves no recorded request. That is why the
        // count at the end can be exactly one without clearing the requests first.
        ServiceReturn::begin(env, Outage::stopped);
        (state.*load)();
        ASSERT_TRUE(waitUntil([&] { return state.loadFailed() && !state.isLoading(); }, 10000));
        ASSERT_TRUE(ServiceWatch::hasRetry(&state));
        ServiceReturn::end(env, Outage::stopped);
        // Set before the second load so that this load is refused. The refusal is an answer from
        // the service, so it would also set off a retry that was still waiting.
        service().setFailure(path, TestService::Failure::ServerError);

        // loadFailed() is already true from the first load, so waiting for it would return at
        // once. The end of the second load is recognised by a further changed signal instead.
        int changes = 0;
        QObject::connect(&state, &State::changed, [&changes] { ++changes; });
        (state.*load)();
        // Read after the call, so that a signal raised while the load starts is not taken for its
        // end.
        const int started = changes;
        // Checked straight after the call, before the test waits for anything: the retry has to be
        // gone when the new load starts, not when it ends.
        EXPECT_FALSE(ServiceWatch::hasRetry(&state)) << "two loads would answer the service's return";
        ASSERT_TRUE(waitUntil([&] { return changes > started; }, 10000)) << "the load never ended";
        EXPECT_TRUE(state.loadFailed());
        // A second load would have been sent at the service's first answer; one more round
        // trip lets its request arrive.
        ASSERT_TRUE(askService());
        EXPECT_EQ(service().requestsTo(path).size(), 1u) << "sent again";
        // The refusal would otherwise stay in force for the next state tried in the same test.
        service().clearFailures();
    }

    // Made anew for each test. States keep using it as their context, so it is released in
    // TearDown, after the test body and its local states are done.
    std::unique_ptr<WidgetEnv> ui;
};

} // namespace

TEST_F(ElectionTabStates, ALoadStartedWhileARetryWaitsTakesItsPlace)
{
    {
        SCOPED_TRACE("polling agents");
        aLoadStartedWhileARetryWaitsTakesItsPlace(&PollingAgentsState::loadPollingAgents,
                                                  "/api/agent/constituency/" + seatText());
    }
    {
        SCOPED_TRACE("contributors");
        // This load asks for the areas first. Only the list path is refused and counted, so the
        // area request goes through and does not disturb the count.
        aLoadStartedWhileARetryWaitsTakesItsPlace(&ContributorsState::loadContributors,
                                                  "/api/contributor/list/" + seatText());
    }
    {
        SCOPED_TRACE("emergency contacts");
        aLoadStartedWhileARetryWaitsTakesItsPlace(&EmergencyContactsState::loadEmergencyContacts,
                                                  EmergencyContactsState::path.toStdString());
    }
}

// Each tab whose first load got no answer (the service stopped with the network up, or a
// gateway's 502) comes back by itself when the service answers again.
TEST_F(ElectionTabStates, AFailedFirstLoadIsMadeAgainOnceTheServiceAnswers)
{
    using ServiceReturn::Outage;
    // Two outages times three states give six runs, each with a state of its own. The nested
    // traces name the outage and the tab when one fails.
    for (const Outage outage : {Outage::stopped, Outage::badGateway}) {
        SCOPED_TRACE(ServiceReturn::nameOf(outage));
        {
            SCOPED_TRACE("polling agents");
            // The last argument tells the helper how to count this state's rows, since each state
            // exposes them under a different name.
            loadsAgainOnceTheServiceAnswers(outage, &PollingAgentsState::loadPollingAgents,
                                            "/api/agent/constituency/" + seatText(),
                                            [](const PollingAgentsState &s) { return s.agents().size(); });
        }
        {
            SCOPED_TRACE("contributors");
            loadsAgainOnceTheServiceAnswers(outage, &ContributorsState::loadContributors,
                                            "/api/contributor/list/" + seatText(),
                                            [](const ContributorsState &s) { return s.contributors().size(); });
        }
        {
            SCOPED_TRACE("emergency contacts");
            loadsAgainOnceTheServiceAnswers(outage, &EmergencyContactsState::loadEmergencyContacts,
                                            EmergencyContactsState::path.toStdString(),
                                            [](const EmergencyContactsState &s) { return s.contacts().size(); });
        }
    }
}

// ---- polling agents

TEST_F(ElectionTabStates, AgentsOfTheUsersSeatReplaceTheListAsAWhole)
{
    PollingAgentsState state;
    state.setContext(tab());
    // A new state counts as loading before any load is called, so the tab never shows an empty
    // list first. It also means that waiting for isLoading() to fall marks the end of a first
    // load.
    EXPECT_TRUE(state.isLoading());
    EXPECT_TRUE(state.agents().empty());
    state.loadPollingAgents();
    ASSERT_TRUE(waitUntil([&] { return !state.isLoading(); }, 10000));
    EXPECT_EQ(paths(), (std::vector<std::string>{"GET /api/agent/constituency/" + seatText()}));
    EXPECT_EQ(state.agents().size(), 6u);
    // The heading carries the number of agents in Bengali digits, here ৬ for 6.
    EXPECT_EQ(state.heading(), QStringLiteral("পোলিং এজেন্ট (৬)"));
    EXPECT_TRUE(feedback.alerts.empty());

    // A seat without agents, and a user without a seat, end with an empty list.
    for (qint64 other : {12, 0}) {
        // Guards the test's own premise: if the samples ever gave agents to seat 12 or 0, the
        // empty list expected below would be wrong.
        ASSERT_FALSE(election_sample::isSampleSeat(int(other)));
        // The same state object is used again, so this also shows that the seat is read at each
        // load and not kept from construction.
        AppRoot::read<ProviderAuth>().setConstituencyId(other);
        service().clearRequests();
        state.loadPollingAgents();
        // An agent reload goes back to loading, so isLoading() can mark its end. Contributors and
        // emergency contacts do not do this on a refresh, and their tests count changed signals
        // instead.
        EXPECT_TRUE(state.isLoading());
        ASSERT_TRUE(waitUntil([&] { return !state.isLoading(); }, 10000));
        // Seat 0 is sent like any other number; a user without a seat still causes one request.
        EXPECT_EQ(paths(), (std::vector<std::string>{"GET /api/agent/constituency/" + std::to_string(other)}));
        EXPECT_TRUE(state.agents().empty());
    }
}

TEST_F(ElectionTabStates, AFailedAgentReloadKeepsTheAgentsAndShowsTheDownloadsAlertOnly)
{
    PollingAgentsState state;
    state.setContext(tab());
    state.loadPollingAgents();
    ASSERT_TRUE(waitUntil([&] { return !state.isLoading(); }, 10000));
    const json before = state.agents();
    // The list must hold something here, or "kept the agents" could not be told from "lost them".
    ASSERT_EQ(before.size(), 6u);
    // A body too short to be sealed raises the download's own "too short" alert before its
    // failure alert; how many alerts the download raises is its own affair, checked there.
    const bool oneAlert = true, downloadsOwn = false;
    // Each case puts the service into one bad condition through arrange. The last field picks the
    // check: true demands exactly one alert, false at least one.
    const struct {
        const char *what;
        std::function<void()> arrange;
        bool exactlyOneAlert;
    } cases[] = {
        {"404", [&] { service().setFailure("/api/agent/", TestService::Failure::NotFound); }, oneAlert},
        {"500 HTML page", [&] { service().setFailure("/api/agent/", TestService::Failure::ServerError); }, oneAlert},
        {"200 HTML page", [&] { service().setFailure("/api/agent/", TestService::Failure::HtmlPage); }, oneAlert},
        {"200 null", [&] { service().setFailure("/api/agent/", TestService::Failure::NullBody); }, downloadsOwn},
        {"200 empty body", [&] { service().setFailure("/api/agent/", TestService::Failure::EmptyBody); }, downloadsOwn},
        {"200 garbage", [&] { service().setFailure("/api/agent/", TestService::Failure::Malformed); }, downloadsOwn},
        {"cut off", [&] { service().setFailure("/api/agent/", TestService::Failure::TruncatedBody); }, oneAlert},
        {"a sealed object", [&] { service().setFailure("/api/agent/", TestService::Failure::EmptyObject); }, oneAlert},
        {"an object", [&] { election_sample::setSwitch(service(), "agents", "object"); }, oneAlert},
    };
    // All cases run on the same state, and each ends with a good load, so every failure meets a
    // full list of six and none leans on the one before.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        feedback.alerts.clear();
        feedback.snackBars.clear();
        c.arrange();
        state.loadPollingAgents();
        ASSERT_TRUE(waitUntil([&] { return !state.isLoading(); }, 10000));
        EXPECT_EQ(state.agents(), before);
        EXPECT_TRUE(state.loadFailed());
        if (c.exactlyOneAlert)
            EXPECT_EQ(feedback.alerts.size(), 1u);
        else
            EXPECT_FALSE(feedback.alerts.empty());
        EXPECT_TRUE(feedback.snackBars.empty());
        // Remembered so that the good load below can be shown to add no alert of its own.
        const size_t alerts = feedback.alerts.size();

        // The good reply puts its list in place again.
        service().clearFailures();
        // One case works through this switch and the others through a service failure. Both are
        // put back after each case, whichever was in use.
        election_sample::setSwitch(service(), "agents", "list");
        state.loadPollingAgents();
        ASSERT_TRUE(waitUntil([&] { return !state.isLoading(); }, 10000));
        EXPECT_FALSE(state.loadFailed());
        // Compared with the sample itself rather than with the earlier copy, which proves the list
        // is what the service holds now.
        EXPECT_EQ(state.agents(), json(election_sample::agents(seat())));
        EXPECT_EQ(feedback.alerts.size(), alerts);
    }
}

TEST_F(ElectionTabStates, AnAgentStateGoneDuringItsLoadIsLeftAlone)
{
    // Holds the reply back for 300 ms, long enough for the page to be deleted while the request is
    // still under way.
    service().setFailure("/api/agent/", TestService::Failure::SlowHeaders, 300);
    auto *page = new QObject;
    // The page is both parent and context, so deleting it deletes the state too.
    auto *state = new PollingAgentsState(page);
    state->setContext(page);
    state->loadPollingAgents();
    delete page;
    // The condition never comes true, so this simply waits 700 ms. The reply held for 300 ms falls
    // within that time and finds its state gone; it must neither crash nor raise an alert.
    waitUntil([] { return false; }, 700);
    EXPECT_TRUE(feedback.alerts.empty());
}

// ---- contributors

TEST(ContributorAreas, OnePerNameSortedByCodeUnits)
{
    // The records mix repeated names, empty, null and absent names, entries that are not objects,
    // a name of one blank, and the number 12 next to the text "12".
    const json reply = json::array({
        {{"areaCode", "b1"}, {"areaName", "B"}},
        {{"areaCode", "a1"}, {"areaName", "A"}},
        {{"areaCode", "b2"}, {"areaName", "B"}},
        {{"areaCode", "e"}, {"areaName", ""}},
        {{"areaCode", "n"}, {"areaName", nullptr}},
        {{"areaCode", "m"}},
        7,
        "text",
        {{"areaCode", "12n"}, {"areaName", 12}},
        {{"areaCode", "12t"}, {"areaName", "12"}},
        {{"areaCode", "blank"}, {"areaName", " "}},
        {{"areaCode", "bn"}, {"areaName", "চর"}},
        {{"areaCode", "10"}, {"areaName", "10"}},
        {{"areaCode", "9"}, {"areaName", "9"}},
    });
    QStringList codes;
    for (const auto &area : ContributorsState::distinctSortedAreas(reply))
        codes << QString::fromStdString(area["areaCode"].get<std::string>());
    // b1 wins over b2 because it came first, and 12n over 12t because the number and the text read
    // the same. The blank name stays while the empty one goes. Names are compared as text, so the
    // order is " ", "10", "12", "9", "A", "B", "চর", with 10 ahead of 9.
    EXPECT_EQ(codes, (QStringList{"blank", "10", "12n", "9", "a1", "b1", "bn"}));
}

TEST(ContributorRoles, OnlyABooleanTrueCounts)
{
    // One true flag among the three is enough. The text "true" and the number 1 are not converted,
    // and a record that is not an object gives false instead of throwing.
    const struct {
        json record;
        bool shown;
    } cases[] = {
        {{{"areaCon", true}}, true},
        {{{"masterCon", false}, {"areaCon", false}, {"constituencyCon", true}}, true},
        {{{"masterCon", "true"}}, false},
        {{{"masterCon", 1}}, false},
        {{{"masterCon", nullptr}}, false},
        {json::object(), false},
        {"text", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ContributorsState::hasRole(c.record), c.shown) << c.record.dump();
}

TEST_F(ElectionTabStates, ContributorsLoadAreasFirstThenPostTheStoredToken)
{
    ContributorsState state;
    state.setContext(tab());
    EXPECT_TRUE(state.isLoading());
    state.loadContributors();
    ASSERT_TRUE(waitUntil([&] { return !state.isLoading(); }, 10000));
    // The order matters as well as the number: the areas are asked for before the contributors.
    EXPECT_EQ(paths(), (std::vector<std::string>{"GET /api/area/list/constituency/" + seatText(),
                                                  "POST /api/contributor/list/" + seatText()}));
    const auto posts = service().requestsTo("/api/contributor/list/" + seatText());
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(json::parse(posts[0].body), (json{{"token", kToken.toStdString()}}));
    // The list holds all 20 records of the reply, while contributors() gives the 12 that the
    // heading counts.
    EXPECT_EQ(state.contributorList().size(), 20u);
    EXPECT_EQ(state.contributors().size(), 12u);
    EXPECT_EQ(state.heading(), QStringLiteral("কন্ট্রিবিউটর (১২)"));

    // The area list: the first of the repeated name, no empty or null names, numeric name kept.
    QStringList names;
    // One name arrives as a number, so it is read through textForm; taking it as a string would
    // throw.
    for (const auto &area : state.areas())
        names << ElectionRecords::textForm(area["areaName"]);
    EXPECT_EQ(names, (QStringList{"12", "চরপাড়া ইউনিয়ন", "বটতলা ওয়ার্ড", "মধ্যপাড়া ইউনিয়ন"}));
    EXPECT_EQ(state.getAreaNameByAreaCode(QStringLiteral("A%1-1").arg(seat())), QStringLiteral("চরপাড়া ইউনিয়ন"));
    // Lookups go through the reduced area list. Area 4 repeats a name that was already taken, so
    // its code is no longer there to be found.
    EXPECT_EQ(state.getAreaNameByAreaCode(QStringLiteral("A%1-4").arg(seat())), std::nullopt); // its name came earlier
    EXPECT_EQ(state.getAreaNameByAreaCode(QString()), std::nullopt);
    // There is no separate request for seat names; the name is found in the area records.
    EXPECT_EQ(state.getConstituencyNameByConstituencyCode(QString::number(seat())),
              ElectionRecords::textForm(state.areas()[0]["constituencyName"]));
    // Codes are matched as text: a leading zero makes a different code even though the number is
    // the same.
    EXPECT_EQ(state.getConstituencyNameByConstituencyCode(QStringLiteral("0") + QString::number(seat())), std::nullopt);
}

TEST_F(ElectionTabStates, ContributorReplyShapes)
{
    ContributorsState state;
    state.setContext(tab());
    int changes = 0;
    QObject::connect(&state, &ContributorsState::changed, [&] { ++changes; });
    // A refresh leaves isLoading() false, so the end of a load is seen by a changed signal that
    // arrives after the count was taken. The count is read before the call so that a signal raised
    // at once is not missed.
    auto load = [&] {
        const int before = changes;
        state.loadContributors();
        return waitUntil([&] { return changes > before; }, 10000);
    };
    // The same records may come under "data", under "users" or as a bare list, and each form must
    // give the same 12 rows.
    for (const char *shape : {"data", "users", "list"}) {
        election_sample::setSwitch(service(), "contributors", shape);
        ASSERT_TRUE(load()) << shape;
        EXPECT_EQ(state.contributors().size(), 12u) << shape;
    }
    // Without a stored token the body carries null; the service refuses with a message:
    // Http shows the refusal, the rows stay.
    service().clearRequests();
    feedback.snackBars.clear();
    LocalSave::remove(QStringLiteral("accessToken"));
    ASSERT_TRUE(load());
    // The key is still sent, with null as its value, rather than left out.
    EXPECT_EQ(json::parse(service().requestsTo("/api/contributor/list/" + seatText())[0].body), (json{{"token", nullptr}}));
    EXPECT_EQ(state.contributors().size(), 12u);
    EXPECT_TRUE(state.loadFailed());
    EXPECT_EQ(feedback.snackBars.size(), 1u);
}

// What may come back in place of a plain JSON list.
const struct ReplyFailure {
    const char *what;
    TestService::Failure failure;
} kReplyFailures[] = {
    {"500 HTML page", TestService::Failure::ServerError},
    {"503 HTML page", TestService::Failure::Unavailable},
    {"404 with a message", TestService::Failure::NotFound},
    {"400 refusal", TestService::Failure::BadRequest},
    {"200 HTML page", TestService::Failure::HtmlPage},
    {"200 garbage", TestService::Failure::Malformed},
    {"200 null", TestService::Failure::NullBody},
    {"200 empty body", TestService::Failure::EmptyBody},
    {"200 invalid UTF-8", TestService::Failure::BadUtf8},
    {"200 wrong shape", TestService::Failure::WrongShape},
    {"connection dropped", TestService::Failure::DropConnection},
};

// One of the two tabs whose lists come as plain JSON, seen from outside.
struct PlainList {
    const char *name;
    // A path prefix for setFailure. "/api/contributor/" does not cover "/api/area/", so for
    // contributors the area request still succeeds and only the list fails.
    std::string failingPath;
    std::function<void()> load;
    // A snapshot of all that a failed load must leave alone, including derived lists such as the
    // areas or the divisions, so one comparison covers them together.
    std::function<json()> rows;
    std::function<bool()> failed;
    // The number of changed signals so far, used to see that a load has ended.
    std::function<int()> changes;
};

TEST_F(ElectionTabStates, AFailedReloadKeepsTheRowsAndSaysSoOnce)
{
    ContributorsState contributors;
    contributors.setContext(tab());
    EmergencyContactsState contacts;
    contacts.setContext(tab());
    int contributorChanges = 0;
    int contactChanges = 0;
    QObject::connect(&contributors, &ContributorsState::changed, [&] { ++contributorChanges; });
    QObject::connect(&contacts, &EmergencyContactsState::changed, [&] { ++contactChanges; });
    // The entries hold references to the states and counters above, so those have to be declared
    // before this array and outlive it.
    const PlainList lists[] = {
        {"contributors", "/api/contributor/", [&] { contributors.loadContributors(); },
         [&] { return json{contributors.contributorList(), contributors.areas()}; },
         [&] { return contributors.loadFailed(); }, [&] { return contributorChanges; }},
        {"emergency contacts", "/api/emergency/", [&] { contacts.loadEmergencyContacts(); },
         [&] { return json{contacts.contacts(), contacts.filteredContacts(), json(contacts.divisions().join('|').toStdString())}; },
         [&] { return contacts.loadFailed(); }, [&] { return contactChanges; }},
    };
    for (const PlainList &list : lists) {
        // Works for first loads and refreshes alike, since it relies on the signal count and not
        // on isLoading().
        auto loadOnce = [&] {
            const int before = list.changes();
            list.load();
            return waitUntil([&] { return list.changes() > before; }, 10000);
        };
        ASSERT_TRUE(loadOnce()) << list.name;
        const json good = list.rows();
        // The first element is the full list. Were it empty, the comparisons below would pass
        // without proving that any row was kept.
        ASSERT_FALSE(good[0].empty()) << list.name;
        for (const ReplyFailure &c : kReplyFailures) {
            SCOPED_TRACE(std::string(list.name) + ", " + c.what);
            feedback.alerts.clear();
            feedback.snackBars.clear();
            service().setFailure(list.failingPath, c.failure);
            ASSERT_TRUE(loadOnce());
            EXPECT_EQ(list.rows(), good);
            EXPECT_TRUE(list.failed());
            // Some failures are told by an alert and others by a snack bar, so the two are added
            // up: the user must hear of the failure, and only once.
            EXPECT_EQ(feedback.alerts.size() + feedback.snackBars.size(), 1u) << snackTexts().size();

            service().clearFailures();
            ASSERT_TRUE(loadOnce());
            EXPECT_FALSE(list.failed());
            EXPECT_EQ(list.rows(), good);
            // Still one, which is the message of the failure: the good load that followed said
            // nothing.
            EXPECT_EQ(feedback.alerts.size() + feedback.snackBars.size(), 1u);
        }
    }
    EXPECT_FALSE(contributors.isLoading()); // a refresh never brings the loading view back
    EXPECT_FALSE(contacts.isLoading());
}

TEST_F(ElectionTabStates, AFailedFirstLoadEndsEmptyWithOneMessage)
{
    const struct {
        const char *what;
        TestService::Failure failure;
        const char *path;
    } cases[] = {
        {"contributors refused", TestService::Failure::NotFound, "/api/contributor/"},
        {"contributors, an HTML page", TestService::Failure::ServerError, "/api/contributor/"},
        {"contacts, the wrong shape", TestService::Failure::WrongShape, "/api/emergency/"},
        {"contacts dropped", TestService::Failure::DropConnection, "/api/emergency/"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        feedback.alerts.clear();
        feedback.snackBars.clear();
        service().setFailure(c.path, c.failure);
        // Both states are made anew for each case, so no rows from an earlier case can be mistaken
        // for kept ones. Only the one the path names is asked to load.
        ContributorsState contributors;
        contributors.setContext(tab());
        EmergencyContactsState contacts;
        contacts.setContext(tab());
        // Wrapped in std::string because comparing two char pointers would compare addresses and
        // not the text.
        if (std::string(c.path) == "/api/contributor/") {
            contributors.loadContributors();
            ASSERT_TRUE(waitUntil([&] { return !contributors.isLoading(); }, 10000));
            EXPECT_TRUE(contributors.contributorList().empty());
            EXPECT_TRUE(contributors.loadFailed());
        } else {
            contacts.loadEmergencyContacts();
            ASSERT_TRUE(waitUntil([&] { return !contacts.isLoading(); }, 10000));
            EXPECT_TRUE(contacts.contacts().empty());
            EXPECT_TRUE(contacts.loadFailed());
        }
        EXPECT_EQ(feedback.alerts.size() + feedback.snackBars.size(), 1u);
        service().clearFailures();
    }
}

TEST_F(ElectionTabStates, TheAreaRequestsFailures)
{
    ContributorsState state;
    state.setContext(tab());
    int changes = 0;
    QObject::connect(&state, &ContributorsState::changed, [&] { ++changes; });
    auto load = [&] {
        const int before = changes;
        state.loadContributors();
        return waitUntil([&] { return changes > before; }, 10000);
    };
    // A good load first, so there are areas that the failing request could lose.
    ASSERT_TRUE(load());
    const json areas = state.areas();

    // An answer that is no area list: the areas stay, the contributors still come, and the
    // worker learns that area names may be missing.
    service().setFailure("/api/area/", TestService::Failure::ServerError);
    service().clearRequests();
    ASSERT_TRUE(load());
    EXPECT_EQ(state.areas(), areas);
    // loadFailed() speaks of the contributor list alone; missing areas do not make the load a
    // failed one.
    EXPECT_FALSE(state.loadFailed());
    EXPECT_EQ(state.contributors().size(), 12u);
    EXPECT_EQ(service().requestsTo("/api/contributor/list/" + seatText()).size(), 1u);
    // The whole list of texts is compared, so the state's own notice must be the only snack bar.
    EXPECT_EQ(snackTexts(), std::vector<std::string>{ContributorsState::areaFailedText.toStdString()});
}

TEST_F(ElectionTabStates, AnAreaRequestWithoutAnyAnswerStillAsksForTheContributors)
{
    ContributorsState state;
    state.setContext(tab());
    int changes = 0;
    QObject::connect(&state, &ContributorsState::changed, [&] { ++changes; });
    auto load = [&] {
        const int before = changes;
        state.loadContributors();
        return waitUntil([&] { return changes > before; }, 10000);
    };
    ASSERT_TRUE(load());
    const json areas = state.areas();
    const json rows = state.contributorList();

    // The area request runs out of time: the request client tells of it, the areas stay,
    // and the contributors are asked for and come (within the same, shorter limit).
    service().setFailure("/api/area/", TestService::Failure::SlowHeaders, 1500);
    // The area reply is held for 1500 ms against a limit of 400 ms, so that request runs out of
    // time well before its headers come. The contributor request has the same 400 ms, counted from
    // its own start.
    ApiConfig::setRequestTimeout(std::chrono::milliseconds(400));
    service().clearRequests();
    feedback.alerts.clear();
    feedback.snackBars.clear();
    ASSERT_TRUE(load());
    EXPECT_EQ(paths(), (std::vector<std::string>{"GET /api/area/list/constituency/" + seatText(),
                                                  "POST /api/contributor/list/" + seatText()}));
    EXPECT_FALSE(state.loadFailed());
    EXPECT_EQ(state.contributorList(), rows);
    EXPECT_EQ(state.contributors().size(), 12u);
    EXPECT_EQ(state.areas(), areas);
    // One message in all: the timeout has been told already, so the state does not add its notice
    // about missing area names.
    EXPECT_EQ(feedback.alerts.size() + feedback.snackBars.size(), 1u);
}

TEST_F(ElectionTabStates, ATabMadeAnewShowsTheRowsOfItsLastVisitWhenItsLoadFails)
{
    // The fixture leaves this provider out, and in the tests without it a failed first load ends
    // empty. Here it is registered so that rows can outlast the states that loaded them.
    AppRoot::registerProvider<ProviderElection>();
    AppRoot::read<ProviderAuth>().setUserId(41);
    {
        // The states live only within this block. By the time of the revisit they are gone, so the
        // rows seen later cannot come from them.
        PollingAgentsState agents;
        ContributorsState contributors;
        EmergencyContactsState contacts;
        agents.loadPollingAgents();
        contributors.loadContributors();
        contacts.loadEmergencyContacts();
        ASSERT_TRUE(waitUntil([&] { return !agents.isLoading() && !contributors.isLoading() && !contacts.isLoading(); },
                              10000));
    }
    // The prefix covers the agent, area, contributor and emergency requests alike, so no revisit
    // below can get fresh rows.
    service().setFailure("/api/", TestService::Failure::ServerError);
    // Makes three new states, lets their loads fail and returns the counts of agents,
    // contributors, contacts, areas and divisions, in that order.
    auto revisit = [&] {
        auto agents = std::make_unique<PollingAgentsState>();
        auto contributors = std::make_unique<ContributorsState>();
        auto contacts = std::make_unique<EmergencyContactsState>();
        agents->loadPollingAgents();
        contributors->loadContributors();
        contacts->loadEmergencyContacts();
        EXPECT_TRUE(waitUntil([&] { return !agents->isLoading() && !contributors->isLoading() && !contacts->isLoading(); },
                              10000));
        EXPECT_TRUE(agents->loadFailed() && contributors->loadFailed() && contacts->loadFailed());
        return std::make_tuple(agents->agents().size(), contributors->contributors().size(), contacts->contacts().size(),
                               contributors->areas().size(), contacts->divisions().size());
    };
    // The same counts a good load gives. The last one is a qsizetype because the divisions are a
    // QStringList, while the others are sizes of JSON arrays.
    EXPECT_EQ(revisit(), std::make_tuple(size_t(6), size_t(12), size_t(12), size_t(4), qsizetype(3)));

    // Another user, or another seat, never sees them.
    AppRoot::read<ProviderAuth>().setUserId(42);
    // The contacts go too, so even the directory that all seats share is kept apart by user.
    EXPECT_EQ(revisit(), std::make_tuple(size_t(0), size_t(0), size_t(0), size_t(0), qsizetype(0)));
    // Back to the first user, so that the seat is the only thing that differs in the next revisit.
    AppRoot::read<ProviderAuth>().setUserId(41);
    AppRoot::read<ProviderAuth>().setConstituencyId(12);
    const auto otherSeat = revisit();
    EXPECT_EQ(std::get<0>(otherSeat), 0u);
    EXPECT_EQ(std::get<1>(otherSeat), 0u);
    EXPECT_EQ(std::get<2>(otherSeat), 12u) << "the directory is the same for every seat";
}

TEST_F(ElectionTabStates, AContributorStateGoneDuringTheAreaRequestSendsNoPost)
{
    // The contributor request is sent only after the area request ends. Holding the area reply for
    // 300 ms lets the page go in between, and the 700 ms wait below leaves time for a wrong POST
    // to show up.
    service().setFailure("/api/area/", TestService::Failure::SlowHeaders, 300);
    auto *page = new QObject;
    auto *state = new ContributorsState(page);
    state->setContext(page);
    state->loadContributors();
    delete page;
    waitUntil([] { return false; }, 700);
    EXPECT_TRUE(service().requestsTo("/api/contributor/list/" + seatText()).empty());
}

// ---- emergency contacts

TEST(EmergencyDirectory, RecordsOfEachReplyShape)
{
    const json contacts = json::array({{{"division", "a"}}});
    // The expected value separates two outcomes: 0 means a list was found and is empty, nullopt
    // means the reply holds no list. A null "data" gives way to "contacts", but an empty list
    // there counts as the answer, and an object there makes the reply unusable even with a good
    // "contacts" beside it.
    const struct {
        json reply;
        std::optional<size_t> records;
    } cases[] = {
        {contacts, 1},
        {{{"data", contacts}}, 1},
        {{{"contacts", contacts}}, 1},
        {{{"data", nullptr}, {"contacts", contacts}}, 1},
        {{{"data", json::array()}, {"contacts", contacts}}, 0},
        {{{"data", json::object()}, {"contacts", contacts}}, std::nullopt},
        {{{"message", "refused"}}, std::nullopt},
        {"text", std::nullopt},
        {12, std::nullopt},
    };
    for (const auto &c : cases) {
        const auto records = EmergencyContactsState::recordsOf(c.reply);
        // Stops the test when only one side has a value, so the expected count is never read from
        // an empty optional.
        ASSERT_EQ(records.has_value(), c.records.has_value()) << c.reply.dump();
        if (records) {
            EXPECT_EQ(records->size(), *c.records) << c.reply.dump();
        }
    }
    // Unlike the area names, an empty text is kept here. Capitals sort before small letters, so
    // "B" comes ahead of "a", and the second "b" is dropped.
    EXPECT_EQ(EmergencyContactsState::distinctSorted({"b", "B", "a", "b", ""}), (QStringList{"", "B", "a", "b"}));
    EXPECT_EQ(EmergencyContactsState::getForceType({{"type", "RAB"}}), QStringLiteral("rab"));
    // The type is put in lower case but not trimmed; the leading blank stays.
    EXPECT_EQ(EmergencyContactsState::getForceType({{"type", " Army"}}), QStringLiteral(" army"));
}

TEST_F(ElectionTabStates, EmergencyDirectoryLoadsAndNarrowsStepByStep)
{
    EmergencyContactsState state;
    state.setContext(tab());
    state.loadEmergencyContacts();
    ASSERT_TRUE(waitUntil([&] { return !state.isLoading(); }, 10000));
    EXPECT_EQ(json::parse(service().requestsTo("/api/emergency/list")[0].body), (json{{"token", kToken.toStdString()}}));
    ASSERT_EQ(state.contacts().size(), 12u);
    // With nothing chosen the narrowed list is the full one.
    EXPECT_EQ(state.filteredContacts(), state.contacts());
    EXPECT_EQ(state.divisions(), (QStringList{"ঢাকা", "ময়মনসিংহ", "রাজশাহী"}));
    EXPECT_EQ(state.heading(), QStringLiteral("সকল জরুরি যোগাযোগ (১২)"));

    // Each choice opens just the next level: a division fills the districts, and the types stay
    // empty until a district is chosen. The contacts in view shrink from 12 to 5, then 3, then 2.
    state.onDivisionSelected(QStringLiteral("ঢাকা"));
    EXPECT_EQ(state.districts(), (QStringList{"গাজীপুর", "নারায়ণগঞ্জ"}));
    EXPECT_TRUE(state.types().isEmpty());
    EXPECT_EQ(state.filteredContacts().size(), 5u);
    state.onDistrictSelected(QStringLiteral("গাজীপুর"));
    EXPECT_EQ(state.types(), (QStringList{"Police", "RAB"}));
    EXPECT_EQ(state.filteredContacts().size(), 3u);
    state.onTypeSelected(QStringLiteral("Police"));
    EXPECT_EQ(state.filteredContacts().size(), 2u);
    // Once a type is chosen the heading names it and counts the narrowed list, no longer all
    // contacts.
    EXPECT_EQ(state.heading(), QStringLiteral("Police (২)"));

    // The same division again clears the deeper choices.
    state.onDivisionSelected(QStringLiteral("ঢাকা"));
    EXPECT_EQ(state.selectedDistrict(), std::nullopt);
    EXPECT_EQ(state.selectedType(), std::nullopt);
    EXPECT_TRUE(state.types().isEmpty());
    EXPECT_EQ(state.filteredContacts().size(), 5u);

    // A reload keeps the choices and shows every contact.
    state.onDistrictSelected(QStringLiteral("গাজীপুর"));
    state.onTypeSelected(QStringLiteral("RAB"));
    state.loadEmergencyContacts();
    // A refresh does not return to the loading view, so the wait below has to look at the rows
    // instead.
    EXPECT_FALSE(state.isLoading());
    // The choices made above leave at most 3 contacts in view, so 12 can be reached only when the
    // reload has ended.
    ASSERT_TRUE(waitUntil([&] { return state.filteredContacts().size() == 12; }, 10000));
    // The choices stay selected although the list no longer follows them; narrowing happens again
    // at the next selection.
    EXPECT_EQ(state.selectedType(), QStringLiteral("RAB"));
    EXPECT_EQ(state.selectedDivision(), QStringLiteral("ঢাকা"));
}

TEST_F(ElectionTabStates, EmergencyLoadsThatFailChangeNothing)
{
    const struct {
        const char *shape;
    } cases[] = {{"numericDivision"}, {"dataObject"}};
    for (const auto &c : cases) {
        // A new state for each shape, so the empty lists below are the result of this first load
        // alone.
        EmergencyContactsState state;
        state.setContext(tab());
        election_sample::setSwitch(service(), "emergency", c.shape);
        state.loadEmergencyContacts();
        ASSERT_TRUE(waitUntil([&] { return !state.isLoading(); }, 10000)) << c.shape;
        // A reply that cannot be used is not taken in part: contacts, divisions and the narrowed
        // list all stay as empty as they began.
        EXPECT_TRUE(state.contacts().empty()) << c.shape;
        EXPECT_TRUE(state.divisions().isEmpty()) << c.shape;
        EXPECT_TRUE(state.filteredContacts().empty()) << c.shape;
    }
}
