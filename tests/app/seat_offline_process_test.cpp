// The whole-country tab of the results in the program itself while the service does not
// answer (stopped, or a gateway answering 502 for it) and the network stays up: a seat
// expanded meanwhile shows its failure, and loads by itself once the service answers; the
// map's tiles, which failed too (the local service is the tile server as well), are asked
// for again by themselves.
#include "sample_users.h"
#include "support/app_process.h"
#include "support/program_outage.h"
#include "test_service.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString binary()
{
    return QStringLiteral(VELMORA_BUILD_DIR "/velmora");
}

size_t tileRequests(const TestService &service)
{
    size_t n = 0;
    for (const TestService::Request &r : service.requests())
        n += r.path.starts_with("/tiles/");
    return n;
}

} // namespace

TEST(SeatOfflineProcess, AnExpandedSeatLoadsByItselfOnceTheServiceAnswers)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    TestService service;
    service.start();
    const int port = service.port();
    QFile settings(home.filePath(QStringLiteral("settings.json")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(QByteArray::fromStdString(service.settingsJson()));
    settings.close();
    QProcessEnvironment env = appEnvironment(home);
    // A contributor: the first start keeps the session on this computer, later ones use it.
    env.insert(QStringLiteral("VELMORA_ACCESS_TOKEN"), QString::fromStdString(sample::userByName("contributor")->token));
    {
        QProcess first;
        first.setProcessEnvironment(env);
        first.start(binary(), {developmentSwitch, QStringLiteral("--screenshot"), home.filePath(QStringLiteral("first.png"))});
        ASSERT_TRUE(first.waitForFinished(20000));
        ASSERT_TRUE(QString::fromUtf8(first.readAllStandardOutput()).contains(QStringLiteral("screen: Home")));
    }
    env.insert(QStringLiteral("VELMORA_OPEN"), QStringLiteral("seat:12"));

    for (const ServiceReturn::Outage outage : ServiceReturn::outages) {
        SCOPED_TRACE(ServiceReturn::nameOf(outage));
        // No tile kept from an earlier round: the map's tiles fail with the service.
        ASSERT_TRUE(QDir(home.filePath(QStringLiteral("Documents/Velmora/fmtc"))).removeRecursively());
        ServiceReturn::runProgram(
            {.service = service,
             .port = port,
             .env = env,
             .binary = binary(),
             .arguments = {developmentSwitch},
             .failed = QStringLiteral("Error loading seat 12"),
             .again = QStringLiteral("the expanded seat loads again"),
             .path = "/api/result/constituency/12",
             .afterwards =
                 [&](RunningApp &app, qsizetype from) {
                     EXPECT_TRUE(app.waitForLine(QStringLiteral("Map tiles that failed are asked for again"), 20000,
                                                 from))
                         << app.out().toStdString();
                     // They are sent after that line, each when the map asks for it.
                     EXPECT_TRUE(app.readUntil([&] { return tileRequests(service) > 0; }, 20000))
                         << app.out().toStdString();
                 }},
            outage);
    }
}
