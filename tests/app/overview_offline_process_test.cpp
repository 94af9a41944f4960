// The overview map of the program itself while the service does not answer (stopped, or a
// gateway answering 502 for it) and the network stays up: the tree kept from an earlier
// visit is shown, and the screen loads again by itself once the service answers.
#include "constant/main_menu.h"
#include "sample_users.h"
#include "service/hive_box.h"
#include "support/app_process.h"
#include "support/program_outage.h"
#include "test_service.h"

#include <QElapsedTimer>
#include <QFile>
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

    QString documents(const QString &name = {}) const
    {
        return home.filePath(QStringLiteral("Documents/Velmora/") + name);
    }

    static QString binary() { return QStringLiteral(VELMORA_BUILD_DIR "/velmora"); }

    // The program opens the overview entry of the main menu.
    QProcessEnvironment environment(const QString &token = {}) const
    {
        QProcessEnvironment env = appEnvironment(home);
        env.insert(QStringLiteral("VELMORA_OPEN"), QStringLiteral("menu:") + MainMenu::overviewMapTitle);
        if (!token.isEmpty())
            env.insert(QStringLiteral("VELMORA_ACCESS_TOKEN"), token);
        return env;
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
    {
        RunningApp app(environment(QString::fromStdString(sample::userByName("contributor")->token)), binary(),
                       {developmentSwitch});
        ASSERT_TRUE(app.started());
        ASSERT_TRUE(app.waitForLine(fromService, 30000)) << app.out().toStdString();
        QElapsedTimer waited;
        waited.start();
        bool kept = false;
        while (!kept && waited.elapsed() < 10000) {
            QThread::msleep(100);
            kept = treeKept();
        }
        ASSERT_TRUE(kept) << "the tree was not stored";
    }

    for (const ServiceReturn::Outage outage : ServiceReturn::outages) {
        SCOPED_TRACE(ServiceReturn::nameOf(outage));
        ServiceReturn::runProgram(
            {.service = service,
             .port = service.port(),
             .env = environment(),
             .binary = binary(),
             .arguments = {developmentSwitch},
             .failed = storedCopy,
             .again = QStringLiteral("the overview map loads again"),
             .path = "/api/map/voterMap",
             .whileOut =
                 [](RunningApp &app) {
                     EXPECT_TRUE(app.out().contains(QStringLiteral("Error loading the overview map")))
                         << app.out().toStdString();
                     EXPECT_FALSE(app.out().contains(fromService)) << app.out().toStdString();
                 },
             .afterwards =
                 [](RunningApp &app, qsizetype from) {
                     EXPECT_TRUE(app.waitForLine(fromService, 40000, from)) << app.out().toStdString();
                 }},
            outage);
    }
}
