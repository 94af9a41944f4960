/*
 * Drives the Http client against a local test service and checks three sides of each exchange:
 * what the callback receives, what feedback recorded as shown to the user, and which requests the
 * service saw. A test starts the service with service(), sets up a token, time limit or failure
 * where it needs one, then sends a request and spins the event loop until the callback has run.
 * The stored token, settings, connectivity flag and log sink are set through static calls, so they
 * must be in place before the request goes out. Table-driven tests share one service and one
 * feedback across their rows, which is why rows clear what the previous one left behind.
 */
#include "api_test_support.h"

#include <gmock/gmock.h>

#include <QElapsedTimer>
#include <QUrl>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// The flag is separate from the reply because an empty reply is a valid answer: a null body, text
// that is not JSON and a failed request all give one. Waiting on the reply itself would never end
// for those.
struct Outcome {
    bool called = false;
    Http::Reply reply;
};

// A reply of the local service with this status, content type and raw body.
QString replyPath(int status, const std::string &type, const std::string &body)
{
    // Encoding keeps characters such as & and # inside their own query parameter and carries raw
    // bytes, even broken UTF-8, unchanged. The body [] becomes %5B%5D.
    const QByteArray b = QByteArray::fromStdString(body).toPercentEncoding();
    const QByteArray t = QByteArray::fromStdString(type).toPercentEncoding();
    // Type and body go into one arg() call, which fills both places in a single pass. With chained
    // calls the encoded type application%2Fjson would itself contain %2, and the body would land
    // there instead of at %3.
    return QStringLiteral("/api/test/reply?status=%1&type=%2&body=%3")
        .arg(status)
        .arg(QString::fromLatin1(t), QString::fromLatin1(b));
}

// Wraps the asynchronous client in calls that return a finished result. The callbacks write into
// locals by reference, so a helper has to wait for its callback before it returns.
class HttpTest : public ApiTest
{
protected:
    // A null context stands for the fixture's screen here, so a request without a screen cannot be
    // sent through this helper; getResponse passes its context on as it is.
    Outcome get(const QString &path, HttpGetOptions options = {}, QObject *context = nullptr)
    {
        Outcome out;
        Http::get(context ? context : &screen, path, nullptr,
                  [&out](Http::Reply r) {
                      out.reply = std::move(r);
                      out.called = true;
                  },
                  options);
        // No events have been processed since the call, so a callback that ran inside Http::get
        // would already have set the flag.
        EXPECT_FALSE(out.called) << "the answer must come after the call has returned";
        EXPECT_TRUE(waitFor(out.called));
        return out;
    }
    // The same GET through getWithStatus: what the caller learns besides the value.
    Http::Response getResponse(const QString &path, QObject *context)
    {
        // Here a null context reaches the client, which lets a test ask what is reported when
        // there is no screen to show anything on.
        Http::Response out;
        bool called = false;
        Http::getWithStatus(context, path, nullptr, [&](Http::Response r) {
            out = std::move(r);
            called = true;
        });
        EXPECT_TRUE(waitFor(called));
        return out;
    }
    // The parameter is an ordered_json so that the caller's key order survives. A plain
    // nlohmann::json also converts to it, but its keys are already sorted by then.
    Outcome post(const QString &path, const nlohmann::ordered_json &body)
    {
        Outcome out;
        Http::post(&screen, path, body, nullptr, [&out](Http::Reply r) {
            out.reply = std::move(r);
            out.called = true;
        });
        EXPECT_TRUE(waitFor(out.called));
        return out;
    }
};

// Takes the counter by reference because callbacks raise it while events are processed here. It
// gives up after ten seconds and returns false; a count above the expected one passes too, so a
// test that must rule out extra answers needs its own check.
bool waitUntilCount(const int &count, int expected)
{
    QElapsedTimer clock;
    clock.start();
    while (count < expected && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    return count >= expected;
}

// The same wait for a callback that stores its result in an optional. An Http::Response needs no
// extra flag: the outer optional is filled on arrival even when the value inside the response is
// empty.
template<typename T>
bool waitUntilSet(const std::optional<T> &value)
{
    QElapsedTimer clock;
    clock.start();
    while (!value && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    return value.has_value();
}

} // namespace

// Sends the same GET to two running services, by path and by full address, and reads the
// Authorization header from the requests the target recorded. The log sink is installed before the
// first request and gathers lines over all three cases, so the check at the end covers the foreign
// address as well.
TEST_F(HttpTest, BearerTokenGoesToTheServiceOnlyAndIsNeverLogged)
{
    TestService &own = service();
    TestService other;
    other.start();
    LocalSave::set(QStringLiteral("accessToken"), QStringLiteral("tok-7f3a9c"));
    std::vector<QString> log;
    ApiLog::setSink([&log](const QString &line) { log.push_back(line); });

    struct Case {
        const char *name;
        QString path;
        bool fullUrl;
        TestService *target;
        const char *authorization; // nullptr: no header
    } cases[] = {
        {"service path", "/api/test/reply?body=%5B%5D", false, &own, "Bearer tok-7f3a9c"},
        {"full address on the service", QString::fromStdString(own.baseUrl()) + "/api/test/reply?body=%5B%5D", true,
         &own, "Bearer tok-7f3a9c"},
        {"full address on another host", QString::fromStdString(other.baseUrl()) + "/api/test/reply?body=%5B%5D",
         true, &other, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both request lists start empty in each case, so the count of one below can only come
        // from this case's GET.
        own.clearRequests();
        other.clearRequests();
        const Outcome out = get(c.path, {.isFullUrl = c.fullUrl});
        ASSERT_TRUE(out.reply.has_value());
        EXPECT_EQ(*out.reply, nlohmann::json::array());
        const auto requests = c.target->requestsTo("/api/test/reply");
        // This has to stop the test on failure, because the lines below index the first request.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "GET");
        EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
        // For the other host the entries are counted instead of comparing a value, which tells a
        // header that was left out from one sent with an empty value.
        if (c.authorization)
            EXPECT_EQ(requests[0].header("Authorization"), c.authorization);
        else
            EXPECT_EQ(requests[0].headers.count("Authorization"), 0u);
    }
    // An empty log would let the loop below pass without checking a single line.
    ASSERT_FALSE(log.empty());
    for (const QString &line : log)
        EXPECT_THAT(str(line), Not(HasSubstr("tok-7f3a9c")));
    dropConnections();
    other.stop();
}

TEST_F(HttpTest, WithoutStoredTokenTheHeaderIsBearerAndABlank)
{
    service();
    ASSERT_TRUE(get(QStringLiteral("/api/test/reply?body=%7B%7D")).reply.has_value());
    const auto requests = service().requestsTo("/api/test/reply");
    ASSERT_EQ(requests.size(), 1u);
    // cpp-httplib trims the value; what matters is that the header is there and empty after "Bearer".
    EXPECT_EQ(requests[0].header("Authorization").substr(0, 6), "Bearer");
    // "Bearer" has six characters, so seven leave room for the blank and nothing else. Even a
    // token of one character would make the value eight long.
    EXPECT_LE(requests[0].header("Authorization").size(), 7u);
}

TEST_F(HttpTest, RepliesReachTheCallerAndRefusalsRaiseTheServersMessage)
{
    service();
    // A refusal still hands its parsed body to the caller; the message shown is a separate matter.
    // A text under message wins over msg, a null message is passed over, and an object with none
    // of the known keys gives the general text. A message that is a number, a list or a body that
    // is not JSON shows nothing. The bytes C3 28 are broken UTF-8, since C3 needs a continuation
    // byte after it, but only a type that declares UTF-8 turns them into a shown exception.
    // Sixty-four nested arrays are accepted and sixty-five are not.
    struct Case {
        const char *name;
        int status;
        std::string type;
        std::string body;
        std::optional<nlohmann::json> value; // what the caller receives
        std::vector<std::string> snackBars;  // as shown
    } cases[] = {
        {"200 object", 200, "application/json", R"({"message":"তথ্য পাওয়া গেছে","id":7})",
         nlohmann::json{{"message", "তথ্য পাওয়া গেছে"}, {"id", 7}}, {}},
        {"201 object", 201, "application/json", R"({"status":"CREATED"})", nlohmann::json{{"status", "CREATED"}}, {}},
        {"200 empty list", 200, "application/json", "[]", nlohmann::json::array(), {}},
        {"200 text value", 200, "application/json", R"("ঠিক আছে")", nlohmann::json("ঠিক আছে"), {}},
        {"200 null", 200, "application/json", "null", std::nullopt, {}},
        {"200 not JSON", 200, "text/plain", "সার্ভার চালু আছে", std::nullopt, {}},
        {"204 empty body", 204, "application/json", "", std::nullopt, {}},
        {"400 msg only", 400, "application/json", R"({"msg":"ভোটার নম্বর সঠিক নয়"})",
         nlohmann::json{{"msg", "ভোটার নম্বর সঠিক নয়"}}, {"ভোটার নম্বর সঠিক নয়"}},
        {"403 message before msg", 403, "application/json", R"({"msg":"দ্বিতীয়","message":"প্রবেশাধিকার নেই"})",
         nlohmann::json{{"msg", "দ্বিতীয়"}, {"message", "প্রবেশাধিকার নেই"}}, {"প্রবেশাধিকার নেই"}},
        {"422 localizedMessage", 422, "application/json", R"({"localizedMessage":"পিন কোড ভুল"})",
         nlohmann::json{{"localizedMessage", "পিন কোড ভুল"}}, {"পিন কোড ভুল"}},
        {"null message falls through", 400, "application/json", R"({"message":null,"msg":"কেন্দ্র পাওয়া যায়নি"})",
         nlohmann::json{{"message", nullptr}, {"msg", "কেন্দ্র পাওয়া যায়নি"}}, {"কেন্দ্র পাওয়া যায়নি"}},
        {"no message keys", 400, "application/json", R"({"status":400,"error":"Bad Request","requestId":"a1b2"})",
         nlohmann::json{{"status", 400}, {"error", "Bad Request"}, {"requestId", "a1b2"}}, {"Something Went Wrong"}},
        {"message that is no text", 409, "application/json", R"({"message":12})", nlohmann::json{{"message", 12}}, {}},
        {"refused list", 400, "application/json", R"(["একটি","দুটি"])", nlohmann::json{"একটি", "দুটি"}, {}},
        {"500 HTML", 500, "text/html", "<html><body><h1>500 Internal Server Error</h1></body></html>", std::nullopt,
         {}},
        {"invalid UTF-8 without charset", 200, "application/json", "[\"\xC3\x28\"]", std::nullopt, {}},
        {"invalid UTF-8 declared UTF-8", 200, "application/json; charset=UTF-8", "[\"\xC3\x28\"]", std::nullopt,
         {"Exception: কোথাও একটা ভুল হচ্ছে"}},
        {"nested to the limit", 200, "application/json", std::string(64, '[') + std::string(64, ']'),
         nlohmann::json::parse(std::string(64, '[') + std::string(64, ']')), {}},
        {"nested beyond the limit", 200, "application/json", std::string(65, '[') + std::string(65, ']'), std::nullopt,
         {}},
        {"refusal nested beyond the limit", 400, "application/json",
         R"({"message":"ভুল","x":)" + std::string(65, '[') + std::string(65, ']') + "}", std::nullopt, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The service keeps running across the rows, and so does the feedback; without clearing,
        // the texts of earlier refusals would be compared with this row's.
        feedback.snackBars.clear();
        const Outcome out = get(replyPath(c.status, c.type, c.body));
        // An empty optional is compared as such, so a JSON null, an empty body and unreadable text
        // look the same to a caller of get. The 403 row, by contrast, yields its whole object,
        // both message keys included.
        EXPECT_EQ(out.reply, c.value);
        EXPECT_EQ(snackTexts(), c.snackBars);
        for (const SnackBarRequest &s : feedback.snackBars)
            EXPECT_EQ(s.type, AlertType::error);
        EXPECT_THAT(feedback.alerts, IsEmpty());

        // A caller that cannot use the reply learns whether the user has been told, so
        // that it adds a message of its own exactly when none was shown; without a
        // screen nothing is shown and nothing counts as told.
        feedback.snackBars.clear();
        // The reply is fetched again through getWithStatus, since get passes on only the value and
        // not whether a message was shown.
        const Http::Response response = getResponse(replyPath(c.status, c.type, c.body), &screen);
        EXPECT_EQ(response.value, c.value);
        EXPECT_EQ(response.reported, !c.snackBars.empty());
        // Compared with what was really shown and not just with the table, so a response cannot
        // claim a message that never reached the screen.
        EXPECT_EQ(response.reported, !feedback.snackBars.empty());
        // A third request, now without a screen: even the rows that show a message above must come
        // back as not reported.
        EXPECT_FALSE(getResponse(replyPath(c.status, c.type, c.body), nullptr).reported);
    }
}

// Follows one POST to both ends: the request the service recorded must hold the real body and
// token, while the log may show the body but neither of the two secrets. One secret is the stored
// access token, the other a value under the body's own token key.
TEST_F(HttpTest, PostSendsTheBodyAsUtf8JsonAndLogsItWithoutTheToken)
{
    service();
    LocalSave::set(QStringLiteral("accessToken"), QStringLiteral("tok-55e1"));
    std::vector<QString> log;
    ApiLog::setSink([&log](const QString &line) { log.push_back(line); });
    const nlohmann::json body = {{"nameBn", "রহিম উদ্দিন"}, {"centerId", 5012}, {"token", "pin-token-9931"}};

    const Outcome out = post(QStringLiteral("/api/test/echo"), body);

    ASSERT_TRUE(out.reply.has_value());
    // A plain nlohmann::json sorts its keys, so centerId comes before nameBn although the body was
    // built the other way round.
    EXPECT_EQ((*out.reply)["receivedKeys"], nlohmann::json({"centerId", "nameBn", "token"}));
    const auto requests = service().requestsTo("/api/test/echo");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    // Compares parsed content, so it checks the values and the Bengali text but not the key order
    // or the exact bytes.
    EXPECT_EQ(nlohmann::json::parse(requests[0].body), body);
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer tok-55e1");
    EXPECT_THAT(feedback.snackBars, IsEmpty());

    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), QStringLiteral("POST : ") + ApiConfig::apiBaseUrl() + QStringLiteral("/api/test/echo"));
    // Finding the name in some line proves that the body was logged at all. Without that, the
    // missing secrets would say nothing about how they are hidden.
    bool bodyLogged = false;
    for (const QString &line : log) {
        EXPECT_THAT(str(line), Not(HasSubstr("pin-token-9931")));
        EXPECT_THAT(str(line), Not(HasSubstr("tok-55e1")));
        bodyLogged = bodyLogged || line.contains(QStringLiteral("রহিম উদ্দিন"));
    }
    EXPECT_TRUE(bodyLogged);
}

TEST_F(HttpTest, PostSendsTheKeysInTheOrderTheCallerBuiltThem)
{
    service();
    // The insertion order differs from the alphabetical one at both levels: sorted keys would
    // start with additionalInfo, and bloodGroup would come before religion. A conversion to a
    // sorting JSON type anywhere on the way would therefore show.
    nlohmann::ordered_json body;
    body["voterNo"] = "721300001";
    body["id"] = 42;
    body["nameBn"] = "রহিম উদ্দিন";
    body["additionalInfo"] = {{"religion", "ইসলাম"}, {"bloodGroup", "B+"}};
    const Outcome out = post(QStringLiteral("/api/test/echo"), body);
    ASSERT_TRUE(out.reply.has_value());
    EXPECT_EQ((*out.reply)["receivedKeys"], nlohmann::json({"voterNo", "id", "nameBn", "additionalInfo"}));
    const auto requests = service().requestsTo("/api/test/echo");
    ASSERT_EQ(requests.size(), 1u);
    // An exact comparison of the bytes, so the client has to send the compact form that dump()
    // gives, with no added spaces.
    EXPECT_EQ(requests[0].body, body.dump());
    EXPECT_LT(requests[0].body.find("\"religion\""), requests[0].body.find("\"bloodGroup\""))
        << "nested objects keep their order too";
}

// The service reads a POST, then drops the kept-alive connection before its reply. Qt would
// send the request again on a new connection; the service must see it once, and the caller
// must hear of the failure.
TEST_F(HttpTest, APostIsSentOnceWhenTheServiceDropsTheConnection)
{
    service();
    struct Case {
        const char *name;
        std::string path;
        // Starts the request and returns before the answer. The three variables are written later
        // from the callback, so they must stay alive until done is set; failure stays empty when
        // the call has no error text to give.
        std::function<void(bool &done, bool &failed, QString &failure)> send;
    };
    const Case cases[] = {
        {"Http::post", "/api/test/echo",
         [this](bool &done, bool &failed, QString &) {
             // Http::post hands over only an optional value, so a failure can be told just by its
             // being empty.
             Http::post(&screen, QStringLiteral("/api/test/echo"), nlohmann::ordered_json{{"userId", 7}}, nullptr,
                        [&done, &failed](Http::Reply r) {
                            failed = !r.has_value();
                            done = true;
                        });
         }},
        {"bulk-data POST", "/api/test/sealed/voters",
         [this](bool &done, bool &failed, QString &failure) {
             // The bulk-data call takes its own route to a POST, through an option and a body, and
             // returns a result with an error text. The error is read only when the result is not
             // ok.
             getAndDecryptApiData(&screen, QStringLiteral("/api/test/sealed/voters"), nullptr,
                                  [&done, &failed, &failure](ApiResult<nlohmann::json> r) {
                                      failed = !r.ok();
                                      if (!r.ok())
                                          failure = r.error->message();
                                      done = true;
                                  },
                                  {.body = nlohmann::ordered_json{{"userId", 7}, {"centerId", 5013}},
                                   .postRequest = true});
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        feedback.alerts.clear();
        feedback.snackBars.clear();
        // A first request leaves a kept-alive connection for the POST to reuse.
        ASSERT_TRUE(get(QStringLiteral("/api/test/reply?body=%5B%5D")).reply.has_value());
        // The warm-up GET is removed from the record before the POST is counted. The failure is
        // bound to the POST's path, so the warm-up in each round is answered normally.
        service().clearRequests();
        service().setFailure(c.path, TestService::Failure::DropConnection);

        bool done = false, failed = false;
        QString failure;
        c.send(done, failed, failure);
        ASSERT_TRUE(waitFor(done));
        // Give a resend, had there been one, time to arrive.
        bool later = false;
        QTimer::singleShot(300, [&later] { later = true; });
        waitFor(later);

        EXPECT_EQ(service().requestsTo(c.path).size(), 1u) << "sent once";
        EXPECT_TRUE(failed);
        // A dropped connection is told through an alert, and only once; a silent retry that also
        // failed might have raised a second one.
        EXPECT_EQ(feedback.alerts.size(), 1u) << "the drop is reported";
        // The wording can be compared only where the callback stored a text, which the plain
        // Http::post case does not do.
        if (!failure.isEmpty()) {
            EXPECT_EQ(failure, QStringLiteral("Failed to load data: ") + BulkDataText::connectionClosed);
        }
    }
}

TEST_F(HttpTest, BodyWithBrokenTextFailsAtTheCall)
{
    service();
    // C3 opens a two-byte character and 28 cannot continue it. nlohmann builds such a string
    // without complaint and throws type_error only when the text is dumped.
    const nlohmann::json body = {{"nameBn", std::string("\xC3\x28")}};
    // The exception has to reach the caller from the call itself and not through the callback, so
    // code that posts unchecked text must be ready for a throw. Nothing may have been sent by
    // then.
    EXPECT_THROW(Http::post(&screen, QStringLiteral("/api/test/echo"), body, nullptr, [](Http::Reply) {}),
                 nlohmann::json::type_error);
    EXPECT_TRUE(service().requestsTo("/api/test/echo").empty());
}

TEST_F(HttpTest, TimeLimitCoversTheWholeRequest)
{
    service();
    ApiConfig::setRequestTimeout(std::chrono::milliseconds(150));
    // The second case is the telling one: its headers arrive in time, so a limit that ended with
    // the first header would let the late body through as a normal reply.
    struct Case {
        const char *name;
        TestService::Failure failure;
    } cases[] = {
        {"silent server", TestService::Failure::SlowHeaders},
        {"headers at once, body late", TestService::Failure::SlowBody},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        feedback.snackBars.clear();
        // Setting the failure again for the same path replaces the previous row's way of being
        // slow.
        service().setFailure("/api/test/reply", c.failure, 600);
        const Outcome out = get(replyPath(200, "application/json", R"({"message":"দেরিতে পাঠানো উত্তর"})"));
        EXPECT_FALSE(out.reply.has_value());
        // While the device counts as online, a time-out is a snack bar and not an alert. Title and
        // text are checked apart and then joined as shown, with a colon and a blank between them.
        ASSERT_EQ(feedback.snackBars.size(), 1u);
        EXPECT_EQ(feedback.snackBars[0].title, QStringLiteral("Exception"));
        EXPECT_EQ(feedback.snackBars[0].text, QStringLiteral("কোথাও একটা ভুল হচ্ছে"));
        EXPECT_EQ(str(feedback.snackBars[0].shownText()), "Exception: কোথাও একটা ভুল হচ্ছে");
        EXPECT_THAT(feedback.alerts, IsEmpty());
    }
}

TEST_F(HttpTest, NoReplyIsToldAsNoInternetOnlyWhenTheDeviceIsOffline)
{
    // The first two rows fail in the same way and differ only in the connectivity flag, so the
    // flag alone must choose the wording. The third shows that offline also turns a time-out,
    // otherwise told as an exception in a snack bar, into the alert about the missing internet.
    struct Case {
        const char *name;
        bool online;
        bool serviceRunning;
        QString title, text;
    } cases[] = {
        {"refused connection, network up", true, false, NoReplyText::serverTitle, NoReplyText::server},
        {"refused connection, no network", false, false, QStringLiteral("No Internet"),
         QStringLiteral("কোনো ইন্টারনেট নেই")},
        {"time-out while the device is offline", false, true, QStringLiteral("No Internet"),
         QStringLiteral("কোনো ইন্টারনেট নেই")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        feedback.alerts.clear();
        feedback.snackBars.clear();
        if (c.serviceRunning) {
            service().setFailure("/api/test/reply", TestService::Failure::SlowHeaders, 500);
            ApiConfig::setRequestTimeout(std::chrono::milliseconds(100));
        } else {
            Settings::setInstance(TestEnv::offlineSettings());
        }
        Connectivity::setOnline(c.online);
        const Http::Response response = getResponse(QStringLiteral("/api/test/reply?body=%7B%7D"), &screen);
        // Zero means that no HTTP status was taken from a reply. The alert counts as telling the
        // user, just as a snack bar does.
        EXPECT_EQ(response.status, 0);
        EXPECT_TRUE(response.reported);
        // The request above raised an alert of its own; clearing it leaves exactly the one from
        // the next request to be counted.
        feedback.alerts.clear();
        const Outcome out = get(QStringLiteral("/api/test/reply?body=%7B%7D"));
        EXPECT_FALSE(out.reply.has_value());
        ASSERT_EQ(feedback.alerts.size(), 1u);
        const AlertRequest &a = feedback.alerts[0];
        EXPECT_EQ(a.type, AlertType::error);
        EXPECT_EQ(a.title, c.title);
        EXPECT_EQ(a.text, c.text);
        EXPECT_EQ(a.confirmText, QStringLiteral("বুঝেছি"));
        EXPECT_FALSE(a.cancelText.has_value());
        // Covers both requests of this row, because the snack bars were last cleared before the
        // first of them.
        EXPECT_THAT(feedback.snackBars, IsEmpty());
    }
}

TEST_F(HttpTest, OneOutageRaisesOneAlertUntilItIsDismissed)
{
    Settings::setInstance(TestEnv::offlineSettings());
    Connectivity::setOnline(true);
    // Leaves each alert open until the test calls dismiss(), which is the state in which a second
    // failure must stay quiet.
    feedback.keepAlertsOpen = true;
    // One tap starts two requests (a tab's list and its areas, say); both fail on one outage.
    auto both = [&] {
        // The counter lives in this lambda and the callbacks hold a reference to it, so the wait
        // for both answers has to happen before the lambda returns.
        int answered = 0;
        for (const char *path : {"/api/area/list/constituency/156", "/api/contributor/list/156"})
            Http::post(&screen, QString::fromLatin1(path), {{"token", "t"}}, nullptr, [&](Http::Reply) { ++answered; });
        EXPECT_TRUE(waitUntilCount(answered, 2));
        // Handles what may still be queued after the second answer, so that a late alert would be
        // counted too.
        QCoreApplication::processEvents();
    };
    both();
    ASSERT_EQ(feedback.alerts.size(), 1u);
    EXPECT_EQ(feedback.alerts[0].text, NoReplyText::server);

    // Dismissed: the next failure is told again, once.
    feedback.dismiss(0);
    both();
    // The dismissed alert stays in the record, so one old and one new make two. Three would mean
    // that each of the two new failures had been told.
    EXPECT_EQ(feedback.alerts.size(), 2u);
}

// Pins down the reported flag for replies that end in a message and for those that end silently.
// An error object without a known message key counts as reported, because the general text is
// shown for it. Text that breaks its declared UTF-8 gives status 0 even though the service
// answered 200.
TEST_F(HttpTest, TheCallerLearnsWhetherTheClientToldTheUser)
{
    service();
    struct Case {
        const char *name;
        QString path;
        int status;
        bool reported;
    } cases[] = {
        {"accepted", replyPath(200, "application/json", R"({"message":"ok"})"), 200, false},
        {"refused with a message", replyPath(400, "application/json", R"({"message":"না"})"), 400, true},
        {"refused without one", replyPath(500, "application/json", R"({"error":"x"})"), 500, true},
        {"refused, message not a text", replyPath(400, "application/json", R"({"message":7})"), 400, false},
        {"refused with an HTML page", replyPath(500, "text/html", "<html>500</html>"), 500, false},
        {"refused with a list", replyPath(500, "application/json", "[1]"), 500, false},
        {"not UTF-8 under a UTF-8 type", replyPath(200, "application/json; charset=utf-8", "{\"m\":\"\xff\"}"), 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        feedback.snackBars.clear();
        std::optional<Http::Response> got;
        Http::postWithStatus(&screen, c.path, {{"k", 1}}, nullptr, [&](Http::Response r) { got = std::move(r); });
        ASSERT_TRUE(waitUntilSet(got));
        QCoreApplication::processEvents();
        EXPECT_EQ(got->status, c.status);
        EXPECT_EQ(got->reported, c.reported);
        // Ties the flag to the screen: whenever it is false, nothing may have been shown, and the
        // caller is free to give a message of its own.
        EXPECT_EQ(!feedback.snackBars.empty(), c.reported);
    }
    // Refused or not, nothing is told to a screen that has gone: nothing was reported.
    std::optional<Http::Response> got;
    // The same kind of refusal that is reported with a screen in the table above, now sent with a
    // null context.
    Http::postWithStatus(nullptr, replyPath(400, "application/json", R"({"message":"না"})"), {{"k", 1}}, nullptr,
                         [&](Http::Response r) { got = std::move(r); });
    ASSERT_TRUE(waitUntilSet(got));
    EXPECT_FALSE(got->reported);
}

// With statusOnly the client judges an accepted reply by its status alone. Broken UTF-8 under a
// UTF-8 type, which otherwise ends as status 0 with an exception shown, keeps its 200 here, and
// the caller gets no value in any of the rows.
TEST_F(HttpTest, AStatusOnlyPostTakesAnAcceptedReplyWhateverItsBody)
{
    service();
    const struct {
        const char *name;
        int status;
        const char *type;
        std::string body;
    } cases[] = {
        {"not UTF-8", 200, "application/json; charset=utf-8", "\xff\xfe{"},
        {"an HTML page", 201, "text/html", "<html>ok</html>"},
        {"empty", 200, "application/json", ""},
        {"null", 201, "application/json", "null"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        feedback.alerts.clear();
        feedback.snackBars.clear();
        std::optional<Http::Response> got;
        Http::postWithStatus(&screen, replyPath(c.status, c.type, c.body), {{"k", 1}}, nullptr,
                             [&](Http::Response r) { got = std::move(r); }, {.statusOnly = true});
        ASSERT_TRUE(waitUntilSet(got));
        QCoreApplication::processEvents();
        EXPECT_EQ(got->status, c.status);
        EXPECT_FALSE(got->value.has_value());
        EXPECT_THAT(feedback.alerts, IsEmpty());
        EXPECT_THAT(feedback.snackBars, IsEmpty());
    }
}

TEST_F(HttpTest, AddressThatDoesNotParseIsATransportFailure)
{
    // As a full address the text is used without the service base in front, and its blanks keep it
    // from being an http address. The failure still arrives through the callback after the call
    // has returned, which get checks.
    const Outcome out = get(QStringLiteral("velmora version file"), {.isFullUrl = true});
    EXPECT_FALSE(out.reply.has_value());
    EXPECT_THAT(snackTexts(), ElementsAre("Exception: কোথাও একটা ভুল হচ্ছে"));
}

TEST_F(HttpTest, RedirectsAreFollowedWithinTheServiceOnly)
{
    TestService &own = service();
    TestService other;
    other.start();
    LocalSave::set(QStringLiteral("accessToken"), QStringLiteral("tok-redirect"));
    const QString within = QStringLiteral("/api/test/reply?body=%5B1%5D");
    const QString away = QString::fromStdString(other.baseUrl()) + within;

    // The target is encoded a second time, so its %5B travels as %255B and its question mark stays
    // inside the parameter. One decoding by the service gives back the path that answers [1].
    const Outcome inside = get(QStringLiteral("/api/test/redirect?to=") + QString::fromLatin1(QUrl::toPercentEncoding(within)));
    ASSERT_TRUE(inside.reply.has_value());
    EXPECT_EQ(*inside.reply, nlohmann::json::array({1}));
    ASSERT_EQ(own.requestsTo("/api/test/reply").size(), 1u);
    // The followed request is a new one to the same service and has to carry the token again.
    EXPECT_EQ(own.requestsTo("/api/test/reply")[0].header("Authorization"), "Bearer tok-redirect");

    const Outcome outside = get(QStringLiteral("/api/test/redirect?to=") + QString::fromLatin1(QUrl::toPercentEncoding(away)));
    EXPECT_FALSE(outside.reply.has_value());
    EXPECT_TRUE(other.requests().empty()) << "the token must not follow a redirect to another host";
    dropConnections();
    other.stop();
}

// The first argument of Http::get is the screen for messages, the third the receiver that the
// callback depends on. Each block removes one of them after the call and before any event is
// processed, so the reply always finds it gone.
TEST_F(HttpTest, MessagesNeedTheScreenResultsNeedTheReceiver)
{
    service();
    const QString refused = replyPath(400, "application/json", R"({"msg":"কেন্দ্র বন্ধ"})");

    // The screen goes away: the state object still gets the value, nothing is shown.
    {
        auto page = std::make_unique<QObject>();
        QObject provider;
        bool called = false;
        Http::Reply reply;
        Http::get(page.get(), refused, &provider, [&](Http::Reply r) {
            reply = std::move(r);
            called = true;
        });
        page.reset();
        ASSERT_TRUE(waitFor(called));
        EXPECT_EQ(reply, nlohmann::json({{"msg", "কেন্দ্র বন্ধ"}}));
        EXPECT_THAT(feedback.snackBars, IsEmpty());
    }
    // The receiver goes away: its callback never runs.
    {
        // The callback is expected not to run, so its flag cannot signal the end of the request.
        // The counter sees the reply arrive independently and is set up before the request is
        // sent.
        ReplyCounter counter;
        auto provider = std::make_unique<QObject>();
        bool called = false;
        Http::get(nullptr, refused, provider.get(), [&](Http::Reply) { called = true; });
        provider.reset();
        ASSERT_TRUE(counter.waitForReplies(1));
        EXPECT_FALSE(called);
    }
    // A handler that throws does not take the event loop down.
    {
        // The flag is set before the throw, so the wait still ends. The ordinary request
        // afterwards shows that both the event loop and the client go on working.
        bool called = false;
        Http::get(&screen, QStringLiteral("/api/test/reply?body=%5B%5D"), nullptr, [&](Http::Reply) {
            called = true;
            throw std::runtime_error("handler failed");
        });
        ASSERT_TRUE(waitFor(called));
        EXPECT_TRUE(get(QStringLiteral("/api/test/reply?body=%5B%5D")).reply.has_value());
    }
}

TEST_F(HttpTest, AReplyNestedAHundredThousandDeepIsNoJson)
{
    // The failure replaces the {} that the path asks for. That body would have given an empty
    // object, so an empty reply shows that the nested one was received and turned down; the log
    // line names the limit as the cause.
    service().setFailure("/api/test/reply", TestService::Failure::DeeplyNested);
    std::vector<std::string> lines;
    ApiLog::setSink([&lines](const QString &line) { lines.push_back(line.toStdString()); });
    const Outcome out = get(replyPath(200, "application/json", "{}"));
    EXPECT_EQ(out.reply, std::nullopt);
    EXPECT_THAT(feedback.snackBars, IsEmpty());
    EXPECT_THAT(feedback.alerts, IsEmpty());
    EXPECT_THAT(lines, Contains(HasSubstr("deeper than 64 levels")));
}
