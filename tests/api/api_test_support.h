#pragma once

// Shared set-up of the API client tests: the local service, a recorder for alerts
// and snack bars, a screen object, and helpers that wait for one call to answer.
#include "api/api_config.h"
#include "api/api_log.h"
#include "api/encrypted_data.h"
#include "api/http.h"
#include "api/network_access.h"
#include "platform/connectivity.h"
#include "service/feedback.h"
#include "service/local_save.h"
#include "support/test_env.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Runs the event loop until `flag` is set, at most `ms` milliseconds.
inline bool waitFor(const bool &flag, int ms = 5000)
{
    if (flag)
        return true;
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (flag)
            loop.quit();
    });
    guard.start(ms);
    poll.start(1);
    loop.exec();
    return flag;
}

// Waits until the shared network manager has finished `count` more replies.
class ReplyCounter
{
public:
    ReplyCounter() : spy(&ApiNetwork::manager(), &QNetworkAccessManager::finished) {}
    bool waitForReplies(int count, int ms = 5000)
    {
        while (spy.count() < count)
            if (!spy.wait(ms))
                return false;
        QCoreApplication::processEvents();
        return true;
    }
    QSignalSpy spy;
};

class ApiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LocalSave::resetForTests();
        Connectivity::reset();
        ApiConfig::resetRequestTimeout();
    }
    void TearDown() override
    {
        // Idle keep-alive connections would hold the local service's workers until they time out.
        dropConnections();
        ApiConfig::resetRequestTimeout();
        Connectivity::reset();
        ApiLog::setSink({});
        LocalSave::resetForTests();
    }

    static void dropConnections()
    {
        ApiNetwork::manager().clearConnectionCache();
        QCoreApplication::processEvents();
    }

    TestService &service()
    {
        if (!env.service)
            env.startService();
        return *env.service;
    }

    // The local service started afresh (switches off) on the port the settings name, as
    // after an outage: stop it with service().stop() first.
    void restartService()
    {
        const int port = env.service->port();
        env.service.reset();
        dropConnections();
        env.service = std::make_unique<TestService>();
        env.service->start("127.0.0.1", port);
    }

    static std::string str(const QString &s) { return s.toStdString(); }

    std::vector<std::string> alertTexts() const
    {
        std::vector<std::string> out;
        for (const AlertRequest &a : feedback.alerts)
            out.push_back(a.text.toStdString());
        return out;
    }
    std::vector<std::string> snackTexts() const
    {
        std::vector<std::string> out;
        for (const SnackBarRequest &s : feedback.snackBars)
            out.push_back(s.shownText().toStdString());
        return out;
    }

    TestEnv env;
    RecordingFeedback feedback;
    QObject screen;
};
