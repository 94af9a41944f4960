// The program itself, started as users start it: the start-up order leaves its files
// behind, and a second instance stops with a message instead of ending silently.
#include "platform/file_lock.h"
#include "platform/single_instance.h"
#include "sample_users.h"
#include "support/app_process.h"
#include "support/hive_bytes.h"
#include "test_service.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QThread>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Outcome {
    int exitCode = -1;
    bool finished = false;
    QString out;
    QString err;
};

class VelmoraProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(QFileInfo::exists(binary())) << binary().toStdString();
        service.start();
        QFile settings(home.filePath(QStringLiteral("settings.json")));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(QByteArray::fromStdString(service.settingsJson()));
    }

    static QString binary() { return QStringLiteral(VELMORA_BUILD_DIR "/velmora"); }
    QString documents(const QString &name = {}) const
    {
        return home.filePath(QStringLiteral("Documents/Velmora/") + name);
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = appEnvironment(home);
        for (auto it = extraEnv.cbegin(); it != extraEnv.cend(); ++it)
            env.insert(it.key(), it.value());
        return env;
    }

    Outcome run(const QStringList &arguments)
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(binary(), arguments);
        Outcome r;
        r.finished = process.waitForFinished(20000);
        if (!r.finished)
            process.kill();
        r.exitCode = process.exitCode();
        r.out = QString::fromUtf8(process.readAllStandardOutput());
        r.err = QString::fromUtf8(process.readAllStandardError());
        return r;
    }

    // Starts the app and leaves it running; the caller ends it. A token is taken only in a
    // development run, so one given makes it that.
    void start(QProcess &process, const QStringList &arguments = {}, const QString &token = {})
    {
        QProcessEnvironment env = environment();
        if (!token.isEmpty())
            env.insert(QStringLiteral("VELMORA_ACCESS_TOKEN"), token);
        process.setProcessEnvironment(env);
        process.start(binary(), token.isEmpty() ? arguments : QStringList{developmentSwitch} + arguments);
        ASSERT_TRUE(process.waitForStarted(10000));
    }

    // Waits (up to 20 s) until `path` has been asked for, while the app keeps running.
    bool waitForRequest(QProcess &process, const std::string &path)
    {
        for (int i = 0; i < 400; ++i) {
            if (!service.requestsTo(path).empty())
                return true;
            if (process.waitForFinished(50))
                return false;
        }
        return false;
    }

    static void stop(QProcess &process)
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    QString appData(const QString &name = {}) const
    {
        return home.filePath(QStringLiteral(".local/share/Velmora/") + name);
    }

    QTemporaryDir home;
    TestService service;
    QMap<QString, QString> extraEnv;
};

} // namespace

TEST_F(VelmoraProcess, StartsInOrderAndLeavesItsFilesBehind)
{
    const QString shot = home.filePath(QStringLiteral("shot.png"));
    const Outcome r = run({QStringLiteral("--screenshot"), shot});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("\x1b[36m---- Velmora | " VELMORA_VERSION " | "))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("\x1b[0m")));
    EXPECT_TRUE(QFileInfo::exists(documents(QStringLiteral("velmora_db.hive"))));
    EXPECT_TRUE(QFileInfo::exists(documents(QStringLiteral("velmora_db.lock"))));
    EXPECT_TRUE(QFileInfo(documents(QStringLiteral("fmtc/mapStore"))).isDir());

    QFile events(home.filePath(QStringLiteral(".local/share/Velmora/analytics_events.jsonl")));
    ASSERT_TRUE(events.open(QIODevice::ReadOnly)) << events.fileName().toStdString();
    EXPECT_TRUE(events.readAll().contains("\"name\":\"app_started\""));
    EXPECT_FALSE(QImage(shot).isNull());
}

// VELMORA_OPEN reaches a screen past the signed-in user's rules (a visitor may not open a
// centre's list) and makes the centre's file: a normal start never follows it, only one
// with the development switch, as scripts/run and these tests start the program.
TEST_F(VelmoraProcess, ANormalStartOpensNothingVelmoraOpenNames)
{
    // A visitor's session is kept first (a normal start would not take the token either).
    extraEnv.insert(QStringLiteral("VELMORA_ACCESS_TOKEN"), QString::fromStdString(sample::userByName("visitor")->token));
    const Outcome signIn = run({developmentSwitch, QStringLiteral("--screenshot"), home.filePath(QStringLiteral("signin.png"))});
    ASSERT_TRUE(signIn.finished);
    ASSERT_TRUE(signIn.out.contains(QStringLiteral("screen: Home\n"))) << signIn.out.toStdString();
    extraEnv.insert(QStringLiteral("VELMORA_OPEN"), QStringLiteral("voter:5011:501100004"));
    const QString centreFile = documents(QStringLiteral("center_5011.sqlite"));

    const Outcome normal = run({QStringLiteral("--screenshot"), home.filePath(QStringLiteral("normal.png"))});
    ASSERT_TRUE(normal.finished);
    ASSERT_EQ(normal.exitCode, 0) << normal.err.toStdString();
    EXPECT_TRUE(normal.out.contains(QStringLiteral("screen: Home\n"))) << normal.out.toStdString();
    EXPECT_FALSE(normal.out.contains(QStringLiteral("page: "))) << normal.out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(centreFile));

    const Outcome development =
        run({developmentSwitch, QStringLiteral("--screenshot"), home.filePath(QStringLiteral("development.png"))});
    ASSERT_TRUE(development.finished);
    EXPECT_FALSE(development.out.contains(QStringLiteral("screen: Home\n"))) << development.out.toStdString();
    // The centre's list, or the voter's details once the list has loaded, for a visitor.
    // (Its file is no sign: a picture taken while the first download still runs quits the
    // program, and a first download that ends without rows leaves no file.)
    EXPECT_TRUE(development.out.contains(QStringLiteral("page: VoterListChild\n")) ||
                development.out.contains(QStringLiteral("page: VoterDetails\n")))
        << development.out.toStdString();
}

// VELMORA_ACCESS_TOKEN signs in as whoever it names, holding start-up until the service has
// answered: a normal start takes none, neither where no token is stored nor over the stored
// one, says so in the log and never prints the token.
TEST_F(VelmoraProcess, ANormalStartTakesNoAccessTokenFromTheEnvironment)
{
    const QString contributor = QString::fromStdString(sample::userByName("contributor")->token);
    const QString admin = QString::fromStdString(sample::userByName("admin")->token);
    const QString ignored = QStringLiteral("VELMORA_ACCESS_TOKEN is taken only in a development run; ignored");
    const QString contributorShown = QStringLiteral("user: ফারহানা আক্তার (ROLE_CONTRIBUTOR)");
    const auto stored = [this] {
        QFile f(appData(QStringLiteral("credentials_fallback.json")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    const auto shot = [this] { return QStringList{QStringLiteral("--screenshot"), home.filePath(QStringLiteral("shot.png"))}; };

    extraEnv.insert(QStringLiteral("VELMORA_ACCESS_TOKEN"), contributor);
    const Outcome none = run(shot());
    ASSERT_TRUE(none.finished);
    ASSERT_EQ(none.exitCode, 0) << none.err.toStdString();
    EXPECT_TRUE(none.out.contains(QStringLiteral("screen: SignIn\n"))) << none.out.toStdString();
    EXPECT_TRUE(none.out.contains(ignored)) << none.out.toStdString();
    EXPECT_FALSE(none.out.contains(contributor) || none.err.contains(contributor)) << "the token was printed";
    EXPECT_TRUE(service.requestsTo("/api/auth/user").empty()) << "start-up asked the service about the token";
    EXPECT_FALSE(stored().contains(contributor));

    // A development run takes it.
    const Outcome development = run(QStringList{developmentSwitch} + shot());
    ASSERT_TRUE(development.finished);
    EXPECT_TRUE(development.out.contains(contributorShown)) << development.out.toStdString();
    ASSERT_TRUE(stored().contains(contributor));

    // Another user's token in a normal start replaces nothing.
    extraEnv.insert(QStringLiteral("VELMORA_ACCESS_TOKEN"), admin);
    const Outcome other = run(shot());
    ASSERT_TRUE(other.finished);
    EXPECT_TRUE(other.out.contains(QStringLiteral("screen: Home\n"))) << other.out.toStdString();
    EXPECT_TRUE(other.out.contains(contributorShown)) << other.out.toStdString();
    EXPECT_TRUE(other.out.contains(ignored)) << other.out.toStdString();
    EXPECT_FALSE(other.out.contains(admin) || other.err.contains(admin)) << "the token was printed";
    EXPECT_TRUE(stored().contains(contributor));
    EXPECT_FALSE(stored().contains(admin));
}

TEST_F(VelmoraProcess, ADamagedBoxIsMovedAsideAndTheAppReachesItsFirstScreen)
{
    // A frame with a correct checksum but a value type the format does not define: today's
    // readers refuse it, so every start would fail on it.
    ASSERT_TRUE(QDir().mkpath(documents()));
    const QByteArray frame = hive_bytes::frame(hive_bytes::textKey("k") + hive_bytes::fromHex("0d"));
    QFile box(documents(QStringLiteral("velmora_db.hive")));
    ASSERT_TRUE(box.open(QIODevice::WriteOnly));
    box.write(frame);
    box.close();

    const QString shot = home.filePath(QStringLiteral("shot.png"));
    const Outcome r = run({QStringLiteral("--screenshot"), shot});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(QImage(shot).isNull()) << "the first screen was shown";
    const QStringList kept = QDir(documents()).entryList({QStringLiteral("velmora_db.damaged-*.hive")});
    ASSERT_EQ(kept.size(), 1) << r.err.toStdString();
    QFile keptFile(documents(kept[0]));
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(keptFile.readAll(), frame);
    EXPECT_TRUE(r.err.contains(QStringLiteral("kept as"))) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(documents(QStringLiteral("velmora_db.hive"))));

    // The next start opens the new box without setting anything aside again.
    const Outcome again = run({QStringLiteral("--screenshot"), shot});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(QDir(documents()).entryList({QStringLiteral("velmora_db.damaged-*")}).size(), 1);
}

TEST_F(VelmoraProcess, ASecondInstanceStopsWithAMessage)
{
    ASSERT_TRUE(QDir().mkpath(documents()));
    FileLock firstInstance;
    ASSERT_TRUE(firstInstance.tryLock(documents(QStringLiteral("velmora_db.lock"))));
    const Outcome r = run({});
    ASSERT_TRUE(r.finished) << "the second instance kept running";
    EXPECT_NE(r.exitCode, 0);
    // A Bangla first line for the worker, the technical detail below it.
    // (Qt may print its own warnings before ours.)
    const QString ours = r.err.mid(r.err.indexOf(QStringLiteral("velmora: ")));
    const QString firstLine = ours.section(QLatin1Char('\n'), 0, 0);
    EXPECT_TRUE(firstLine.contains(QStringLiteral("আগে থেকেই চালু আছে"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("locked by another process"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("already running"))) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(documents(QStringLiteral("fmtc"))));
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(VelmoraProcess, WithTheServiceDownAStoredTokenStillReachesHome)
{
    // A first start as a contributor keeps the session's areas on this computer.
    extraEnv.insert(QStringLiteral("VELMORA_ACCESS_TOKEN"), QStringLiteral("vlm-contributor-8b24f06e15"));
    const QString shot = home.filePath(QStringLiteral("online.png"));
    const Outcome online = run({developmentSwitch, QStringLiteral("--screenshot"), shot});
    ASSERT_TRUE(online.finished);
    ASSERT_EQ(online.exitCode, 0) << online.err.toStdString();
    EXPECT_TRUE(online.out.contains(QStringLiteral("screen: Home"))) << online.out.toStdString();
    EXPECT_TRUE(online.out.contains(QStringLiteral("snack bar: স্বাগতম: ফারহানা আক্তার"))) << online.out.toStdString();
    ASSERT_EQ(service.requestsTo("/api/user/profile/2045").size(), 1u);

    // Then the service goes away; the token stays stored.
    service.stop();
    extraEnv.clear();
    const Outcome offline = run({QStringLiteral("--screenshot"), home.filePath(QStringLiteral("offline.png"))});
    ASSERT_TRUE(offline.finished);
    EXPECT_EQ(offline.exitCode, 0) << offline.err.toStdString();
    EXPECT_TRUE(offline.out.contains(QStringLiteral("screen: Home"))) << offline.out.toStdString();
    EXPECT_TRUE(offline.out.contains(QStringLiteral("snack bar: সার্ভার ডাউন হয়েছে: অ্যাপ অফলাইন মোডে চলছে...")))
        << offline.out.toStdString();
    EXPECT_TRUE(offline.out.contains(QStringLiteral("contributor areas: 2"))) << offline.out.toStdString();
}

TEST_F(VelmoraProcess, AContributorStartingWithoutTheServiceKeepsTheirRoleAndReloadsOnceItAnswers)
{
    // A first start as a contributor keeps the session on this computer.
    extraEnv.insert(QStringLiteral("VELMORA_ACCESS_TOKEN"), QStringLiteral("vlm-contributor-8b24f06e15"));
    const Outcome online = run({developmentSwitch, QStringLiteral("--screenshot"), home.filePath(QStringLiteral("online.png"))});
    ASSERT_EQ(online.exitCode, 0) << online.err.toStdString();
    ASSERT_TRUE(online.out.contains(QStringLiteral("screen: Home"))) << online.out.toStdString();
    extraEnv.clear();

    // Stopped: the worker's own menu, name and centres.
    const int port = service.port();
    service.stop();
    const Outcome offline = run({QStringLiteral("--screenshot"), home.filePath(QStringLiteral("offline.png"))});
    ASSERT_EQ(offline.exitCode, 0) << offline.err.toStdString();
    EXPECT_TRUE(offline.out.contains(QStringLiteral("screen: Home"))) << offline.out.toStdString();
    EXPECT_TRUE(offline.out.contains(QStringLiteral("user: ফারহানা আক্তার (ROLE_CONTRIBUTOR)"))) << offline.out.toStdString();
    EXPECT_TRUE(offline.out.contains(QStringLiteral("contributor areas: 2"))) << offline.out.toStdString();
    const QString menu = offline.out.section(QStringLiteral("menu: "), 1).section(QLatin1Char('\n'), 0, 0);
    EXPECT_TRUE(menu.contains(QStringLiteral("সেবা"))) << offline.out.toStdString();

    // Started again while the app runs on the kept session (its root answering 503 until
    // then, so the app is seen asking): the session loads from it without a restart.
    service.start("127.0.0.1", port);
    service.clearRequests();
    service.setFailure("/", TestService::Failure::Unavailable);
    QProcess app;
    start(app);
    ASSERT_TRUE(waitForRequest(app, "/")) << app.readAllStandardError().toStdString();
    EXPECT_FALSE(app.waitForFinished(1000));
    EXPECT_TRUE(service.requestsTo("/api/auth/user").empty()) << "the kept session is the session meanwhile";
    service.clearFailures();
    const bool reloaded = waitForRequest(app, "/api/user/profile/2045");
    EXPECT_EQ(service.requestsTo("/api/auth/user").size(), 1u);
    EXPECT_EQ(app.state(), QProcess::Running) << "no restart";
    stop(app);
    EXPECT_TRUE(reloaded) << app.readAllStandardError().toStdString();
}

TEST_F(VelmoraProcess, AGarbageTokenWithTheServiceStoppedStaysAtSignInAndIsNotStored)
{
    service.stop();
    extraEnv.insert(QStringLiteral("VELMORA_ACCESS_TOKEN"), QStringLiteral("garbage-7c1d"));
    const Outcome r = run({developmentSwitch, QStringLiteral("--screenshot"), home.filePath(QStringLiteral("signin.png"))});
    ASSERT_TRUE(r.finished);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("screen: SignIn"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("sign-in notice: সার্ভারের সাথে এখন যোগাযোগ করা যাচ্ছে না।")))
        << r.out.toStdString();
    // Nothing stored: neither in the credentials nor in the box.
    for (const QString &file : {appData(QStringLiteral("credentials_fallback.json")), documents(QStringLiteral("velmora_db.hive"))}) {
        QFile f(file);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = f.readAll();
            EXPECT_FALSE(bytes.contains("garbage-7c1d")) << file.toStdString();
            EXPECT_FALSE(bytes.contains("sessionUser")) << file.toStdString();
        }
    }
}

TEST_F(VelmoraProcess, ASecondStartRaisesTheRunningWindowAndEndsQuietly)
{
    QProcess first;
    first.setProcessEnvironment(environment());
    first.start(binary(), {});
    ASSERT_TRUE(first.waitForStarted(10000));
    // The first one is ready once its socket is there.
    const QString socket = QDir::tempPath() + QLatin1Char('/') + SingleInstance::serverName(documents());
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(socket) && waited.elapsed() < 15000)
        QThread::msleep(50);
    ASSERT_TRUE(QFileInfo::exists(socket)) << socket.toStdString();

    const Outcome second = run({});
    EXPECT_TRUE(second.finished) << "the second start kept running";
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_FALSE(second.err.contains(QStringLiteral("velmora:"))) << second.err.toStdString();
    EXPECT_FALSE(second.out.contains(QStringLiteral("---- Velmora"))) << "the second start ran its own start-up";

    QString out;
    waited.restart();
    while (!out.contains(QStringLiteral("raised")) && waited.elapsed() < 10000) {
        first.waitForReadyRead(200);
        out += QString::fromUtf8(first.readAllStandardOutput());
    }
    EXPECT_TRUE(out.contains(QStringLiteral("Another start asked for the window: raised"))) << out.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running) << "the first one keeps running";
    first.kill();
    first.waitForFinished(5000);
}

TEST_F(VelmoraProcess, PreferencesItCannotReadAreSetAsideAndStartUpGoesOn)
{
    // A number beyond a double's range once kept the app on the splash at every start.
    QFile fixture(QStringLiteral(VELMORA_FIXTURES "/crashes/preferences/number_beyond_double.json"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray damaged = fixture.readAll();
    ASSERT_TRUE(QDir().mkpath(appData()));
    QFile preferences(appData(QStringLiteral("shared_preferences.json")));
    ASSERT_TRUE(preferences.open(QIODevice::WriteOnly));
    preferences.write(damaged);
    preferences.close();

    QProcess app;
    start(app, {}, QString::fromStdString(sample::userByName("contributor")->token));
    // The session loads all the way to the profile: the splash was left behind.
    const bool reached = waitForRequest(app, "/api/user/profile/2045");
    stop(app);
    ASSERT_TRUE(reached) << app.readAllStandardError().toStdString();

    const QStringList copies =
        QDir(appData()).entryList({QStringLiteral("shared_preferences.damaged-*.json")}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    QFile copy(appData(copies.first()));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), damaged);
}

TEST_F(VelmoraProcess, ASessionReplyNestedAHundredThousandDeepEndsTheSessionLoad)
{
    service.setFailure("/api/auth/user", TestService::Failure::DeeplyNested);
    QProcess app;
    start(app, {}, QString::fromStdString(sample::userByName("contributor")->token));
    ASSERT_TRUE(waitForRequest(app, "/api/auth/user")) << app.readAllStandardError().toStdString();
    // The reply is refused unread: the app lives on, on the session failure path (the
    // profile, asked for only after a good user reply, is never requested).
    EXPECT_FALSE(app.waitForFinished(3000)) << "the app ended: " << app.readAllStandardError().toStdString();
    EXPECT_TRUE(service.requestsTo("/api/user/profile/2045").empty());
    stop(app);
}

TEST_F(VelmoraProcess, ABoxValueDeeperThanTheReaderTakesIsSetAsideAtStartUp)
{
    // A frame whose checksum is right but whose value nests 600 lists deep, beyond what the
    // box reader accepts (nothing read from outside can be stored that deep).
    ASSERT_TRUE(QDir().mkpath(documents()));
    QByteArray body = hive_bytes::textKey("treeJson");
    for (int i = 0; i < 600; ++i)
        body += hive_bytes::fromHex("0a 01000000");
    body += hive_bytes::fromHex("00");
    const QByteArray frame = hive_bytes::frame(body);
    QFile box(documents(QStringLiteral("velmora_db.hive")));
    ASSERT_TRUE(box.open(QIODevice::WriteOnly));
    box.write(frame);
    box.close();

    const QString shot = home.filePath(QStringLiteral("shot.png"));
    const Outcome r = run({QStringLiteral("--screenshot"), shot});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(QImage(shot).isNull());
    const QStringList kept = QDir(documents()).entryList({QStringLiteral("velmora_db.damaged-*.hive")});
    ASSERT_EQ(kept.size(), 1) << r.err.toStdString();
    QFile keptFile(documents(kept[0]));
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(keptFile.readAll(), frame);
}
