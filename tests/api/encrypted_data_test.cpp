/*
 * Runs bulk downloads against a test service from request to parsed JSON, then tries the
 * decrypting and unzipping steps alone on boxes and archives built in memory. Download tests start
 * through begin or download, which collect result and progress in a Download. Where timing
 * matters, the service holds headers or part of the body until passGate, so a test can act at a
 * known point of the transfer. The step tests expect an ApiError whose text is meant for the user
 * and whose detail carries the technical reason. Alerts gather in the shared fixture, so tables
 * that check them clear them between cases.
 */
#include "api_test_support.h"
#include "seal.h"
#include "support/deflate_bomb.h"
#include "support/manual_delay.h"
#include "support/wait.h"
#include "service/print.h"

#include <gmock/gmock.h>
#include <zip.h>

#include <functional>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Matcher;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

// Chooses the entry point and with it the kind of document demanded: an array for `list`, an
// object for `object`. The request body and the POST flag reach the service only in the list form.
enum class Form { list, object };

// `called` tells a download that has not answered yet from one that has, which the default
// `result` could not do.
struct Download {
    bool called = false;
    ApiResult<nlohmann::json> result;
    std::vector<double> progress;
};

class EncryptedDataTest : public ApiTest
{
protected:
    // Starts a download that reports into `d`, which must outlive it.
    void begin(Download &d, const QString &path, Form form = Form::list, std::optional<nlohmann::json> body = std::nullopt,
               bool post = false)
    {
        auto done = [&d](ApiResult<nlohmann::json> r) {
            d.result = std::move(r);
            d.called = true;
        };
        auto progress = [&d](double p) { d.progress.push_back(p); };
        if (form == Form::list)
            getAndDecryptApiData(&screen, path, nullptr, done,
                                 {.body = std::move(body), .onProgress = progress, .postRequest = post});
        else
            getAndDecryptApiDataAsMap(&screen, path, nullptr, done, progress);
        // The result must not arrive during the call. Tests rely on this to change the service or
        // delete objects between the start and the end of a download.
        EXPECT_FALSE(d.called);
    }
    Download download(const QString &path, Form form = Form::list, std::optional<nlohmann::json> body = std::nullopt,
                      bool post = false)
    {
        Download d;
        begin(d, path, form, std::move(body), post);
        // The handlers write into the local `d`, so the wait has to cover the whole download
        // before `d` is handed back.
        EXPECT_TRUE(waitFor(d.called));
        return d;
    }
};

// Progress of a complete download: 0.4 once the body is in, 0.7 once decrypted, 0.85 once unzipped
// and found to be UTF-8, 1.0 once parsed. The last value reported therefore tells which step
// failed; a wrong key, for example, stops at 0.4.
const std::vector<double> kAllSteps = {0.4, 0.7, 0.85, 1.0};

} // namespace

TEST_F(EncryptedDataTest, AnnouncedLengthGivesBodyFractionsThenTheFourSteps)
{
    service();
    // Half of the body at once, the rest once its fraction is reported: at least two chunks.
    service().setFailure("/api/test/sealed/voters", TestService::Failure::HeldBody);
    Download d;
    begin(d, QStringLiteral("/api/test/sealed/voters?count=3000"));
    // The gate stays shut until the first fraction is in. Opened earlier, both halves could arrive
    // together and leave a single body report of 0.4.
    ASSERT_TRUE(waitUntil([&] { return !d.progress.empty(); }));
    service().passGate();
    ASSERT_TRUE(waitFor(d.called));
    ASSERT_TRUE(d.result.ok()) << d.result.error->text().toStdString();
    ASSERT_TRUE(d.result.value.is_array());
    ASSERT_EQ(d.result.value.size(), 3000u);
    EXPECT_FALSE(d.result.value[0]["nameBn"].get<std::string>().empty());
    EXPECT_EQ(d.result.value[0]["centerId"], 5012);

    // More than 5 reports means at least two body fractions before the four steps. The value 0.4
    // is expected twice in a row: as the last body fraction and as the first step.
    ASSERT_GT(d.progress.size(), kAllSteps.size() + 1);
    const std::vector<double> body(d.progress.begin(), d.progress.end() - 4);
    const std::vector<double> tail(d.progress.end() - 4, d.progress.end());
    EXPECT_EQ(tail, kAllSteps);
    double last = 0;
    for (double p : body) {
        EXPECT_GT(p, 0.0);
        EXPECT_LE(p, 0.4);
        // Equal neighbours are allowed; progress may stand still but not go back.
        EXPECT_GE(p, last);
        last = p;
    }
    EXPECT_LT(body.front(), 0.4);
    EXPECT_DOUBLE_EQ(body.back(), 0.4); // the whole body has arrived
}

TEST_F(EncryptedDataTest, WithoutAnnouncedLengthOnlyTheFourSteps)
{
    service();
    const Download d = download(QStringLiteral("/api/test/sealed/voters?count=3000&chunked=1"));
    ASSERT_TRUE(d.result.ok()) << d.result.error->text().toStdString();
    EXPECT_EQ(d.result.value.size(), 3000u);
    // Without a total there is no fraction to work out, so the whole sequence is known beforehand
    // and can be compared exactly.
    EXPECT_EQ(d.progress, kAllSteps);
}

TEST_F(EncryptedDataTest, GetCarriesOnlyTheBearerTokenPostAlsoTheJsonType)
{
    service();
    // An unusual value, so that a search of the log lines below cannot hit it by chance.
    LocalSave::set(QStringLiteral("accessToken"), QStringLiteral("tok-bulk-41"));
    std::vector<QString> log;
    ApiLog::setSink([&log](const QString &line) { log.push_back(line); });

    ASSERT_TRUE(download(QStringLiteral("/api/test/sealed/voters")).result.ok());
    const nlohmann::json body = {{"userId", 77}, {"centerId", 5013}};
    const Download posted = download(QStringLiteral("/api/test/sealed/voters"), Form::list, body, true);
    ASSERT_TRUE(posted.result.ok());
    // The service answers for the centre named in the posted body, which shows that the body was
    // understood there and not merely sent.
    EXPECT_EQ(posted.result.value[0]["centerId"], 5013);
    // The flag alone makes the request a POST; with no body given, an empty one is sent.
    ASSERT_TRUE(download(QStringLiteral("/api/test/sealed/voters"), Form::list, std::nullopt, true).result.ok());

    const auto requests = service().requestsTo("/api/test/sealed/voters");
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].headers.count("Content-Type"), 0u);
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer tok-bulk-41");
    EXPECT_TRUE(requests[0].body.empty());
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].header("Content-Type"), "application/json");
    EXPECT_EQ(requests[1].header("Authorization"), "Bearer tok-bulk-41");
    EXPECT_EQ(nlohmann::json::parse(requests[1].body), body);
    EXPECT_EQ(requests[2].method, "POST");
    EXPECT_TRUE(requests[2].body.empty());

    EXPECT_EQ(log.front(), QStringLiteral("Fetching Encrypted Data: ") + ApiConfig::apiBaseUrl()
                               + QStringLiteral("/api/test/sealed/voters"));
    // Neither the bearer token nor the bulk-data key may reach the log, whichever of the three
    // requests wrote the line.
    for (const QString &line : log) {
        EXPECT_THAT(str(line), Not(HasSubstr("tok-bulk-41")));
        EXPECT_THAT(str(line), Not(HasSubstr(TestService::keyBase64())));
    }
    EXPECT_THAT(feedback.alerts, IsEmpty());
}

TEST_F(EncryptedDataTest, ObjectFormGivesTheObject)
{
    service();
    const Download d = download(QStringLiteral("/api/test/sealed/centre?count=5"), Form::object);
    // An assertion, because the lines below index into the value as an object, which a failed
    // result does not hold.
    ASSERT_TRUE(d.result.ok());
    EXPECT_EQ(d.result.value["centerId"], 5012);
    EXPECT_EQ(d.result.value["voters"].size(), 5u);
    EXPECT_EQ(d.progress.back(), 1.0);
    EXPECT_EQ(service().requestsTo("/api/test/sealed/centre")[0].method, "GET");
}

TEST_F(EncryptedDataTest, ArchivesOfEveryShapeGiveTheirDocument)
{
    service();
    // Takes these archive forms through the whole download; which entry is picked from an archive
    // is tested on unzipJson alone further down.
    for (const char *variant : {"dir-json", "stored", "bzip2"}) {
        SCOPED_TRACE(variant);
        const Download d = download(QStringLiteral("/api/test/sealed/") + QLatin1String(variant) + QStringLiteral("?count=12"));
        ASSERT_TRUE(d.result.ok()) << d.result.error->text().toStdString();
        EXPECT_EQ(d.result.value.size(), 12u);
    }
    EXPECT_THAT(feedback.alerts, IsEmpty());
}

// The limit runs until the status and headers arrive, and no longer: a service silent past
// it fails the download, a body still coming when it passes does not.
TEST_F(EncryptedDataTest, TimeLimitEndsWhenTheHeadersArrive)
{
    service();
    // Time moves on by hand, so the limit passes at the chosen moment and the test does not have
    // to sit through it.
    ManualDelay delay;
    const int limit = 400;
    ApiConfig::setRequestTimeout(std::chrono::milliseconds(limit));
    const std::string path = "/api/test/sealed/voters";
    const struct {
        const char *what;
        TestService::Failure held;
        bool ok;
    } cases[] = {
        {"headers held past the limit", TestService::Failure::HeldHeaders, false},
        {"half the body held past the limit", TestService::Failure::HeldBody, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Both cases use the same path and limit and differ in what is held back, so a different
        // outcome can come only from whether the headers had arrived.
        service().setFailure(path, c.held);
        Download d;
        begin(d, QStringLiteral("/api/test/sealed/voters?count=200"));
        if (c.ok) // the headers are in once the first piece of the body is reported
            ASSERT_TRUE(waitUntil([&] { return !d.progress.empty(); }));
        else
            ASSERT_TRUE(waitUntil([&] { return service().waitingAtGate() == 1; }));
        // The limit must pass before the gate opens. In the other order the held headers could
        // arrive in time and the first case would succeed.
        delay.advance(limit);
        // Opened in the failing case too, so that the service is not left holding a request when
        // the next case begins.
        service().passGate();
        ASSERT_TRUE(waitFor(d.called));
        if (c.ok) {
            ASSERT_TRUE(d.result.ok()) << d.result.error->text().toStdString();
            EXPECT_EQ(d.result.value.size(), 200u);
        } else {
            ASSERT_FALSE(d.result.ok());
            EXPECT_EQ(str(d.result.error->message()),
                      "Failed to load data: Exception: Request timeout - server took too long to respond");
        }
    }
}

TEST_F(EncryptedDataTest, FailuresRaiseTheirAlertsAndPassTheMessageOn)
{
    service();
    // One failing download: how to provoke it, the alerts it raises in order, the message passed
    // to the caller, and the progress reached. `setUp` is null where the path alone brings the
    // failure about.
    struct Case {
        const char *name;
        std::function<void(TestService &)> setUp;
        QString path;
        Form form;
        std::vector<Matcher<std::string>> alerts;
        Matcher<std::string> error;
        // Left out where the body comes with an announced length, since its fractions depend on
        // how the chunks arrive.
        std::optional<std::vector<double>> progress; // none: not checked
    };
    const std::string failed = "Failed to load data: ";
    // Our own texts for the failures that come unworded; the technical reason is only logged.
    const std::string notDecrypted = str(BulkDataText::notDecrypted);
    const std::string archiveDamaged = str(BulkDataText::archiveDamaged);
    const std::string textDamaged = str(BulkDataText::textDamaged);
    const std::string jsonDamaged = str(BulkDataText::jsonDamaged);
    const std::string wrongKind = str(BulkDataText::wrongKind);
    const std::string connectionClosed = str(BulkDataText::connectionClosed);
    // Most failures raise one alert, the same text the caller gets. A 404 shows the no-data text
    // instead, while its message keeps the status. A short box and an archive without JSON raise
    // two: the step's own and then the general one. An object in the list form stops at 0.85, but
    // a list in the object form still reaches 1.0, so there the kind is judged after the last
    // report.
    const Case cases[] = {
        {"404", [](TestService &svc) { svc.setFailure("/api/test/sealed/voters", TestService::Failure::NotFound); },
         "/api/test/sealed/voters", Form::list, {"কোন ডাটা পাওয়া যায়নি"},
         failed + "Exception: API failed with status: 404", std::vector<double>{}},
        {"500", [](TestService &svc) { svc.setFailure("/api/test/sealed/voters", TestService::Failure::ServerError); },
         "/api/test/sealed/voters", Form::list, {failed + "Exception: API failed with status: 500"},
         failed + "Exception: API failed with status: 500", std::vector<double>{}},
        {"27 bytes", nullptr, "/api/test/sealed/short?chunked=1", Form::list,
         {"Encrypted data is too short", failed + "Exception: Encrypted data is too short"},
         failed + "Exception: Encrypted data is too short", std::vector<double>{0.4}},
        {"flipped tag", nullptr, "/api/test/sealed/flipped-tag?chunked=1", Form::list,
         {failed + notDecrypted}, failed + notDecrypted, std::vector<double>{0.4}},
        {"wrong key", nullptr, "/api/test/sealed/wrong-key?chunked=1", Form::list, {failed + notDecrypted},
         failed + notDecrypted, std::vector<double>{0.4}},
        {"28 bytes: empty plaintext", nullptr, "/api/test/sealed/empty-box?chunked=1", Form::list,
         {failed + archiveDamaged}, failed + archiveDamaged, std::vector<double>{0.4, 0.7}},
        {"plaintext not a ZIP", nullptr, "/api/test/sealed/not-zip?chunked=1", Form::list,
         {failed + archiveDamaged}, failed + archiveDamaged, std::vector<double>{0.4, 0.7}},
        {"no JSON entry", nullptr, "/api/test/sealed/no-json?chunked=1", Form::list,
         {"No JSON file found inside ZIP archive", failed + "Exception: No JSON file found inside ZIP archive"},
         failed + "Exception: No JSON file found inside ZIP archive", std::vector<double>{0.4, 0.7}},
        {"entry not UTF-8", nullptr, "/api/test/sealed/bad-utf8?chunked=1", Form::list, {failed + textDamaged},
         failed + textDamaged, std::vector<double>{0.4, 0.7}},
        {"broken JSON", nullptr, "/api/test/sealed/bad-json?chunked=1", Form::list, {failed + jsonDamaged},
         failed + jsonDamaged, std::vector<double>{0.4, 0.7, 0.85}},
        {"nested a hundred thousand deep",
         [](TestService &svc) { svc.setFailure("/api/test/sealed/voters", TestService::Failure::DeeplyNestedSealed); },
         "/api/test/sealed/voters", Form::list, {failed + jsonDamaged}, failed + jsonDamaged, std::nullopt},
        {"list form given an object", nullptr, "/api/test/sealed/centre?chunked=1", Form::list,
         {failed + wrongKind}, failed + wrongKind, std::vector<double>{0.4, 0.7, 0.85}},
        {"object form given a list", nullptr, "/api/test/sealed/voters?chunked=1", Form::object,
         {failed + wrongKind}, failed + wrongKind, kAllSteps},
        {"body cut short", [](TestService &svc) { svc.setFailure("/api/test/sealed/voters", TestService::Failure::TruncatedBody); },
         "/api/test/sealed/voters?count=500", Form::list, {failed + connectionClosed}, failed + connectionClosed,
         std::nullopt},
        {"silent server",
         [](TestService &svc) {
             // The service stays silent for 500 ms against a limit of 100 ms, so the limit is what
             // ends the request.
             ApiConfig::setRequestTimeout(std::chrono::milliseconds(100));
             svc.setFailure("/api/test/sealed/voters", TestService::Failure::SlowHeaders, 500);
         },
         "/api/test/sealed/voters", Form::list, {failed + "Exception: Request timeout - server took too long to respond"},
         failed + "Exception: Request timeout - server took too long to respond", std::vector<double>{}},
        {"refused connection", [](TestService &) { Settings::setInstance(TestEnv::offlineSettings()); },
         "/api/test/sealed/voters", Form::list, {StartsWith(failed)}, StartsWith(failed), std::vector<double>{}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        feedback.alerts.clear();
        // Cases change shared state: the silent server shortens the time limit and the refused
        // connection swaps the settings. All of it is put back before `setUp`, which may then
        // override it for one case.
        env.service->clearFailures();
        ApiConfig::resetRequestTimeout();
        Settings::setInstance(*Settings::fromJson(QByteArray::fromStdString(env.service->settingsJson()), nullptr));
        if (c.setUp)
            c.setUp(*env.service);

        const Download d = download(c.path, c.form);

        ASSERT_FALSE(d.result.ok());
        EXPECT_THAT(str(d.result.error->message()), c.error);
        // Compares number and order as well as wording, so a doubled or missing alert fails the
        // case.
        EXPECT_THAT(alertTexts(), ElementsAreArray(c.alerts));
        for (const AlertRequest &a : feedback.alerts) {
            EXPECT_EQ(a.type, AlertType::error);
            EXPECT_EQ(a.title, QStringLiteral("দুঃখিত"));
        }
        if (c.progress) {
            EXPECT_EQ(d.progress, *c.progress);
        }
        EXPECT_THAT(feedback.snackBars, IsEmpty());
    }
}

TEST_F(EncryptedDataTest, NoDataAlertIsDecidedByTheStatusNotByTheText)
{
    service();
    // A parse error at column 404 has "404" in its text but is no missing resource.
    std::vector<QString> log;
    // Captures the internal log, where the technical reason goes when the user is shown a plainer
    // text.
    Print::setSink([&log](Print::Channel, const QString &line) { log.push_back(line); });
    const Download d = download(QStringLiteral("/api/test/sealed/bad-json-col404?chunked=1"));
    // Removed before the first assertion, because a failing one leaves the function while the sink
    // still refers to `log`.
    Print::setSink({});
    ASSERT_FALSE(d.result.ok());
    // Zero means that no HTTP status caused the failure. The choice of the no-data alert rests on
    // this number, so digits in a parser's message cannot trigger it.
    EXPECT_EQ(d.result.error->httpStatus(), 0);
    ASSERT_EQ(feedback.alerts.size(), 1u);
    EXPECT_EQ(feedback.alerts[0].text, d.result.error->message());
    EXPECT_EQ(feedback.alerts[0].text, QStringLiteral("Failed to load data: ") + BulkDataText::jsonDamaged);
    // The parser's own words (with the 404) go to the log, not to the worker.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_THAT(str(log[0]), HasSubstr("parse_error"));
    EXPECT_THAT(str(log[0]), HasSubstr("404"));
}

TEST_F(EncryptedDataTest, GoneScreenGetsNoAlertGoneReceiverNoResult)
{
    service();
    {
        // Screen and receiver are separate objects here: alerts depend on the first, the result on
        // the second.
        auto page = std::make_unique<QObject>();
        QObject provider;
        bool called = false;
        ApiResult<nlohmann::json> result;
        getAndDecryptApiData(page.get(), QStringLiteral("/api/test/sealed/no-json"), &provider,
                             [&](ApiResult<nlohmann::json> r) {
                                 result = std::move(r);
                                 called = true;
                             });
        // Deleted before the event loop turns again, so the screen is already gone when the
        // failure is found. The receiver still lives and must get the error.
        page.reset();
        ASSERT_TRUE(waitFor(called));
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(str(result.error->message()), "Failed to load data: Exception: No JSON file found inside ZIP archive");
        EXPECT_THAT(feedback.alerts, IsEmpty());
    }
    // A download of 400 voters whose receiver each case deletes somewhere on the way: its
    // result is never heard, its progress only while it is there, and nothing is raised.
    struct GoingReceiver {
        // With the receiver gone no result will ever arrive, so the end of the download has to be
        // seen from the network reply instead.
        ReplyCounter counter;
        // Belongs to no one; each case deletes it at the moment it tests.
        QObject *provider = new QObject;
        bool called = false;
        int reports = 0;
        void start(QObject *screen, std::function<void()> onReport = {})
        {
            getAndDecryptApiData(screen, QStringLiteral("/api/test/sealed/voters?count=400"), provider,
                                 [this](ApiResult<nlohmann::json>) { called = true; },
                                 {.onProgress = [this, onReport](double) {
                                     // Counted before `onReport` runs, so the hook sees the
                                     // current report included; the last case relies on finding 1
                                     // during the first report.
                                     ++reports;
                                     if (onReport)
                                         onReport();
                                 }});
        }
        void expectEnded(int expectedReports, const RecordingFeedback &feedback)
        {
            // The checks count only after the reply has ended; earlier, a late call could still be
            // on its way and go unnoticed.
            ASSERT_TRUE(counter.waitForReplies(1));
            EXPECT_EQ(reports, expectedReports);
            EXPECT_FALSE(called);
            EXPECT_THAT(feedback.alerts, IsEmpty());
        }
    };
    {
        // The progress handler closes its owner halfway through the body: the transfer is dropped.
        service().setFailure("/api/test/sealed/voters", TestService::Failure::SlowBody, 200);
        GoingReceiver download;
        // The receiver dies inside its own progress call, so the code that made the call must
        // notice this on return. One report has been made and no second may follow.
        download.start(&screen, [&download] { delete download.provider; });
        download.expectEnded(1, feedback);
    }
    {
        // The receiver goes before any of the body arrives: its progress handler, which may
        // belong to it, is not called either.
        service().setFailure("/api/test/sealed/voters", TestService::Failure::HeldHeaders);
        GoingReceiver download;
        download.start(&screen);
        // The request has reached the service but no headers have come back, so the deletion falls
        // before any progress could be reported.
        ASSERT_TRUE(waitUntil([&] { return service().waitingAtGate() == 1; }));
        delete download.provider;
        service().passGate();
        download.expectEnded(0, feedback);
    }
    {
        // The owner goes on a turn of its own between two parts of the body (its screen
        // closed): the next part, held by the service until then, reaches no progress
        // handler, which would speak to it.
        service().setFailure("/api/test/sealed/voters", TestService::Failure::HeldBody);
        GoingReceiver download;
        download.start(&screen, [&] {
            // Only the first report queues the deletion; a second one would delete the receiver
            // twice.
            if (download.reports == 1)
                QMetaObject::invokeMethod(
                    &screen,
                    [&] {
                        // Deletion comes first and the gate opens after it, so the rest of the
                        // body cannot arrive while the receiver lives. Being queued, this runs on
                        // a later turn of the loop and not inside the handler, unlike in the first
                        // of these cases.
                        delete download.provider;
                        service().passGate();
                    },
                    Qt::QueuedConnection);
        });
        download.expectEnded(1, feedback);
    }
}

// ------------------------------------------------------------------ the steps alone

TEST_F(EncryptedDataTest, DecryptOpensTheBoxOrFails)
{
    // No service is needed here, but decryptAesGcm takes its key from the settings, and these must
    // hold the key the boxes are sealed with.
    Settings::setInstance(TestEnv::offlineSettings());
    const std::string key = TestService::key();
    const std::string zip = seal::zipArchive({{"data.json", "[1]"}});
    struct Case {
        const char *name;
        std::string sealed;
        // A null context stands for a closed screen: the alert is dropped, but the error is still
        // thrown.
        QObject *context;
        // An empty string is a valid result and not the same as none. A box around an empty
        // plaintext is exactly 28 bytes long, so 28 must open and 27 must be refused as too short.
        std::optional<std::string> plain; // none: must fail
        std::vector<std::string> alerts;
    } cases[] = {
        {"sealed archive", seal::encrypt(zip, key), &screen, zip, {}},
        {"exactly 28 bytes", seal::encrypt("", key), &screen, std::string(), {}},
        {"27 bytes", std::string(27, 'a'), &screen, std::nullopt, {"Encrypted data is too short"}},
        {"27 bytes, screen gone", std::string(27, 'a'), nullptr, std::nullopt, {}},
        {"wrong key", seal::encrypt(zip, std::string(32, 'k')), &screen, std::nullopt, {}},
        {"flipped ciphertext byte",
         [&] {
             std::string s = seal::encrypt(zip, key);
             // Changes a single bit of the ciphertext. AES-GCM authenticates the whole of it, so
             // decryption must fail and not return altered text.
             s[14] = char(s[14] ^ 0x20);
             return s;
         }(),
         &screen, std::nullopt, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        feedback.alerts.clear();
        const QByteArray in = QByteArray::fromStdString(c.sealed);
        if (c.plain) {
            EXPECT_EQ(decryptAesGcm(c.context, in).toStdString(), *c.plain);
        } else {
            EXPECT_THROW(decryptAesGcm(c.context, in), ApiError);
        }
        // A box that does not open raises no alert at this step; only the length check does. The
        // download adds the general alert, so another one here would show the user two.
        EXPECT_EQ(alertTexts(), c.alerts);
    }
}

TEST_F(EncryptedDataTest, KeySettingIsDecodedStrictly)
{
    // The box is sound and sealed with the right key, so a failure below can come only from the
    // setting.
    const std::string sealed = seal::encrypt(seal::zipArchive({{"data.json", "[]"}}), TestService::key());
    const QString good = QString::fromStdString(TestService::keyBase64());
    // In turn: the last character missing, one `=` too many, a character outside the alphabet, and
    // padding in the middle. For the last, 31 bytes encode to 44 characters ending in `==`, and
    // four more follow. A lenient decoder would skip or cut such faults and go on with a wrong
    // key.
    const QString malformed[] = {good.left(43), good + QStringLiteral("="), QString(good).replace(3, 1, QLatin1Char('*')),
                                 QString::fromLatin1(QByteArray(31, 'k').toBase64()) + QStringLiteral("AAAA")};
    for (const QString &key : malformed) {
        SCOPED_TRACE(key.toStdString());
        Settings s = TestEnv::offlineSettings();
        s.bulkDataKey = key;
        Settings::setInstance(s);
        try {
            decryptAesGcm(&screen, QByteArray::fromStdString(sealed));
            ADD_FAILURE() << "a malformed key must not decrypt";
        } catch (const ApiError &e) {
            // The message must name the setting at fault without quoting its value, since error
            // texts can end up on screen or in a log.
            EXPECT_THAT(str(e.text()), HasSubstr("bulk-data key"));
            EXPECT_THAT(str(e.text()), Not(HasSubstr(key.toStdString())));
        }
    }
    EXPECT_THAT(feedback.alerts, IsEmpty());
}

TEST_F(EncryptedDataTest, UnzipTakesTheFirstRegularJsonEntry)
{
    struct Case {
        const char *name;
        // The documents hold different numbers, so the text returned shows which entry was taken.
        // Archive order decides, not the name: `a.json` before `b.json` gives [5]. A link's
        // content is its target's name, so following the wrong entry would return `real.json` as
        // text instead of [9]. `data.json.bak` contains the extension but does not end in it.
        std::vector<seal::ZipEntry> entries;
        std::optional<std::string> json; // none: "No JSON file found inside ZIP archive"
    } cases[] = {
        {"deflate", {{"data.json", "[\"রহিম\"]"}}, "[\"রহিম\"]"},
        {"stored", {{"data.json", "[2]", false, ZIP_CM_STORE}}, "[2]"},
        {"bzip2", {{"data.json", "[3]", false, ZIP_CM_BZIP2}}, "[3]"},
        {"letter case of the name", {{"Voters.JsOn", "[4]"}}, "[4]"},
        {"first of two", {{"a.json", "[5]"}, {"b.json", "[6]"}}, "[5]"},
        {"directory named like JSON, then capitals", {{"voters.json/", "", true}, {"DATA.JSON", "[7]"}}, "[7]"},
        {"directory by its Unix mode", {{"folder.json", "", false, -1, 0040755}, {"x/real.json", "[8]"}}, "[8]"},
        {"symbolic link", {{"link.json", "real.json", false, -1, 0120777}, {"real.json", "[9]"}}, "[9]"},
        {"other names skipped", {{"notes.txt", "x"}, {"data.json.bak", "[0]"}, {"ok.json", "[10]"}}, "[10]"},
        {"no JSON entry", {{"notes.txt", "x"}, {"readme.md", "ভোটার"}}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        feedback.alerts.clear();
        const QByteArray zip = QByteArray::fromStdString(seal::zipArchive(c.entries));
        if (c.json) {
            // The text comes back exactly as stored; unzipJson does not parse it.
            EXPECT_EQ(unzipJson(&screen, zip), *c.json);
            EXPECT_THAT(feedback.alerts, IsEmpty());
        } else {
            try {
                unzipJson(&screen, zip);
                ADD_FAILURE() << "expected a failure";
            } catch (const ApiError &e) {
                EXPECT_EQ(str(e.text()), "Exception: No JSON file found inside ZIP archive");
            }
            EXPECT_THAT(alertTexts(), ElementsAre("No JSON file found inside ZIP archive"));
        }
    }
    // An archive with no entries at all: just the end-of-central-directory record.
    const QByteArray emptyArchive = QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');
    // At 22 bytes this is the smallest archive the format allows. It has no entry to look at, and
    // the failure must come as an ApiError even without a screen.
    EXPECT_THROW(unzipJson(nullptr, emptyArchive), ApiError);
}

// A stored entry whose local and central headers both declare `declared` bytes.
std::string archiveDeclaring(std::uint32_t declared)
{
    // Stored, not deflated, so the archive really holds just the 3 bytes of `[1]`, whatever size
    // is written over the headers.
    std::string zip = seal::zipArchive({{"data.json", "[1]", false, ZIP_CM_STORE}});
    // ZIP fields are little-endian, so the lowest byte goes first: 0x10000001 becomes 01 00 00 10.
    auto put32 = [&zip](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            zip[at + std::size_t(i)] = char((v >> (8 * i)) & 0xFF);
    };
    // The archive's only entry starts at byte 0, so the offset within its local header is also the
    // offset in the file.
    put32(22, declared); // local header: uncompressed size
    // Found by its signature, because its place depends on the length of the entry before it.
    // Neither the name nor the content contains these bytes, so the first match is the record.
    const std::size_t central = zip.find(std::string("PK\x01\x02", 4));
    put32(central + 24, declared); // central directory: uncompressed size
    return zip;
}

TEST_F(EncryptedDataTest, UnzipTrustsNoDeclaredSize)
{
    // Far beyond any document of ours: refused before anything is reserved or read.
    for (const std::uint32_t declared : {0x80000000u, 0xFFFFFFFEu, (256u << 20) + 1}) {
        SCOPED_TRACE(declared);
        try {
            unzipJson(&screen, QByteArray::fromStdString(archiveDeclaring(declared)));
            ADD_FAILURE() << "expected a failure";
        } catch (const ApiError &e) {
            EXPECT_EQ(e.text(), BulkDataText::archiveDamaged);
            EXPECT_THAT(str(e.detail()), HasSubstr("at most 268435456 are taken"));
        }
    }
    // Within the bound, a size that the data does not bear out fails on reading, without
    // first reserving what the header claims.
    EXPECT_THROW(unzipJson(&screen, QByteArray::fromStdString(archiveDeclaring(200u << 20))), ApiError);
    EXPECT_THAT(feedback.alerts, IsEmpty());
}

// Some 250 KB of deflate stand for 250 MiB: the archive is inflated no further than the
// caller takes, whatever its headers declare. The bombs' checksums are wrong: a reader that
// inflated them to the end would fail on that instead.
TEST_F(EncryptedDataTest, UnzipInflatesNoFurtherThanTheCallerTakes)
{
    constexpr std::size_t mib = 1u << 20;
    const QString tooLarge = QStringLiteral("এত বড় ডেটা নেওয়া হয় না");
    // Covers both places of refusal. A header that admits too much is refused by its declared
    // size; one that understates it passes that check and must be stopped while inflating. The
    // bound itself is still allowed: 2097152 bytes pass with a bound of 2097152 and fail with
    // 2097151.
    const struct {
        const char *what;
        deflate_bomb::Options archive;
        std::size_t bound;
        const char *refusal; // in the log's detail; none: read
    } cases[] = {
        {"250 MiB declared", {.wrongChecksum = true}, 16 * mib, "declares 262144000 bytes, at most 16777216"},
        {"250 MiB declared as 1 KiB", {.declaredSize = 1024, .wrongChecksum = true}, 16 * mib,
         "inflates beyond 16777216 bytes"},
        {"250 MiB declared as 0", {.declaredSize = 0, .wrongChecksum = true}, 16 * mib, "inflates beyond 16777216 bytes"},
        {"2 MiB, the bound exactly", {.mebibytes = 2}, 2 * mib, nullptr},
        {"2 MiB, one byte beyond the bound", {.mebibytes = 2}, 2 * mib - 1, "declares 2097152 bytes, at most 2097151"},
        {"2 MiB declared as 1 KiB, one byte beyond", {.mebibytes = 2, .declaredSize = 1024}, 2 * mib - 1,
         "inflates beyond 2097151 bytes"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray zip = QByteArray::fromStdString(deflate_bomb::zip(c.archive));
        try {
            // The third argument replaces the default bound and also supplies the text the user
            // sees when it is exceeded.
            const std::string text = unzipJson(&screen, zip, {c.bound, tooLarge});
            // Reached only when the archive was read, which is right just for the case without a
            // refusal text.
            EXPECT_FALSE(c.refusal) << "read " << text.size() << " bytes";
            EXPECT_EQ(text.size(), c.archive.mebibytes * mib);
            // Searching backwards from position 0 can match only at the start, so this asks
            // whether the text begins with `head`.
            EXPECT_EQ(text.rfind(deflate_bomb::head, 0), 0u);
        } catch (const ApiError &e) {
            // Stops here if the readable case threw, since the null pointer could not be searched
            // for below.
            ASSERT_TRUE(c.refusal) << str(e.detail());
            EXPECT_EQ(e.text(), tooLarge);
            EXPECT_THAT(str(e.detail()), HasSubstr(c.refusal));
        }
    }
    EXPECT_THAT(feedback.alerts, IsEmpty());
}

TEST_F(EncryptedDataTest, UnzipRefusesDamagedArchivesAndText)
{
    const std::string zip = seal::zipArchive({{"data.json", "[\"ভোটার তালিকা\"]"}});
    // Stored, so that a changed byte spoils nothing but the checksum; in deflated data it could
    // break the stream itself. The 30-byte local header and the 9-byte name come first, so index
    // 100 falls well within the 2000 bytes of content.
    std::string corrupted = seal::zipArchive({{"data.json", std::string(2000, 'a'), false, ZIP_CM_STORE}});
    corrupted[100] = 'b'; // inside the stored data: the CRC no longer matches
    // Cutting the archive in half loses the central directory at its end, so it cannot be opened
    // at all, while the CRC mismatch shows only on reading the entry. The last two archives are
    // intact, but their text is not UTF-8: C0 AF is a two-byte form of `/`, which needs one byte,
    // and ED A0 80 encodes the surrogate U+D800.
    const struct {
        const char *name;
        std::string bytes;
        // Only the beginning is compared, as the archive library may word the rest.
        const char *errorStart; // the technical detail
        bool utf8;              // a text fault, not an archive fault
    } cases[] = {
        {"empty", "", "Invalid ZIP archive: ", false},
        {"not a ZIP", "ভোটার তালিকা", "Invalid ZIP archive: ", false},
        {"cut in half", zip.substr(0, zip.size() / 2), "Invalid ZIP archive: ", false},
        {"CRC mismatch", corrupted, "ZIP entry \"data.json\" cannot be read: ", false},
        {"overlong UTF-8", seal::zipArchive({{"data.json", "[\"\xC0\xAF\"]"}}), "\"data.json\" is not valid UTF-8",
         true},
        {"UTF-16 surrogate", seal::zipArchive({{"data.json", "[\"\xED\xA0\x80\"]"}}),
         "\"data.json\" is not valid UTF-8", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            unzipJson(&screen, QByteArray::fromStdString(c.bytes));
            ADD_FAILURE() << "expected a failure";
        } catch (const ApiError &e) {
            EXPECT_THAT(str(e.detail()), StartsWith(c.errorStart));
            // The user is told one of two things, damaged archive or damaged text; the exact
            // reason stays in the detail.
            EXPECT_EQ(e.text(), c.utf8 ? BulkDataText::textDamaged : BulkDataText::archiveDamaged);
        }
    }
    // These failures raise no alert in unzipJson, unlike a missing JSON entry, and leave it to the
    // download to tell the user.
    EXPECT_THAT(feedback.alerts, IsEmpty());
}
