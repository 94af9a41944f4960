// The program's box "velmora_db" in the documents folder.
#include "platform/file_lock.h"
#include "service/hive_database.h"
#include "support/hive_bytes.h"
#include "support/message_log.h"
#include "support/test_env.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using nlohmann::json;

// A key with no entry and a key stored as null read the same through get(): both give an empty
// JSON array, so callers can iterate the result without a null check.
TEST(HiveDatabase, GetGivesAnEmptyListForAnAbsentKeyAndForNull)
{
    TestEnv env;
    HiveDatabase::initialize();
    EXPECT_EQ(HiveDatabase::get("lookup"), json::array());
    HiveDatabase::set("myContributorAreas", nullptr);
    EXPECT_EQ(HiveDatabase::get("myContributorAreas"), json::array());
    // Closing first makes the next initialize() read the file; on a box that is still open it does
    // nothing, and the check would only see memory.
    HiveDatabase::closeForTests();
    HiveDatabase::initialize();
    EXPECT_EQ(HiveDatabase::get("myContributorAreas"), json::array());
    // The null is a real entry: contains() tells it apart from the absent "lookup", which get()
    // cannot.
    EXPECT_TRUE(HiveDatabase::box().contains("myContributorAreas"));
    for (const char *key : {"lookup", "myContributorAreas"})
        EXPECT_EQ(HiveDatabase::getValue(key), BoxValue::list({})) << key;
}

TEST(HiveDatabase, KeepsItsEntriesInTheDocumentsFolderAcrossRuns)
{
    TestEnv env;
    const json areas = json::array({json{{"areaCode", "2601"}, {"centerIds", json::array({12, 13})}}});
    HiveDatabase::initialize();
    HiveDatabase::set("myContributorAreas", areas);
    EXPECT_EQ(HiveDatabase::get("myContributorAreas"), areas); // before the frame is written
    HiveDatabase::initialize();                                 // already open: nothing happens
    // After this close, the comparison at the end can only succeed with what was read back from
    // disk.
    HiveDatabase::closeForTests();

    EXPECT_TRUE(QFileInfo::exists(Paths::documents() + "/velmora_db.hive"));
    EXPECT_TRUE(QFileInfo::exists(Paths::documents() + "/velmora_db.lock"));
    HiveDatabase::initialize();
    EXPECT_EQ(HiveDatabase::get("myContributorAreas"), areas);
}

TEST(HiveDatabase, UseBeforeInitializeAndALockedBoxFailClearly)
{
    TestEnv env;
    EXPECT_THROW(HiveDatabase::get("lookup"), std::logic_error);
    // Holds the box's lock for as long as `other` lives, so initialize() must throw and leave the
    // database closed.
    auto other = HiveBox::open(Paths::documents(), "velmora_db"); // as if another process had it
    try {
        HiveDatabase::initialize();
        ADD_FAILURE() << "opened a locked box";
    } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find("velmora_db"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(HiveDatabase::isOpen());
    // Letting go of the first box frees the lock; the failed attempt must not prevent a later
    // initialize() from succeeding.
    other.reset();
    HiveDatabase::initialize();
    EXPECT_TRUE(HiveDatabase::isOpen());
}

// A box that cannot be opened (here: a checked frame of an undefined value type) never
// blocks every later start: it is moved aside and the program goes on with an empty box.
TEST(HiveDatabase, ABoxThatCannotBeOpenedIsMovedAsideAndAnEmptyOneOpened)
{
    using namespace hive_bytes;
    // The first frame is a sound text entry; the second has the undefined value type 0d. Opening
    // therefore fails on content, not on a torn tail that could be cut off.
    const QByteArray damaged =
        frame(textKey("lookup") + fromHex("04 03000000 e0a695")) + frame(textKey("treeJson") + fromHex("0d"));
    const struct {
        const char *what;
        const char *file; // where the damaged bytes lie
    } cases[] = {
        {"the box file", "velmora_db.hive"},
        {"a lone compaction file", "velmora_db.hivec"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TestEnv env;
        // The fixed time makes the kept file's name predictable: 2026-03-01 07:45:02 becomes
        // "20260301-074502".
        Clock::setNow(QDateTime(QDate(2026, 3, 1), QTime(7, 45, 2)));
        ASSERT_TRUE(QDir().mkpath(Paths::documents()));
        ASSERT_TRUE(writeFile(Paths::documents() + "/" + c.file, damaged));
        MessageLog log;

        HiveDatabase::initialize();

        ASSERT_TRUE(HiveDatabase::isOpen());
        // Even the sound "lookup" entry is not carried over; it survives only in the kept file.
        EXPECT_EQ(HiveDatabase::box().length(), 0);
        const QString kept = Paths::documents() + "/velmora_db.damaged-20260301-074502.hive";
        EXPECT_EQ(HiveDatabase::setAsideFile(), kept);
        EXPECT_EQ(readFile(kept), damaged) << "kept byte for byte";
        // A leftover compaction file would be found again at the next start, so its bytes must
        // have moved to the kept name, which ends in .hive in both cases.
        EXPECT_FALSE(QFileInfo::exists(Paths::documents() + "/velmora_db.hivec"));
        EXPECT_TRUE(log.mentions(QStringLiteral("kept as ") + kept)) << log.lines.join('\n').toStdString();
        EXPECT_TRUE(HiveDatabase::takeSetAsideNotice());
        EXPECT_FALSE(HiveDatabase::takeSetAsideNotice()) << "told once";

        // The new box works and opens again; a second damage in the same second is kept apart.
        HiveDatabase::set("lookup", json::array({1}));
        HiveDatabase::closeForTests();
        HiveDatabase::initialize();
        EXPECT_EQ(HiveDatabase::get("lookup"), json::array({1}));
        // A start that opens normally reports no file set aside, although the earlier one still
        // lies in the folder.
        EXPECT_FALSE(HiveDatabase::setAsideFile());
        HiveDatabase::closeForTests();
        // The clock has not moved, so the plain name is already taken and the second file gets
        // "-2" instead of overwriting the first.
        ASSERT_TRUE(writeFile(Paths::documents() + "/velmora_db.hive", damaged));
        HiveDatabase::initialize();
        EXPECT_EQ(HiveDatabase::setAsideFile(), Paths::documents() + "/velmora_db.damaged-20260301-074502-2.hive");
        EXPECT_TRUE(QFileInfo::exists(kept));
    }
}

TEST(HiveDatabase, ABoxLockedByAnotherInstanceIsNeverMovedAside)
{
    TestEnv env;
    ASSERT_TRUE(QDir().mkpath(Paths::documents()));
    // These contents would be moved aside if the box were free, so only the lock can account for
    // the file staying in place.
    const QByteArray damaged = hive_bytes::frame(hive_bytes::textKey("k") + hive_bytes::fromHex("0d"));
    ASSERT_TRUE(hive_bytes::writeFile(Paths::documents() + "/velmora_db.hive", damaged));
    FileLock otherInstance;
    ASSERT_TRUE(otherInstance.tryLock(Paths::documents() + "/velmora_db.lock"));
    EXPECT_THROW(HiveDatabase::initialize(), HiveLockedError);
    EXPECT_FALSE(HiveDatabase::isOpen());
    EXPECT_FALSE(HiveDatabase::setAsideFile());
    EXPECT_EQ(hive_bytes::readFile(Paths::documents() + "/velmora_db.hive"), damaged);
    EXPECT_EQ(QDir(Paths::documents()).entryList({"*.damaged-*"}), QStringList());
}
