#pragma once

// A per-test world: standard folders under a temporary root, the clock back to
// the system's, and (when asked) the local service running with settings that
// point the app at it.
#include "config/settings.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "test_service.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class TestEnv
{
public:
    TestEnv()
    {
        Paths::setRoot(dir.path());
        Clock::reset();
    }
    ~TestEnv()
    {
        if (service)
            service->stop();
        Paths::setRoot({});
        Paths::setDownloadsMissing(false);
        Clock::reset();
    }

    // Starts the local service and installs settings that point at it.
    TestService &startService(TestService::Options options = TestService::Options())
    {
        service = std::make_unique<TestService>(options);
        service->start();
        QString error;
        auto s = Settings::fromJson(QByteArray::fromStdString(service->settingsJson()), &error);
        EXPECT_TRUE(s.has_value()) << error.toStdString();
        if (s)
            Settings::setInstance(*s);
        return *service;
    }

    // Settings without a running service (addresses on a closed local port).
    static Settings offlineSettings()
    {
        TestService unused;
        QString error;
        auto s = Settings::fromJson(QByteArray::fromStdString(unused.settingsJson()), &error);
        return *s;
    }

    QString root() const { return dir.path(); }

    QTemporaryDir dir;
    std::unique_ptr<TestService> service;
};
