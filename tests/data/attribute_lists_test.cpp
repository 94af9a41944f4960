/*
 * Checks the fixed lists of profile choices in three passes: the shape of the rows in each list, a
 * sample of exact texts, and lookup by title. The first pass runs from a table of functions and
 * expected sizes, so one loop covers lists with and without icons. The later passes rely on what
 * it establishes, above all that ids follow the row order from 1 and that titles don't repeat
 * within a list.
 */
#include "data/attribute_list.h"
#include "data/blood_group.h"
#include "data/ethnicity.h"
#include "data/fitness_status.h"
#include "data/income_range.h"
#include "data/influence_type.h"
#include "data/local_status.h"
#include "data/religion.h"
#include "data/residence_type.h"
#include "data/service_status.h"
#include "platform/assets.h"

#include <gtest/gtest.h>
#include <set>

namespace {

using Row = nlohmann::ordered_json;

struct ListCase {
    const char *name;
    // Held as a function, not as a list, so a list is read only when the test calls it.
    const Row &(*list)();
    size_t rows;
    bool icons;
};

// A row added to a list needs its new count here, and icons must hold for the whole list, since a
// mix of rows with and without icons fails.
const ListCase kLists[] = {
    {"bloodGroupList", bloodGroupList, 8, true},
    {"religionsList", religionsList, 5, true},
    {"ethnicityList", ethnicityList, 21, false},
    {"incomeRangeList", incomeRangeList, 7, false},
    {"locationStatusList", locationStatusList, 4, true},
    {"influenceTypeList", influenceTypeList, 3, true},
    {"residenceTypeList", residenceTypeList, 4, true},
    {"serviceStatuList", serviceStatuList, 10, true},
    {"fitnessOptionsList", fitnessOptionsList, 9, true},
};

} // namespace

TEST(AttributeLists, RowsAreNumberedInOrderWithTheirTextsAndIcons)
{
    for (const ListCase &c : kLists) {
        SCOPED_TRACE(c.name);
        const Row &list = c.list();
        // A wrong count ends the whole test, so the lists after this one are not checked in that
        // run.
        ASSERT_EQ(list.size(), c.rows);
        std::set<std::string> titles;
        for (size_t i = 0; i < list.size(); ++i) {
            const Row &row = list[i];
            // Ids start at 1 while indexes start at 0: the row at index 4 has id 5.
            EXPECT_EQ(row["id"], int(i + 1));
            ASSERT_TRUE(row["title"].is_string());
            EXPECT_TRUE(row["title_bn"].is_string() && !row["title_bn"].get<std::string>().empty());
            titles.insert(row["title"].get<std::string>());
            EXPECT_EQ(row.contains("icon"), c.icons);
            // id, title and title_bn make three keys, and icon makes four, so an extra key fails
            // as well. The row is const, so the reads above cannot add a key and change the count.
            EXPECT_EQ(row.size(), c.icons ? 4u : 3u);
            if (c.icons) {
                // Every icon is drawn into the built-in assets.
                const QString icon = QString::fromStdString(row["icon"].get<std::string>());
                EXPECT_FALSE(Assets::image(icon).isNull()) << icon.toStdString();
            }
        }
        // A repeated title would make a lookup by title ambiguous.
        EXPECT_EQ(titles.size(), list.size()) << "titles repeat";
        // The list is built once: the same rows at every read.
        EXPECT_EQ(&c.list(), &list);
    }
}

TEST(AttributeLists, RowsAsTheSurveyKnowsThem)
{
    // A sample of rows whose texts are easy to get wrong (Bangla forms, taka sign, shared icons).
    const struct {
        const Row &row;
        const char *title;
        const char *titleBn;
        const char *icon;
    } cases[] = {
        {religionsList()[1], "Hindu", "হিন্দুধর্ম", "assets/religion/hindu.png"},
        {ethnicityList()[15], "Khyang", "ম্রো/খুমি", nullptr},
        {ethnicityList()[20], "Other", "অন্যান্য", nullptr},
        {incomeRangeList()[4], "৳1,00,000 - ৳2,00,000/month", "১,০০,০০০ - ২,০০,০০০ টাকা/মাস", nullptr},
        {locationStatusList()[3], "Not Found", "খুঁজে পাওয়া যায়নি", "assets/location/not_found.png"},
        {residenceTypeList()[2], "Tenant", "ভাড়াটিয়া", "assets/residence/tenant.png"},
        {serviceStatuList()[4], "Teacher", "শিক্কক", "assets/service/student.png"},
        {serviceStatuList()[9], "Others", "অন্যান্য", "assets/service/industrialist.png"},
        {fitnessOptionsList()[2], "Elderly", "বয়োবৃদ্ধ", "assets/fitness/elderly.png"},
        {bloodGroupList()[5], "AB-", "এবি-", "assets/blood/ab_neg.png"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(c.row["title"], c.title);
        EXPECT_EQ(c.row["title_bn"], c.titleBn);
        // A null icon only skips this comparison; that such lists have no icon key is checked in
        // the test above.
        if (c.icon) {
            EXPECT_EQ(c.row["icon"], c.icon);
        }
    }
}

TEST(AttributeLists, LookupsMatchWholeTitlesExactly)
{
    const struct {
        const Row &list;
        const char *title;
        int id; // 0: no row
    } cases[] = {
        {religionsList(), "Islam", 1},
        {religionsList(), "islam", 0},
        {religionsList(), "Islam ", 0},
        {religionsList(), "Muslim", 0},
        {religionsList(), "Others", 5},
        {serviceStatuList(), "Others", 10},
        {ethnicityList(), "Others", 0},
        {ethnicityList(), "Other", 21},
        {incomeRangeList(), "৳1,00,000 - ৳2,00,000/month", 5},
        {incomeRangeList(), "৳1,00,000 - ৳2,00,000", 0},
        {bloodGroupList(), "O-", 8},
        {bloodGroupList(), "", 0},
        {fitnessOptionsList(), "Life-threatening Illness", 6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        // The titles hold UTF-8 bytes such as the taka sign, so they are decoded as UTF-8 before
        // the lookup.
        const Row *row = rowByTitle(c.list, QString::fromUtf8(c.title));
        if (c.id == 0) {
            EXPECT_EQ(row, nullptr);
        } else {
            ASSERT_NE(row, nullptr);
            EXPECT_EQ((*row)["id"], c.id);
            // Compares addresses, so a copy with equal content fails. Id 5 must point at index 4.
            EXPECT_EQ(row, &c.list[size_t(c.id - 1)]); // the list's own row
        }
    }
}
