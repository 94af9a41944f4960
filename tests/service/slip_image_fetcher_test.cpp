/*
 * Runs SlipImageFetcher against the local test service and checks that pictures come back in the
 * order of their paths, that at most eight requests are open at once and that the first failure
 * ends a run with a single answer. The fixture starts the service, and its fetch helper starts a
 * run, turns the event loop until the answer arrives and hands the result back. Failures and
 * delays are set on the service per path, which is how a test decides which request is slow or
 * refused. The last test lets two fetchers share one set of places.
 */
#include "service/slip_image_fetcher.h"

#include "api/api_config.h"
#include "service/local_save.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <gtest/gtest.h>

namespace {

// Numbers run on from 501100000 + first, so photoPaths(1, n) puts picture 501100001 at index 0.
// The tests rely on this to turn a photo number into an index.
std::vector<std::optional<QString>> photoPaths(int first, int count)
{
    std::vector<std::optional<QString>> paths;
    for (int i = 0; i < count; ++i)
        paths.push_back(QStringLiteral("/files/voters/photo/%1.png").arg(501100000 + first + i));
    return paths;
}

// The request timeout is process-wide and one test shortens it, so the destructor resets it for
// whatever runs next.
class SlipImages : public ::testing::Test
{
protected:
    SlipImages() { env.startService(); }
    ~SlipImages() override { ApiConfig::resetRequestTimeout(); }

    // Runs one fetch to its answer and also checks that the callback does not come from inside
    // fetchAll. A caller that wants to know how often it was called passes `calls`.
    SlipImagesResult fetch(const std::vector<std::optional<QString>> &paths, int *calls = nullptr)
    {
        std::optional<SlipImagesResult> out;
        int count = 0;
        fetcher.fetchAll(paths, [&](SlipImagesResult r) {
            ++count;
            out = std::move(r);
        });
        EXPECT_FALSE(out.has_value()); // never answered inside the call
        EXPECT_TRUE(waitUntil([&] { return out.has_value(); }, 10000));
        // One more turn of the loop lets a wrongly queued second answer arrive before the count is
        // read.
        QCoreApplication::processEvents();
        if (calls)
            *calls = count;
        // A run without an answer turns into a failed result, so the caller's own checks report it
        // instead of reading an empty optional.
        return out.value_or(SlipImagesResult{{}, QStringLiteral("no answer")});
    }

    TestEnv env;
    SlipImageFetcher fetcher;
};

} // namespace

TEST_F(SlipImages, PathsStayUnderTheServiceAddress)
{
    const QString base = ApiConfig::apiBaseUrl();
    const std::vector<std::pair<QString, std::optional<QString>>> cases{
        {QStringLiteral("/files/voters/photo/1.png"), base + QStringLiteral("/files/voters/photo/1.png")},
        {QStringLiteral("/files/a/../b.png"), base + QStringLiteral("/files/b.png")},
        {QStringLiteral("http://127.0.0.2/x.png"), std::nullopt},
        {QStringLiteral("//127.0.0.2/x.png"), std::nullopt},
        {QStringLiteral("@127.0.0.2/x.png"), std::nullopt},
        {QStringLiteral(":1/x.png"), std::nullopt},
        {QStringLiteral("files/x.png"), std::nullopt},
        {QStringLiteral("/\\127.0.0.2/x.png"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto &[path, expected] : cases) {
        const std::optional<QUrl> url = SlipImageFetcher::imageAddress(path);
        EXPECT_EQ(url ? std::optional<QString>(url->toString()) : std::nullopt, expected) << path.toStdString();
    }
}

TEST_F(SlipImages, EveryPictureInOrderWithAtMostEightAtOnce)
{
    // Slow answers keep requests open, so the limit is what holds them back.
    env.service->setFailure("/files/voters/photo/", TestService::Failure::SlowHeaders, 40);
    // Stored before the fetch starts, because the requests checked at the end must already carry
    // it.
    LocalSave::set(QStringLiteral("accessToken"), QStringLiteral("token-7"));
    int calls = 0;
    const SlipImagesResult r = fetch(photoPaths(1, 30), &calls);
    ASSERT_TRUE(r.ok()) << r.error->toStdString();
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(r.images.size(), 30u);
    // Thirty paths are more than the limit, so the peak must reach it exactly: fewer would mean
    // idle places, more a broken limit.
    EXPECT_EQ(fetcher.peakInFlight(), SlipImageFetcher::maxInFlight);
    env.service->clearFailures();

    // In the order of the paths: each is the picture of its own voter.
    httplib::Client client("127.0.0.1", env.service->port());
    // Index 0, index 7 (the last of the first eight) and index 29 (the last of all) are compared
    // with what the service sends for the same path.
    for (int i : {0, 7, 29}) {
        auto res = client.Get(photoPaths(1 + i, 1)[0]->toStdString());
        ASSERT_TRUE(res);
        EXPECT_EQ(r.images[size_t(i)], QByteArray::fromStdString(res->body)) << i;
    }
    // Each request carries the access token, like every request to the service.
    const auto requests = env.service->requestsTo(photoPaths(1, 1)[0]->toStdString());
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().header("Authorization"), "Bearer token-7");
}

TEST_F(SlipImages, FirstFailureEndsTheRun)
{
    // `failedAt` is the index of the picture whose request failed, and is empty when a path itself
    // could not be used.
    struct Case {
        const char *name;
        std::vector<std::optional<QString>> paths;
        std::function<void()> arrange;
        QString error;
        std::optional<size_t> failedAt;
    };
    // Photo 501100013 is index 12 and 501100002 is index 1, since the paths start at 501100001.
    const std::vector<Case> cases{
        {"a picture answers 404", photoPaths(1, 20),
         [this] { env.service->setFailure("/files/voters/photo/501100013.png", TestService::Failure::NotFound); },
         SlipImageFetcher::failedText, 12},
        {"a picture answers 500", photoPaths(1, 3),
         [this] { env.service->setFailure("/files/voters/photo/501100002.png", TestService::Failure::ServerError); },
         SlipImageFetcher::failedText, 1},
        {"a path is missing", {QStringLiteral("/files/voters/photo/501100001.png"), std::nullopt}, {},
         SlipImageFetcher::missingPathText, std::nullopt},
        {"a path leaves the service", {QStringLiteral("http://127.0.0.2/x.png")}, {},
         SlipImageFetcher::foreignPathText + QStringLiteral(": http://127.0.0.2/x.png"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        env.service->clearRequests();
        if (c.arrange)
            c.arrange();
        int calls = 0;
        const SlipImagesResult r = fetch(c.paths, &calls);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(r.error.value_or(QString()), c.error);
        EXPECT_EQ(r.failedAt, c.failedAt);
        // Pictures that did arrive before the failure are not handed over: a failed run has no
        // partial result.
        EXPECT_TRUE(r.images.empty());
        env.service->clearFailures();
    }
}

TEST_F(SlipImages, ASilentServerMeetsTheTimeLimit)
{
    ApiConfig::setRequestTimeout(std::chrono::milliseconds(150));
    // Only the middle picture is slow, by ten times the limit; its neighbours answer normally, and
    // the run still fails as a whole.
    env.service->setFailure("/files/voters/photo/501100002.png", TestService::Failure::SlowHeaders, 1500);
    const SlipImagesResult r = fetch(photoPaths(1, 3));
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error->startsWith(SlipImageFetcher::failedText + QStringLiteral(": no answer within"))) << r.error->toStdString();
}

TEST_F(SlipImages, NoPathsAnswerAtOnceAndAbortDropsTheAnswer)
{
    // An empty list succeeds with no pictures, and even then the answer comes after the call
    // returned, as fetch checks.
    const SlipImagesResult empty = fetch({});
    EXPECT_TRUE(empty.ok());
    EXPECT_TRUE(empty.images.empty());

    bool called = false;
    fetcher.fetchAll(photoPaths(1, 4), [&](SlipImagesResult) { called = true; });
    // Aborted before the event loop has turned once; the wait below is there to show that no
    // callback follows.
    fetcher.abort();
    EXPECT_FALSE(waitUntil([&] { return called; }, 300));
}

// Two fetchers on shared places: eight requests in all, and the one fetching ahead gives
// way to the one whose pictures are wanted now, though it started first.
TEST_F(SlipImages, SharedPlacesAndFetchingAhead)
{
    env.service->setFailure("/files/voters/photo/", TestService::Failure::SlowHeaders, 30);
    // Declared before both fetchers, which hold a pointer to it, so it is destroyed after them.
    SlipFetchSlots places;
    SlipImageFetcher ahead(nullptr, &places);
    SlipImageFetcher wanted(nullptr, &places);
    ahead.setAhead(true);
    std::vector<std::string> ended;
    std::optional<SlipImagesResult> aheadResult, wantedResult;
    ahead.fetchAll(photoPaths(1, 40), [&](SlipImagesResult r) {
        ended.push_back("ahead");
        aheadResult = std::move(r);
    });
    // The fetcher running ahead must hold all eight places before the other starts, or the
    // finishing order would not show that it gave way.
    ASSERT_TRUE(waitUntil([&] { return places.inFlight() == SlipImageFetcher::maxInFlight; }, 5000));
    wanted.fetchAll(photoPaths(41, 24), [&](SlipImagesResult r) {
        ended.push_back("wanted");
        wantedResult = std::move(r);
    });
    ASSERT_TRUE(waitUntil([&] { return aheadResult && wantedResult; }, 20000));
    ASSERT_TRUE(aheadResult->ok());
    ASSERT_TRUE(wantedResult->ok());
    EXPECT_EQ(aheadResult->images.size(), 40u);
    EXPECT_EQ(wantedResult->images.size(), 24u);
    // One limit covers both fetchers together; with a limit each, the peak could reach sixteen.
    EXPECT_EQ(places.peak(), SlipImageFetcher::maxInFlight);
    EXPECT_EQ(places.inFlight(), 0);
    EXPECT_EQ(ended, (std::vector<std::string>{"wanted", "ahead"}));
}
