/*
 * Logs events through the static calls and compares what an in-memory identity service recorded,
 * so no network is involved. The fixture installs a fresh, initialised service before each test
 * and clears the instance afterwards.
 */
#include "service/analytics.h"

#include "platform/identity_service.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

struct AnalyticsTest : ::testing::Test {
    void SetUp() override
    {
        // The raw pointer is taken before the move, because ownership then passes to
        // IdentityService. It must not be used once another instance has been set.
        auto owned = std::make_unique<MemoryIdentityService>();
        service = owned.get();
        service->initialize(TestEnv::offlineSettings().identity);
        IdentityService::setInstance(std::move(owned));
    }
    void TearDown() override { IdentityService::setInstance(nullptr); }
    MemoryIdentityService *service = nullptr;
};

} // namespace

TEST_F(AnalyticsTest, EventNamesAreLowerCaseWithBlanksAndLineBreaksAsUnderscores)
{
    // CR LF counts as one break and gives one underscore, while two blanks give two. Letters
    // without case, such as the Bangla ones, pass unchanged.
    const struct {
        const char *given;
        const char *sent;
    } cases[] = {
        {"app_started", "app_started"},
        {"Voter List", "voter_list"},
        {"ALL\nCandidates", "all_candidates"},
        {"Two  Blanks", "two__blanks"},
        {"Windows\r\nBreak", "windows_break"},
        {"Old\rMac", "old_mac"},
        {"ফলাফল মানচিত্র", "ফলাফল_মানচিত্র"},
    };
    for (const auto &c : cases) {
        // Without this the second case would find two events, with its own at index 1.
        service->events.clear();
        Analytics::logEvent(QString::fromUtf8(c.given));
        ASSERT_EQ(service->events.size(), 1u) << c.given;
        EXPECT_EQ(service->events[0].name, QString::fromUtf8(c.sent));
        EXPECT_TRUE(service->events[0].parameters.isEmpty());
    }
}

TEST_F(AnalyticsTest, VoterSlipEventCarriesTheVoterId)
{
    Analytics::logVoterSlipGenerate(QStringLiteral("4711"));
    ASSERT_EQ(service->events.size(), 1u);
    EXPECT_EQ(service->events[0].name, QStringLiteral("voter_slip_generated"));
    EXPECT_EQ(service->events[0].parameters, (EventParameters{{QStringLiteral("voterId"), QStringLiteral("4711")}}));
}

TEST_F(AnalyticsTest, RefusedEventsNeverReachTheCaller)
{
    service->refuseEvents = true;
    EXPECT_NO_THROW(Analytics::logEvent(QStringLiteral("app_started")));
    EXPECT_NO_THROW(Analytics::logVoterSlipGenerate(QStringLiteral("1")));
    // Not initialised is a failure of the service, swallowed the same way.
    IdentityService::setInstance(std::make_unique<MemoryIdentityService>());
    EXPECT_NO_THROW(Analytics::logEvent(QStringLiteral("app_started")));
}
