/*
 * Checks that decoding a sealed reply on a worker thread gives the same progress, alerts, errors
 * and record counts as decoding it on the UI thread. Two fixture helpers run one path each way and
 * reduce the result to an Outcome that can be compared. The other two tests fetch the sealed bytes
 * first and hand them to decodeOffThread, where a semaphore inside the reader fixes where the
 * worker stands while the UI thread acts. Worker callbacks refer to locals of the test, so the
 * work has to end before those locals go.
 */
#include "api_test_support.h"
#include "model/voter_reply_reader.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <gmock/gmock.h>

#include <atomic>
#include <memory>

using ::testing::IsEmpty;

namespace {

struct Outcome {
    bool called = false;
    std::optional<ApiError> error;
    std::vector<double> progress;
    size_t records = 0;
};

class OffThreadTest : public ApiTest
{
protected:
    // Derived destructors run first, so no pooled task is still running when the base fixture's
    // members go. The test body's own locals are already gone here; a reader that refers to them
    // must be waited for in the test itself.
    ~OffThreadTest() override { QThreadPool::globalInstance()->waitForDone(); }

    // The download on the UI thread, into a JSON list.
    Outcome onUiThread(const QString &path)
    {
        Outcome o;
        getAndDecryptApiData(
            &screen, path, nullptr,
            [&o](ApiResult<nlohmann::json> r) {
                o.error = r.error;
                // A failure counts as 0 records, as in offThread, so the counts can be compared
                // for failing paths too.
                o.records = r.ok() ? r.value.size() : 0;
                o.called = true;
            },
            {.onProgress = [&o](double p) { o.progress.push_back(p); }});
        EXPECT_TRUE(waitFor(o.called));
        return o;
    }

    // The same download read into voter records on a worker thread.
    Outcome offThread(const QString &path)
    {
        Outcome o;
        // Both closures hold this pointer: the reader fills the reply on the worker, and the
        // finish handler takes the count from it afterwards.
        auto reply = std::make_shared<VoterReply>();
        getAndDecryptApiDataOffThread(
            &screen, path, nullptr, [reply](std::string &text) { *reply = VoterReplyReader::read(text, 5012); },
            [&o, reply](std::optional<ApiError> error) {
                o.error = error;
                o.records = error ? 0 : reply->records.size();
                o.called = true;
            },
            {.onProgress = [&o](double p) { o.progress.push_back(p); }});
        // The finish must come through the event loop, not from inside the call.
        EXPECT_FALSE(o.called);
        EXPECT_TRUE(waitFor(o.called));
        return o;
    }

    // The sealed reply of `path`, fetched once outside the client.
    QByteArray sealedReply(const std::string &path)
    {
        httplib::Client client("127.0.0.1", service().port());
        auto res = client.Get(path);
        EXPECT_TRUE(res && res->status == 200);
        return res ? QByteArray::fromStdString(res->body) : QByteArray();
    }
};

} // namespace

TEST_F(OffThreadTest, SameReportsAlertsAndTextsAsOnTheUiThread)
{
    service();
    // The chunked form announces no length, which keeps body fractions out of the progress. Those
    // depend on how the body happens to be split, so two runs could not be compared exactly.
    const char *paths[] = {
        "/api/test/sealed/voters?count=3000&chunked=1",
        "/api/test/sealed/voters?count=0&chunked=1",
        "/api/test/sealed/short?chunked=1",
        "/api/test/sealed/flipped-tag?chunked=1",
        "/api/test/sealed/wrong-key?chunked=1",
        "/api/test/sealed/empty-box?chunked=1",
        "/api/test/sealed/not-zip?chunked=1",
        "/api/test/sealed/no-json?chunked=1",
        "/api/test/sealed/bad-utf8?chunked=1",
        "/api/test/sealed/bad-json?chunked=1",
        "/api/test/sealed/bad-json-col404?chunked=1",
        "/api/test/sealed/centre?chunked=1",
        "/api/test/sealed/missing",
    };
    for (const char *path : paths) {
        SCOPED_TRACE(path);
        feedback.alerts.clear();
        const Outcome reference = onUiThread(QString::fromLatin1(path));
        const std::vector<std::string> referenceAlerts = alertTexts();
        // Alerts pile up in the fixture; without this the second run would be compared with the
        // alerts of both.
        feedback.alerts.clear();
        const Outcome o = offThread(QString::fromLatin1(path));

        EXPECT_EQ(o.progress, reference.progress);
        EXPECT_EQ(alertTexts(), referenceAlerts);
        ASSERT_EQ(o.error.has_value(), reference.error.has_value());
        if (o.error) {
            EXPECT_EQ(str(o.error->message()), str(reference.error->message()));
            EXPECT_EQ(o.error->httpStatus(), reference.error->httpStatus());
        }
        EXPECT_EQ(o.records, reference.records);
    }
    EXPECT_THAT(feedback.snackBars, IsEmpty());
}

TEST_F(OffThreadTest, TheUiThreadKeepsTurningWhileTheReplyIsRead)
{
    service();
    const QByteArray sealed = sealedReply("/api/test/sealed/voters?count=3000");
    // The reader waits for the UI thread's event loop to turn; were it run on the UI
    // thread, nothing could release it and the wait would run out.
    QSemaphore turned;
    // A zero timeout fires whenever the event loop turns, adding one permit to `turned` each time.
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&turned] { turned.release(); });
    ticker.start(0);
    std::atomic<bool> releasedByTheLoop{false};
    QThread *readingThread = nullptr;
    Outcome o;
    auto reply = std::make_shared<VoterReply>();
    decodeOffThread(
        &screen, nullptr, sealed,
        [&, reply](std::string &text) {
            readingThread = QThread::currentThread();
            // Three permits mean three turns of the loop. On the UI thread the count would stay at
            // 0 and the call would give false after 2000 ms, so a blocked loop shows as a failure
            // instead of a hang.
            releasedByTheLoop = turned.tryAcquire(3, 2000);
            *reply = VoterReplyReader::read(text, 5012);
        },
        [&o, reply](std::optional<ApiError> error) {
            o.error = error;
            o.records = reply->records.size();
            o.called = true;
        },
        [&o](double p) { o.progress.push_back(p); });
    ASSERT_TRUE(waitFor(o.called));
    EXPECT_NE(readingThread, QThread::currentThread());
    EXPECT_TRUE(releasedByTheLoop);
    EXPECT_FALSE(o.error);
    EXPECT_EQ(o.records, 3000u);
    EXPECT_EQ(o.progress, (std::vector<double>{0.4, 0.7, 0.85, 1.0}));
}

TEST_F(OffThreadTest, AReceiverGoneDuringTheReadingGetsNothing)
{
    service();
    const QByteArray sealed = sealedReply("/api/test/sealed/voters?count=200");
    QSemaphore go;
    auto receiver = std::make_unique<QObject>();
    bool called = false;
    std::vector<double> progress;
    std::atomic<bool> read{false};
    decodeOffThread(
        &screen, receiver.get(), sealed,
        [&](std::string &text) {
            // Holds the worker until the receiver has been deleted, so the deletion cannot come
            // after the reading.
            go.acquire();
            VoterReplyReader::read(text, 5012);
            read = true;
        },
        [&called](std::optional<ApiError>) { called = true; }, [&progress](double p) { progress.push_back(p); });
    EXPECT_EQ(progress, std::vector<double>{0.4});
    receiver.reset(); // the screen closes while the worker reads
    go.release();
    // The reader uses `go` and `read` by reference, so it must finish before they leave scope.
    QThreadPool::globalInstance()->waitForDone();
    // Whatever the worker posted to this thread is delivered only when the loop turns; without
    // these turns the checks below would pass even if reports were on their way.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // Shows that the reader ran to its end, so the silence is not that of work that never began.
    EXPECT_TRUE(read);
    EXPECT_FALSE(called);
    EXPECT_EQ(progress, std::vector<double>{0.4});
    EXPECT_THAT(feedback.alerts, IsEmpty());
}
