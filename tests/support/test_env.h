#pragma once

// A per-test world: standard folders under a temporary root, the clock back to
// the system's, and (when asked) the local service running with settings that
// point the app at it. Credentials go to a store in memory, never to the keyring
// of the machine running the tests; the preferences and the box start unread.
#include "config/settings.h"
#include "platform/clock.h"
#include "platform/connectivity.h"
#include "platform/credential_store.h"
#include "platform/paths.h"
#include "service/hive_database.h"
#include "service/local_save.h"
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
        CredentialStore::setInstance(CredentialStore::createMemory());
        LocalSave::resetForTests();
        HiveDatabase::closeForTests();
    }
    ~TestEnv()
    {
        if (service)
            service->stop();
        HiveDatabase::closeForTests();
        LocalSave::resetForTests();
        CredentialStore::setInstance(nullptr);
        Paths::setRoot({});
        Paths::setDownloadsMissing(false);
        Clock::reset();
        Connectivity::setSource({}); // a network forced by the test ends with it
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
