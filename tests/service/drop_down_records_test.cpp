/*
 * Checks the rules of a drop-down whose records are JSON objects, with null entries possible among
 * them. A list is narrowed by filter or listable, displayText reads the text shown for a record
 * under a chosen key, and sameRecord and hasChoice judge a selection that may be absent. The
 * filter test reads its result back through displayText, so it compares names in list order.
 */
#include "service/drop_down_records.h"

#include <QStringList>
#include <gtest/gtest.h>

using nlohmann::json;

namespace {

// The null sits between real records on purpose: if filter let it through, names() would return
// one text too many for the empty query.
std::vector<json> districts()
{
    return {
        json{{"id", 26}, {"name", "Dhaka"}, {"bnName", "ঢাকা"}},
        json{{"id", 15}, {"name", "Chattogram"}, {"bnName", "চট্টগ্রাম"}},
        json{{"id", 91}, {"name", "Sylhet"}, {"bnName", "সিলেট"}},
        nullptr,
        json{{"id", 47}, {"name", "Khulna"}, {"bnName", "খুলনা"}},
    };
}

QStringList names(const std::vector<json> &records)
{
    QStringList out;
    for (const auto &r : records)
        out << DropDownRecords::displayText(r, QStringLiteral("name"));
    return out;
}

} // namespace

TEST(DropDownRecords, SearchKeepsDisplayMatchesIgnoringCaseAndWholeRecordMatches)
{
    const struct {
        const char *query;
        QStringList expected;
    } cases[] = {
        {"", {"Dhaka", "Chattogram", "Sylhet", "Khulna"}},
        {"dha", {"Dhaka"}},
        {"DHA", {"Dhaka"}},
        {"t", {"Chattogram", "Sylhet"}},
        // The whole record's text form also counts: its other values and its keys.
        {"সিলেট", {"Sylhet"}},
        {"47", {"Khulna"}},
        {"bnName", {"Dhaka", "Chattogram", "Sylhet", "Khulna"}},
        {"barishal", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(names(DropDownRecords::filter(districts(), QStringLiteral("name"), QString::fromUtf8(c.query))),
                  c.expected)
            << c.query;
}

TEST(DropDownRecords, NoneEntriesAreLeftOut)
{
    // Five entries go in and the null one is dropped.
    EXPECT_EQ(DropDownRecords::listable(districts()).size(), 4u);
}

TEST(DropDownRecords, TextFormListsKeysAndValuesWithoutQuotes)
{
    // nlohmann::json keeps object keys sorted, so the text lists id, name, wards whatever order
    // they were given in.
    EXPECT_EQ(DropDownRecords::textForm(json{{"id", 26}, {"name", "ঢাকা"}, {"wards", json::array({1, 2})}}),
              QStringLiteral("{id: 26, name: ঢাকা, wards: [1, 2]}"));
}

TEST(DropDownRecords, DisplayTextIsEmptyForAValueThatIsNotText)
{
    // The number 12 is not turned into "12", and a missing key on the next line gives the same
    // empty text instead of an error.
    EXPECT_EQ(DropDownRecords::displayText(json{{"name", 12}}, QStringLiteral("name")), QString());
    EXPECT_EQ(DropDownRecords::displayText(json{{"id", 1}}, QStringLiteral("name")), QString());
}

TEST(DropDownRecords, SameRecordComparesTheDisplayValue)
{
    const QString key = QStringLiteral("name");
    const json dhaka{{"id", 26}, {"name", "Dhaka"}};
    // The ids 26 and 99 differ and still count as the same record; with the same id but another
    // name, the next check says no. Records that share a display text can't be told apart here.
    EXPECT_TRUE(DropDownRecords::sameRecord(dhaka, json{{"id", 99}, {"name", "Dhaka"}}, key));
    EXPECT_FALSE(DropDownRecords::sameRecord(dhaka, json{{"id", 26}, {"name", "Khulna"}}, key));
    EXPECT_FALSE(DropDownRecords::sameRecord(dhaka, std::nullopt, key));
    EXPECT_FALSE(DropDownRecords::sameRecord(std::nullopt, dhaka, key));
}

TEST(DropDownRecords, OnlyANonEmptyRecordCountsAsAChoice)
{
    // Three forms mean that nothing is chosen: no value, an empty object and JSON null.
    EXPECT_FALSE(DropDownRecords::hasChoice(std::nullopt));
    EXPECT_FALSE(DropDownRecords::hasChoice(json::object()));
    EXPECT_FALSE(DropDownRecords::hasChoice(json(nullptr)));
    EXPECT_TRUE(DropDownRecords::hasChoice(json{{"name", "Dhaka"}}));
}
