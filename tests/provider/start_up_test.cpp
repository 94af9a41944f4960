/*
 * Checks the start of the program: StartUp::initialConfiguration prepares the identity service,
 * then the data box, then the tile cache. A failing identity service or a locked box ends it with
 * StartUpError, while a refused event, a damaged box or a stray file in the cache's place does
 * not. The fixture replaces or resets the process-wide services around each test, because state
 * left by one test would otherwise reach the next. The last test covers registerProviders, which
 * registers the state objects without creating them.
 */
#include "provider/start_up.h"

#include "platform/file_lock.h"
#include "platform/identity_service.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "provider/provider_election.h"
#include "provider/provider_splash.h"
#include "service/hive_database.h"
#include "service/map_cache.h"
#include "support/hive_bytes.h"
#include "support/test_env.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

struct StartUpTest : ::testing::Test {
    void SetUp() override
    {
        Settings::setInstance(TestEnv::offlineSettings());
        MapCache::resetForTests();
        auto owned = std::make_unique<MemoryIdentityService>();
        // The raw pointer has to be taken before the move empties the unique_ptr. It lets the
        // tests set failures and read events, and must not be used once TearDown has replaced the
        // instance.
        identity = owned.get();
        IdentityService::setInstance(std::move(owned));
        AppRoot::reset();
    }
    void TearDown() override
    {
        AppRoot::reset();
        IdentityService::setInstance(nullptr);
        MapCache::resetForTests();
    }
    QString documentsFile(const QString &name) const { return Paths::documents() + QLatin1Char('/') + name; }

    // As a member it is constructed before SetUp runs and destroyed after TearDown, so it covers
    // both.
    TestEnv env;
    MemoryIdentityService *identity = nullptr;
};

} // namespace

TEST_F(StartUpTest, PreparesTheServicesInOrder)
{
    StartUp::initialConfiguration();
    EXPECT_TRUE(identity->isInitialized());
    EXPECT_EQ(identity->options().projectId, QStringLiteral("velmora-local"));
    // An assertion, because the next line reads the first event.
    ASSERT_EQ(identity->events.size(), 1u);
    EXPECT_EQ(identity->events[0].name, QStringLiteral("app_started"));
    EXPECT_TRUE(HiveDatabase::isOpen());
    // The open box has two files, one for the data and one for the lock. Another test below takes
    // that lock first to keep the box from opening.
    EXPECT_TRUE(QFileInfo::exists(documentsFile(QStringLiteral("velmora_db.hive"))));
    EXPECT_TRUE(QFileInfo::exists(documentsFile(QStringLiteral("velmora_db.lock"))));
    EXPECT_TRUE(QFileInfo(documentsFile(QStringLiteral("fmtc"))).isDir());
    EXPECT_TRUE(MapCache::mapStore().exists());
}

// The tile cache only saves downloads: a stray file where its folder goes is moved aside
// and the program starts.
TEST_F(StartUpTest, AFileWhereTheTileCacheGoesDoesNotStopStartUp)
{
    ASSERT_TRUE(hive_bytes::writeFile(documentsFile(QStringLiteral("fmtc")), QByteArray("stray")));
    EXPECT_NO_THROW(StartUp::initialConfiguration());
    EXPECT_TRUE(HiveDatabase::isOpen());
    // The folder now has the name that the stray file held.
    EXPECT_TRUE(QFileInfo(documentsFile(QStringLiteral("fmtc"))).isDir());
    EXPECT_TRUE(MapCache::mapStore().exists());
}

TEST_F(StartUpTest, ARefusedAnalyticsEventDoesNotStopStartUp)
{
    // The event is optional: its refusal is not passed on, and the box and the tile cache are
    // still prepared.
    identity->refuseEvents = true;
    EXPECT_NO_THROW(StartUp::initialConfiguration());
    EXPECT_TRUE(HiveDatabase::isOpen());
    EXPECT_TRUE(MapCache::hasMapStore());
}

TEST_F(StartUpTest, AFailingIdentityServiceStopsBeforeTheBox)
{
    identity->refuseInitialize = true;
    // Catching the error by hand gives access to its message, which must name the failed step.
    // FAIL returns from the test if nothing was thrown.
    try {
        StartUp::initialConfiguration();
        FAIL() << "start-up went on";
    } catch (const StartUpError &e) {
        EXPECT_NE(std::string(e.what()).find("identity service"), std::string::npos) << e.what();
    }
    // The failure comes before the first event, and neither the box nor the tile cache is touched.
    EXPECT_TRUE(identity->events.empty());
    EXPECT_FALSE(HiveDatabase::isOpen());
    EXPECT_FALSE(MapCache::hasMapStore());
}

TEST_F(StartUpTest, ABoxHeldByAnotherInstanceStopsStartUpWithTheReason)
{
    // Plays the other instance by taking the box's lock first. It has to stay in scope while
    // start-up runs.
    FileLock otherInstance;
    ASSERT_TRUE(otherInstance.tryLock(documentsFile(QStringLiteral("velmora_db.lock"))));
    try {
        StartUp::initialConfiguration();
        FAIL() << "start-up went on";
    } catch (const StartUpError &e) {
        const std::string what = e.what();
        // The message carries three parts: the step that failed, the cause, and a hint that the
        // program is already running.
        EXPECT_NE(what.find("opening the data box"), std::string::npos) << what;
        EXPECT_NE(what.find("locked by another process"), std::string::npos) << what;
        EXPECT_NE(what.find("already running"), std::string::npos) << what;
    }
    // The steps after the box never ran.
    EXPECT_FALSE(QFileInfo::exists(documentsFile(QStringLiteral("fmtc"))));
    EXPECT_FALSE(MapCache::hasMapStore());
}

TEST_F(StartUpTest, ADamagedBoxIsMovedAsideAndStartUpGoesOn)
{
    // Start-up has not run yet, so the test makes the folder itself before writing into it.
    ASSERT_TRUE(QDir().mkpath(Paths::documents()));
    const QByteArray damaged = hive_bytes::frame(hive_bytes::textKey("treeJson") + hive_bytes::fromHex("0d"));
    ASSERT_TRUE(hive_bytes::writeFile(documentsFile(QStringLiteral("velmora_db.hive")), damaged));
    EXPECT_NO_THROW(StartUp::initialConfiguration());
    EXPECT_TRUE(HiveDatabase::isOpen());
    EXPECT_TRUE(MapCache::hasMapStore());
    ASSERT_TRUE(HiveDatabase::setAsideFile().has_value());
    // The file set aside keeps the damaged bytes unchanged, so start-up discards no data.
    EXPECT_EQ(hive_bytes::readFile(*HiveDatabase::setAsideFile()), damaged);
    EXPECT_TRUE(HiveDatabase::takeSetAsideNotice());
}

TEST_F(StartUpTest, RegistersTheSevenStateObjectsInOrderAndCreatesNone)
{
    StartUp::registerProviders();
    EXPECT_EQ(AppRoot::registeredNames(),
              (QStringList{QStringLiteral("ProviderSplash"), QStringLiteral("ProviderAuth"),
                           QStringLiteral("ProviderOverviewMap"), QStringLiteral("ProviderElection"),
                           QStringLiteral("ProviderMoreOption"), QStringLiteral("ProviderResult"),
                           QStringLiteral("ProviderWholeCountryMap")}));
    EXPECT_FALSE(AppRoot::isCreated<ProviderSplash>());
    EXPECT_FALSE(AppRoot::isCreated<ProviderElection>());
    // The first read creates the object and later reads return the same one. Reading it does not
    // create ProviderAuth, which stays registered only.
    ProviderSplash &first = AppRoot::read<ProviderSplash>();
    EXPECT_EQ(&first, &AppRoot::read<ProviderSplash>());
    EXPECT_FALSE(AppRoot::isCreated<ProviderAuth>());
}
