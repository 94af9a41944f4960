/*
 * Runs a cached-data manager state against real SQLite files and saved preferences, with alerts
 * and snack bars recorded instead of shown. A centre's data has two halves that must agree: its
 * voter rows in a database file, and a mark in LocalSave that holds the download time. Tests store
 * both, start an asynchronous load, delete or clear, wait for its callback, and then compare the
 * list, the total, the marks and the files on disk. The file and factory hooks are shared by the
 * whole process, so they have to be reset after use. The later tests hold a scan on its worker
 * thread to check what happens when its answer comes too late.
 */
#include "provider/cached_data_manager_state.h"

#include "database/center_data_saved.h"
#include "database/center_database_factory.h"
#include "database/center_files.h"
#include "database/sqlite.h"
#include "database/voter_samples.h"
#include "service/feedback.h"
#include "service/local_save.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "support/widget_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <functional>
#include <limits>
#include <gtest/gtest.h>

// The unit is picked from the raw byte count before any rounding, so a value just under a limit
// keeps the smaller unit: 1048575 is less than 1048576 and is shown as 1024.00 KB, not 1.00 MB.
TEST(CachedDataFormatBytes, UnitByTheIntegerCountAndHalvesUp)
{
    struct Case {
        qint64 bytes;
        QString text;
    };
    // 1152 / 1024 is exactly 1.125 and 16000 / 1024 exactly 15.625, so these two rows tell
    // rounding half up (1.13, 15.63) from rounding half to even (1.12, 15.62). A negative count
    // stays in bytes. GB is the largest unit: 2^40 gives 1024.00 GB, and the largest qint64, just
    // under 2^63, gives 2^33 = 8589934592.00 GB.
    const std::vector<Case> cases = {
        {0, QStringLiteral("০ B")},
        {500, QStringLiteral("৫০০ B")},
        {1023, QStringLiteral("১০২৩ B")},
        {-5, QStringLiteral("-৫ B")},
        {1024, QStringLiteral("১.০০ KB")},
        {1152, QStringLiteral("১.১৩ KB")},
        {1500, QStringLiteral("১.৪৬ KB")},
        {16000, QStringLiteral("১৫.৬৩ KB")},
        {617000, QStringLiteral("৬০২.৫৪ KB")},
        {1048575, QStringLiteral("১০২৪.০০ KB")},
        {1048576, QStringLiteral("১.০০ MB")},
        {1049000, QStringLiteral("১.০০ MB")},
        {50000000, QStringLiteral("৪৭.৬৮ MB")},
        {1073741823, QStringLiteral("১০২৪.০০ MB")},
        {1073741824, QStringLiteral("১.০০ GB")},
        {qint64(1) << 40, QStringLiteral("১০২৪.০০ GB")},
        {std::numeric_limits<qint64>::max(), QStringLiteral("৮৫৮৯৯৩৪৫৯২.০০ GB")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CachedDataManagerState::formatBytes(c.bytes), c.text) << c.bytes;
}

namespace {

using voter_samples::centre;

// The members are built in the order they are declared and destroyed in reverse, so the
// environments and the feedback recorder exist before the state and outlive it.
class CachedDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        screen = new QWidget;
        screens.stack()->push(screen);
        WidgetEnv::settle();
    }
    void TearDown() override
    {
        // The hook is static and would stay in force for the next test, which could then find its
        // files undeletable. The factory is a single shared instance too, so connections left open
        // here would be carried over.
        CenterFiles::setRemoveFileForTests({});
        CenterDatabaseFactory::instance().closeAll();
    }

    // `count` voters of centre `id` named `name`, stored with its download time.
    void store(const QString &id, int count, const QString &name, qint64 firstId = 1,
               const QString &at = QStringLiteral("2025-12-15 20:05:09.123456"))
    {
        // Row ids run upwards from `firstId`, which lets a test keep the ids of several centres
        // apart. The name is written over whatever the sample rows carry, and the mark is set
        // after the rows are in, as a finished download would leave things.
        auto db = CenterDatabaseFactory::instance().openDatabaseForCenter(id);
        auto rows = centre(count, firstId, id);
        for (auto &r : rows)
            r.center = name;
        db->insertVotersBatch(rows);
        LocalSave::set(CachedDataManagerState::keyPrefix + id, at);
    }
    void load()
    {
        // The loading flag has to be up as soon as the call returns, before any answer can arrive,
        // and down again once the callback has run. A failed ASSERT here leaves this helper but
        // not the test that called it.
        bool done = false;
        state.loadCachedData(screen, [&] { done = true; });
        EXPECT_TRUE(state.isLoading());
        ASSERT_TRUE(waitUntil([&] { return done; }, 10000));
        EXPECT_FALSE(state.isLoading());
    }
    // Keeps the order of the state's list, because some tests check the order as well as the
    // content.
    QStringList ids() const
    {
        QStringList out;
        for (const auto &c : state.cachedCenters())
            out.append(QString::fromStdString(c["centerId"].get<std::string>()));
        return out;
    }
    // Tells whether a mark exists, whatever its text; a time that cannot be parsed counts too.
    static bool hasKey(const QString &id) { return LocalSave::get(CachedDataManagerState::keyPrefix + id).has_value(); }
    // The database files of these centres cannot be deleted (in use elsewhere, say).
    static void lockFilesOf(const QStringList &ids)
    {
        // The ids are captured by value because the hook outlives this call. Returning false
        // reports a failed deletion for the main database file of a listed centre; other paths,
        // including further files of the same centre, are really removed.
        CenterFiles::setRemoveFileForTests([ids](const QString &path) {
            for (const QString &id : ids)
                if (path == CenterDatabaseFactory::_dbFile(id))
                    return false;
            return QFile::remove(path);
        });
    }

    TestEnv env;
    WidgetEnv screens;
    RecordingFeedback feedback;
    QWidget *screen = nullptr;
    CachedDataManagerState state;
};

} // namespace

// Two kinds of stale mark are covered: 7011 has no file, and 7012 has a file that can be read but
// holds no row of 7012. Both marks go, while the file of 7012 stays because its rows belong to
// someone.
TEST_F(CachedDataTest, ScanListsStoredCentresAndDropsStaleKeys)
{
    store(QStringLiteral("5011"), 1000, QStringLiteral("কুল্লাগড়া সরকারি প্রাথমিক বিদ্যালয়"));
    store(QStringLiteral("5012"), 200, QStringLiteral("দুর্গাপুর উচ্চ বিদ্যালয়"), 5000);
    store(QStringLiteral("6101"), 34, QStringLiteral("টঙ্গী সরকারি কলেজ"), 9000);
    // A key whose file is missing, and one whose file holds only another centre's rows.
    LocalSave::set(CachedDataManagerState::keyPrefix + QStringLiteral("7011"), QStringLiteral("2025-12-01 09:00:00.000"));
    // The file is named after 7012 but its three rows carry the centre id 9999, so the listing
    // must go by the rows and not by the file name.
    CenterDatabaseFactory::instance().openDatabaseForCenter(QStringLiteral("7012"))->insertVotersBatch(centre(3, 1, QStringLiteral("9999")));
    LocalSave::set(CachedDataManagerState::keyPrefix + QStringLiteral("7012"), QStringLiteral("2025-12-01 09:00:00.000"));

    load();
    // The other centre's rows are a roll of their own, listed after those of the marks.
    EXPECT_EQ(ids().last(), QStringLiteral("9999"));
    // Sorted before comparing, since this test fixes the place of 9999 alone and not the order
    // among the marked centres.
    QStringList listed = ids();
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (QStringList{QStringLiteral("5011"), QStringLiteral("5012"), QStringLiteral("6101"), QStringLiteral("9999")}));
    // 1000 + 200 + 34 + 3 = 1237, so the rows of the unmarked centre count as well. At 500 bytes a
    // voter that is 618500 bytes, and 618500 / 1024 rounds to 604.00 KB.
    EXPECT_EQ(state.totalVoterCount(), 1237);
    EXPECT_EQ(CachedDataManagerState::formatBytes(state.totalVoterCount() * 500), QStringLiteral("৬০৪.০০ KB"));
    EXPECT_FALSE(hasKey(QStringLiteral("7011")));
    EXPECT_FALSE(hasKey(QStringLiteral("7012")));
    EXPECT_TRUE(QFile::exists(CenterDatabaseFactory::_dbFile(QStringLiteral("7012"))));
    // Centre 9999 has no mark under its own id, so its download time is JSON null rather than the
    // time stored for 7012, in whose file it was found.
    for (const auto &c : state.cachedCenters())
        EXPECT_EQ(c["downloadedAt"], c["centerId"] == "9999" ? nlohmann::json() : nlohmann::json("2025-12-15 20:05:09.123456"));
}

TEST_F(CachedDataTest, EveryRollOnTheDiskIsListedOnceAndAFileThatCannotBeReadHidesNone)
{
    auto &factory = CenterDatabaseFactory::instance();
    store(QStringLiteral("5011"), 4, QStringLiteral("ক"));
    // A roll whose mark went with the preferences; one an earlier version kept under the
    // area code, holding two centres; a file that is no database at all.
    factory.openDatabaseForCenter(QStringLiteral("6101"))->insertVotersBatch(centre(6, 1, QStringLiteral("6101")));
    // One file with two centres must give two entries, each with its own count and both with the
    // same database key.
    auto area = factory.openDatabaseForCenter(QStringLiteral("BG6-7041"));
    area->insertVotersBatch(centre(7, 1, QStringLiteral("7041")));
    area->insertVotersBatch(centre(2, 100, QStringLiteral("7042")));
    // There is no file named 7041, yet the mark is valid: its rows are in the area file. A check
    // that looked just at the centre's own file would wrongly drop it.
    LocalSave::set(CachedDataManagerState::keyPrefix + QStringLiteral("7041"), QStringLiteral("2025-12-01 09:00:00.000"));
    QFile junk(CenterDatabaseFactory::_dbFile(QStringLiteral("junk")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a database at all, just bytes");
    junk.close();

    load();
    // Each entry is flattened to "centre in file: count", so a single comparison covers the
    // identity, the source file, the count and the order.
    QStringList rolls;
    for (const auto &c : state.cachedCenters())
        rolls << QString::fromStdString(c["centerId"].get<std::string>() + " in " + c["databaseKey"].get<std::string>() +
                                        ": " + std::to_string(c["voterCount"].get<qint64>()));
    // The marks' own files first, then the files by name.
    EXPECT_EQ(rolls, (QStringList{QStringLiteral("5011 in 5011: 4"), QStringLiteral("6101 in 6101: 6"),
                                  QStringLiteral("7041 in BG6-7041: 7"), QStringLiteral("7042 in BG6-7041: 2")}));
    // 4 + 6 + 7 + 2 = 19. The junk file adds nothing and raises no message, because a file that
    // cannot be read is no failure of the listing.
    EXPECT_EQ(state.totalVoterCount(), 19);
    EXPECT_TRUE(feedback.snackBars.empty());
    EXPECT_TRUE(hasKey(QStringLiteral("7041")));

    // Each is deleted in its own file; the shared file goes with its last centre.
    for (const char *centreId : {"7041", "7042"}) {
        bool done = false;
        // The last argument names the file to delete from, which differs here from the centre id.
        // Waiting inside the loop keeps the two deletions apart: after 7041 the file still holds
        // two rows of 7042 and must stay, and after 7042 it is empty and goes.
        state.deleteCenterCache(screen, QString::fromLatin1(centreId), [&] { done = true; }, QStringLiteral("BG6-7041"));
        ASSERT_TRUE(waitUntil([&] { return done; }, 10000));
    }
    EXPECT_FALSE(QFile::exists(CenterDatabaseFactory::_dbFile(QStringLiteral("BG6-7041"))));
    EXPECT_FALSE(hasKey(QStringLiteral("7041")));
    EXPECT_EQ(ids(), (QStringList{QStringLiteral("5011"), QStringLiteral("6101")}));
}

// The name is chosen by row count and the total ignores names: 300 rows under the first name and 5
// under the second give the first name with 305 voters.
TEST_F(CachedDataTest, TheNameMostRowsCarryWinsAndEveryRowCounts)
{
    store(QStringLiteral("5011"), 300, QStringLiteral("প্রথম নাম"));
    auto db = CenterDatabaseFactory::instance().openDatabaseForCenter(QStringLiteral("5011"));
    // Ids start at 1000 so that none of them repeats an id of the 300 rows already in this file.
    auto other = centre(5, 1000, QStringLiteral("5011"));
    for (auto &r : other)
        r.center = QStringLiteral("দ্বিতীয় নাম");
    db->insertVotersBatch(other);
    auto nameless = centre(2, 1, QStringLiteral("5012"));
    for (auto &r : nameless)
        r.center = std::nullopt;
    CenterDatabaseFactory::instance().openDatabaseForCenter(QStringLiteral("5012"))->insertVotersBatch(nameless);
    // The text is no valid time, but this must not keep the centre out of the list. As none of its
    // rows has a name, the label falls back to "Center" and the id.
    LocalSave::set(CachedDataManagerState::keyPrefix + QStringLiteral("5012"), QStringLiteral("bad time"));
    load();
    ASSERT_EQ(state.cachedCenters().size(), 2u);
    for (const auto &c : state.cachedCenters()) {
        if (c["centerId"] == "5011") {
            EXPECT_EQ(c["centerName"], "প্রথম নাম");
            EXPECT_EQ(c["voterCount"], 305);
        } else {
            EXPECT_EQ(c["centerName"], "Center 5012");
        }
    }
}

// Asking and deleting are separate steps: the confirm call shows a warning and leaves the data
// alone, and the delete call does the work without asking.
TEST_F(CachedDataTest, DeletingOneCentreDeletesItsRowsFilesAndMark)
{
    store(QStringLiteral("5011"), 10, QStringLiteral("ক"));
    store(QStringLiteral("5012"), 5, QStringLiteral("খ"), 100);
    load();
    // "না" runs nothing: the warning's cancel button has no action.
    state.confirmDeleteCenterCache(screen, QStringLiteral("5011"), QStringLiteral("ক"));
    ASSERT_EQ(feedback.alerts.size(), 1u);
    EXPECT_EQ(feedback.alerts[0].title, QStringLiteral("সেন্টারের ডাটা মুছুন"));
    EXPECT_EQ(feedback.alerts[0].text, QStringLiteral("আপনি কি এই সেন্টারের ডাটা মুছে ফেলতে চান?\nক"));
    EXPECT_EQ(feedback.alerts[0].cancelText, QStringLiteral("না"));
    // An empty function tests as false, which shows that the cancel button carries no action.
    EXPECT_FALSE(feedback.alerts[0].onNoTap);
    EXPECT_TRUE(hasKey(QStringLiteral("5011")));

    bool done = false;
    // With no database key given, the centre's own file is the one emptied and removed.
    state.deleteCenterCache(screen, QStringLiteral("5011"), [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }, 10000));
    EXPECT_EQ(ids(), QStringList{QStringLiteral("5012")});
    EXPECT_EQ(state.totalVoterCount(), 5);
    EXPECT_FALSE(hasKey(QStringLiteral("5011")));
    // A centre can have more than one path on disk, so each of them is checked, not just the main
    // database file.
    for (const QString &path : CenterFiles::paths(QStringLiteral("5011")))
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    EXPECT_FALSE(checkIfDataSaved(QStringLiteral("5011")));
    // The connection has to be gone as well, or later code could be handed one to a file that no
    // longer exists. Centre 5012 is checked next to show that its neighbour's deletion did not
    // touch it.
    EXPECT_EQ(CenterDatabaseFactory::instance().getOpenDatabaseForCenter(QStringLiteral("5011")), nullptr);
    EXPECT_TRUE(checkIfDataSaved(QStringLiteral("5012")));
    ASSERT_FALSE(feedback.snackBars.empty());
    EXPECT_EQ(feedback.snackBars.back().text, QStringLiteral("সেন্টার ডাটা মুছে ফেলা হয়েছে"));
    EXPECT_EQ(feedback.snackBars.back().type, AlertType::success);
}

TEST_F(CachedDataTest, ClearAllCountsTheCentresThatKeptTheirData)
{
    store(QStringLiteral("5011"), 10, QStringLiteral("ক"));
    store(QStringLiteral("5012"), 5, QStringLiteral("খ"), 100);
    store(QStringLiteral("6101"), 7, QStringLiteral("গ"), 200);
    load();
    // This call asks and changes nothing yet; the clearing below is started directly through
    // clearAll, not by tapping the alert's button.
    state.clearAllCache(screen);
    ASSERT_EQ(feedback.alerts.size(), 1u);
    EXPECT_EQ(feedback.alerts[0].title, QStringLiteral("সব অফলাইন ডাটা মুছে ফেলুন"));
    EXPECT_EQ(feedback.alerts[0].text, QStringLiteral("আপনি কি সব অফলাইন ডাটা মুছে ফেলতে চান? এটি সব সেন্টারের ডাটা মুছে ফেলবে।"));

    // The hook runs before a centre is deleted, and its exception stands for a database error. It
    // must be caught for that one centre: 5012 keeps its data and is counted, and the other two
    // are still cleared.
    state.setBeforeDeleteForTests([](const QString &id) {
        if (id == QStringLiteral("5012"))
            throw std::runtime_error("disk I/O error");
    });
    bool done = false;
    state.clearAll(screen, [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }, 10000));
    ASSERT_FALSE(feedback.snackBars.empty());
    EXPECT_EQ(feedback.snackBars.back().type, AlertType::error);
    EXPECT_EQ(feedback.snackBars.back().text, QStringLiteral("Error: ১ টি সেন্টারের ডাটা মুছে ফেলা যায়নি"));
    // The list after a partial failure shows what is still stored, so the user can try again with
    // what is left.
    EXPECT_EQ(ids(), QStringList{QStringLiteral("5012")});
    EXPECT_FALSE(hasKey(QStringLiteral("5011")));
    EXPECT_FALSE(hasKey(QStringLiteral("6101")));

    // Without a failure the success text.
    state.setBeforeDeleteForTests({});
    done = false;
    // The second run has just 5012 left to clear. Afterwards the factory must hold no open
    // connection, not even for the centre whose first deletion failed.
    state.clearAll(screen, [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }, 10000));
    EXPECT_EQ(feedback.snackBars.back().text, QStringLiteral("সব অফলাইন ডাটা মুছে ফেলা হয়েছে"));
    EXPECT_TRUE(state.cachedCenters().empty());
    EXPECT_TRUE(CenterDatabaseFactory::instance().openKeys().empty());
}

// Rows are deleted apart from the file, so a locked file leaves a centre half cleared: nothing is
// stored for it any more, but the file still takes up space. That has to be reported as an error
// and not as a success.
TEST_F(CachedDataTest, ACentreWhoseFilesCannotAllBeDeletedIsNotCleared)
{
    store(QStringLiteral("5011"), 10, QStringLiteral("ক"));
    store(QStringLiteral("5012"), 5, QStringLiteral("খ"), 100);
    store(QStringLiteral("6101"), 7, QStringLiteral("গ"), 200);
    load();
    lockFilesOf({QStringLiteral("5011")});

    bool done = false;
    state.deleteCenterCache(screen, QStringLiteral("5011"), [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }, 10000));
    ASSERT_EQ(feedback.snackBars.size(), 1u);
    EXPECT_EQ(feedback.snackBars[0].type, AlertType::error);
    EXPECT_EQ(feedback.snackBars[0].shownText(), CachedDataManagerState::fileNotDeletedText);
    EXPECT_TRUE(QFile::exists(CenterDatabaseFactory::_dbFile(QStringLiteral("5011"))));
    EXPECT_FALSE(checkIfDataSaved(QStringLiteral("5011"))) << "its rows are gone all the same";

    // Clearing all: the centre whose file stays counts as not cleared.
    lockFilesOf({QStringLiteral("6101")});
    done = false;
    state.clearAll(screen, [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }, 10000));
    EXPECT_EQ(feedback.snackBars.back().text, QStringLiteral("Error: ১ টি সেন্টারের ডাটা মুছে ফেলা যায়নি"));
    EXPECT_FALSE(QFile::exists(CenterDatabaseFactory::_dbFile(QStringLiteral("5012"))));
    EXPECT_TRUE(QFile::exists(CenterDatabaseFactory::_dbFile(QStringLiteral("6101"))));
    // The list goes by rows and not by files: the file of 6101 still exists but has no rows left
    // to list.
    EXPECT_TRUE(state.cachedCenters().empty());
}

TEST_F(CachedDataTest, AFileSharedWithAnotherCentreIsOnlyEmptiedOfTheCentre)
{
    store(QStringLiteral("5011"), 10, QStringLiteral("ক"));
    // Puts four rows of 5099 into the file named after 5011, so deleting that file would destroy
    // data of a centre the user did not choose.
    CenterDatabaseFactory::instance().openDatabaseForCenter(QStringLiteral("5011"))->insertVotersBatch(centre(4, 500, QStringLiteral("5099")));
    load();
    bool done = false;
    state.deleteCenterCache(screen, QStringLiteral("5011"), [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }, 10000));
    // Keeping the file is the right outcome here and is told as a success, unlike a file that
    // should have gone but could not be deleted.
    EXPECT_EQ(feedback.snackBars.back().type, AlertType::success);
    const QString file = CenterDatabaseFactory::_dbFile(QStringLiteral("5011"));
    ASSERT_TRUE(QFile::exists(file));
    // Counted straight from the file on disk, so the check does not depend on what the state
    // believes.
    EXPECT_EQ(voter_samples::scalar(file, QStringLiteral("SELECT COUNT(*) FROM voters WHERE center_id = '5099'")), 4);
    EXPECT_FALSE(checkIfDataSaved(QStringLiteral("5011")));
}

// Listing reads the files as they are: nothing is opened through the factory (which would
// make its table in any file), no file changes and nothing is left beside one; a file
// that is no roll of ours is passed over, the others are listed, and a mark whose own
// file could not be read stays.
TEST_F(CachedDataTest, ListingChangesNoFileAndPassesOverOnesItCannotRead)
{
    auto &factory = CenterDatabaseFactory::instance();
    store(QStringLiteral("5011"), 4, QStringLiteral("ক"));
    store(QStringLiteral("6101"), 6, QStringLiteral("খ"), 100); // held open by a screen, say
    // Closed so that the listing meets both situations: a file nobody has open, and 6101, which
    // the factory still holds.
    factory.closeDatabaseForCenter(QStringLiteral("5011"));
    const auto write = [](const QString &key, const QByteArray &bytes) {
        QFile file(CenterDatabaseFactory::_dbFile(key));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // A marked file and an unmarked one that are no database at all.
    write(QStringLiteral("7001"), "not a database at all, just bytes");
    LocalSave::set(CachedDataManagerState::keyPrefix + QStringLiteral("7001"), QStringLiteral("2025-12-01 09:00:00.000"));
    write(QStringLiteral("junk"), "neither is this one");
    // A database of something else, without the voters table.
    SqliteConnection::open(CenterDatabaseFactory::_dbFile(QStringLiteral("8001"))).execute(QStringLiteral("CREATE TABLE other(x)"));
    LocalSave::set(CachedDataManagerState::keyPrefix + QStringLiteral("8001"), QStringLiteral("2025-12-01 09:00:00.000"));

    const QDir folder(QFileInfo(CenterDatabaseFactory::_dbFile(QStringLiteral("5011"))).absolutePath());
    // Taken before the load so that a journal or other side file left by reading would show up as
    // an extra name.
    const QStringList namesBefore = folder.entryList(QDir::Files, QDir::Name);
    // These keys are compared byte for byte. 6101 is left out because its connection is open
    // during the test.
    const QStringList closed = {QStringLiteral("5011"), QStringLiteral("7001"), QStringLiteral("junk"), QStringLiteral("8001")};
    const auto bytesOf = [](const QString &key) {
        QFile file(CenterDatabaseFactory::_dbFile(key));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    std::vector<QByteArray> before;
    for (const QString &key : closed)
        before.push_back(bytesOf(key));
    // Any opening through the factory during the load marks the test as failed without stopping
    // it. The hook is removed right after the load so that it cannot fire in later work.
    factory.setOpeningHook([](const QString &key) { ADD_FAILURE() << "opened " << key.toStdString(); });

    load();
    factory.setOpeningHook({});
    QStringList rolls;
    for (const auto &c : state.cachedCenters())
        rolls << QString::fromStdString(c["centerId"].get<std::string>() + " in " + c["databaseKey"].get<std::string>() +
                                        ": " + std::to_string(c["voterCount"].get<qint64>()));
    EXPECT_EQ(rolls, (QStringList{QStringLiteral("5011 in 5011: 4"), QStringLiteral("6101 in 6101: 6")}));
    EXPECT_EQ(state.totalVoterCount(), 10);
    EXPECT_TRUE(feedback.snackBars.empty());
    // Both marks survive because an unreadable file proves nothing about its rows. Compare 7012 in
    // the first scan test, whose file was readable and had none of its rows, so its mark was
    // dropped.
    EXPECT_TRUE(hasKey(QStringLiteral("7001")));
    EXPECT_TRUE(hasKey(QStringLiteral("8001")));
    for (qsizetype i = 0; i < closed.size(); ++i)
        EXPECT_EQ(bytesOf(closed[i]), before[i]) << closed[i].toStdString();
    EXPECT_EQ(folder.entryList(QDir::Files, QDir::Name), namesBefore);
    // 6101 is still open, so the listing closed no connection it did not own, and it added none.
    EXPECT_EQ(factory.openKeys(), std::vector<QString>{QStringLiteral("6101")});
}

namespace {

// Holds the first scan of a state on its worker once it has read the files, until let go.
struct ScanGate {
    // The constructor runs on the test's thread, which is the UI thread here, and remembers it so
    // the hook can tell whether a scan ran there.
    explicit ScanGate(CachedDataManagerState &state) : state(state)
    {
        QThread *ui = QThread::currentThread();
        state.setAfterScanForTests([this, ui] {
            if (QThread::currentThread() == ui)
                onUiThread = true;
            // fetch_add returns the old value, so the first scan gets 0 and blocks while later
            // ones pass straight through. Without that, a newer scan could never finish and
            // supersede the held one. `reached` is set before blocking so the test knows when the
            // files have been read.
            if (scans.fetch_add(1) == 0) {
                reached = true;
                open.acquire();
            }
        });
    }
    ~ScanGate()
    {
        // Letting go here as well keeps the worker from waiting for ever when a failed ASSERT ends
        // the test early.
        state.setAfterScanForTests({});
        letGo();
    }
    void letGo()
    {
        // exchange returns the former value, so a second call, such as the destructor's after an
        // explicit one, releases nothing.
        if (!released.exchange(true))
            open.release();
    }

    CachedDataManagerState &state;
    // Starts with no permits, so acquire blocks until letGo. A release that comes first is kept,
    // and the scan then passes without waiting.
    QSemaphore open;
    // These are touched by both the worker and the test's thread, hence the atomics.
    std::atomic<int> scans{0};
    std::atomic<bool> reached{false};
    std::atomic<bool> onUiThread{false};
    std::atomic<bool> released{false};
};

} // namespace

// The scan reads the files on a worker. Its answer, superseded before it comes (by a newer
// scan, a delete, a clearing, the screen left), writes nothing: the list, the total, the
// loading flag and the marks stay as the superseding step left them.
TEST_F(CachedDataTest, AScanReadsOffTheUiThreadAndASupersededOneWritesNothing)
{
    // Each entry starts the superseding step and reports its end through `done`. Leaving the
    // screen has no callback of its own, so that entry calls `done` itself.
    const struct {
        const char *name;
        std::function<void(CachedDataManagerState &, QWidget *, std::function<void()> done)> supersede;
    } cases[] = {
        {"a newer scan", [](CachedDataManagerState &s, QWidget *w, std::function<void()> done) { s.loadCachedData(w, done); }},
        {"a delete",
         [](CachedDataManagerState &s, QWidget *w, std::function<void()> done) {
             s.deleteCenterCache(w, QStringLiteral("5011"), done);
         }},
        {"a clearing", [](CachedDataManagerState &s, QWidget *w, std::function<void()> done) { s.clearAll(w, done); }},
        {"the screen left",
         [this](CachedDataManagerState &, QWidget *w, std::function<void()> done) {
             screens.stack()->remove(w);
             done();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder. Connections are closed first, so no file is
        // removed while the factory still has it open.
        CenterDatabaseFactory::instance().closeAll();
        for (const QString &key : CenterFiles::storedKeys())
            CenterFiles::remove(key);
        store(QStringLiteral("5011"), 10, QStringLiteral("ক"));
        // A mark whose centre has nothing stored: the first scan finds it stale.
        LocalSave::set(CachedDataManagerState::keyPrefix + QStringLiteral("7011"), QStringLiteral("2025-12-01 09:00:00.000"));
        // A QPointer turns null when its widget is destroyed, which lets the end of the loop tell
        // whether the page still exists.
        QPointer<QWidget> page = new QWidget;
        screens.stack()->push(page);
        CachedDataManagerState scanner;
        // Declared after the scanner and so destroyed before it, because the gate's destructor
        // still uses the scanner.
        ScanGate gate(scanner);
        bool firstDone = false;
        scanner.loadCachedData(page, [&] { firstDone = true; });
        ASSERT_TRUE(waitUntil([&] { return gate.reached.load(); }, 10000));
        EXPECT_TRUE(scanner.isLoading());

        // Meanwhile another centre is stored, and the first scan is superseded.
        store(QStringLiteral("5012"), 5, QStringLiteral("খ"), 100);
        bool supersedeDone = false;
        c.supersede(scanner, page, [&] { supersedeDone = true; });
        ASSERT_TRUE(waitUntil([&] { return supersedeDone; }, 10000));
        // Puts the list, the total, the loading flag and the three marks into one comparable
        // value, so that a stray write to any of them shows.
        const auto seen = [&] {
            QStringList out;
            for (const auto &centre : scanner.cachedCenters())
                out << QString::fromStdString(centre["centerId"].get<std::string>());
            out << QString::number(scanner.totalVoterCount()) << (scanner.isLoading() ? "loading" : "loaded");
            for (const char *id : {"5011", "5012", "7011"})
                out << (hasKey(QString::fromLatin1(id)) ? "marked " : "unmarked ") + QString::fromLatin1(id);
            return out;
        };
        // Taken once the superseding step has ended and while the first scan is still held, so a
        // later difference can come from the old answer alone.
        const QStringList before = seen();

        gate.letGo();
        // The callback of a superseded scan must still run, or a caller waiting for it would hang.
        ASSERT_TRUE(waitUntil([&] { return firstDone; }, 10000)) << "a superseded scan still ends";
        WidgetEnv::settle();
        EXPECT_EQ(seen(), before);
        // Covers each scan of the case, the newer ones too, because the hook checks the thread
        // before it looks at the count.
        EXPECT_FALSE(gate.onUiThread.load());
        if (page)
            screens.stack()->remove(page);
        WidgetEnv::settle();
    }
}

// A mark found without rows while the files were read goes only if it is still the one
// read then: a download that ended meanwhile has stored its roll and a new time.
TEST_F(CachedDataTest, AMarkWrittenWhileTheFilesAreReadStays)
{
    const QString at = QStringLiteral("2025-12-01 09:00:00.000");
    // Neither centre has a file, so the scan finds both marks without rows and holds both for
    // stale.
    LocalSave::set(CachedDataManagerState::keyPrefix + QStringLiteral("7011"), at);
    LocalSave::set(CachedDataManagerState::keyPrefix + QStringLiteral("7012"), at);
    ScanGate gate(state);
    bool done = false;
    state.loadCachedData(screen, [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return gate.reached.load(); }, 10000));
    // Just the mark's text changes and no rows are stored, so the comparison with the text read
    // earlier is what saves 7011. 7012 still has the text the scan saw and is dropped.
    LocalSave::set(CachedDataManagerState::keyPrefix + QStringLiteral("7011"), QStringLiteral("2025-12-19 10:00:00.000"));
    gate.letGo();
    ASSERT_TRUE(waitUntil([&] { return done; }, 10000));
    EXPECT_TRUE(hasKey(QStringLiteral("7011")));
    EXPECT_FALSE(hasKey(QStringLiteral("7012")));
}
