// The service seen answering again after it could not be reached.
#include "api_test_support.h"
#include "api/service_watch.h"

#include <gtest/gtest.h>

namespace {

class ServiceWatchTest : public ApiTest
{
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        service();
        ServiceWatch::instance().resetForTests();
        QObject::connect(&ServiceWatch::instance(), &ServiceWatch::serviceBack, &receiver, [this] { ++backs; });
    }

    // One GET to the service (or to a full address), answered or failed.
    void ask(const QString &path = QStringLiteral("/api/test/reply?body=%7B%7D"), bool isFullUrl = false)
    {
        bool done = false;
        Http::get(nullptr, path, nullptr, [&](Http::Reply) { done = true; }, {.isFullUrl = isFullUrl});
        ASSERT_TRUE(waitFor(done, 10000));
    }
    void stopService() { service().stop(); }

    QObject receiver;
    int backs = 0;
};

} // namespace

TEST_F(ServiceWatchTest, TheFirstAnswerAfterAConnectionFailureIsTheServiceBack)
{
    ask();
    EXPECT_FALSE(ServiceWatch::instance().isUnreachable());
    EXPECT_EQ(backs, 0) << "answers of a service that never went away are no news";

    stopService();
    ask();
    EXPECT_TRUE(ServiceWatch::instance().isUnreachable());
    ask();
    EXPECT_EQ(backs, 0);

    // Whatever the status: a refusal is an answer too.
    restartService();
    service().setFailure("/api/test/", TestService::Failure::NotFound);
    ask();
    EXPECT_FALSE(ServiceWatch::instance().isUnreachable());
    EXPECT_EQ(backs, 1);
    ask();
    EXPECT_EQ(backs, 1);
}

TEST_F(ServiceWatchTest, AnotherHostsFailuresSayNothingOfTheService)
{
    const Settings elsewhere = TestEnv::offlineSettings(); // a closed local port
    ask(elsewhere.serviceBaseUrl + QStringLiteral("/api/test/reply"), true);
    EXPECT_FALSE(ServiceWatch::instance().isUnreachable());
}

TEST_F(ServiceWatchTest, AWaitingRetryRunsOnceAndOnlyWhileItsReceiverLives)
{
    int retries = 0;
    int orphanRetries = 0;
    ServiceWatch::onceBack(&receiver, [&] { ++retries; });
    {
        QObject gone;
        ServiceWatch::onceBack(&gone, [&] { ++orphanRetries; });
    }
    stopService();
    ask();
    restartService();
    ask();
    EXPECT_EQ(retries, 1);
    EXPECT_EQ(orphanRetries, 0);

    // Back once more: the retry has been used up.
    stopService();
    ask();
    restartService();
    ask();
    EXPECT_EQ(backs, 2);
    EXPECT_EQ(retries, 1);
}
