/*
 * Drives VoterListLoader through opening, refreshing, failing and being closed midway, and checks
 * what is left in the centre's database, in the stored download time and on screen. A load checks
 * the local rows, downloads if it must, converts the reply on the way and writes it in one
 * transaction. Most tests feed it a fake download; others use the local test service, including
 * outages where a retry waits for the service to return. The fixture gathers status texts and list
 * signals from each loader it makes, so these add up over a test unless cleared. Much of the work
 * runs on worker threads, so the checks come after the load has ended.
 */
#include "service/voter_list_loader.h"

#include "api/service_watch.h"
#include "database/center_data_saved.h"
#include "database/center_database_factory.h"
#include "database/center_files.h"
#include "model/json_read.h"
#include "platform/clock.h"
#include "service/center_refresh.h"
#include "service/feedback.h"
#include "service/local_save.h"
#include "service/navigation.h"
#include "support/service_return.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

using L = VoterListLoader;
using json = nlohmann::json;

constexpr qint64 kSmallCentre = 5013;  // 48 voters in the sample tree
constexpr qint64 kMiddleCentre = 5012; // 1,200 voters: two batches

// A voter element as the service sends it.
json element(qint64 id, const std::string &serial, json centerId = 999)
{
    // The default centre 999 is deliberately none of the centres under test, so a row stored with
    // the reply's own centre would be noticed.
    return json{{"id", id},           {"serialNo", serial},     {"voterNo", "7213" + std::to_string(id)},
                {"nameBn", "রহিমা খাতুন"}, {"fatherBn", "আব্দুল করিম"}, {"constituencyId", 157},
                {"centerId", centerId}};
}

// Ids and serial numbers both run from 1 to `count`.
json elements(int count)
{
    json list = json::array();
    for (int i = 1; i <= count; ++i)
        list.push_back(element(i, std::to_string(i)));
    return list;
}

class VoterListLoaderTest : public ::testing::Test
{
protected:
    // A screen must be on the stack before a loader gets it as context, because failure messages
    // depend on it. The clock is set to a fixed time so that stored download times can be compared
    // exactly.
    VoterListLoaderTest()
    {
        ScreenStack::setCurrent(&stack);
        screen = new QObject;
        stack.push(screen);
        Clock::setNow(QDateTime(QDate(2025, 1, 31), QTime(14, 5, 9, 123)));
    }
    ~VoterListLoaderTest() override { ScreenStack::setCurrent(nullptr); }

    // Opens the same file that the loader writes, so the tests read what was really stored and not
    // the loader's own state.
    std::shared_ptr<VoterDatabase> database(qint64 centerId)
    {
        return factory.openDatabaseForCenter(QString::number(centerId));
    }

    // The centre's loader, over its own file unless `shared` is given.
    std::unique_ptr<L> loader(qint64 centerId, std::shared_ptr<VoterDatabase> shared = nullptr)
    {
        auto l = std::make_unique<L>(centerId, shared ? std::move(shared) : database(centerId));
        l->setContext(screen);
        // Reads the member at each check, so a test can go offline or online after the loader was
        // made.
        l->setOnlineCheck([this] { return online; });
        l->setUserIdSource([] { return json(42); });
        // Both connections add to fixture members: two loaders in one test give one running count,
        // which is why some tests reset `listed` or `statuses` in between.
        QObject::connect(l.get(), &L::statusMessageChanged, [this](const QString &t) { statuses << t; });
        QObject::connect(l.get(), &L::listReady, [this] { ++listed; });
        return l;
    }

    // A download that answers `reply` (or fails) on the next turn of the event loop.
    static L::Downloader fakeDownload(json reply, int *calls = nullptr)
    {
        // The reply is captured by value, so it outlives the call that made it. The answer is tied
        // to `receiver`: if that object is destroyed first, the timer does not fire and no answer
        // is delivered.
        return [reply, calls](QObject *, QObject *receiver, const json &, ApiDataCallback done, ProgressCallback) {
            if (calls)
                ++*calls;
            QTimer::singleShot(0, receiver, [reply, done] { done({reply, std::nullopt}); });
        };
    }
    // Answers with an error instead of a reply, also one turn later, so a test can still change
    // the screen stack after starting the load.
    static L::Downloader failingDownload()
    {
        return [](QObject *, QObject *receiver, const json &, ApiDataCallback done, ProgressCallback) {
            QTimer::singleShot(0, receiver, [done] {
                done({json(), ApiError::raised(QStringLiteral("Failed to load data: Exception: boom"))});
            });
        };
    }

    // Runs one load to its end.
    static bool run(L &l, bool overrideLocalData = false)
    {
        // True means that the load ended, not that it succeeded: a failed load emits loadFinished
        // too. The connection is made before the start so that the signal cannot be missed, and
        // removed afterwards because it refers to the local flag.
        bool finished = false;
        auto c = QObject::connect(&l, &L::loadFinished, [&finished] { finished = true; });
        l.loadVoterDataOfCenter(overrideLocalData);
        const bool ok = waitUntil([&] { return finished; });
        QObject::disconnect(c);
        return ok;
    }

    // Counts by centre id, so rows that ended up under another centre in the same file are not
    // included.
    qint64 rows(qint64 centerId) { return database(centerId)->getVoterCountByCenter(QString::number(centerId)); }
    // The files of the key's roll on the disk: the database and what SQLite keeps beside it.
    static QStringList filesOf(const QString &key)
    {
        QStringList left;
        for (const QString &path : CenterFiles::paths(key))
            if (QFileInfo::exists(path))
                left << QFileInfo(path).fileName();
        return left;
    }
    std::vector<TestService::Request> centreRequests() const { return env.service->requestsTo("/api/voter/center"); }

    TestEnv env;
    CenterDatabaseFactory factory;
    RecordingFeedback feedback;
    ScreenStack stack;
    QObject *screen = nullptr;
    bool online = true;
    QStringList statuses;
    int listed = 0;
};

// Consecutive body-progress texts ("ডাউনলোড হচ্ছে 12.34%") collapse into one entry.
QStringList stages(const QStringList &texts)
{
    // Percentages depend on how the body is split on the way, so tests that care about the order
    // of steps compare this shortened list. Only neighbours are merged; a stage that came back
    // later would appear twice.
    QStringList out;
    for (QString t : texts) {
        if (t.startsWith(L::receivingText + QLatin1Char(' ')))
            t = L::receivingText;
        if (t.startsWith(L::savingText + QLatin1Char(' ')))
            t = L::savingText;
        if (out.isEmpty() || out.back() != t)
            out << t;
    }
    return out;
}

} // namespace

TEST(VoterListLoaderTexts, DownloadStageFollowsTheProgressValue)
{
    // The single progress value covers the whole download: up to 0.4 it is shown as a percentage,
    // then come decrypting, unzipping from 0.7, parsing from 0.85 and preparing from 1.0. Each
    // limit belongs to the later stage. NaN fails every comparison and so ends up with the last
    // text.
    const struct {
        double p;
        QString text;
    } cases[] = {
        {0.0, QStringLiteral("ডাউনলোড হচ্ছে 0.00%")},
        {0.12345, QStringLiteral("ডাউনলোড হচ্ছে 12.35%")},
        {0.3999, QStringLiteral("ডাউনলোড হচ্ছে 39.99%")},
        {0.4, L::decryptingText},
        {0.69, L::decryptingText},
        {0.7, L::unzippingText},
        {0.85, L::parsingText},
        {0.999, L::parsingText},
        {1.0, L::preparingText},
        {1.5, L::preparingText},
        {std::nan(""), L::preparingText},
    };
    for (const auto &c : cases)
        EXPECT_EQ(L::downloadStageText(c.p), c.text) << c.p;
    // Here the fraction covers saving alone, so 0.4 is simply 40.00% and no other stage follows
    // from it.
    EXPECT_EQ(L::savingStageText(0.4), QStringLiteral("ডাটাবেসে সংরক্ষণ করা হচ্ছে 40.00%"));
    EXPECT_EQ(L::savingStageText(0.0), QStringLiteral("ডাটাবেসে সংরক্ষণ করা হচ্ছে 0.00%"));
}

TEST(VoterListLoaderTexts, ReplyElementsBecomeRecordsOfTheCentre)
{
    // Whatever the reply holds as "centerId", the record gets the centre id as text.
    for (const json &held : {json(999), json("77"), json(nullptr), json::object()}) {
        const VoterModel v = L::recordOf(element(7, "12", held), 6101);
        EXPECT_EQ(v.centerId, QStringLiteral("6101")) << held.dump();
        EXPECT_EQ(v.id, 7);
        EXPECT_EQ(v.serialNo, QStringLiteral("12"));
        EXPECT_EQ(v.constituencyId, QStringLiteral("157"));
    }
    // A missing key is treated like a wrong value: the centre comes from the argument.
    json noKey = element(8, "3");
    noKey.erase("centerId");
    EXPECT_EQ(L::recordOf(noKey, 6101).centerId, QStringLiteral("6101"));
    // An element that is not an object is an empty record.
    for (const json &odd : {json(12), json("voter"), json::array(), json(nullptr)}) {
        const VoterModel v = L::recordOf(odd, 6101);
        EXPECT_EQ(v, VoterModel{}) << odd.dump();
        EXPECT_EQ(v.voterNo, QString());
    }
    json bad = element(9, "4");
    // A field of the wrong type throws, unlike an element that is no object at all. The loader
    // turns this into a failed load.
    bad["nameBn"] = 5;
    EXPECT_THROW(L::recordOf(bad, 6101), JsonError);
    // The text is compared, so the order of the keys counts: userId first.
    EXPECT_EQ(L::requestBody(json(42), 6101).dump(), R"({"userId":42,"centerId":6101})");
}

TEST_F(VoterListLoaderTest, FirstOpenDownloadsImportsAndStoresTheTime)
{
    env.startService();
    auto l = loader(kSmallCentre);
    // A new loader already counts as loading, before any call, and has no status text yet.
    EXPECT_TRUE(l->isLoading());
    EXPECT_EQ(l->statusMessage(), std::nullopt);
    ASSERT_TRUE(run(*l));

    const auto requests = centreRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(json::parse(requests[0].body), (json{{"userId", 42}, {"centerId", kSmallCentre}}));
    // The prefix is enough here; the token itself is not part of this test.
    EXPECT_THAT(requests[0].header("Authorization"), StartsWith("Bearer"));

    // A reply this small arrives in one piece: no body fractions before 0.4.
    EXPECT_THAT(stages(statuses),
                ElementsAre(L::checkingText, L::downloadingText, L::decryptingText,
                            L::unzippingText, L::parsingText, L::preparingText, L::convertingText,
                            L::processingText, L::savingText));
    EXPECT_EQ(statuses.back(), QStringLiteral("ডাটাবেসে সংরক্ষণ করা হচ্ছে 0.00%")); // one batch

    EXPECT_FALSE(l->isLoading());
    EXPECT_FALSE(l->hasError());
    EXPECT_EQ(l->downloadProgress(), 1.0);
    EXPECT_EQ(l->saveProgress(), 1.0);
    EXPECT_EQ(l->statusMessage(), std::nullopt);
    EXPECT_EQ(listed, 1);

    // Read back through a separate opening of the database. The service's own centre value is not
    // relied on: each row must carry the centre that was asked for.
    auto db = database(kSmallCentre);
    const auto voters = db->searchVotersByCenter(QStringLiteral("5013"));
    ASSERT_EQ(voters.size(), 48u);
    for (const Voter &v : voters)
        EXPECT_EQ(v.centerId, QStringLiteral("5013"));
    EXPECT_EQ(db->getVoterCountByCenter(QStringLiteral("5013")), 48);

    EXPECT_EQ(LocalSave::get(QStringLiteral("centerDataDownloadedDateTime_5013")),
              QStringLiteral("2025-01-31 14:05:09.123"));
    // The mark for an unfinished import must not remain after a complete one, or the next open
    // would download again.
    EXPECT_FALSE(L::importPending(kSmallCentre));
    EXPECT_TRUE(feedback.snackBars.empty());
}

TEST_F(VoterListLoaderTest, ReopeningACentreWithRowsSendsNoRequest)
{
    env.startService();
    ASSERT_TRUE(run(*loader(kSmallCentre)));
    // The requests and the texts of the first load are dropped, so that what follows belongs to
    // the second one alone.
    env.service->clearRequests();
    statuses.clear();

    auto again = loader(kSmallCentre);
    ASSERT_TRUE(run(*again));
    EXPECT_TRUE(centreRequests().empty());
    // Local rows end the load right after the check: no download stage is ever shown.
    EXPECT_EQ(statuses, QStringList{L::checkingText});
    EXPECT_FALSE(again->isLoading());
    EXPECT_EQ(again->saveProgress(), 1.0);
    EXPECT_EQ(rows(kSmallCentre), 48);
    // One from each loader, since the counter belongs to the fixture.
    EXPECT_EQ(listed, 2);
}

TEST_F(VoterListLoaderTest, LargeReplyIsWrittenInBatchesOfAThousand)
{
    // 2500 voters fill two batches of a thousand and leave 500 for a third.
    auto l = loader(6101);
    l->setDownloader(fakeDownload(elements(2500)));
    std::vector<qsizetype> batches;
    std::vector<double> progressAfterBatch;
    // The hook is called from the worker during the import; the vector is read only after the load
    // has ended.
    l->setWriteHook([&](qsizetype, qsizetype count) { batches.push_back(count); });
    QObject::connect(l.get(), &L::statusMessageChanged, [&](const QString &t) {
        if (t.startsWith(L::savingText))
            progressAfterBatch.push_back(l->saveProgress());
    });
    ASSERT_TRUE(run(*l));

    EXPECT_THAT(batches, ElementsAre(1000, 1000, 500));
    // The text is sent before a batch is written, so it shows what is already in: 0, 1000 / 2500 =
    // 0.4 and 2000 / 2500 = 0.8. The final 1.0 is set without a text of its own.
    EXPECT_THAT(progressAfterBatch, ElementsAre(0.0, 0.4, 0.8));
    EXPECT_TRUE(statuses.contains(QStringLiteral("ডাটাবেসে সংরক্ষণ করা হচ্ছে 40.00%")));
    EXPECT_TRUE(statuses.contains(QStringLiteral("ডাটাবেসে সংরক্ষণ করা হচ্ছে 80.00%")));
    EXPECT_EQ(l->saveProgress(), 1.0);
    // The reply said centre 999 for every voter; the rows belong to 6101.
    EXPECT_EQ(rows(6101), 2500);
    EXPECT_EQ(database(6101)->getVoterCountByCenter(QStringLiteral("999")), 0);
}

// On a first download an empty roll is a valid answer: it stores the time and raises no error. A
// refresh treats the same answer differently, as the table of cases further down shows.
TEST_F(VoterListLoaderTest, EmptyReplyStoresTheTimeAndListsNothing)
{
    auto l = loader(kSmallCentre);
    int calls = 0;
    l->setDownloader(fakeDownload(json::array(), &calls));
    ASSERT_TRUE(run(*l));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(rows(kSmallCentre), 0);
    EXPECT_FALSE(l->hasError());
    EXPECT_EQ(listed, 1);
    EXPECT_TRUE(LocalSave::get(L::downloadedTimeKey(kSmallCentre)).has_value());
    EXPECT_FALSE(L::importPending(kSmallCentre));
}

TEST_F(VoterListLoaderTest, OfflineOpenNeitherDownloadsNorFails)
{
    online = false;
    auto l = loader(kSmallCentre);
    int calls = 0;
    l->setDownloader(fakeDownload(elements(3), &calls));
    ASSERT_TRUE(run(*l));
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(l->hasError());
    EXPECT_FALSE(l->isLoading());
    // The list is still announced, so the screen can show what it has, here nothing.
    EXPECT_EQ(listed, 1);
    EXPECT_TRUE(feedback.snackBars.empty());

    // A refresh while offline deletes nothing and lists again.
    database(kSmallCentre)->insertVotersBatch({L::recordOf(element(1, "1"), kSmallCentre)});
    // The override flag alone must not clear the rows: without a network there would be nothing to
    // replace them with.
    l->loadVoterDataOfCenter(true);
    ASSERT_TRUE(waitUntil([&] { return !l->isRunning(); }));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(rows(kSmallCentre), 1);
    EXPECT_EQ(listed, 2);
}

TEST_F(VoterListLoaderTest, FailedFirstLoadShowsTheErrorView)
{
    env.startService();
    env.service->setFailure("/api/voter/center", TestService::Failure::ServerError);
    auto l = loader(kSmallCentre);
    ASSERT_TRUE(run(*l));

    EXPECT_TRUE(l->hasError());
    EXPECT_FALSE(l->isLoading());
    EXPECT_EQ(l->statusMessage(), std::nullopt);
    EXPECT_EQ(listed, 0);
    // An error reply leads to exactly one message on screen besides the error view.
    ASSERT_EQ(feedback.snackBars.size(), 1u);
    EXPECT_EQ(feedback.snackBars[0].type, AlertType::error);
    EXPECT_THAT(feedback.snackBars[0].text.toStdString(),
                StartsWith("ভোটার ডেটা লোড করতে ব্যর্থ: Exception: Failed to load data: "));
    EXPECT_FALSE(LocalSave::get(L::downloadedTimeKey(kSmallCentre)).has_value());
    EXPECT_FALSE(L::importPending(kSmallCentre));
    // No time stored: the hour counts only from a success, so a refresh may run at once.
    EXPECT_TRUE(CenterRefresh::allowRefresh(kSmallCentre));
    EXPECT_EQ(CenterRefresh::minutesLeftToRefresh(kSmallCentre), 0);

    // Reopening tries again and, with the service back, succeeds.
    env.service->clearFailures();
    // A new loader, as when the screen is opened again; the failed one leaves nothing behind that
    // would stop it.
    auto again = loader(kSmallCentre);
    ASSERT_TRUE(run(*again));
    EXPECT_FALSE(again->hasError());
    EXPECT_EQ(rows(kSmallCentre), 48);
}

TEST_F(VoterListLoaderTest, FailureMessageWaitsForADisplayedScreen)
{
    auto l = loader(kSmallCentre);
    l->setDownloader(failingDownload());
    // The fake download answers on a later turn of the loop, so covering and closing the screen
    // both happen before the failure is known.
    stack.push(new QObject); // our screen is covered
    l->loadVoterDataOfCenter();
    stack.remove(screen);   // ... and then closed before the reply
    ASSERT_TRUE(waitUntil([&] { return !l->isRunning(); }));
    // The loader still records the failure; only the message is held back, since its screen is
    // gone.
    EXPECT_TRUE(l->hasError());
    EXPECT_TRUE(feedback.snackBars.empty());
}

TEST_F(VoterListLoaderTest, FailedRefreshKeepsTheStoredRowsListed)
{
    env.startService();
    ASSERT_TRUE(run(*loader(kSmallCentre)));
    Clock::setNow(Clock::now().addSecs(61 * 60));
    env.service->setFailure("/api/voter/center", TestService::Failure::NotFound);

    auto l = loader(kSmallCentre);
    // This first run finds the 48 rows and sends nothing, so the two requests counted below are
    // the original download and the failed refresh.
    ASSERT_TRUE(run(*l));
    listed = 0;
    l->loadVoterDataOfCenter(true);
    EXPECT_FALSE(l->isLoading()); // a refresh keeps the list on screen
    ASSERT_TRUE(waitUntil([&] { return !l->isRunning(); }));

    EXPECT_EQ(centreRequests().size(), 2u);
    // With rows still to show, a failure is told by a snack bar only; the error view is kept for a
    // centre that has none.
    EXPECT_FALSE(l->hasError());
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(rows(kSmallCentre), 48);
    ASSERT_EQ(feedback.snackBars.size(), 1u);
    EXPECT_THAT(feedback.snackBars[0].text.toStdString(), StartsWith("ভোটার ডেটা লোড করতে ব্যর্থ: "));
    EXPECT_FALSE(L::importPending(kSmallCentre));
}

TEST_F(VoterListLoaderTest, RefreshWithAnUnreadableReplyDeletesNothing)
{
    auto l = loader(kSmallCentre);
    l->setDownloader(fakeDownload(elements(3)));
    ASSERT_TRUE(run(*l));
    // The first element is fine and the second is not. The reply is converted as a whole before
    // the old rows are touched, so neither element is stored and nothing is deleted.
    json bad = elements(2);
    bad[1]["nameBn"] = 17; // fails the whole conversion
    l->setDownloader(fakeDownload(bad));
    // The clock has not moved since the first load and the refresh still runs: the loader does not
    // apply the hourly rule itself.
    ASSERT_TRUE(run(*l, true));
    EXPECT_EQ(rows(kSmallCentre), 3);
    EXPECT_FALSE(l->hasError());
    EXPECT_FALSE(L::importPending(kSmallCentre));
    ASSERT_EQ(feedback.snackBars.size(), 1u);
    EXPECT_THAT(feedback.snackBars[0].text.toStdString(), HasSubstr("\"nameBn\""));
}

TEST_F(VoterListLoaderTest, RefreshReplacesTheCentresRows)
{
    auto l = loader(kSmallCentre);
    l->setDownloader(fakeDownload(elements(3)));
    ASSERT_TRUE(run(*l));
    EXPECT_EQ(LocalSave::get(L::downloadedTimeKey(kSmallCentre)), QStringLiteral("2025-01-31 14:05:09.123"));

    int cleared = 0;
    QObject::connect(l.get(), &L::votersCleared, [&] { ++cleared; });
    // Ids 1 to 3 are held and the reply brings 1 and 5: voters 2 and 3 have to disappear, which
    // merely adding or updating rows would not achieve.
    l->setDownloader(fakeDownload(json::array({element(1, "1"), element(5, "5")})));
    Clock::setNow(QDateTime(QDate(2025, 1, 31), QTime(15, 30, 0)));
    ASSERT_TRUE(run(*l, true));
    // One signal per replacement, so whoever shows the rows can drop them before the new list is
    // announced.
    EXPECT_EQ(cleared, 1);
    const auto voters = database(kSmallCentre)->searchVotersByCenter(QStringLiteral("5013"));
    ASSERT_EQ(voters.size(), 2u);
    EXPECT_EQ(voters[0].id, 1);
    EXPECT_EQ(voters[1].id, 5);
    EXPECT_EQ(LocalSave::get(L::downloadedTimeKey(kSmallCentre)), QStringLiteral("2025-01-31 15:30:00.000"));
}

// What the service answers against what the centre held: the rows, the download time and
// the requests before and after. An empty answer never wipes a roll we hold.
TEST_F(VoterListLoaderTest, RefreshAndFirstDownloadAgainstTheService)
{
    using F = TestService::Failure;
    const QString earlier = QStringLiteral("2025-01-31 14:05:09.123");
    // 61 minutes after `earlier`, the step by which a held centre's clock is moved on below.
    const QString later = QStringLiteral("2025-01-31 15:06:09.123");
    const struct {
        const char *name;
        bool held;       // the centre holds its 48 rows, downloaded at `earlier`
        F answer;        // what the service does with the next request
        qint64 rowsAfter;
        std::optional<QString> timeAfter;
        std::optional<QString> snackBar; // the start of the one snack bar, none: no snack bar
        bool hasError;
    } cases[] = {
        {"first download answered with the roll", false, F::None, 48, earlier, std::nullopt, false},
        {"first download answered empty stores an empty centre", false, F::EmptyList, 0, earlier, std::nullopt, false},
        {"first download that fails stores nothing", false, F::ServerError, 0, std::nullopt, L::loadFailedText, true},
        {"refresh answered with the roll replaces it", true, F::None, 48, later, std::nullopt, false},
        {"refresh answered empty keeps the rows and the time", true, F::EmptyList, 48, earlier, L::emptyReplyKeptText, false},
        {"refresh that fails keeps the rows and the time", true, F::ServerError, 48, earlier, L::loadFailedText, false},
        {"refresh whose connection drops keeps the rows and the time", true, F::DropConnection, 48, earlier,
         L::loadFailedText, false},
    };
    env.startService();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Clock::setNow(QDateTime(QDate(2025, 1, 31), QTime(14, 5, 9, 123)));
        // The cases share one centre, so each starts with neither rows nor a download time; `held`
        // then decides whether a real first download puts them back.
        database(kSmallCentre)->deleteVotersByCenter(QStringLiteral("5013"));
        LocalSave::remove(L::downloadedTimeKey(kSmallCentre));
        if (c.held) {
            ASSERT_TRUE(run(*loader(kSmallCentre)));
            ASSERT_EQ(rows(kSmallCentre), 48);
            Clock::setNow(Clock::now().addSecs(61 * 60));
        }
        env.service->clearRequests();
        // Set after the preparing download, so that it meets only the load under test.
        env.service->setFailure("/api/voter/center", c.answer);
        feedback.snackBars.clear();
        listed = 0;

        auto l = loader(kSmallCentre);
        bool finished = false;
        QObject::connect(l.get(), &L::loadFinished, [&finished] { finished = true; });
        l->loadVoterDataOfCenter(c.held);
        ASSERT_TRUE(waitUntil([&] { return finished; }));
        env.service->clearFailures();

        // Holds for the failures as well, the dropped connection included: the loader does not
        // repeat a request by itself here.
        EXPECT_EQ(centreRequests().size(), 1u) << "sent once";
        EXPECT_EQ(rows(kSmallCentre), c.rowsAfter);
        EXPECT_EQ(LocalSave::get(L::downloadedTimeKey(kSmallCentre)), c.timeAfter);
        EXPECT_EQ(l->hasError(), c.hasError);
        EXPECT_FALSE(l->isLoading());
        // The list is announced whenever there is no error view, also after a failed refresh,
        // where the kept rows are listed again.
        EXPECT_EQ(listed, c.hasError ? 0 : 1);
        if (c.snackBar) {
            ASSERT_EQ(feedback.snackBars.size(), 1u);
            EXPECT_EQ(feedback.snackBars[0].type, AlertType::error);
            EXPECT_TRUE(feedback.snackBars[0].text.startsWith(*c.snackBar)) << feedback.snackBars[0].text.toStdString();
        } else {
            EXPECT_TRUE(feedback.snackBars.empty());
        }
        EXPECT_FALSE(L::importPending(kSmallCentre));
    }
}

TEST_F(VoterListLoaderTest, FailedFirstDownloadCanBeRetriedAtOnce)
{
    env.startService();
    env.service->setFailure("/api/voter/center", TestService::Failure::ServerError);
    auto l = loader(kSmallCentre);
    ASSERT_TRUE(run(*l));
    ASSERT_TRUE(l->hasError());
    env.service->clearFailures();

    // No time stored: the hourly rule lets the refresh through in the same minute.
    EXPECT_TRUE(CenterRefresh::allowRefresh(kSmallCentre));
    // The same loader is used again, so the error state of its first load has to be cleared by the
    // new one.
    l->loadVoterDataOfCenter(true);
    EXPECT_TRUE(l->isRunning());
    ASSERT_TRUE(waitUntil([&] { return !l->isRunning(); }));
    EXPECT_EQ(centreRequests().size(), 2u);
    EXPECT_FALSE(l->hasError());
    EXPECT_EQ(rows(kSmallCentre), 48);
    EXPECT_EQ(LocalSave::get(L::downloadedTimeKey(kSmallCentre)), QStringLiteral("2025-01-31 14:05:09.123"));
    // The count covers both loads: the successful retry adds no message.
    EXPECT_EQ(feedback.snackBars.size(), 1u) << "only the first failure";
}

// A first download that gets no answer (the service stopped with the network up, or a
// gateway's 502) ends on the error view with a retry waiting, leaves no roll file behind
// (unless the file holds another centre's rows), and loads by itself, sending once, when
// the service answers again.
TEST_F(VoterListLoaderTest, AFirstDownloadWithoutAnAnswerLeavesNoFileAndLoadsOnceTheServiceAnswers)
{
    using ServiceReturn::Outage;
    // The third case opens the centre from a file with another key, one that also holds a row of
    // centre 9999. Deleting that file would lose a roll that has nothing to do with the failed
    // download.
    const struct {
        Outage outage;
        qint64 centre;
        qint64 voters;
        QString key;        // the file the centre is opened from
        bool otherCentreRow; // the file holds a row of another centre already
    } cases[] = {
        {Outage::stopped, kSmallCentre, 48, QStringLiteral("5013"), false},
        {Outage::badGateway, 5042, 36, QStringLiteral("5042"), false},
        {Outage::stopped, kSmallCentre, 48, QStringLiteral("area-7"), true},
    };
    env.startService();
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(ServiceReturn::nameOf(c.outage)) + ", file " + c.key.toStdString());
        // The watch is shared by the whole process; a retry or an outage remembered from the case
        // before would change this one.
        ServiceWatch::instance().resetForTests();
        listed = 0;
        // The same handle serves the whole case: after the file was removed, the later load writes
        // through it again and the rows are counted through it.
        const std::shared_ptr<VoterDatabase> db = factory.openDatabaseForCenter(c.key);
        if (c.otherCentreRow)
            db->insertVotersBatch({L::recordOf(element(1, "1"), 9999)});
        ASSERT_TRUE(QFileInfo::exists(CenterDatabaseFactory::_dbFile(c.key))); // the opening made it
        ServiceReturn::begin(env, c.outage);

        auto l = loader(c.centre, db);
        ASSERT_TRUE(run(*l));
        EXPECT_TRUE(l->hasError());
        EXPECT_EQ(listed, 0);
        // The retry is registered under the loader itself, which is how the watch finds it and how
        // the test can ask about it.
        EXPECT_TRUE(ServiceWatch::hasRetry(l.get())) << "nothing would load the centre again";
        if (c.otherCentreRow) {
            EXPECT_TRUE(filesOf(c.key).contains(CenterDatabaseFactory::_dbFileNameFor(c.key)));
            EXPECT_EQ(db->getVoterCountByCenter(QStringLiteral("9999")), 1);
        } else {
            EXPECT_EQ(filesOf(c.key).join(QLatin1Char(' ')).toStdString(), "") << "an empty roll file is left";
            // The centre rows' saved mark asks after the centre: it must not make the file again.
            EXPECT_FALSE(checkIfDataSaved(c.key, factory));
            EXPECT_EQ(filesOf(c.key).join(QLatin1Char(' ')).toStdString(), "");
        }

        // Cleared before the service comes back, so the count below covers only the load that
        // starts by itself.
        env.service->clearRequests();
        ASSERT_TRUE(ServiceReturn::endAndAsk(env, c.outage));
        // No load is called here: the list signal can only come from the retry. The counter was
        // set to 0 at the top of the case.
        ASSERT_TRUE(waitUntil([&] { return listed == 1; }, 10000)) << "not loaded again by itself";
        EXPECT_FALSE(l->hasError());
        EXPECT_EQ(db->getVoterCountByCenter(QString::number(c.centre)), c.voters);
        EXPECT_EQ(centreRequests().size(), 1u) << "sent once";
        // A retry is used up by running; left in place, it would load the centre again after the
        // next outage.
        EXPECT_FALSE(ServiceWatch::hasRetry(l.get()));
    }
}

// The first answer after an outage is the service's own refusal: that answer is the
// service back, and loading again on it would send the download twice.
TEST_F(VoterListLoaderTest, ARefusalThatEndsAnOutageIsNotAskedAgain)
{
    env.startService();
    ServiceWatch::instance().resetForTests();
    ServiceReturn::begin(env, ServiceReturn::Outage::stopped);
    // Asking makes the watch notice the outage. If it did not, the load below would not be the one
    // whose answer ends it.
    ASSERT_FALSE(askService() && !ServiceWatch::instance().isUnreachable());
    ServiceReturn::end(env, ServiceReturn::Outage::stopped);
    // The service is up again but the watch does not know yet. The refusal of the load is
    // therefore the first answer it sees.
    env.service->setFailure("/api/voter/center", TestService::Failure::ServerError);

    auto l = loader(kSmallCentre);
    ASSERT_TRUE(run(*l));
    ASSERT_TRUE(waitUntil([] { return !ServiceWatch::instance().isUnreachable(); }, 10000));
    // Gives a load that was wrongly started by the service's return a turn to show itself before
    // the checks.
    QCoreApplication::processEvents();
    EXPECT_TRUE(l->hasError());
    EXPECT_FALSE(l->isRunning());
    EXPECT_EQ(centreRequests().size(), 1u);
}

// A load started by hand while a retry waits takes the retry's place: when the service,
// back meanwhile, refuses it, nothing loads the centre again at that answer.
TEST_F(VoterListLoaderTest, ALoadStartedWhileARetryWaitsTakesItsPlace)
{
    env.startService();
    ServiceWatch::instance().resetForTests();
    ServiceReturn::begin(env, ServiceReturn::Outage::stopped);
    auto l = loader(kSmallCentre);
    ASSERT_TRUE(run(*l));
    ASSERT_TRUE(ServiceWatch::hasRetry(l.get()));
    ServiceReturn::end(env, ServiceReturn::Outage::stopped);
    env.service->setFailure("/api/voter/center", TestService::Failure::ServerError);

    bool finished = false;
    // The helper run is not used, because the check on the retry has to come between the start of
    // the load and its end.
    QObject::connect(l.get(), &L::loadFinished, [&finished] { finished = true; });
    l->loadVoterDataOfCenter();
    // Checked before the loop turns: starting a load removes the waiting retry at once, not when
    // the load ends.
    EXPECT_FALSE(ServiceWatch::hasRetry(l.get())) << "two loads would answer the service's return";
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    ASSERT_TRUE(waitUntil([] { return !ServiceWatch::instance().isUnreachable(); }, 10000));
    // One more good answer from the service: a retry still registered would start a load on it.
    ASSERT_TRUE(askService());
    EXPECT_FALSE(l->isRunning()) << "loaded again at the refusal";
    EXPECT_TRUE(l->hasError());
    EXPECT_EQ(centreRequests().size(), 1u);
}

TEST_F(VoterListLoaderTest, RequestBodyKeepsItsKeyOrder)
{
    env.startService();
    ASSERT_TRUE(run(*loader(kSmallCentre)));
    ASSERT_EQ(centreRequests().size(), 1u);
    // Compared as raw text. A comparison of parsed objects, as in the first-open test, would not
    // notice a changed key order.
    EXPECT_EQ(centreRequests()[0].body, R"({"userId":42,"centerId":5013})");
}

// The import is one transaction: a failure after some rows were written, or the screen
// closing meanwhile, leaves the centre exactly as it was, its old rows (when it had
// any) and its download time included.
TEST_F(VoterListLoaderTest, ImportStoppedMidwayLeavesTheCentreAsItWas)
{
    // `fails` throws inside the worker; `screenCloses` destroys the loader while the worker is in
    // the middle of the import.
    enum class Stop { fails, screenCloses };
    const struct {
        const char *name;
        bool held; // the centre holds three rows, downloaded at `earlier`
        Stop stop;
    } cases[] = {
        {"first download failing at its second thousand", false, Stop::fails},
        {"refresh failing at its second thousand", true, Stop::fails},
        {"first download whose screen closes", false, Stop::screenCloses},
        {"refresh whose screen closes", true, Stop::screenCloses},
    };
    const QString earlier = QStringLiteral("2025-01-31 12:00:00.000");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the shared centre, so that a case does not start with what the one before left.
        database(6101)->deleteVotersByCenter(QStringLiteral("6101"));
        LocalSave::remove(L::downloadedTimeKey(6101));
        if (c.held) {
            database(6101)->insertVotersBatch({L::recordOf(element(1, "1"), 6101), L::recordOf(element(2, "2"), 6101),
                                               L::recordOf(element(3, "3"), 6101)});
            LocalSave::set(L::downloadedTimeKey(6101), earlier);
        }
        feedback.snackBars.clear();

        auto l = loader(6101);
        l->setDownloader(fakeDownload(elements(2500)));
        QSemaphore closed;
        bool finished = false;
        QObject::connect(l.get(), &L::loadFinished, [&finished] { finished = true; });
        // `stop` is copied, because the hook runs on another thread. For 2500 voters `first` takes
        // the values 0, 1000 and 2000.
        l->setWriteHook([&, stop = c.stop](qsizetype first, qsizetype) {
            // Acting at the second batch means that a thousand rows are already written inside the
            // open transaction. Stopping at the first would not show that written rows are taken
            // back.
            if (first != 1000)
                return;
            if (stop == Stop::fails)
                throw std::runtime_error("disk I/O error");
            // The screen closes with its loader while the worker is in the middle.
            QMetaObject::invokeMethod(qApp, [&] {
                l.reset();
                closed.release();
            });
            // The worker waits here until the loader is gone. The reset is handed to the
            // application's thread, where the loader lives, and the rest of the import then runs
            // without it.
            closed.acquire();
        });
        l->loadVoterDataOfCenter(c.held);
        // A closed loader emits no loadFinished, so its disappearance is the second way for the
        // wait to end.
        ASSERT_TRUE(waitUntil([&] { return finished || !l; }));
        // The loader may be gone while the worker is still undoing its transaction. It has to
        // finish before the rows are counted and before the semaphore and the flags it uses go out
        // of scope.
        QThreadPool::globalInstance()->waitForDone();
        // Delivers whatever the worker posted at its end, so that a late message or a stored time
        // would be seen by the checks.
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();

        EXPECT_EQ(rows(6101), c.held ? 3 : 0);
        EXPECT_EQ(LocalSave::get(L::downloadedTimeKey(6101)), c.held ? std::optional(earlier) : std::nullopt);
        EXPECT_FALSE(L::importPending(6101));
        if (c.stop == Stop::fails) {
            ASSERT_EQ(feedback.snackBars.size(), 1u);
            EXPECT_EQ(feedback.snackBars[0].text, QStringLiteral("ভোটার ডেটা লোড করতে ব্যর্থ: disk I/O error"));
            // The error view depends on the rows held: a failed first download shows it, a failed
            // refresh goes on with its three rows.
            EXPECT_EQ(l->hasError(), !c.held);
        } else {
            EXPECT_TRUE(feedback.snackBars.empty());
        }
    }

    // Nothing was kept, so the next open downloads the roll again.
    database(6101)->deleteVotersByCenter(QStringLiteral("6101"));
    // Emptied first, because the last case leaves three held rows, and with rows present an open
    // would stay local.
    auto next = loader(6101);
    int calls = 0;
    next->setDownloader(fakeDownload(elements(2500), &calls));
    ASSERT_TRUE(run(*next));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(rows(6101), 2500);
}

TEST_F(VoterListLoaderTest, CentreMarkedUnfinishedByAnEarlierVersionIsDownloadedAgain)
{
    // Earlier versions wrote a roll in several transactions and marked the centre until the
    // last was in: a marked centre's rows are partial, whatever they look like.
    database(kMiddleCentre)->insertVotersBatch({L::recordOf(element(1, "1"), kMiddleCentre)});
    // The key's presence is the mark; its value is a time in the same form as the download time.
    LocalSave::set(L::importPendingKey(kMiddleCentre), QStringLiteral("2025-01-31 12:00:00.000"));
    int calls = 0;

    online = false; // offline, the partial rows are all there is to show
    auto offline = loader(kMiddleCentre);
    offline->setDownloader(fakeDownload(elements(1200), &calls));
    ASSERT_TRUE(run(*offline));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(rows(kMiddleCentre), 1);
    // Showing partial rows offline does not make them complete, so the mark must stay until a full
    // download is in.
    EXPECT_TRUE(L::importPending(kMiddleCentre));

    online = true;
    json reply = elements(1200);
    reply.erase(reply.begin()); // voter 1 has left the roll meanwhile
    auto l = loader(kMiddleCentre);
    // The centre has a row, which would normally keep the open local. The mark overrides that and
    // forces the download, without the refresh flag being set.
    l->setDownloader(fakeDownload(reply, &calls));
    ASSERT_TRUE(run(*l));
    EXPECT_EQ(calls, 1);
    // The reply holds 1200 - 1 voters. If the partial rows were kept and merely added to, voter 1
    // would remain and the count would be 1200.
    EXPECT_EQ(rows(kMiddleCentre), 1199);
    EXPECT_FALSE(L::importPending(kMiddleCentre));
    EXPECT_TRUE(LocalSave::get(L::downloadedTimeKey(kMiddleCentre)).has_value());

    // Finished now: the next open stays local.
    auto again = loader(kMiddleCentre);
    again->setDownloader(fakeDownload(reply, &calls));
    ASSERT_TRUE(run(*again));
    // Still the one download from before: the offline open and this last one added none.
    EXPECT_EQ(calls, 1);
}

TEST_F(VoterListLoaderTest, ASecondLoadWhileOneRunsIsIgnored)
{
    auto l = loader(kSmallCentre);
    int calls = 0;
    l->setDownloader(fakeDownload(elements(3), &calls));
    // Both calls come before the loop turns, so the second meets a running load. It is dropped and
    // not queued, even though it asks for a refresh.
    l->loadVoterDataOfCenter();
    l->loadVoterDataOfCenter(true);
    ASSERT_TRUE(waitUntil([&] { return !l->isRunning(); }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(rows(kSmallCentre), 3);
}

TEST_F(VoterListLoaderTest, EveryCentreOfTheSampleTreeServesItsRoll)
{
    env.startService();
    struct Case {
        qint64 id;
        qint64 voters;
    };
    // Each roll's body arrives in two pieces, the second only once the first has shown its
    // fraction: the download stage shows the fractions, then the next step.
    env.service->setFailure("/api/voter/center", TestService::Failure::HeldBody);
    // Two rolls of very different size: 36 voters fit in one batch, 5000 take five.
    for (const Case c : {Case{5042, 36}, Case{6101, 5000}}) {
        bool passed = false;
        auto l = loader(c.id);
        statuses.clear();
        // The gate is opened once per load, at the first text that shows a fraction. Without this
        // the second piece would never be sent and the load would not get on.
        QObject::connect(l.get(), &L::statusMessageChanged, [&](const QString &t) {
            if (!passed && t.startsWith(L::receivingText)) {
                passed = true;
                env.service->passGate();
            }
        });
        ASSERT_TRUE(run(*l)) << c.id;
        // Entry 0 is the check of the local rows, so the three entries after it are the download
        // stage itself.
        EXPECT_EQ(stages(statuses).mid(1, 3), (QStringList{L::downloadingText, L::receivingText, L::decryptingText}));
        EXPECT_EQ(rows(c.id), c.voters);
        const auto voters = database(c.id)->searchVotersByCenter(QString::number(c.id));
        ASSERT_FALSE(voters.empty());
        EXPECT_TRUE(voters[0].nameBn && !voters[0].nameBn->isEmpty());
        EXPECT_EQ(voters[0].centerId, QString::number(c.id));
    }
    env.service->clearFailures();
    // A centre outside the tree is not found; the body must be exactly the two integer keys.
    auto l = loader(999999);
    ASSERT_TRUE(run(*l));
    EXPECT_TRUE(l->hasError());
    // A plain client goes round the loader, which sends only well-formed bodies, and so checks the
    // test service's own rules.
    httplib::Client client("127.0.0.1", env.service->port());
    for (const char *body : {R"({"centerId": 5042})", R"({"userId": "42", "centerId": 5042})",
                             R"({"userId": 42, "centerId": 5042, "x": 1})", "not json"}) {
        auto res = client.Post("/api/voter/center", body, "application/json");
        ASSERT_TRUE(res) << body;
        // A missing key, a user id given as text, an extra key and a body that is not JSON are all
        // refused alike.
        EXPECT_EQ(res->status, 400) << body;
    }
    auto photo = client.Get("/files/voters/photo/504200001.png");
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->status, 200);
    EXPECT_EQ(photo->get_header_value("Content-Type"), "image/png");
    // A photo path of the right form with a number the tree does not have is not found.
    EXPECT_EQ(client.Get("/files/voters/photo/12.png")->status, 404);
}

TEST_F(VoterListLoaderTest, TheReplyIsReadOffTheUiThreadAndAClosedScreenGetsNothing)
{
    env.startService();
    httplib::Client client("127.0.0.1", env.service->port());
    auto res = client.Post("/api/voter/center", R"({"userId": 42, "centerId": 5013})", "application/json");
    ASSERT_TRUE(res && res->status == 200);
    // A real reply, still packed as the service sent it. Both parts of the test decode this same
    // body, so no further request is needed; the second part only closes its loader and never
    // looks at the voters.
    const QByteArray sealed = QByteArray::fromStdString(res->body);

    // The reply as the app reads and writes it, on a worker thread that first waits for a word.
    QSemaphore go;
    // Declared after the semaphore, so it is destroyed first, while the semaphore still exists.
    // Eight permits are more than the workers started here.
    struct Release {
        QSemaphore &semaphore;
        ~Release() { semaphore.release(8); } // a failed check never leaves the worker waiting
    } release{go};
    // Atomic, because a worker sets them and the test's thread reads them.
    std::atomic<bool> readOffUiThread{false};
    std::atomic<bool> writtenOffUiThread{false};
    // Stands in for the download with the same parameters: `read` takes the text apart,
    // `afterRead` writes the rows, and `done` and `progress` are handed on unchanged. Wrapping the
    // first two lets the test see which thread each runs on.
    auto readAfterTheWord = [&](QObject *context, QObject *receiver, const nlohmann::ordered_json &,
                                DocumentReader read, DecodedCallback done, ProgressCallback progress,
                                AfterRead afterRead) {
        decodeOffThread(
            context, receiver, sealed,
            [&, read](std::string &text) {
                readOffUiThread = QThread::currentThread() != qApp->thread();
                // Placed ahead of the reading, so the load stays at its parsing stage until the
                // test releases it.
                go.acquire();
                read(text);
            },
            std::move(done), std::move(progress), [&, afterRead] {
                writtenOffUiThread = QThread::currentThread() != qApp->thread();
                afterRead();
            });
    };

    // Read to the end: the centre's 48 voters.
    {
        auto l = loader(kSmallCentre);
        l->setDocumentDownloader(readAfterTheWord);
        bool finished = false;
        QObject::connect(l.get(), &L::loadFinished, [&finished] { finished = true; });
        l->loadVoterDataOfCenter();
        // The UI thread goes on turning (here: shows the reading stage) while the worker waits.
        ASSERT_TRUE(waitUntil([&] { return l->statusMessage() == L::parsingText; }));
        // The worker is still blocked, so an end at this point would mean that the load did not
        // wait for the reading.
        EXPECT_FALSE(finished);
        go.release();
        ASSERT_TRUE(waitUntil([&] { return finished; }));
        EXPECT_TRUE(readOffUiThread);
        EXPECT_TRUE(writtenOffUiThread);
        EXPECT_EQ(rows(kSmallCentre), 48);
    }

    // The screen closes while the reply is read: nothing is written or marked.
    const qint64 other = 5042;
    {
        auto l = loader(other);
        l->setDocumentDownloader(readAfterTheWord);
        l->loadVoterDataOfCenter();
        ASSERT_TRUE(waitUntil([&] { return l->statusMessage() == L::parsingText; }));
        // The order matters: the loader is destroyed while the worker is still blocked, and only
        // then may the worker read. It therefore finishes for a receiver that no longer exists.
        l.reset();
        go.release();
        QThreadPool::globalInstance()->waitForDone();
        // An answer posted for the closed screen would be delivered in these turns and show up in
        // the checks below.
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    }
    // The reading itself was completed, so an empty centre shows that the writing step was left
    // out once the loader was gone.
    EXPECT_EQ(rows(other), 0);
    EXPECT_FALSE(L::importPending(other));
    EXPECT_FALSE(LocalSave::get(L::downloadedTimeKey(other)).has_value());
    EXPECT_TRUE(feedback.snackBars.empty());
    EXPECT_TRUE(feedback.alerts.empty());
}
