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
#include <memory>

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

    // Starts the program on the overview entry of the main menu.
    std::unique_ptr<RunningApp> startOnOverview(const QString &token = {}) const
    {
        QProcessEnvironment env = appEnvironment(home);
        env.insert(QStringLiteral("VELMORA_OPEN"), QStringLiteral("menu:") + MainMenu::overviewMapTitle);
        if (!token.isEmpty())
            env.insert(QStringLiteral("VELMORA_ACCESS_TOKEN"), token);
        return std::make_unique<RunningApp>(env, QStringLiteral(VELMORA_BUILD_DIR "/velmora"),
                                            QStringList{developmentSwitch});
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
        const auto app = startOnOverview(QString::fromStdString(sample::userByName("contributor")->token));
        ASSERT_TRUE(app->started());
        ASSERT_TRUE(app->waitForLine(fromService, 30000)) << app->out().toStdString();
        QElapsedTimer waited;
        waited.start();
        bool kept = false;
        while (!kept && waited.elapsed() < 10000) {
            QThread::msleep(100);
            kept = treeKept();
        }
        ASSERT_TRUE(kept) << "the tree was not stored";
    }

    const int port = service.port();
    for (const ServiceReturn::Outage c : ServiceReturn::outages) {
        SCOPED_TRACE(ServiceReturn::nameOf(c));
        ServiceReturn::begin(service, c);
        const auto app = startOnOverview();
        ASSERT_TRUE(app->started());
        ASSERT_TRUE(app->waitForLine(storedCopy, 30000)) << app->out().toStdString();
        EXPECT_TRUE(app->out().contains(QStringLiteral("Error loading the overview map"))) << app->out().toStdString();
        EXPECT_FALSE(app->out().contains(fromService)) << app->out().toStdString();

        // The service answers again; the reload's own request is the one logged from now.
        const qsizetype before = app->out().size();
        service.clearRequests();
        ServiceReturn::end(service, c, port);
        ASSERT_TRUE(app->waitForLine(fromService, 40000, before)) << app->out().toStdString();
        EXPECT_TRUE(app->out().indexOf(QStringLiteral("the overview map loads again"), before) >= 0)
            << app->out().toStdString();
        EXPECT_EQ(service.requestsTo("/api/map/voterMap").size(), 1u);
        EXPECT_TRUE(app->running());
    }
}
