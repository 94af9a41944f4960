// One own area, one roll: an area's entry under "আমার ভোটার এলাকা" and its row in the
// profile open the same stored roll, for the areas of every sample user (one with
// several centres, one with none), and the offline-data manager lists and clears it,
// also a roll an earlier version kept under the area code.
#include "database/center_data_saved.h"
#include "database/center_database_factory.h"
#include "database/center_files.h"
#include "database/voter_samples.h"
#include "provider/app_root.h"
#include "provider/cached_data_manager_state.h"
#include "provider/my_profile_state.h"
#include "provider/provider_auth.h"
#include "provider/voter_list_parent_state.h"
#include "sample_users.h"
#include "service/feedback.h"
#include "service/local_save.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "support/widget_env.h"

#include <QFile>
#include <gtest/gtest.h>

using json = nlohmann::json;

namespace {

const QString downloadTime = QStringLiteral("2025-12-15 20:05:09.123456");

class OwnAreaRoll : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppRoot::reset();
        AppRoot::registerProvider<ProviderAuth>();
        AppRoot::read<ProviderAuth>().setRole({QStringLiteral("ROLE_CONTRIBUTOR")});
        screen = new QWidget;
        screens.stack()->push(screen);
        WidgetEnv::settle();
    }
    void TearDown() override
    {
        CenterDatabaseFactory::instance().closeAll();
        AppRoot::reset();
    }

    // The session of a sample user: their areas as the service lists them.
    void signInAs(const char *user)
    {
        const sample::SampleUser *sample = sample::userByName(user);
        ASSERT_NE(sample, nullptr);
        AppRoot::read<ProviderAuth>().setContributors(json::parse(sample->profileReply["contributors"].dump()));
    }
    const std::optional<json> &areas() const { return AppRoot::read<ProviderAuth>().contributors(); }

    // What a tap on the area's entry under "আমার ভোটার এলাকা" opens.
    std::shared_ptr<VoterDatabase> fromMyAreaTab(size_t index) const
    {
        const auto entries = VoterListParentState::contributorAreas(areas());
        return CenterDatabaseFactory::instance().openDatabaseForCenter(VoterListParentState::databaseKeyOf(entries.at(index)));
    }
    // What a tap on the area's row of the profile opens.
    std::shared_ptr<VoterDatabase> fromProfile(size_t index) const
    {
        std::shared_ptr<VoterDatabase> got;
        MyProfileState::openCenter(screen, MyProfileState::contributorCenters(areas()).at(index),
                                   [&](const Center &, std::shared_ptr<VoterDatabase> db) { got = std::move(db); });
        return got;
    }
    static qint64 centreOf(size_t index, const std::optional<json> &list)
    {
        return VoterListParentState::contributorAreas(list).at(index).center.id;
    }
    // A download's result: the centre's rows in the roll, and the time under the centre.
    static void download(VoterDatabase &roll, qint64 centre, int count)
    {
        const QString id = QString::number(centre);
        roll.insertVotersBatch(voter_samples::centre(count, centre * 1000, id));
        LocalSave::set(CachedDataManagerState::keyPrefix + id, downloadTime);
    }

    void scan()
    {
        bool done = false;
        manager.loadCachedData(screen, [&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }, 10000));
    }
    void clearAll()
    {
        bool done = false;
        manager.clearAll(screen, [&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }, 10000));
    }
    // "centre in file: count" per listed roll, sorted.
    QStringList listed() const
    {
        QStringList out;
        for (const json &roll : manager.cachedCenters())
            out << QStringLiteral("%1 in %2: %3")
                       .arg(QString::fromStdString(roll["centerId"].get<std::string>()),
                            QString::fromStdString(roll["databaseKey"].get<std::string>()))
                       .arg(roll["voterCount"].get<qint64>());
        out.sort();
        return out;
    }
    static bool marked(qint64 centre)
    {
        return LocalSave::get(CachedDataManagerState::keyPrefix + QString::number(centre)).has_value();
    }
    static bool fileOf(const QString &key) { return QFile::exists(CenterDatabaseFactory::_dbFile(key)); }

    TestEnv env;
    WidgetEnv screens;
    RecordingFeedback feedback;
    QWidget *screen = nullptr;
    CachedDataManagerState manager;
};

} // namespace

TEST_F(OwnAreaRoll, TheProfileRowOpensTheRollTheMyAreaTabStoredAndTheManagerClearsIt)
{
    // contributor: NK1-5012 (centres 5012 and 5011), GZ2-6101 (6101); admin: BG6-7041
    // (7041 and 7042).
    const struct {
        const char *user;
        size_t area;
        qint64 centre;
        int voters;
    } cases[] = {
        {"contributor", 0, 5012, 30}, {"contributor", 1, 6101, 50}, {"admin", 0, 7041, 20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.user) + " area " + std::to_string(c.area));
        signInAs(c.user);
        ASSERT_EQ(centreOf(c.area, areas()), c.centre);
        const std::shared_ptr<VoterDatabase> stored = fromMyAreaTab(c.area);
        if (c.voters > 0)
            download(*stored, c.centre, c.voters);
        // Another run: nothing is held open any more.
        CenterDatabaseFactory::instance().closeAll();
        const std::shared_ptr<VoterDatabase> opened = fromProfile(c.area);
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->path(), stored->path());
        EXPECT_EQ(opened->getVoterCountByCenter(QString::number(c.centre)), c.voters);
        EXPECT_EQ(fromMyAreaTab(c.area), opened);
        EXPECT_TRUE(opened->path().endsWith(QStringLiteral("/center_%1.sqlite").arg(c.centre)));
    }

    // admin's BG6-7099 has no centre: no roll, from either entry, and no file for it (one
    // that every area without a centre would share).
    signInAs("admin");
    ASSERT_EQ(centreOf(1, areas()), 0);
    EXPECT_TRUE(VoterListParentState::databaseKeyOf(VoterListParentState::contributorAreas(areas()).at(1)).isEmpty());
    EXPECT_THROW(fromMyAreaTab(1), CenterKeyError);
    EXPECT_EQ(fromProfile(1), nullptr);
    ASSERT_FALSE(feedback.alerts.empty());
    EXPECT_EQ(feedback.alerts.back().text, VoterListParentState::areaWithoutCentreText);
    EXPECT_FALSE(fileOf(QStringLiteral("0")));
    feedback.alerts.clear();
    feedback.snackBars.clear();

    scan();
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("5012 in 5012: 30"), QStringLiteral("6101 in 6101: 50"),
                                     QStringLiteral("7041 in 7041: 20")}));
    EXPECT_EQ(manager.totalVoterCount(), 100);
    clearAll();
    ASSERT_FALSE(feedback.snackBars.empty());
    EXPECT_EQ(feedback.snackBars.back().type, AlertType::success);
    EXPECT_TRUE(manager.cachedCenters().empty());
    for (const qint64 centre : {5012, 6101, 7041}) {
        EXPECT_FALSE(fileOf(QString::number(centre))) << centre;
        EXPECT_FALSE(marked(centre)) << centre;
    }
    signInAs("contributor");
    EXPECT_EQ(fromProfile(1)->getVoterCountByCenter(QStringLiteral("6101")), 0);
}

TEST_F(OwnAreaRoll, ARollAnEarlierVersionKeptUnderTheAreaCodeIsReadListedAndCleared)
{
    signInAs("contributor");
    {
        // An earlier version stored the area's roll as center_NK1-5012.sqlite.
        auto old = CenterDatabaseFactory::instance().openDatabaseForCenter(QStringLiteral("NK1-5012"));
        download(*old, 5012, 40);
        CenterDatabaseFactory::instance().closeAll();
    }
    // Both entries read it; nothing new is made beside it.
    const std::shared_ptr<VoterDatabase> fromTab = fromMyAreaTab(0);
    EXPECT_TRUE(fromTab->path().endsWith(QStringLiteral("/center_NK1-5012.sqlite")));
    EXPECT_EQ(fromProfile(0), fromTab);
    EXPECT_EQ(fromTab->getVoterCountByCenter(QStringLiteral("5012")), 40);
    EXPECT_FALSE(fileOf(QStringLiteral("5012")));

    scan();
    EXPECT_EQ(listed(), QStringList{QStringLiteral("5012 in NK1-5012: 40")});
    ASSERT_EQ(manager.cachedCenters().size(), 1u);
    EXPECT_EQ(manager.cachedCenters()[0]["downloadedAt"], downloadTime.toStdString());
    EXPECT_TRUE(marked(5012)) << "the mark of a roll kept under the area code stays";

    // The centre's own roll, downloaded later (the all-voters tab, say), is the one both
    // entries open from then on; the manager shows the two.
    download(*CenterDatabaseFactory::instance().openDatabaseForCenter(QStringLiteral("5012")), 5012, 45);
    EXPECT_TRUE(fromMyAreaTab(0)->path().endsWith(QStringLiteral("/center_5012.sqlite")));
    EXPECT_EQ(fromProfile(0), fromMyAreaTab(0));
    scan();
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("5012 in 5012: 45"), QStringLiteral("5012 in NK1-5012: 40")}));
    // The old copy holds 40 of the same voters: each voter counts once.
    EXPECT_EQ(manager.totalVoterCount(), 45);

    // Deleting the old copy keeps the centre's mark: its own roll stays.
    bool done = false;
    manager.deleteCenterCache(screen, QStringLiteral("5012"), [&] { done = true; }, QStringLiteral("NK1-5012"));
    ASSERT_TRUE(waitUntil([&] { return done; }, 10000));
    EXPECT_FALSE(fileOf(QStringLiteral("NK1-5012")));
    EXPECT_TRUE(marked(5012));
    EXPECT_EQ(listed(), QStringList{QStringLiteral("5012 in 5012: 45")});

    // An old copy alone is cleared with everything else, mark and file.
    download(*CenterDatabaseFactory::instance().openDatabaseForCenter(QStringLiteral("GZ2-6101")), 6101, 25);
    scan();
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("5012 in 5012: 45"), QStringLiteral("6101 in GZ2-6101: 25")}));
    clearAll();
    EXPECT_TRUE(manager.cachedCenters().empty());
    EXPECT_FALSE(fileOf(QStringLiteral("GZ2-6101")));
    EXPECT_FALSE(fileOf(QStringLiteral("5012")));
    EXPECT_FALSE(marked(5012));
    EXPECT_FALSE(marked(6101));
    EXPECT_EQ(feedback.snackBars.back().type, AlertType::success);
}
