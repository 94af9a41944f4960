/*
 * Tests the enrolment PIN check end to end: splitting and trimming the typed text, the request
 * that is sent, and whether the outcome is a form or an alert. The fixture registers the
 * providers, pushes a screen and installs form factories that write down what they were asked to
 * open, while a recording feedback object collects alerts. Tests then choose a backend, either the
 * local sample service, a raw socket server with a fixed status, or nothing reachable, and run a
 * check through doEnroll. Settings, the stored token, the log sink and the request timeout are
 * shared state, so a backend and token must be in place before the check starts.
 */
#include "provider/provider_more_option.h"

#include "api/api_config.h"
#include "api/api_log.h"
#include "api/http.h"
#include "platform/connectivity.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "sample_enrolment.h"
#include "sample_users.h"
#include "service/feedback.h"
#include "service/local_save.h"
#include "service/navigation.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "support/widget_env.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// A bare HTTP server on the loopback that answers every request with one status, or
// closes the connection without a word; counts connections and keeps the requests.
class RawServer : public QObject
{
public:
    explicit RawServer(int status) : m_status(status)
    {
        // One signal may stand for several waiting connections, so the queue is drained until it
        // returns null.
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                ++connections;
                s->setParent(this);
                // TCP may deliver a request in pieces, so each socket gathers its bytes in its own
                // buffer, which is freed when the socket is destroyed.
                auto *buffer = new QByteArray;
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
                    buffer->append(s->readAll());
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const QByteArray head = buffer->left(end).toLower();
                    // The head was lowercased, so the header is found however the client spells
                    // it. The 15 skipped characters are the length of "content-length:", and a
                    // request without that header counts as having no body.
                    const qsizetype at = head.indexOf("content-length:");
                    const int length = at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toInt();
                    // The 4 is the blank line that ends the head. With a head of 100 bytes and a
                    // body of 31, nothing is answered until 135 bytes have arrived.
                    if (buffer->size() < end + 4 + length)
                        return;
                    requests.append(*buffer);
                    // Emptied before replying, because the connection stays open after a normal
                    // reply and a second request on it must start from an empty buffer.
                    buffer->clear();
                    // Status 0 means hang up: the request is already recorded, but the client gets
                    // no reply.
                    if (m_status == 0) {
                        s->abort();
                        return;
                    }
                    // The declared length of 2 matches the body "{}", so the client knows where
                    // the reply ends without the connection being closed.
                    s->write("HTTP/1.1 " + QByteArray::number(m_status) +
                             " X\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
                    s->flush();
                });
                QObject::connect(s, &QObject::destroyed, [buffer] { delete buffer; });
            }
        });
        // No port is given, so the system picks a free one; base() reads it back.
        m_server.listen(QHostAddress::LocalHost);
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

    int connections = 0;
    // Complete requests only, head and body together, in order of arrival.
    QList<QByteArray> requests;

private:
    QTcpServer m_server;
    int m_status;
};

class ProviderMoreOptionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppRoot::reset();
        AppRoot::registerProvider<ProviderAuth>();
        AppRoot::registerProvider<ProviderMoreOption>();
        // The factories capture this fixture, so TearDown has to replace them before the fixture
        // is gone.
        ProviderMoreOption::setScreens({
            .contributorForm = [this](const QString &pin) { return makeForm(QStringLiteral("contributor"), pin); },
            .agentForm = [this](const QString &pin) { return makeForm(QStringLiteral("agent"), pin); },
            .pinField = {},
        });
        screen = new QWidget;
        screen->setObjectName(QStringLiteral("MoreOptions"));
        screens.stack()->push(screen);
        WidgetEnv::settle();
    }
    void TearDown() override
    {
        ProviderMoreOption::setScreens({});
        screens.window.reset();
        WidgetEnv::settle();
        AppRoot::reset();
    }

    QObject *makeForm(const QString &kind, const QString &pin)
    {
        // Leaves one entry per opened form, such as "contributor:7390156", which shows both the
        // factory chosen and the text it received.
        forms.append(kind + QLatin1Char(':') + pin);
        auto *w = new QWidget;
        w->setObjectName(QStringLiteral("form"));
        return w;
    }

    // Signs in as a sample user of the local service.
    void signInAs(const char *name)
    {
        // No sign-in request is made: the token goes straight into local storage and the user id
        // into the auth provider, the two things the tests later find in the request.
        const auto *user = sample::userByName(name);
        LocalSave::set(QStringLiteral("accessToken"), QString::fromStdString(user->token));
        AppRoot::read<ProviderAuth>().setUserId(user->userId);
    }

    // Runs one check and waits for its outcome.
    void enroll(const QString &pin, const QString &role)
    {
        bool done = false;
        AppRoot::read<ProviderMoreOption>().doEnroll(screen, pin, role, [&] { done = true; });
        // The callback is expected for every outcome, success or not. A fatal failure here leaves
        // only this helper, so the calling test carries on with its next line.
        ASSERT_TRUE(waitUntil([&] { return done; }, 10000));
    }

    std::vector<TestService::Request> pinRequests(const std::string &role) const
    {
        return env.service->requestsTo("/api/role/" + role + "/pin");
    }

    TestEnv env;
    WidgetEnv screens;
    RecordingFeedback feedback; // after the window, so that it is the presenter in force
    QWidget *screen = nullptr;
    QStringList forms;
};

} // namespace

// The last three characters are the seat and whatever precedes them is the PIN. Text of three
// characters or fewer has nothing to split, so both parts return it whole: "157" gives "157"
// twice, while "7157" gives "7" and "157".
TEST(EnrolmentPinText, PinAndSeatPartsByLength)
{
    struct Case {
        QString text;
        QString pin;
        QString seat;
    };
    const std::vector<Case> cases = {
        {QString(), QString(), QString()},
        {QStringLiteral("7"), QStringLiteral("7"), QStringLiteral("7")},
        {QStringLiteral("73"), QStringLiteral("73"), QStringLiteral("73")},
        {QStringLiteral("157"), QStringLiteral("157"), QStringLiteral("157")},
        {QStringLiteral("7157"), QStringLiteral("7"), QStringLiteral("157")},
        {QStringLiteral("7390157"), QStringLiteral("7390"), QStringLiteral("157")},
        {QStringLiteral("73 0157"), QStringLiteral("73 0"), QStringLiteral("157")},
        // Bangla digits are characters like any other.
        {QStringLiteral("৭৩৯০১৫৭"), QStringLiteral("৭৩৯০"), QStringLiteral("১৫৭")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ProviderMoreOption::pinPart(c.text), c.pin) << c.text.toStdString();
        EXPECT_EQ(ProviderMoreOption::seatPart(c.text), c.seat) << c.text.toStdString();
    }
}

TEST(EnrolmentPinText, TrimsUnicodeBlanksAndTheByteOrderMarkAtTheEndsOnly)
{
    EXPECT_EQ(ProviderMoreOption::trimPin(QStringLiteral("  7390156 ")), QStringLiteral("7390156"));
    // The byte order mark is not a Unicode space, so ordinary whitespace trimming would leave it
    // in place. The blank inside "73 90" must survive.
    EXPECT_EQ(ProviderMoreOption::trimPin(QStringLiteral("\uFEFF\u00A0\t73 90\u3000\u2009\n")), QStringLiteral("73 90"));
    EXPECT_EQ(ProviderMoreOption::trimPin(QStringLiteral(" \uFEFF ")), QString());
}

TEST_F(ProviderMoreOptionTest, AcceptedContributorPinOpensTheFormWithTheWholeText)
{
    env.startService();
    signInAs("contributor");
    QStringList logged;
    // The sink writes into a local list, so it is removed right after the check, before that list
    // goes out of scope.
    ApiLog::setSink([&](const QString &line) { logged.append(line); });
    enroll(QStringLiteral("7390156"), ProviderMoreOption::contributorRole);
    ApiLog::setSink({});

    const auto sent = pinRequests("contributor");
    ASSERT_EQ(sent.size(), 1u);
    const auto body = nlohmann::json::parse(sent[0].body);
    // Comparing the whole object also rules out extra fields and requires userId to be a number.
    // Only "7390" is sent, yet the form below receives all of "7390156".
    EXPECT_EQ(body, (nlohmann::json{{"userId", 2045}, {"pin", "7390"}}));
    EXPECT_FALSE(body.contains("token"));
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer " + sample::userByName("contributor")->token);
    EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
    EXPECT_EQ(forms, QStringList{QStringLiteral("contributor:7390156")});
    EXPECT_EQ(screens.stack()->top()->objectName(), QStringLiteral("form"));
    EXPECT_TRUE(feedback.alerts.empty());
    // The token travels in the Authorization header but must not turn up in any log line.
    for (const QString &line : logged)
        EXPECT_FALSE(line.contains(QString::fromStdString(sample::userByName("contributor")->token)));
}

TEST_F(ProviderMoreOptionTest, AcceptedAgentPinOpensTheAgentForm)
{
    env.startService();
    signInAs("agent");
    // The sample PIN is "4521", so the typed text becomes "4521194" and the seat part is "194".
    enroll(QString::fromLatin1(sample::agentPin) + QStringLiteral("194"), ProviderMoreOption::agentRole);
    ASSERT_EQ(pinRequests("agent").size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(pinRequests("agent")[0].body)["userId"], 3310);
    EXPECT_EQ(forms, QStringList{QStringLiteral("agent:4521194")});
}

TEST_F(ProviderMoreOptionTest, RefusedPinShowsTheWrongPinAlert)
{
    env.startService();
    signInAs("contributor");
    // The agent's PIN is not the contributor's.
    enroll(QStringLiteral("4521157"), ProviderMoreOption::contributorRole);
    EXPECT_TRUE(forms.isEmpty());
    ASSERT_EQ(feedback.alerts.size(), 1u);
    EXPECT_EQ(feedback.alerts[0].type, AlertType::error);
    EXPECT_EQ(feedback.alerts[0].title, QStringLiteral("দুঃখিত"));
    EXPECT_EQ(feedback.alerts[0].text, QStringLiteral("পিন কোড ভূল হয়েছে"));
    EXPECT_TRUE(feedback.snackBars.empty());
}

TEST_F(ProviderMoreOptionTest, StatusDecidesBetweenFormWrongPinSignInAndServerTrouble)
{
    const QString wrongPin = ProviderMoreOption::wrongPinText;
    const QString signInAgain = ProviderMoreOption::signInAgainText;
    const QString server = NoReplyText::server;
    struct Case {
        int status;
        QString alert; // empty: the form opens
    };
    // Being a 2xx status is not enough: 200 and 201 open the form, but 204 counts as server
    // trouble. Among the 4xx codes, 401 asks for a new sign-in, and 408 and 429 are treated like
    // the 5xx ones instead of as a wrong PIN.
    const Case cases[] = {
        {200, {}},          {201, {}},           {400, wrongPin},    {403, wrongPin},
        {404, wrongPin},    {422, wrongPin},     {401, signInAgain}, {408, server},
        {429, server},      {500, server},       {503, server},      {204, server},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        RawServer raw(c.status);
        Settings s = TestEnv::offlineSettings();
        s.serviceBaseUrl = raw.base();
        Settings::setInstance(s);
        // RawServer never looks at the token, but without a stored one the check would stop before
        // sending anything.
        LocalSave::set(QStringLiteral("accessToken"), QStringLiteral("tok"));
        // The fixture lives through the whole table, so leftovers from the previous status would
        // spoil the counts below.
        forms.clear();
        feedback.alerts.clear();
        enroll(QStringLiteral("1234001"), ProviderMoreOption::agentRole);
        EXPECT_EQ(forms.size(), c.alert.isEmpty() ? 1 : 0);
        if (c.alert.isEmpty()) {
            EXPECT_TRUE(feedback.alerts.empty());
            continue;
        }
        ASSERT_EQ(feedback.alerts.size(), 1u);
        EXPECT_EQ(feedback.alerts[0].text, c.alert);
        EXPECT_EQ(feedback.alerts[0].type, AlertType::error);
        EXPECT_TRUE(feedback.snackBars.empty());
    }
}

TEST_F(ProviderMoreOptionTest, ServiceDownSaysTheServerCannotBeReached)
{
    Settings::setInstance(TestEnv::offlineSettings());
    LocalSave::set(QStringLiteral("accessToken"), QStringLiteral("tok"));
    enroll(QStringLiteral("7390156"), ProviderMoreOption::contributorRole);
    ASSERT_EQ(feedback.alerts.size(), 1u);
    EXPECT_EQ(feedback.alerts[0].title, NoReplyText::serverTitle);
    EXPECT_EQ(feedback.alerts[0].text, NoReplyText::server);
    EXPECT_TRUE(feedback.snackBars.empty());
    EXPECT_TRUE(forms.isEmpty());
}

TEST_F(ProviderMoreOptionTest, WithoutAStoredTokenNothingIsSentAndTheUserIsToldToSignInAgain)
{
    env.startService();
    // The service is running and signInAs was not called, so the empty request list shows that the
    // check stopped by itself and not for want of a server.
    enroll(QStringLiteral("7390156"), ProviderMoreOption::contributorRole);
    EXPECT_TRUE(pinRequests("contributor").empty());
    ASSERT_EQ(feedback.alerts.size(), 1u);
    EXPECT_EQ(feedback.alerts[0].text, ProviderMoreOption::signInAgainText);
}

TEST_F(ProviderMoreOptionTest, ADroppedConnectionIsNotSentAgain)
{
    RawServer server(0);
    Settings s = TestEnv::offlineSettings();
    s.serviceBaseUrl = server.base();
    Settings::setInstance(s);
    LocalSave::set(QStringLiteral("accessToken"), QStringLiteral("tok"));
    enroll(QStringLiteral("7390156"), ProviderMoreOption::contributorRole);
    // The two counts cover different retries: a repeat on the same connection and a repeat over a
    // new one.
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.connections, 1);
    ASSERT_EQ(feedback.alerts.size(), 1u);
    EXPECT_EQ(feedback.alerts[0].text, NoReplyText::server);
}

TEST_F(ProviderMoreOptionTest, ClosedScreenGetsNeitherFormNorAlert)
{
    for (const bool accepted : {true, false}) {
        // The first pass starts the service and the second reuses it.
        auto &service = env.service ? *env.service : env.startService();
        // Holding the reply back for 400 ms leaves the check still waiting when the screen is
        // removed below.
        service.setFailure("/api/role/", TestService::Failure::SlowHeaders, 400);
        signInAs("contributor");
        forms.clear();
        feedback.alerts.clear();
        bool done = false;
        AppRoot::read<ProviderMoreOption>().doEnroll(
            screen, accepted ? QStringLiteral("7390156") : QStringLiteral("0000157"),
            ProviderMoreOption::contributorRole, [&] { done = true; });
        screens.stack()->remove(screen);
        WidgetEnv::settle();
        // The completion callback must still run although the screen is gone; only the form and
        // the alert are dropped. The passes cover an accepted PIN, "7390", and a refused one,
        // "0000".
        ASSERT_TRUE(waitUntil([&] { return done; }, 10000));
        EXPECT_TRUE(forms.isEmpty());
        EXPECT_TRUE(feedback.alerts.empty());
        // The next pass needs a live screen to hand to doEnroll.
        screen = new QWidget;
        screens.stack()->push(screen);
        WidgetEnv::settle();
    }
}

TEST_F(ProviderMoreOptionTest, TheCheckHasTheClientsTimeLimit)
{
    env.startService().setFailure("/api/role/", TestService::Failure::SlowHeaders, 1500);
    signInAs("contributor");
    // The limit of 200 ms runs out well before the 1500 ms delay, so the check ends as server
    // trouble. The limit is shared, so it is restored before the assertions, one of which could
    // end the test early.
    ApiConfig::setRequestTimeout(std::chrono::milliseconds(200));
    enroll(QStringLiteral("7390156"), ProviderMoreOption::contributorRole);
    ApiConfig::resetRequestTimeout();
    ASSERT_EQ(feedback.alerts.size(), 1u);
    EXPECT_EQ(feedback.alerts[0].text, NoReplyText::server);
    EXPECT_TRUE(forms.isEmpty());
}
