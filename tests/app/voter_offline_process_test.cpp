// The program itself with the local service stopped (or a gateway answering 502 for it)
// while the network stays up: the voter screens whose data is on this computer show it
// instead of waiting for an answer that does not come, and load by themselves once it
// answers. The screens are reached through VELMORA_OPEN, as a worker reaches them, and a
// screenshot run prints what they show.
#include "sample_users.h"
#include "sample_voters.h"
#include "support/app_process.h"
#include "support/program_outage.h"
#include "test_service.h"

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

    // The text after "<key>: " on its line of the printout (empty when absent).
    QString line(const QString &key) const
    {
        const QString start = key + QStringLiteral(": ");
        for (const QString &l : out.split(QLatin1Char('\n')))
            if (l.startsWith(start))
                return l.mid(start.size());
        return {};
    }
};

class VoterOfflineProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(QFileInfo::exists(binary())) << binary().toStdString();
        service.start();
        port = service.port();
        QFile settings(home.filePath(QStringLiteral("settings.json")));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(QByteArray::fromStdString(service.settingsJson()));
    }

    static QString binary() { return QStringLiteral(VELMORA_BUILD_DIR "/velmora"); }

    QProcessEnvironment environment(const QString &open) const
    {
        QProcessEnvironment env = appEnvironment(home);
        // A contributor: the first start keeps the session on this computer, later ones use it.
        env.insert(QStringLiteral("VELMORA_ACCESS_TOKEN"), QString::fromStdString(sample::userByName("contributor")->token));
        if (!open.isEmpty())
            env.insert(QStringLiteral("VELMORA_OPEN"), open);
        return env;
    }

    // A screenshot run that opens `open`; the picture goes to `shot` in the home folder.
    Outcome run(const QString &open, const QString &shot)
    {
        QProcess process;
        process.setProcessEnvironment(environment(open));
        process.start(binary(), {developmentSwitch, QStringLiteral("--screenshot"), home.filePath(shot)});
        Outcome r;
        r.finished = process.waitForFinished(20000);
        if (!r.finished)
            process.kill();
        r.exitCode = process.exitCode();
        r.out = QString::fromUtf8(process.readAllStandardOutput());
        r.err = QString::fromUtf8(process.readAllStandardError());
        return r;
    }

    // Starts the app on `open` and ends it once `path` has been asked for (up to 20 s).
    bool runUntilRequest(const QString &open, const std::string &path)
    {
        QProcess process;
        process.setProcessEnvironment(environment(open));
        process.start(binary(), {developmentSwitch});
        if (!process.waitForStarted(10000))
            return false;
        bool asked = false;
        for (int i = 0; i < 400 && !asked; ++i) {
            asked = !service.requestsTo(path).empty();
            if (!asked && process.waitForFinished(50))
                break;
        }
        // A moment for what the app writes after that request.
        process.waitForFinished(500);
        process.kill();
        process.waitForFinished(5000);
        return asked;
    }

    // For the service stopped, then for a gateway answering 502 for it: the app opens
    // `open`, whose load of `path` fails (it prints `failed`); once the service answers, the
    // screen loads again by itself (it prints `again`) with one request.
    void loadsByItselfOnceTheServiceAnswers(const QString &open, const std::string &path, const QString &failed,
                                            const QString &again)
    {
        for (const ServiceReturn::Outage outage : ServiceReturn::outages) {
            SCOPED_TRACE(ServiceReturn::nameOf(outage));
            ServiceReturn::runProgram({.service = service,
                                       .port = port,
                                       .env = environment(open),
                                       .binary = binary(),
                                       .arguments = {developmentSwitch},
                                       .failed = failed,
                                       .again = again,
                                       .path = path},
                                      outage);
        }
    }

    QTemporaryDir home;
    TestService service;
    int port = 0;
};

} // namespace

TEST_F(VoterOfflineProcess, TheAreaChooserOffersTheStoredTreeElseAFailureToRetry)
{
    // A first start keeps the session, not yet the tree.
    const Outcome first = run({}, QStringLiteral("first.png"));
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    ASSERT_TRUE(first.out.contains(QStringLiteral("screen: Home"))) << first.out.toStdString();

    // Service stopped, nothing stored: the tab says so and offers to try again.
    service.stop();
    const Outcome nothing = run(QStringLiteral("voters"), QStringLiteral("nothing.png"));
    ASSERT_EQ(nothing.exitCode, 0) << nothing.err.toStdString();
    EXPECT_EQ(nothing.line(QStringLiteral("page")), QStringLiteral("VoterListParent")) << nothing.out.toStdString();
    EXPECT_TRUE(nothing.line(QStringLiteral("labels")).contains(QStringLiteral("এলাকার তালিকা আনা যায়নি")))
        << nothing.out.toStdString();
    EXPECT_FALSE(nothing.out.contains(QStringLiteral("লোড হচ্ছে"))) << nothing.out.toStdString();

    // With the service: the tree comes and is kept.
    service.start("127.0.0.1", port);
    const Outcome online = run(QStringLiteral("voters"), QStringLiteral("online.png"));
    ASSERT_EQ(online.exitCode, 0) << online.err.toStdString();
    ASSERT_EQ(service.requestsTo("/api/data/object/lookup").size(), 1u);
    const QString divisions = online.line(QStringLiteral("chips"));
    ASSERT_FALSE(divisions.isEmpty()) << online.out.toStdString();

    // Stopped again: the stored tree is offered, as offline.
    service.stop();
    const Outcome offline = run(QStringLiteral("voters"), QStringLiteral("offline.png"));
    ASSERT_EQ(offline.exitCode, 0) << offline.err.toStdString();
    EXPECT_EQ(offline.line(QStringLiteral("page")), QStringLiteral("VoterListParent"));
    EXPECT_EQ(offline.line(QStringLiteral("chips")), divisions) << offline.out.toStdString();
    EXPECT_FALSE(offline.out.contains(QStringLiteral("লোড হচ্ছে"))) << offline.out.toStdString();
    EXPECT_FALSE(QImage(home.filePath(QStringLiteral("offline.png"))).isNull());
}

TEST_F(VoterOfflineProcess, VoterDetailsShowTheStoredRow)
{
    const qint64 voterId = 501100002;
    const QString open = QStringLiteral("voter:5011:%1").arg(voterId);
    // With the service: the centre's roll is downloaded and the voter's record asked for.
    ASSERT_TRUE(runUntilRequest(open, "/api/voter/enc/" + std::to_string(voterId)));
    const auto voter = sample::rollVoter(voterId);
    ASSERT_TRUE(voter);
    const QString nameBn = QString::fromStdString((*voter)["nameBn"].get<std::string>());

    service.stop();
    const Outcome offline = run(open, QStringLiteral("details.png"));
    ASSERT_EQ(offline.exitCode, 0) << offline.err.toStdString();
    EXPECT_TRUE(offline.out.contains(QStringLiteral("screen: VoterDetails"))) << offline.out.toStdString();
    EXPECT_TRUE(offline.line(QStringLiteral("fields")).contains(nameBn)) << offline.out.toStdString();
    EXPECT_TRUE(offline.line(QStringLiteral("labels")).contains(QStringLiteral("এই কম্পিউটারে রাখা তথ্য দেখানো হচ্ছে")))
        << offline.out.toStdString();
    EXPECT_FALSE(offline.out.contains(QStringLiteral("লোড হচ্ছে"))) << offline.out.toStdString();
}

// The service gone (stopped, or a gateway in front of it answering 502 for it) while the
// network stays up: the area chooser and a voter's details show what this computer holds,
// and load from the service by themselves once it answers, without a tap or a restart.
TEST_F(VoterOfflineProcess, TheAreaChooserLoadsByItselfOnceTheServiceAnswers)
{
    // A first start keeps the session, not the tree: the tree comes back into an empty tab
    // first, then (stored by then) while the stored tree is on show.
    const Outcome first = run({}, QStringLiteral("first.png"));
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    loadsByItselfOnceTheServiceAnswers(QStringLiteral("voters"), "/api/data/object/lookup",
                                       QStringLiteral("Error loading the lookup tree"),
                                       QStringLiteral("the lookup tree loads again"));
}

TEST_F(VoterOfflineProcess, VoterDetailsLoadByThemselvesOnceTheServiceAnswers)
{
    const qint64 voterId = 501100002;
    const std::string record = "/api/voter/enc/" + std::to_string(voterId);
    const QString open = QStringLiteral("voter:5011:%1").arg(voterId);
    // With the service: the session and the centre's roll are kept.
    ASSERT_TRUE(runUntilRequest(open, record));
    loadsByItselfOnceTheServiceAnswers(open, record, QStringLiteral("Error loading voter %1").arg(voterId),
                                       QStringLiteral("voter %1 loads again").arg(voterId));
}
