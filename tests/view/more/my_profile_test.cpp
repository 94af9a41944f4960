/*
 * Puts the MyProfile screen on the stack of a test window and checks what it shows for different
 * sessions. The heading comes from the identity service's current user, with fallbacks, while the
 * cards, centre rows and agent card follow ProviderAuth. Most tests fill ProviderAuth directly and
 * then call show(). The last two load the session from the test service with a stored token, once
 * to read it back offline and once to follow it with a malformed reply. The providers and the
 * identity service are process-wide, so the fixture sets them up and clears them around each test.
 */
#include "view/more/my_profile.h"

#include "database/center_database_factory.h"
#include "platform/connectivity.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "provider/provider_splash.h"
#include "sample_users.h"
#include "service/hive_database.h"
#include "service/local_save.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "support/widget_env.h"
#include "view/voter_list/voter_list_child.h"
#include "widget/center_list_tile.h"
#include "widget/hyperlink.h"
#include "widget/list_tiles.h"
#include "widget/more/profile_cards.h"
#include "widget/theme_app_bar.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

using json = nlohmann::json;

namespace {

// Holds the environment, the window and borrowed pointers to the identity service and the screen
// last shown. The identity starts without a user, so a test that wants one sets it before show().
class MyProfileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppRoot::reset();
        AppRoot::registerProvider<ProviderAuth>();
        auto owned = std::make_unique<MemoryIdentityService>();
        // Taken before the move below, as IdentityService then owns the object. The pointer is
        // good until TearDown clears the instance.
        identity = owned.get();
        IdentityService::setInstance(std::move(owned));
    }
    void TearDown() override
    {
        // Needed by the test that opens a centre's voter list, which leaves that centre's database
        // open in the shared factory. The window goes next, while the providers its screens read
        // still exist.
        CenterDatabaseFactory::instance().closeAll();
        screens.window.reset();
        WidgetEnv::settle();
        IdentityService::setInstance(nullptr);
        AppRoot::reset();
    }
    // Session values have to be in place before the call, except where a test checks a later
    // change. Each call pushes a new screen and points profile at it.
    MyProfile *show(int width = 1366)
    {
        screens.window->resize(width, 768);
        profile = new MyProfile;
        screens.stack()->push(profile);
        WidgetEnv::settle();
        return profile;
    }
    // Gives the card texts in screen order: name, roles, user id and a yes or no. Tests pick them
    // by index, so the order of infoCards() matters.
    QStringList cardValues() const
    {
        QStringList out;
        for (ProfileInfoCard *c : profile->infoCards())
            out.append(c->valueLabel()->text());
        return out;
    }

    TestEnv env;
    WidgetEnv screens;
    MemoryIdentityService *identity = nullptr;
    MyProfile *profile = nullptr;
};

} // namespace

TEST_F(MyProfileTest, WithoutAnIdentityUserEveryFallbackShows)
{
    show();
    EXPECT_EQ(profile->appBar()->title(), QStringLiteral("আমার প্রোফাইল"));
    for (const AppBar::Item &item : profile->appBar()->iconItems())
        EXPECT_NE(item.value, QStringLiteral("more"));
    EXPECT_FALSE(profile->showsPhoto());
    EXPECT_EQ(profile->shownName(), QStringLiteral("নাম নেই"));
    EXPECT_EQ(profile->shownEmail(), QStringLiteral("ইমেইল নেই"));
    // An offline start: the session's defaults.
    EXPECT_EQ(cardValues(), (QStringList{QString(), QStringLiteral("- Visitor"), QStringLiteral("0"), QStringLiteral("না")}));
    EXPECT_TRUE(profile->centerRows().isEmpty());
    // No agent was set, so there is no card at all. An agent that is an empty object does get one,
    // as a later test shows.
    EXPECT_EQ(profile->agentCard(), nullptr);
    EXPECT_FALSE(WidgetEnv::visibleTexts(profile).contains(QStringLiteral("কন্ট্রিবিউটর ইনফো")));
    EXPECT_FALSE(WidgetEnv::visibleTexts(profile).contains(QStringLiteral("এজেন্ট ইনফো")));
}

TEST_F(MyProfileTest, IdentityUserAndSessionValues)
{
    identity->setCurrentUser(IdentityUser{QStringLiteral("Farhana Akter"), QStringLiteral("farhana@example.com"), true});
    auto &auth = AppRoot::read<ProviderAuth>();
    auth.setRole({QStringLiteral("ROLE_ADMIN"), QStringLiteral("ROLE_VISITOR")});
    auth.setUserId(123456789);
    show();
    EXPECT_EQ(profile->shownName(), QStringLiteral("Farhana Akter"));
    EXPECT_EQ(profile->shownEmail(), QStringLiteral("farhana@example.com"));
    const QStringList values = cardValues();
    ASSERT_EQ(values.size(), 4);
    // Each role takes a line of its own in the order given, with ROLE_ dropped and the rest in
    // title case: ROLE_ADMIN becomes "- Admin".
    EXPECT_EQ(values[1], QStringLiteral("- Admin\n- Visitor"));
    EXPECT_EQ(values[2], QStringLiteral("123456789"));
    EXPECT_EQ(values[3], QStringLiteral("হ্যাঁ"));
    for (ProfileInfoCard *c : profile->infoCards())
        EXPECT_EQ(c->valueLabel()->textFormat(), Qt::PlainText);

    // A session change shows at once; the identity stays as read.
    auth.setRole({});
    // Raised by hand, so the check does not depend on setRole() announcing the change itself.
    Q_EMIT auth.changed();
    WidgetEnv::settle();
    // An explicitly empty role list has its own text, unlike the "- Visitor" shown for a session
    // that was never filled.
    EXPECT_EQ(cardValues()[1], QStringLiteral("পাওয়া যায়নি"));
    EXPECT_EQ(profile->shownName(), QStringLiteral("Farhana Akter"));
}

TEST_F(MyProfileTest, ContributorRowsOpenTheirCentresVoterList)
{
    auto &auth = AppRoot::read<ProviderAuth>();
    auth.setRole({QStringLiteral("ROLE_CONTRIBUTOR")});
    // A row takes the first of its centerIds, here 5012 and not 5011, and an empty list gives id
    // 0. The area code serves as the centre's name.
    auth.setContributors(json::array({json{{"areaCode", "NK1-5012"}, {"centerIds", {5012, 5011}}},
                                      json{{"areaCode", "GZ2-0"}, {"centerIds", json::array()}}}));
    show();
    const auto rows = profile->centerRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->center().id, 5012);
    EXPECT_EQ(rows[0]->center().nameBn, QStringLiteral("NK1-5012"));
    EXPECT_EQ(rows[1]->center().id, 0);
    EXPECT_TRUE(WidgetEnv::visibleTexts(profile).contains(QStringLiteral("কন্ট্রিবিউটর ইনফো")));
    // The click goes to the overlay lying on the row, as that is the widget that takes the mouse.
    QWidget *ink = rows[0]->overlay();
    QTest::mouseClick(ink, Qt::LeftButton, {}, ink->rect().center());
    WidgetEnv::settle();
    EXPECT_NE(qobject_cast<VoterListChild *>(screens.stack()->top()), nullptr);
    // Opening the list also opens the centre's database, filed under the id as text.
    EXPECT_NE(CenterDatabaseFactory::instance().getOpenDatabaseForCenter(QStringLiteral("5012")), nullptr);
}

TEST_F(MyProfileTest, AgentCardOfAnEmptyRecordAndOfATextLeaderFlag)
{
    auto &auth = AppRoot::read<ProviderAuth>();
    // Two agents that must look alike: one with no fields, and one whose leader flag is the text
    // "true". Only a JSON boolean true earns the badge, so the text leaves it out.
    for (const json &agent : {json::object(), json{{"isLeader", "true"}}}) {
        auth.setAgent(agent);
        show();
        ProfileAgentCard *card = profile->agentCard();
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->titleLabel()->text(), QStringLiteral("N/A"));
        EXPECT_EQ(card->leaderBadge(), nullptr);
        EXPECT_EQ(card->rowLabels(),
                  (QStringList{"Phone", "Email", "NID", "Gender", "Category", "Constituency", "Upazila/City", "Union/Ward",
                               "Center", "Center ID"}));
        // Ten labels, ten values: each missing field keeps its row and reads N/A.
        EXPECT_EQ(card->rowValues(), QStringList(10, QStringLiteral("N/A")));
        EXPECT_TRUE(WidgetEnv::visibleTexts(profile).contains(QStringLiteral("এজেন্ট ইনফো")));
        // Takes this pass's screen off the stack, so the next show() starts without it.
        screens.stack()->remove(profile);
        WidgetEnv::settle();
    }
}

TEST_F(MyProfileTest, AgentCardOfALeader)
{
    // The phone is present but empty, to set it apart from a missing one, and the centre id is a
    // number that has to come out as text.
    AppRoot::read<ProviderAuth>().setAgent(json{{"name", "মোঃ সাইফুল ইসলাম"}, {"isLeader", true}, {"centerId", 6101},
                                                {"centerName", "টঙ্গী সরকারি কলেজ"}, {"phone", ""}});
    show();
    ProfileAgentCard *card = profile->agentCard();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->titleLabel()->text(), QStringLiteral("মোঃ সাইফুল ইসলাম"));
    ASSERT_NE(card->leaderBadge(), nullptr);
    const QStringList values = card->rowValues();
    // An empty text stays empty; N/A is for fields that are absent. Indexes follow the row labels:
    // 0 is Phone, 8 is Center, 9 is Center ID.
    EXPECT_EQ(values[0], QString());
    EXPECT_EQ(values[8], QStringLiteral("টঙ্গী সরকারি কলেজ"));
    EXPECT_EQ(values[9], QStringLiteral("6101"));
}

TEST_F(MyProfileTest, AnOfflineStartShowsTheWorkersOwnProfile)
{
    // A contributor's earlier session was kept on this computer; this start is offline.
    AppRoot::registerProvider<ProviderSplash>();
    FakeConnectivity network;
    HiveDatabase::initialize();
    env.startService();
    LocalSave::set(QStringLiteral("accessToken"), QString::fromStdString(sample::userByName("contributor")->token));
    // The connection is checked first, so that getUserInfo() works with the current network state.
    // The optional tells "no answer yet" from an answer of false, and load() is true only for a
    // reported success.
    auto load = [&] {
        AppRoot::read<ProviderSplash>().checkInternetStatus(nullptr);
        std::optional<bool> loaded;
        AppRoot::read<ProviderAuth>().getUserInfo(nullptr, [&](bool ok) { loaded = ok; });
        return waitUntil([&] { return loaded.has_value(); }) && *loaded;
    };
    ASSERT_TRUE(load());
    // Drops the session held in memory, as a restart would. What the second load finds can then
    // come only from what was stored.
    AppRoot::reset();
    AppRoot::registerProvider<ProviderSplash>();
    AppRoot::registerProvider<ProviderAuth>();
    network.setOnline(false);
    // Offline, the load must still report success, from the kept session.
    ASSERT_TRUE(load());

    show();
    // No identity user: the heading names the worker as the welcome did.
    EXPECT_EQ(profile->shownName(), QStringLiteral("ফারহানা আক্তার"));
    EXPECT_EQ(cardValues(), (QStringList{QStringLiteral("ফারহানা আক্তার"), QStringLiteral("- Contributor"),
                                         QStringLiteral("2045"), QStringLiteral("না")}));
    const auto rows = profile->centerRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->center().nameBn, QStringLiteral("NK1-5012"));
    EXPECT_EQ(rows[0]->center().id, 5012);
    EXPECT_EQ(rows[1]->center().nameBn, QStringLiteral("GZ2-6101"));
    EXPECT_EQ(rows[1]->center().id, 6101);
    EXPECT_TRUE(WidgetEnv::visibleTexts(profile).contains(QStringLiteral("কন্ট্রিবিউটর ইনফো")));
    EXPECT_EQ(profile->agentCard(), nullptr);
}

TEST_F(MyProfileTest, AProfileReplyThatFailsLeavesTheRowsOnScreen)
{
    AppRoot::registerProvider<ProviderSplash>();
    FakeConnectivity network;
    AppRoot::read<ProviderSplash>().checkInternetStatus(nullptr);
    HiveDatabase::initialize();
    TestService &service = env.startService();
    LocalSave::set(QStringLiteral("accessToken"), QString::fromStdString(sample::userByName("contributor")->token));
    // Unlike the load of the test above, this leaves the connection check out, as it was made once
    // and the network stays up.
    auto load = [&] {
        std::optional<bool> loaded;
        AppRoot::read<ProviderAuth>().getUserInfo(nullptr, [&](bool ok) { loaded = ok; });
        return waitUntil([&] { return loaded.has_value(); }) && *loaded;
    };
    ASSERT_TRUE(load());
    show();
    ASSERT_EQ(profile->centerRows().size(), 2);

    service.setFailure("/api/user/profile/", TestService::Failure::WrongShape);
    // The malformed reply still counts as a finished load reporting true, so the result alone does
    // not reveal it. The rows and the name have to be looked at.
    ASSERT_TRUE(load());
    WidgetEnv::settle();
    // Fetched anew, since a refresh may have rebuilt the row widgets.
    const auto rows = profile->centerRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->center().nameBn, QStringLiteral("NK1-5012"));
    EXPECT_EQ(profile->shownName(), QStringLiteral("ফারহানা আক্তার"));
}
