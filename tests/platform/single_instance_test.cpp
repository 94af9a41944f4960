/*
 * Plays both sides of the rule that one run serves a documents folder: a running instance listens
 * on a local socket named after the folder, and a later start connects to it and asks it to come
 * forward. The listener lives on the test's thread and answers only while waitUntil keeps the
 * event loop turning.
 */
#include "platform/single_instance.h"

#include "support/wait.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <gtest/gtest.h>

namespace {

// The temporary folder is gone on return; only its path is used, as text to derive a name from,
// and the counter keeps names apart within one run.
QString uniqueName()
{
    static int n = 0;
    QTemporaryDir dir;
    return SingleInstance::serverName(dir.path() + QString::number(++n));
}

} // namespace

TEST(SingleInstance, NamesDependOnTheDocumentsFolderOnly)
{
    EXPECT_EQ(SingleInstance::serverName(QStringLiteral("/home/a/Documents/Velmora")),
              SingleInstance::serverName(QStringLiteral("/home/a/Documents/Velmora/")));
    EXPECT_NE(SingleInstance::serverName(QStringLiteral("/home/a/Documents/Velmora")),
              SingleInstance::serverName(QStringLiteral("/home/b/Documents/Velmora")));
    EXPECT_TRUE(SingleInstance::serverName(QStringLiteral("/x")).startsWith(QStringLiteral("velmora-")));
}

TEST(SingleInstance, ALaterStartRaisesTheRunningOne)
{
    const QString name = uniqueName();
    SingleInstance running;
    ASSERT_TRUE(running.listen(name));
    QSignalSpy raised(&running, &SingleInstance::raiseRequested);
    // The later start waits on its socket, so it runs beside this thread's event loop.
    QFuture<bool> asked = QtConcurrent::run([name] { return SingleInstance::askRunningToRaise(name, 5000); });
    // The 8000 outlasts the request's own 5000, so a request that gets no answer ends by itself
    // and shows as a false result below.
    ASSERT_TRUE(waitUntil([&] { return asked.isFinished(); }, 8000));
    EXPECT_TRUE(asked.result());
    EXPECT_EQ(raised.count(), 1);
}

TEST(SingleInstance, NobodyRunningAnswersAtOnce)
{
    QString error;
    EXPECT_FALSE(SingleInstance::askRunningToRaise(uniqueName(), 5000, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(SingleInstance, OtherTalkRaisesNothing)
{
    const QString name = uniqueName();
    SingleInstance running;
    ASSERT_TRUE(running.listen(name));
    QSignalSpy raised(&running, &SingleInstance::raiseRequested);
    QLocalSocket stranger;
    stranger.connectToServer(name);
    ASSERT_TRUE(waitUntil([&] { return stranger.state() == QLocalSocket::ConnectedState; }, 5000));
    stranger.write("show me everything\n");
    stranger.flush();
    // This side never hangs up, so being disconnected means the listener has closed the
    // connection, and the count is read only after that.
    ASSERT_TRUE(waitUntil([&] { return stranger.state() == QLocalSocket::UnconnectedState; }, 5000));
    EXPECT_EQ(raised.count(), 0);
}

TEST(SingleInstance, ANameLeftByACrashedRunIsTakenOver)
{
#ifdef Q_OS_UNIX
    // A run that ended without closing leaves its socket file behind.
    const QString name = uniqueName();
    // Qt puts a local server with a plain name in the temporary folder on Unix, so an ordinary
    // file there blocks the name as a stale socket would.
    QFile left(QDir::tempPath() + QLatin1Char('/') + name);
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.close();
    SingleInstance next;
    EXPECT_TRUE(next.listen(name));
    QSignalSpy raised(&next, &SingleInstance::raiseRequested);
    // A real request shows that the name taken over can be reached, beyond listen having returned
    // true.
    QFuture<bool> asked = QtConcurrent::run([name] { return SingleInstance::askRunningToRaise(name, 5000); });
    ASSERT_TRUE(waitUntil([&] { return asked.isFinished(); }, 8000));
    EXPECT_TRUE(asked.result());
#else
    GTEST_SKIP() << "socket files are a Unix matter";
#endif
}
