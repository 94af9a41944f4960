// The overview map of the program itself while the service does not answer (stopped, or a
// gateway answering 502 for it) and the network stays up: the tree kept from an earlier
// visit is shown, and the screen loads again by itself once the service answers.
#include "constant/main_menu.h"
#include "sample_users.h"
#include "service/hive_box.h"
#include "support/app_process.h"
#include "support/service_return.h"
#include "test_service.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

class OverviewOfflineProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        service.start();
        QFile settings(home.filePath(QStringLiteral("settings.json")));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(QByteArray::fromStdString(service.settingsJson()));
    }

    void TearDown() override
    {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(5000);
        }
    }

    QString documents(const QString &name = {}) const
    {
        return home.filePath(QStringLiteral("Documents/Velmora/") + name);
    }

    // Starts the program on the overview entry of the main menu.
    void startOnOverview(const QString &token = {})
    {
        QProcessEnvironment env = appEnvironment(home);
        env.insert(QStringLiteral("VELMORA_OPEN"), QStringLiteral("menu:") + MainMenu::overviewMapTitle);
        if (!token.isEmpty())
            env.insert(QStringLiteral("VELMORA_ACCESS_TOKEN"), token);
        out.clear();
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(VELMORA_BUILD_DIR "/velmora"), {developmentSwitch});
        ASSERT_TRUE(app.waitForStarted(10000));
    }

    // Waits until the program has printed `line` (after `from`, an offset in its output).
    bool waitForLine(const QString &line, int ms, qsizetype from = 0)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < ms) {
            out += QString::fromUtf8(app.readAllStandardOutput());
            if (out.indexOf(line, from) >= 0)
                return true;
            if (app.state() == QProcess::NotRunning)
                return false;
            app.waitForReadyRead(100);
        }
        return false;
    }

    void stop()
    {
        app.kill();
        app.waitForFinished(5000);
    }

    // Whether the box, read as the program reads it, holds the tree: a copy of its file is
    // opened, so that a frame the program is still writing does not count.
    bool treeKept() const
    {
        QTemporaryDir copy;
        const QString name = QStringLiteral("velmora_db");
        if (!QFile::copy(documents(name + QStringLiteral(".hive")), copy.filePath(name + QStringLiteral(".hive"))))
            return false;
        try {
            return HiveBox::open(copy.path(), name)->contains(QStringLiteral("treeJson"));
        } catch (const std::exception &) {
            return false;
        }
    }

    QTemporaryDir home;
    TestService service;
    QProcess app;
    QString out;
};

const QString fromService = QStringLiteral("Overview map shown: 9 divisions, 300 seats (from the service)");
const QString storedCopy = QStringLiteral("Overview map shown: 9 divisions, 300 seats (stored copy)");

} // namespace

// The service stops, or a gateway in front of it answers 502 for it; the network stays up.
// The download fails and the kept tree shows; once the service answers, the screen loads
// from it without a tap and a restart.
TEST_F(OverviewOfflineProcess, WithoutTheServiceTheStoredTreeShowsAndReloadsOnceTheServiceAnswers)
{
    // A first visit with the service keeps the tree (and the session) on this computer.
    startOnOverview(QString::fromStdString(sample::userByName("contributor")->token));
    ASSERT_TRUE(waitForLine(fromService, 30000)) << out.toStdString();
    QElapsedTimer waited;
    waited.start();
    bool kept = false;
    while (!kept && waited.elapsed() < 10000) {
        QThread::msleep(100);
        kept = treeKept();
    }
    stop();
    ASSERT_TRUE(kept) << "the tree was not stored";

    const int port = service.port();
    for (const ServiceReturn::Outage c : ServiceReturn::outages) {
        SCOPED_TRACE(ServiceReturn::nameOf(c));
        ServiceReturn::begin(service, c);
        startOnOverview();
        ASSERT_TRUE(waitForLine(storedCopy, 30000)) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("Error loading the overview map"))) << out.toStdString();
        EXPECT_FALSE(out.contains(fromService)) << out.toStdString();

        // The service answers again; the reload's own request is the one logged from now.
        const qsizetype before = out.size();
        service.clearRequests();
        ServiceReturn::end(service, c, port);
        ASSERT_TRUE(waitForLine(fromService, 40000, before)) << out.toStdString();
        EXPECT_TRUE(out.indexOf(QStringLiteral("the overview map loads again"), before) >= 0) << out.toStdString();
        EXPECT_EQ(service.requestsTo("/api/map/voterMap").size(), 1u);
        EXPECT_EQ(app.state(), QProcess::Running);
        stop();
    }
}
