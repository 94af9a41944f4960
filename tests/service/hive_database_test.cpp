// The program's box "velmora_db" in the documents folder.
#include "service/hive_database.h"
#include "support/test_env.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using nlohmann::json;

TEST(HiveDatabase, GetGivesAnEmptyListForAnAbsentKeyAndForNull)
{
    TestEnv env;
    HiveDatabase::initialize();
    EXPECT_EQ(HiveDatabase::get("lookup"), json::array());
    HiveDatabase::set("myContributorAreas", nullptr);
    EXPECT_EQ(HiveDatabase::get("myContributorAreas"), json::array());
    HiveDatabase::closeForTests();
    HiveDatabase::initialize();
    EXPECT_EQ(HiveDatabase::get("myContributorAreas"), json::array());
    EXPECT_TRUE(HiveDatabase::box().contains("myContributorAreas"));
}

TEST(HiveDatabase, KeepsItsEntriesInTheDocumentsFolderAcrossRuns)
{
    TestEnv env;
    const json areas = json::array({json{{"areaCode", "2601"}, {"centerIds", json::array({12, 13})}}});
    HiveDatabase::initialize();
    HiveDatabase::set("myContributorAreas", areas);
    EXPECT_EQ(HiveDatabase::get("myContributorAreas"), areas); // before the frame is written
    HiveDatabase::initialize();                                 // already open: nothing happens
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
    auto other = HiveBox::open(Paths::documents(), "velmora_db"); // as if another process had it
    try {
        HiveDatabase::initialize();
        ADD_FAILURE() << "opened a locked box";
    } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find("velmora_db"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(HiveDatabase::isOpen());
    other.reset();
    HiveDatabase::initialize();
    EXPECT_TRUE(HiveDatabase::isOpen());
}
