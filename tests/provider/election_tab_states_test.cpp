// The states of the election-service tabs against the local service: polling agents,
// contributors and emergency contacts.
#include "../api/api_test_support.h"
#include "election_sample.h"
#include "provider/app_root.h"
#include "provider/contributors_state.h"
#include "provider/emergency_contacts_state.h"
#include "provider/polling_agents_state.h"
#include "provider/provider_auth.h"
#include "service/election_service_records.h"
#include "support/wait.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

const QString kToken = QStringLiteral("vlm-contributor-8b24f06e15");

// The contributor's seat, which has sample agents, areas and contributors.
int seat()
{
    return election_sample::userSeat("contributor");
}
std::string seatText()
{
    return std::to_string(seat());
}

class ElectionTabStates : public ApiTest
{
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        service();
        AppRoot::reset();
        AppRoot::registerProvider<ProviderAuth>();
        AppRoot::read<ProviderAuth>().setConstituencyId(seat());
        LocalSave::set(QStringLiteral("accessToken"), kToken);
    }
    void TearDown() override
    {
        AppRoot::reset();
        ApiTest::TearDown();
    }
    std::vector<std::string> paths()
    {
        std::vector<std::string> out;
        for (const auto &r : service().requests())
            out.push_back(r.method + " " + r.path);
        return out;
    }
};

} // namespace

// ---- polling agents

TEST_F(ElectionTabStates, AgentsOfTheUsersSeatReplaceTheListAsAWhole)
{
    PollingAgentsState state;
    state.setContext(&screen);
    EXPECT_TRUE(state.isLoading());
    EXPECT_TRUE(state.agents().empty());
    state.loadPollingAgents();
    ASSERT_TRUE(waitUntil([&] { return !state.isLoading(); }, 10000));
    EXPECT_EQ(paths(), (std::vector<std::string>{"GET /api/agent/constituency/" + seatText()}));
    EXPECT_EQ(state.agents().size(), 6u);
    EXPECT_EQ(state.heading(), QStringLiteral("পোলিং এজেন্ট (৬)"));
    EXPECT_TRUE(feedback.alerts.empty());

    // A seat without agents, and a user without a seat, end with an empty list.
    for (qint64 other : {12, 0}) {
        ASSERT_FALSE(election_sample::isSampleSeat(int(other)));
        AppRoot::read<ProviderAuth>().setConstituencyId(other);
        service().clearRequests();
        state.loadPollingAgents();
        EXPECT_TRUE(state.isLoading());
        ASSERT_TRUE(waitUntil([&] { return !state.isLoading(); }, 10000));
        EXPECT_EQ(paths(), (std::vector<std::string>{"GET /api/agent/constituency/" + std::to_string(other)}));
        EXPECT_TRUE(state.agents().empty());
    }
}

TEST_F(ElectionTabStates, AFailedAgentLoadShowsTheDownloadsAlertAndEmptiesTheList)
{
    PollingAgentsState state;
    state.setContext(&screen);
    state.loadPollingAgents();
    ASSERT_TRUE(waitUntil([&] { return !state.isLoading(); }, 10000));
    ASSERT_FALSE(state.agents().empty());
    const struct {
        const char *what;
        std::function<void()> arrange;
    } cases[] = {
        {"404", [&] { service().setFailure("/api/agent/", TestService::Failure::NotFound); }},
        {"an object", [&] { election_sample::setSwitch(service(), "agents", "object"); }},
    };
    for (const auto &c : cases) {
        feedback.alerts.clear();
        c.arrange();
        state.loadPollingAgents();
        ASSERT_TRUE(waitUntil([&] { return !state.isLoading(); }, 10000)) << c.what;
        EXPECT_TRUE(state.agents().empty()) << c.what;
        EXPECT_EQ(feedback.alerts.size(), 1u) << c.what;
        service().clearFailures();
        election_sample::setSwitch(service(), "agents", "list");
        // Back to a full list for the next case.
        state.loadPollingAgents();
        ASSERT_TRUE(waitUntil([&] { return !state.isLoading(); }, 10000));
    }
}

TEST_F(ElectionTabStates, AnAgentStateGoneDuringItsLoadIsLeftAlone)
{
    service().setFailure("/api/agent/", TestService::Failure::SlowHeaders, 300);
    auto *page = new QObject;
    auto *state = new PollingAgentsState(page);
    state->setContext(page);
    state->loadPollingAgents();
    delete page;
    waitUntil([] { return false; }, 700);
    EXPECT_TRUE(feedback.alerts.empty());
}

// ---- contributors

TEST(ContributorAreas, OnePerNameSortedByCodeUnits)
{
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
    EXPECT_EQ(codes, (QStringList{"blank", "10", "12n", "9", "a1", "b1", "bn"}));
}

TEST(ContributorRoles, OnlyABooleanTrueCounts)
{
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
    state.setContext(&screen);
    EXPECT_TRUE(state.isLoading());
    state.loadContributors();
    ASSERT_TRUE(waitUntil([&] { return !state.isLoading(); }, 10000));
    EXPECT_EQ(paths(), (std::vector<std::string>{"GET /api/area/list/constituency/" + seatText(),
                                                  "POST /api/contributor/list/" + seatText()}));
    const auto posts = service().requestsTo("/api/contributor/list/" + seatText());
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(json::parse(posts[0].body), (json{{"token", kToken.toStdString()}}));
    EXPECT_EQ(state.contributorList().size(), 20u);
    EXPECT_EQ(state.contributors().size(), 12u);
    EXPECT_EQ(state.heading(), QStringLiteral("কন্ট্রিবিউটর (১২)"));

    // The area list: the first of the repeated name, no empty or null names, numeric name kept.
    QStringList names;
    for (const auto &area : state.areas())
        names << ElectionRecords::textForm(area["areaName"]);
    EXPECT_EQ(names, (QStringList{"12", "চরপাড়া ইউনিয়ন", "বটতলা ওয়ার্ড", "মধ্যপাড়া ইউনিয়ন"}));
    EXPECT_EQ(state.getAreaNameByAreaCode(QStringLiteral("A%1-1").arg(seat())), QStringLiteral("চরপাড়া ইউনিয়ন"));
    EXPECT_EQ(state.getAreaNameByAreaCode(QStringLiteral("A%1-4").arg(seat())), std::nullopt); // its name came earlier
    EXPECT_EQ(state.getAreaNameByAreaCode(QString()), std::nullopt);
    EXPECT_EQ(state.getConstituencyNameByConstituencyCode(QString::number(seat())),
              ElectionRecords::textForm(state.areas()[0]["constituencyName"]));
    EXPECT_EQ(state.getConstituencyNameByConstituencyCode(QStringLiteral("0") + QString::number(seat())), std::nullopt);
}

TEST_F(ElectionTabStates, ContributorReplyShapes)
{
    ContributorsState state;
    state.setContext(&screen);
    int changes = 0;
    QObject::connect(&state, &ContributorsState::changed, [&] { ++changes; });
    auto load = [&] {
        const int before = changes;
        state.loadContributors();
        return waitUntil([&] { return changes > before; }, 10000);
    };
    for (const char *shape : {"data", "users", "list"}) {
        election_sample::setSwitch(service(), "contributors", shape);
        ASSERT_TRUE(load()) << shape;
        EXPECT_EQ(state.contributors().size(), 12u) << shape;
    }
    // Without a stored token the body carries null; the service refuses with a message:
    // the list empties, and Http shows the refusal.
    service().clearRequests();
    LocalSave::remove(QStringLiteral("accessToken"));
    ASSERT_TRUE(load());
    EXPECT_EQ(json::parse(service().requestsTo("/api/contributor/list/" + seatText())[0].body), (json{{"token", nullptr}}));
    EXPECT_TRUE(state.contributorList().empty());
    EXPECT_FALSE(feedback.snackBars.empty());
}

TEST_F(ElectionTabStates, ContributorLoadWithoutAnswerEndsLoadingAndKeepsTheRows)
{
    ContributorsState state;
    state.setContext(&screen);
    state.loadContributors();
    ASSERT_TRUE(waitUntil([&] { return !state.isLoading(); }, 10000));
    service().setFailure("/api/contributor/", TestService::Failure::Malformed);
    int changes = 0;
    QObject::connect(&state, &ContributorsState::changed, [&] { ++changes; });
    state.loadContributors();
    EXPECT_FALSE(state.isLoading()); // a refresh never brings the loading view back
    ASSERT_TRUE(waitUntil([&] { return changes == 1; }, 10000));
    EXPECT_EQ(state.contributors().size(), 12u);
}

TEST_F(ElectionTabStates, AContributorStateGoneDuringTheAreaRequestSendsNoPost)
{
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
        {{{"message", "refused"}}, 0},
        {"text", std::nullopt},
        {12, std::nullopt},
    };
    for (const auto &c : cases) {
        const auto records = EmergencyContactsState::recordsOf(c.reply);
        ASSERT_EQ(records.has_value(), c.records.has_value()) << c.reply.dump();
        if (records) {
            EXPECT_EQ(records->size(), *c.records) << c.reply.dump();
        }
    }
    EXPECT_EQ(EmergencyContactsState::distinctSorted({"b", "B", "a", "b", ""}), (QStringList{"", "B", "a", "b"}));
    EXPECT_EQ(EmergencyContactsState::getForceType({{"type", "RAB"}}), QStringLiteral("rab"));
    EXPECT_EQ(EmergencyContactsState::getForceType({{"type", " Army"}}), QStringLiteral(" army"));
}

TEST_F(ElectionTabStates, EmergencyDirectoryLoadsAndNarrowsStepByStep)
{
    EmergencyContactsState state;
    state.setContext(&screen);
    state.loadEmergencyContacts();
    ASSERT_TRUE(waitUntil([&] { return !state.isLoading(); }, 10000));
    EXPECT_EQ(json::parse(service().requestsTo("/api/emergency/list")[0].body), (json{{"token", kToken.toStdString()}}));
    ASSERT_EQ(state.contacts().size(), 12u);
    EXPECT_EQ(state.filteredContacts(), state.contacts());
    EXPECT_EQ(state.divisions(), (QStringList{"ঢাকা", "ময়মনসিংহ", "রাজশাহী"}));
    EXPECT_EQ(state.heading(), QStringLiteral("সকল জরুরি যোগাযোগ (১২)"));

    state.onDivisionSelected(QStringLiteral("ঢাকা"));
    EXPECT_EQ(state.districts(), (QStringList{"গাজীপুর", "নারায়ণগঞ্জ"}));
    EXPECT_TRUE(state.types().isEmpty());
    EXPECT_EQ(state.filteredContacts().size(), 5u);
    state.onDistrictSelected(QStringLiteral("গাজীপুর"));
    EXPECT_EQ(state.types(), (QStringList{"Police", "RAB"}));
    EXPECT_EQ(state.filteredContacts().size(), 3u);
    state.onTypeSelected(QStringLiteral("Police"));
    EXPECT_EQ(state.filteredContacts().size(), 2u);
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
    EXPECT_FALSE(state.isLoading());
    ASSERT_TRUE(waitUntil([&] { return state.filteredContacts().size() == 12; }, 10000));
    EXPECT_EQ(state.selectedType(), QStringLiteral("RAB"));
    EXPECT_EQ(state.selectedDivision(), QStringLiteral("ঢাকা"));
}

TEST_F(ElectionTabStates, EmergencyLoadsThatFailChangeNothing)
{
    const struct {
        const char *shape;
    } cases[] = {{"numericDivision"}, {"dataObject"}};
    for (const auto &c : cases) {
        EmergencyContactsState state;
        state.setContext(&screen);
        election_sample::setSwitch(service(), "emergency", c.shape);
        state.loadEmergencyContacts();
        ASSERT_TRUE(waitUntil([&] { return !state.isLoading(); }, 10000)) << c.shape;
        EXPECT_TRUE(state.contacts().empty()) << c.shape;
        EXPECT_TRUE(state.divisions().isEmpty()) << c.shape;
        EXPECT_TRUE(state.filteredContacts().empty()) << c.shape;
    }
}
