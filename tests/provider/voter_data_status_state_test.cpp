#include "provider/voter_data_status_state.h"

#include "api/http.h"
#include "model/json_read.h"
#include "provider/app_root.h"
#include "provider/provider_election.h"
#include "sample_voter_data.h"
#include "service/feedback.h"
#include "support/service_return.h"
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
    void TearDown() override { AppRoot::reset(); }
    void load() { load(state); }
    void load(VoterDataStatusState &loading)
    {
        bool done = false;
        loading.loadVoterDataStatus(screen, [&] { done = true; });
        EXPECT_TRUE(loading.isLoading());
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

// A reload that brings no usable list keeps the rows, and the worker hears of it exactly
// once: from the client when it has spoken already, else from the screen.
TEST_F(VoterDataStatusStateTest, FailedReloadsKeepThePreviousRowsAndAreToldOnce)
{
    using F = TestService::Failure;
    auto &service = env.startService();
    load();
    const QString listText = QStringLiteral("তালিকা আনা যায়নি। একটু পরে আবার চেষ্টা করুন।");
    struct Case {
        const char *what;
        std::function<void()> arrange;
        QString told; // the one message raised (snack bar or alert)
    };
    const auto failing = [&](F failure) {
        return [&service, failure] {
            service.clearFailures();
            sample::setVoterDataMode(service, "normal");
            service.setFailure("/api/voter-data/", failure);
        };
    };
    const std::vector<Case> cases = {
        {"object reply", [&] { sample::setVoterDataMode(service, "object"); }, listText},
        {"status 500 with a page", failing(F::ServerError), listText},
        {"an HTML page with 200", failing(F::HtmlPage), listText},
        {"garbage", failing(F::Malformed), listText},
        {"null", failing(F::NullBody), listText},
        {"wrong shape", failing(F::WrongShape), listText},
        {"refused with a message", failing(F::NotFound), QStringLiteral("Not Found")},
        {"one numeric id", [&] {
             service.clearFailures();
             sample::setVoterDataMode(service, "numeric");
         }, QStringLiteral("ভোটার ডাটা স্ট্যাটাস পড়া যায়নি")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        feedback.snackBars.clear();
        feedback.alerts.clear();
        load();
        EXPECT_FALSE(state.isLoading());
        EXPECT_EQ(state.statusList().size(), 300u);
        ASSERT_EQ(feedback.snackBars.size() + feedback.alerts.size(), 1u);
        EXPECT_EQ(feedback.snackBars.empty() ? feedback.alerts[0].text : feedback.snackBars[0].text, c.told);
    }

    // The service gone: the client's one alert says so; the rows stay.
    service.clearFailures();
    service.stop();
    feedback.snackBars.clear();
    feedback.alerts.clear();
    load();
    EXPECT_EQ(state.statusList().size(), 300u);
    EXPECT_TRUE(feedback.snackBars.empty());
    ASSERT_EQ(feedback.alerts.size(), 1u);
    EXPECT_EQ(feedback.alerts[0].text, NoReplyText::server);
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

// The screen opened anew while the service gives no answer (stopped with the network up,
// or a gateway's 502) shows the seats seen earlier in the run, else nothing, and loads by
// itself, sending once, when the service answers again.
TEST_F(VoterDataStatusStateTest, AFailedLoadShowsTheSeatsSeenEarlierAndLoadsAgainOnceTheServiceAnswers)
{
    using ServiceReturn::Outage;
    const struct {
        Outage outage;
        bool seenEarlier; // an earlier visit of the run loaded the seats
    } cases[] = {
        {Outage::stopped, false},
        {Outage::badGateway, false},
        {Outage::stopped, true},
        {Outage::badGateway, true},
    };
    env.startService();
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(ServiceReturn::nameOf(c.outage)) + (c.seenEarlier ? ", seen earlier" : ""));
        ServiceWatch::instance().resetForTests();
        AppRoot::reset();
        AppRoot::registerProvider<ProviderElection>();
        if (c.seenEarlier) {
            VoterDataStatusState earlier;
            load(earlier);
            ASSERT_EQ(earlier.statusList().size(), 300u);
        }
        ServiceReturn::begin(env, c.outage);
        VoterDataStatusState opened;
        load(opened);
        EXPECT_TRUE(opened.loadFailed());
        EXPECT_EQ(opened.statusList().size(), c.seenEarlier ? 300u : 0u);
        EXPECT_TRUE(ServiceWatch::hasRetry(&opened)) << "nothing would load the screen again";

        env.service->clearRequests();
        ASSERT_TRUE(ServiceReturn::endAndAsk(env, c.outage));
        ASSERT_TRUE(waitUntil([&] { return !opened.loadFailed(); }, 10000)) << "not loaded again by itself";
        EXPECT_EQ(opened.statusList().size(), 300u);
        EXPECT_EQ(env.service->requestsTo(VoterDataStatusState::path.toStdString()).size(), 1u) << "sent once";
    }
}

// A load started while a retry waits (the app bar's refresh) takes the retry's place: when
// the service, back meanwhile, refuses it, nothing sends the request a second time.
TEST_F(VoterDataStatusStateTest, ALoadStartedWhileARetryWaitsTakesItsPlace)
{
    env.startService();
    ServiceWatch::instance().resetForTests();
    ServiceReturn::begin(env, ServiceReturn::Outage::stopped);
    load();
    ASSERT_TRUE(state.loadFailed());
    ASSERT_TRUE(ServiceWatch::hasRetry(&state));
    ServiceReturn::end(env, ServiceReturn::Outage::stopped);
    env.service->setFailure(VoterDataStatusState::path.toStdString(), TestService::Failure::ServerError);

    bool done = false;
    state.loadVoterDataStatus(screen, [&] { done = true; });
    EXPECT_FALSE(ServiceWatch::hasRetry(&state)) << "two loads would answer the service's return";
    ASSERT_TRUE(waitUntil([&] { return done; }, 10000));
    EXPECT_TRUE(state.loadFailed());
    // A second load would have been sent at the service's first answer; one more round trip
    // lets its request arrive.
    ASSERT_TRUE(askService());
    EXPECT_EQ(env.service->requestsTo(VoterDataStatusState::path.toStdString()).size(), 1u) << "sent again";
}
