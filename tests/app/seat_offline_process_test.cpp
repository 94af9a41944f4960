// The whole-country tab of the results in the program itself while the service does not
// answer (stopped, or a gateway answering 502 for it) and the network stays up: a seat
// expanded meanwhile shows its failure, and loads by itself once the service answers; the
// map's tiles, which failed too (the local service is the tile server as well), are asked
// for again by themselves.
#include "sample_users.h"
#include "support/app_process.h"
#include "support/service_return.h"
#include "test_service.h"

#include <QDir>
#include <QElapsedTimer>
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
    const std::string seatPath = "/api/result/constituency/12";

    for (const ServiceReturn::Outage outage : ServiceReturn::outages) {
        SCOPED_TRACE(ServiceReturn::nameOf(outage));
        // No tile kept from an earlier round: the map's tiles fail with the service.
        ASSERT_TRUE(QDir(home.filePath(QStringLiteral("Documents/Velmora/fmtc"))).removeRecursively());
        ServiceReturn::begin(service, outage);
        RunningApp app(env, binary(), {developmentSwitch});
        ASSERT_TRUE(app.started());
        ASSERT_TRUE(app.waitForLine(QStringLiteral("Error loading seat 12"), 30000)) << app.out().toStdString();

        // The service answers again; the reload's own request is the one logged from now.
        const qsizetype before = app.out().size();
        service.clearRequests();
        ServiceReturn::end(service, outage, port);
        ASSERT_TRUE(app.waitForLine(QStringLiteral("the expanded seat loads again"), 40000, before))
            << app.out().toStdString();
        QElapsedTimer waited;
        waited.start();
        while (service.requestsTo(seatPath).empty() && waited.elapsed() < 20000)
            app.readFor(50);
        EXPECT_EQ(service.requestsTo(seatPath).size(), 1u);
        EXPECT_TRUE(app.waitForLine(QStringLiteral("Map tiles that failed are asked for again"), 20000, before))
            << app.out().toStdString();
        EXPECT_GT(tileRequests(service), 0u);
        EXPECT_TRUE(app.running());
    }
}
