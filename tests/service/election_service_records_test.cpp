/*
 * Checks how election records become display values. textForm gives the text of a single JSON
 * value, initialOf the letter for a name, and agentRow builds a four-column row from an agent
 * record, filling gaps with fallbacks.
 */
#include "service/election_service_records.h"

#include <gtest/gtest.h>

using nlohmann::json;
using namespace ElectionRecords;

TEST(ElectionRecords, TextFormOfEachKind)
{
    const struct {
        json value;
        const char *text;
    } cases[] = {
        {"০১৭১২", "০১৭১২"}, {"", ""}, {1712345678, "1712345678"}, {-3, "-3"},
        {true, "true"},       {false, "false"}, {nullptr, "null"},
    };
    // dump() in the message keeps the quotes, which tells the text "null" from a real null.
    for (const auto &c : cases)
        EXPECT_EQ(textForm(c.value), QString::fromUtf8(c.text)) << c.value.dump();
}

// The name is not trimmed, so " karim" gives a blank, and just the empty name gives the question
// mark.
TEST(ElectionRecords, InitialIsTheFirstUnitUpperCased)
{
    const struct {
        const char *name;
        const char *initial;
    } cases[] = {{"rafiq", "R"}, {"", "?"}, {" karim", " "}, {"রফিক", "র"}, {"null", "N"}};
    for (const auto &c : cases)
        EXPECT_EQ(initialOf(QString::fromUtf8(c.name)), QString::fromUtf8(c.initial)) << c.name;
}

// The name falls back from fullName to userName to empty text; the other columns fall back to N/A.
// Village is read from areaName and mobile from mobileNumber.
TEST(ElectionRecords, AgentRowNamesAndFallbacks)
{
    const struct {
        json agent;
        json row;
    } cases[] = {
        {{{"fullName", "মোঃ রফিক"}, {"userName", "rafiq"}, {"fatherName", "করিম"}, {"areaName", "চরপাড়া"},
          {"mobileNumber", "01712-345678"}},
         {{"name", "মোঃ রফিক"}, {"fatherName", "করিম"}, {"village", "চরপাড়া"}, {"mobile", "01712-345678"}}},
        // No full name: the user name; null counts as missing.
        {{{"fullName", nullptr}, {"userName", "rafiq"}}, {{"name", "rafiq"}, {"fatherName", "N/A"}, {"village", "N/A"}, {"mobile", "N/A"}}},
        // An empty full name stays; "village" and "mobile" of the record are not read.
        {{{"fullName", ""}, {"userName", "rafiq"}, {"village", "x"}, {"mobile", "y"}, {"fatherName", ""}},
         {{"name", ""}, {"fatherName", ""}, {"village", "N/A"}, {"mobile", "N/A"}}},
        // A number stays a number.
        {{{"mobileNumber", 1712345678}}, {{"name", ""}, {"fatherName", "N/A"}, {"village", "N/A"}, {"mobile", 1712345678}}},
    };
    // Converting to plain json sorts the keys, so this compares content alone; the column order is
    // checked separately below.
    for (const auto &c : cases)
        EXPECT_EQ(json(agentRow(c.agent)), c.row) << c.agent.dump();
    std::vector<std::string> keys;
    // Kept in a variable because items() refers to its object, and a temporary would be gone
    // before the loop ran.
    const auto empty = agentRow(json::object());
    for (const auto &[key, value] : empty.items())
        keys.push_back(key);
    // Even an empty record yields all four columns, in this order and not alphabetically.
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "fatherName", "village", "mobile"}));
}
