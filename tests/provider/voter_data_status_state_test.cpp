#include "provider/voter_data_status_state.h"

#include "model/json_read.h"
#include "sample_voter_data.h"
#include "service/feedback.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "support/widget_env.h"

#include <gtest/gtest.h>

using json = nlohmann::json;

TEST(VoterDataStatusRecords, SortedByIdAsTextAndStrictPerElement)
{
    const json reply = json::array({json{{"constituencyId", "9"}}, json{{"constituencyId", "10"}}, json::object(),
                                    json{{"constituencyId", "054"}}});
    QStringList ids;
    for (const auto &r : VoterDataStatusState::recordsOf(reply))
        ids.append(r.constituencyId);
    EXPECT_EQ(ids, (QStringList{QString(), QStringLiteral("054"), QStringLiteral("10"), QStringLiteral("9")}));

    // Each record keeps its own names; equal ids keep their order.
    const json named = json::array({json{{"constituencyId", "5"}, {"constituencyName", "Five A"}},
                                    json{{"constituencyId", "1"}, {"constituencyNameBn", "এক"}},
                                    json{{"constituencyId", "5"}, {"constituencyName", "Five B"}}});
    QStringList names;
    for (const auto &r : VoterDataStatusState::recordsOf(named))
        names.append(r.constituencyId + ":" + r.constituencyNameBn.value_or("-") + ":" + r.constituencyName.value_or("-"));
    EXPECT_EQ(names, (QStringList{"1:এক:-", "5:-:Five A", "5:-:Five B"}));
    EXPECT_THROW(VoterDataStatusState::recordsOf(json::array({json::object(), 5})), JsonError);
    EXPECT_THROW(VoterDataStatusState::recordsOf(json::array({json{{"constituencyId", 7}}})), JsonError);
}

namespace {

class VoterDataStatusStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        screen = new QWidget;
        screens.stack()->push(screen);
        WidgetEnv::settle();
    }
    void load()
    {
        bool done = false;
        state.loadVoterDataStatus(screen, [&] { done = true; });
        EXPECT_TRUE(state.isLoading());
        ASSERT_TRUE(waitUntil([&] { return done; }, 10000));
    }
    TestEnv env;
    WidgetEnv screens;
    RecordingFeedback feedback;
    QWidget *screen = nullptr;
    VoterDataStatusState state;
};

} // namespace

TEST_F(VoterDataStatusStateTest, LoadsThe300SeatsInIdOrder)
{
    env.startService();
    load();
    EXPECT_FALSE(state.isLoading());
    ASSERT_EQ(state.statusList().size(), 300u);
    for (size_t i = 0; i < 300; ++i)
        EXPECT_EQ(state.statusList()[i].constituencyId, QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0')));
    EXPECT_FALSE(state.statusList()[299].constituencyNameBn.has_value());
    EXPECT_TRUE(feedback.snackBars.empty());
}

TEST_F(VoterDataStatusStateTest, FailedReloadsKeepThePreviousRows)
{
    auto &service = env.startService();
    load();
    struct Case {
        const char *what;
        std::function<void()> arrange;
        size_t bars;
    };
    const std::vector<Case> cases = {
        {"object reply", [&] { sample::setVoterDataMode(service, "object"); }, 0},
        {"status 500", [&] {
             sample::setVoterDataMode(service, "normal");
             service.setFailure("/api/voter-data/", TestService::Failure::ServerError);
         }, 0},
        {"one numeric id", [&] {
             service.clearFailures();
             sample::setVoterDataMode(service, "numeric");
         }, 1},
    };
    for (const Case &c : cases) {
        c.arrange();
        feedback.snackBars.clear();
        load();
        EXPECT_FALSE(state.isLoading()) << c.what;
        EXPECT_EQ(state.statusList().size(), 300u) << c.what;
        EXPECT_EQ(feedback.snackBars.size(), c.bars) << c.what;
    }
    EXPECT_EQ(feedback.snackBars.back().text, QStringLiteral("ভোটার ডাটা স্ট্যাটাস পড়া যায়নি"));
}

TEST_F(VoterDataStatusStateTest, AClosedScreenGetsNothing)
{
    env.startService().setFailure("/api/voter-data/", TestService::Failure::SlowHeaders, 300);
    bool done = false;
    state.loadVoterDataStatus(screen, [&] { done = true; });
    screens.stack()->remove(screen);
    ASSERT_TRUE(waitUntil([&] { return done; }, 10000));
    EXPECT_TRUE(state.statusList().empty());
}
