/*
 * Checks the identity services, which accept events only after initialize() has been given options
 * that identify the project. MemoryIdentityService keeps its events in a list the tests can
 * inspect, while LocalIdentityService appends them to a file as JSON lines. Refused options, early
 * events and failed writes are reported by throwing IdentityError. The signed-in user is separate
 * state, filled by setCurrentUser() and emptied by signOut().
 */
#include "platform/identity_service.h"

#include "platform/clock.h"
#include "support/test_env.h"

#include <QFile>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// Each call gives a complete set of options, so a test can spoil one field and know that nothing
// else is wrong.
IdentityOptions options()
{
    return TestEnv::offlineSettings().identity;
}

} // namespace

TEST(IdentityService, RefusesOptionsThatDoNotIdentifyTheProject)
{
    for (const char *missing : {"apiKey", "appId", "projectId"}) {
        IdentityOptions o = options();
        if (QByteArray(missing) == "apiKey")
            o.apiKey.clear();
        else if (QByteArray(missing) == "appId")
            o.appId = QStringLiteral("  ");
        else
            o.projectId.clear();
        // A new service for each option keeps the state of one round out of the next.
        MemoryIdentityService service;
        try {
            service.initialize(o);
            ADD_FAILURE() << missing << " accepted";
        } catch (const IdentityError &e) {
            // The message has to name the option at fault, so that a wrong setup can be put right
            // from the error alone.
            EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
        }
        EXPECT_FALSE(service.isInitialized());
    }
}

TEST(IdentityService, EventsBeforeInitialisationFail)
{
    MemoryIdentityService service;
    EXPECT_THROW(service.logEvent(QStringLiteral("app_started")), IdentityError);
    EXPECT_TRUE(service.events.empty());
    service.initialize(options());
    // The event refused earlier was not queued: after initialisation the list holds this one only.
    service.logEvent(QStringLiteral("app_started"));
    ASSERT_EQ(service.events.size(), 1u);
    EXPECT_EQ(service.events[0].name, QStringLiteral("app_started"));
}

TEST(IdentityService, LocalServiceAppendsOneJsonLinePerEvent)
{
    TestEnv env;
    // The clock is fixed so that the time written to the file can be compared exactly, down to the
    // milliseconds and the UTC mark.
    Clock::setNow(QDateTime(QDate(2026, 2, 12), QTime(9, 30), Qt::UTC));
    LocalIdentityService service(IdentityService::eventFilePath());
    service.initialize(options());
    service.logEvent(QStringLiteral("app_started"));
    service.logEvent(QStringLiteral("voter_slip_generated"), {{QStringLiteral("voterId"), QStringLiteral("১২৩")}});

    QFile file(service.eventFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 3); // two lines and the empty rest after the last break
    EXPECT_TRUE(lines[2].isEmpty());
    const auto first = nlohmann::json::parse(lines[0].toStdString());
    EXPECT_EQ(first["name"], "app_started");
    EXPECT_EQ(first["project"], "velmora-local");
    EXPECT_EQ(first["time"], "2026-02-12T09:30:00.000Z");
    EXPECT_TRUE(first["parameters"].empty());
    const auto second = nlohmann::json::parse(lines[1].toStdString());
    // Bengali digits must come through as UTF-8 unchanged, not turned into ASCII digits or
    // question marks.
    EXPECT_EQ(second["parameters"]["voterId"], "১২৩");
}

TEST(IdentityService, LocalServiceReportsAFileItCannotWrite)
{
    TestEnv env;
    // The event file's place is taken by a folder.
    QDir().mkpath(env.root() + QStringLiteral("/events.jsonl"));
    LocalIdentityService service(env.root() + QStringLiteral("/events.jsonl"));
    // Initialising succeeds although the path cannot be written; the trouble shows only when an
    // event is logged.
    service.initialize(options());
    EXPECT_THROW(service.logEvent(QStringLiteral("app_started")), IdentityError);
}

TEST(IdentityService, SignedInUserIsEmptyUntilASignInFillsIt)
{
    MemoryIdentityService service;
    EXPECT_FALSE(service.currentUser().has_value());
    service.setCurrentUser(IdentityUser{QStringLiteral("রহিম উদ্দিন"), QStringLiteral("rahim@example.org"), true,
                                        QStringLiteral("https://example.org/p.png")});
    ASSERT_TRUE(service.currentUser().has_value());
    EXPECT_EQ(service.currentUser()->displayName, QStringLiteral("রহিম উদ্দিন"));
    EXPECT_TRUE(service.currentUser()->emailVerified);
    service.signOut();
    EXPECT_FALSE(service.currentUser().has_value());
}
