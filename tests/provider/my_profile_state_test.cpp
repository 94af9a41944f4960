/*
 * Checks the texts of a user's profile and what opening a centre from it does. The text tests pass
 * plain values and JSON to static functions and need no fixture. The tap tests push a screen, may
 * set a role in the shared ProviderAuth, and call openCenter with a callback that receives the
 * voter database. The role, the centre id and whether the screen is still shown decide between
 * that callback, an alert and no reaction.
 */
#include "provider/my_profile_state.h"

#include "database/center_database_factory.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "provider/voter_list_parent_state.h"
#include "service/print.h"
#include "service/feedback.h"
#include "support/test_env.h"
#include "support/widget_env.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using json = nlohmann::json;

TEST(MyProfileTexts, TheHeadingNamesTheUserAsTheWelcomeDoes)
{
    // The welcome's rule (tested with the session); the heading adds its fallback.
    EXPECT_EQ(MyProfileState::headingName(QString(), QStringLiteral(" ফারহানা আক্তার ")), QStringLiteral("ফারহানা আক্তার"));
    // A first name of spaces counts as empty, and with no second name either the fallback text is
    // used.
    EXPECT_EQ(MyProfileState::headingName(QStringLiteral("  "), QString()), QStringLiteral("নাম নেই"));
}

// Each role loses its ROLE_ prefix, keeps its first letter as a capital and has the rest lowered,
// on a line of its own. The underscore stays: ROLE_SUPER_ADMIN becomes Super_admin. An empty list
// gives the fallback text without a dash.
TEST(MyProfileTexts, RoleText)
{
    struct Case {
        QStringList roles;
        QString text;
    };
    const std::vector<Case> cases = {
        {{QStringLiteral("ROLE_ADMIN"), QStringLiteral("ROLE_VISITOR")}, QStringLiteral("- Admin\n- Visitor")},
        {{}, QStringLiteral("পাওয়া যায়নি")},
        {{QStringLiteral("ROLE_SUPER_ADMIN")}, QStringLiteral("- Super_admin")},
        {{QStringLiteral("ROLE_VISITOR")}, QStringLiteral("- Visitor")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MyProfileState::roleText(c.roles), c.text) << c.roles.join(',').toStdString();
    // Ids are written as bare digits with no group separators, and 0 is shown as a number, not as
    // missing.
    EXPECT_EQ(MyProfileState::userIdText(123456789), QStringLiteral("123456789"));
    EXPECT_EQ(MyProfileState::userIdText(0), QStringLiteral("0"));
}

// Only the first entry of centerIds counts. The list 5012, 5011 gives 5012, while null, 7 gives 0:
// a null in front is not skipped to reach the 7. Id 0 marks an area without a centre, which
// openCenter relies on.
TEST(MyProfileTexts, ContributorAreasBecomeCentresByTheirFirstId)
{
    const json areas = json::array({
        json{{"areaCode", "NK1-5012"}, {"centerIds", {5012, 5011}}},
        json{{"areaCode", "EMPTY"}, {"centerIds", json::array()}},
        json{{"areaCode", "NULL"}, {"centerIds", nullptr}},
        json{{"areaCode", "NONE"}},
        json{{"areaCode", "NULLFIRST"}, {"centerIds", {nullptr, 7}}},
        "not an area",
    });
    const auto centers = MyProfileState::contributorCenters(areas);
    // Six entries give five centres: the areas without an id are kept, and the bare text is
    // dropped. The ASSERT also guards the indexing below.
    ASSERT_EQ(centers.size(), 5u);
    const std::vector<std::pair<qint64, QString>> expected = {
        {5012, "NK1-5012"}, {0, "EMPTY"}, {0, "NULL"}, {0, "NONE"}, {0, "NULLFIRST"}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(centers[i].id, expected[i].first) << i;
        EXPECT_EQ(centers[i].nameBn, expected[i].second) << i;
    }
    EXPECT_TRUE(MyProfileState::contributorCenters(std::nullopt).empty());
}

// An empty text is a value and stays empty, while a null or absent key reads N/A. The leader badge
// takes the boolean true alone; the text "true" and the number 1 do not count.
TEST(MyProfileTexts, AgentValuesAndTheLeaderBadge)
{
    const json agent = {{"name", "মোঃ সাইফুল ইসলাম"}, {"phone", ""}, {"centerId", 6101}, {"email", nullptr}};
    EXPECT_EQ(MyProfileState::agentValue(agent, "name"), QStringLiteral("মোঃ সাইফুল ইসলাম"));
    EXPECT_EQ(MyProfileState::agentValue(agent, "phone"), QString());
    EXPECT_EQ(MyProfileState::agentValue(agent, "centerId"), QStringLiteral("6101"));
    EXPECT_EQ(MyProfileState::agentValue(agent, "email"), QStringLiteral("N/A"));
    EXPECT_EQ(MyProfileState::agentValue(agent, "gender"), QStringLiteral("N/A"));
    EXPECT_EQ(MyProfileState::agentValue(json::object(), "name"), QStringLiteral("N/A"));
    for (const json &v : {json(false), json("true"), json(1), json(nullptr)})
        EXPECT_FALSE(MyProfileState::isLeader(json{{"isLeader", v}})) << v.dump();
    EXPECT_FALSE(MyProfileState::isLeader(json::object()));
    EXPECT_TRUE(MyProfileState::isLeader(json{{"isLeader", true}}));
}

namespace {

// No role is set here, so a test that adds none acts as a visitor.
class MyProfileTapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppRoot::reset();
        AppRoot::registerProvider<ProviderAuth>();
        screen = new QWidget;
        screens.stack()->push(screen);
        WidgetEnv::settle();
    }
    void TearDown() override
    {
        // The factory is shared by the whole process, so a database left open would still be open
        // in the next test.
        CenterDatabaseFactory::instance().closeAll();
        screens.window.reset();
        WidgetEnv::settle();
        AppRoot::reset();
    }
    TestEnv env;
    WidgetEnv screens;
    RecordingFeedback feedback;
    QWidget *screen = nullptr;
};

} // namespace

// The role is checked before the factory is asked for anything: the callback does not run and no
// file for centre 5012 appears.
TEST_F(MyProfileTapTest, VisitorGetsTheAlertAndNoDatabaseIsOpened)
{
    int opened = 0;
    MyProfileState::openCenter(screen, Center{5012, QStringLiteral("NK1-5012")},
                               [&](const Center &, std::shared_ptr<VoterDatabase>) { ++opened; });
    EXPECT_EQ(opened, 0);
    ASSERT_EQ(feedback.alerts.size(), 1u);
    EXPECT_EQ(feedback.alerts[0].title, QStringLiteral("দুঃখিত"));
    EXPECT_EQ(feedback.alerts[0].text, QStringLiteral("ভিজিটর ইউজারদের জন্য ভোটার লিস্ট দেখার অনুমতি নেই"));
    EXPECT_FALSE(CenterDatabaseFactory::instance().databaseFileExists(QStringLiteral("5012")));
}

// Goes through the three outcomes for a contributor in turn: a centre with an id, one without, and
// a screen that has been removed. The recorded alerts are cleared between the last two.
TEST_F(MyProfileTapTest, WorkerOpensTheCentresDatabaseWhileTheScreenIsShown)
{
    AppRoot::read<ProviderAuth>().setRole({QStringLiteral("ROLE_CONTRIBUTOR")});
    std::shared_ptr<VoterDatabase> got;
    MyProfileState::openCenter(screen, Center{5012, QStringLiteral("x")},
                               [&](const Center &c, std::shared_ptr<VoterDatabase> db) {
                                   EXPECT_EQ(c.id, 5012);
                                   got = std::move(db);
                               });
    // Checked without any waiting, as openCenter runs the callback before it returns. The pointer
    // must be the one the factory holds for the centre, not a second connection.
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got, CenterDatabaseFactory::instance().getOpenDatabaseForCenter(QStringLiteral("5012")));
    EXPECT_TRUE(QFileInfo::exists(CenterDatabaseFactory::_dbFile(QStringLiteral("5012"))));
    EXPECT_TRUE(feedback.alerts.empty());
    EXPECT_TRUE(feedback.snackBars.empty());
    // An area without a centre id has no roll: nothing opens and no file is made for it;
    // the worker reads what the area chooser says of the same area, and the log says why.
    got.reset();
    QStringList logged;
    // The sink captures a local list by reference, so it is taken out again right after the call.
    Print::setSink([&](Print::Channel, const QString &line) { logged << line; });
    MyProfileState::openCenter(screen, Center{0, QStringLiteral("x")},
                               [&](const Center &, std::shared_ptr<VoterDatabase> db) { got = std::move(db); });
    Print::setSink({});
    EXPECT_EQ(got, nullptr);
    EXPECT_FALSE(QFileInfo::exists(CenterDatabaseFactory::_dbFile(QStringLiteral("0"))));
    EXPECT_TRUE(feedback.snackBars.empty());
    ASSERT_EQ(feedback.alerts.size(), 1u);
    EXPECT_EQ(feedback.alerts[0].text, VoterListParentState::areaWithoutCentreText);
    EXPECT_EQ(logged, QStringList{QStringLiteral("Profile: area x has no centre, so there is no roll to open")});
    feedback.alerts.clear();
    // A screen that has gone opens nothing.
    screens.stack()->remove(screen);
    int opened = 0;
    // This id is a valid one and the role is still set, so the missing screen is the one reason
    // left for nothing to open.
    MyProfileState::openCenter(screen, Center{5011, {}}, [&](const Center &, std::shared_ptr<VoterDatabase>) { ++opened; });
    EXPECT_EQ(opened, 0);
}
