// The service seen answering again after it could not be reached.
#include "api_test_support.h"
#include "api/encrypted_data.h"
#include "api/service_watch.h"
#include "support/wait.h"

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
    ServiceWatch::retryWhenBack(&receiver, [&] { ++retries; });
    {
        QObject gone;
        ServiceWatch::retryWhenBack(&gone, [&] { ++orphanRetries; });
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

TEST_F(ServiceWatchTest, AGatewayStandingInForTheServiceIsNoAnswer)
{
    // 502, 503 and 504 come from a proxy in front of a service that does not answer: the
    // service is back only once it answers itself.
    const struct {
        TestService::Failure failure;
        bool noAnswer;
    } cases[] = {
        {TestService::Failure::BadGateway, true},
        {TestService::Failure::Unavailable, true},
        {TestService::Failure::ServerError, false},
        {TestService::Failure::NotFound, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.failure));
        ServiceWatch::instance().resetForTests();
        backs = 0;
        service().setFailure("/", c.failure);
        ask();
        EXPECT_EQ(ServiceWatch::instance().isUnreachable(), c.noAnswer);
        service().clearFailures();
        ask();
        EXPECT_FALSE(ServiceWatch::instance().isUnreachable());
        EXPECT_EQ(backs, c.noAnswer ? 1 : 0);
    }
    EXPECT_TRUE(ServiceWatch::isNoAnswer(504));
    EXPECT_TRUE(ServiceWatch::isNoAnswer(0));
    EXPECT_FALSE(ServiceWatch::isNoAnswer(500));
}

TEST_F(ServiceWatchTest, OneRetryWaitsPerReceiverAndTheLaterReplacesIt)
{
    QStringList ran;
    ServiceWatch::retryWhenBack(&receiver, [&] { ran << QStringLiteral("first"); });
    ServiceWatch::retryWhenBack(&receiver, [&] { ran << QStringLiteral("second"); });
    ServiceWatch::retryWhenBack(&receiver, [&] { ran << QStringLiteral("other slot"); }, std::nullopt, "seat");
    stopService();
    ask();
    restartService();
    ask();
    ran.sort();
    EXPECT_EQ(ran, (QStringList{QStringLiteral("other slot"), QStringLiteral("second")}))
        << "retries pile up, or one slot's retry takes another's place";
    EXPECT_FALSE(ServiceWatch::hasRetry(&receiver));

    // Dropped when the load succeeded some other way.
    ServiceWatch::retryWhenBack(&receiver, [&] { ran << QStringLiteral("dropped"); });
    ServiceWatch::cancelRetry(&receiver);
    stopService();
    ask();
    restartService();
    ask();
    EXPECT_EQ(ran.size(), 2);
}

// A listener of the signal may start a page's load itself; that load cancels the page's
// waiting retry, which then must not send the same request again.
TEST_F(ServiceWatchTest, TheSignalsListenersHearTheReturnBeforeTheWaitingRetriesRun)
{
    QStringList ran;
    QObject loadedByListener;
    ServiceWatch::retryWhenBack(&receiver, [&] { ran << QStringLiteral("retry"); });
    ServiceWatch::retryWhenBack(&loadedByListener, [&] { ran << QStringLiteral("second load"); });
    QObject::connect(&ServiceWatch::instance(), &ServiceWatch::serviceBack, &receiver, [&] {
        ran << QStringLiteral("listener");
        ServiceWatch::cancelRetry(&loadedByListener);
    });
    stopService();
    ask();
    restartService();
    ask();
    EXPECT_EQ(ran, (QStringList{QStringLiteral("listener"), QStringLiteral("retry")}));
}

TEST_F(ServiceWatchTest, AReturnSeenBeforeTheRetryIsAskedForRunsItAtOnce)
{
    stopService();
    ask();
    const quint64 failedAt = ServiceWatch::instance().backCount();
    // The page reads what it has stored; meanwhile another request finds the service back.
    restartService();
    ask();
    int retries = 0;
    ServiceWatch::retryWhenBack(&receiver, [&] { ++retries; }, failedAt);
    EXPECT_EQ(retries, 0) << "run on the next turn, not inside the caller";
    EXPECT_TRUE(waitUntil([&] { return retries == 1; }, 5000));

    // Back since, but gone again: wait for the next return.
    stopService();
    ask();
    const quint64 secondFailure = ServiceWatch::instance().backCount();
    restartService();
    ask();
    stopService();
    ask();
    ServiceWatch::retryWhenBack(&receiver, [&] { ++retries; }, secondFailure);
    QCoreApplication::processEvents();
    EXPECT_EQ(retries, 1);
    EXPECT_TRUE(ServiceWatch::hasRetry(&receiver));
    restartService();
    ask();
    EXPECT_EQ(retries, 2);
}

// A bulk download fails on a refusal's status at once, before its reply finishes. When that
// refusal is the service's first answer after an outage, the page's failure asks for a retry
// before the watch has seen the return: the return must not then run it at this very answer.
TEST_F(ServiceWatchTest, ARefusedBulkDownloadThatEndsAnOutageIsNotSentAgain)
{
    const QString path = QStringLiteral("/api/test/sealed/voters?count=3");
    int loads = 0;
    int failures = 0;
    std::function<void()> load = [&] {
        ServiceWatch::cancelRetry(&receiver);
        ++loads;
        getAndDecryptApiData(nullptr, path, &receiver, [&](ApiResult<nlohmann::json> r) {
            if (r.ok())
                return;
            ++failures;
            ServiceWatch::retryWhenBack(&receiver, load);
        });
    };
    stopService();
    load();
    ASSERT_TRUE(waitUntil([&] { return failures == 1; }, 10000));
    ASSERT_TRUE(ServiceWatch::instance().isUnreachable());

    restartService();
    service().setFailure("/api/test/sealed/", TestService::Failure::ServerError);
    load(); // the worker taps the retry button
    ASSERT_TRUE(waitUntil([&] { return failures == 2; }, 10000));
    // Give a second request every chance to go out and come back.
    ask();
    ask();
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(service().requestsTo("/api/test/sealed/voters").size(), 1u);
    EXPECT_EQ(backs, 1);
    EXPECT_TRUE(ServiceWatch::hasRetry(&receiver)) << "the refused page still waits for the next return";
}
