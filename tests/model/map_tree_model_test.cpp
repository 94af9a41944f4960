/*
 * Checks how a JSON document is read into a tree of map nodes: what missing, null and empty values
 * become, that order and nesting survive, and which input is refused with JsonError. Child lists
 * are optional, so an absent list can be told from an empty one. A refusal anywhere below the root
 * gives up the whole tree.
 */
#include "model/json_read.h"
#include "model/map_tree_model.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

MapTreeModel read(const char *text)
{
    return MapTreeModel::fromJson(json::parse(text));
}

} // namespace

TEST(MapTreeModelTest, EmptyObjectGivesTheEmptyNode)
{
    const auto node = read("{}");
    EXPECT_EQ(node.name(), "");
    EXPECT_TRUE(node.parties().isEmpty());
    EXPECT_FALSE(node.divisions());
    EXPECT_FALSE(node.districts());
    EXPECT_FALSE(node.constituencies());
    EXPECT_FALSE(node.upazillas());
    EXPECT_FALSE(node.unions());
}

TEST(MapTreeModelTest, AbsentAndEmptyChildListsDiffer)
{
    // An empty array gives a present, empty list, whereas null counts as if the key were missing.
    // A null name or parties turns into an empty value instead.
    const auto node = read(R"({"divisions": [], "districts": null, "name": null, "parties": null})");
    ASSERT_TRUE(node.divisions());
    EXPECT_TRUE(node.divisions()->isEmpty());
    EXPECT_FALSE(node.districts());
    EXPECT_EQ(node.name(), "");
    EXPECT_TRUE(node.parties().isEmpty());
}

TEST(MapTreeModelTest, ReadsSharesAndKeepsDocumentOrder)
{
    // Unknown keys, and a level that is an object in one place and a number in another, must not
    // stop the read. Two divisions share a name so that merging duplicates would show.
    const auto node = read(R"({"id": 1, "name": "Bangladesh", "level": {"any": "thing"},
        "parties": [{"name": "Party.BNP", "percentage": 45}, {"name": "Party.TKV"}, {"name": "x", "percentage": 12.5, "extra": 1}],
        "divisions": [{"name": "Dhaka", "level": 7, "unions": [{"name": "U"}]}, {"name": "Dhaka"}]})");
    EXPECT_EQ(node.name(), "Bangladesh");
    ASSERT_EQ(node.parties().size(), 3);
    EXPECT_EQ(node.parties()[0].name, "Party.BNP");
    EXPECT_DOUBLE_EQ(node.parties()[0].percentage, 45.0);
    EXPECT_DOUBLE_EQ(node.parties()[1].percentage, 0.0);
    EXPECT_DOUBLE_EQ(node.parties()[2].percentage, 12.5);
    ASSERT_EQ(node.divisions()->size(), 2);
    EXPECT_EQ((*node.divisions())[1].name(), "Dhaka");
    ASSERT_TRUE((*node.divisions())[0].unions());
    EXPECT_EQ((*(*node.divisions())[0].unions())[0].name(), "U");
}

// Each document fails the whole read: one bad value anywhere is enough.
TEST(MapTreeModelTest, OneBadValueFailsTheWholeTree)
{
    // The value 1e2 equals 100, but the parser stores it as a floating-point number, so it is
    // refused like 1.5.
    const char *bad[] = {
        R"({"id": 1.5})",
        R"({"id": "3"})",
        R"({"id": 1e2})",
        R"({"name": 5})",
        R"({"parties": {}})",
        R"({"parties": [{"name": "Party.BNP", "percentage": "42"}]})",
        R"({"parties": [{"percentage": 42}]})",
        R"({"parties": [{"name": null}]})",
        R"({"parties": [{"name": 5}]})",
        R"({"parties": ["Party.BNP"]})",
        R"({"divisions": [{"name": "A", "districts": [{"name": "B"}, null]}]})",
        R"({"divisions": {}})",
        R"({"divisions": [{"districts": [{"constituencies": [{"upazillas": [{"unions": [{"id": "x"}]}]}]}]}]})",
        R"([])",
    };
    for (const char *text : bad)
        EXPECT_THROW(read(text), JsonError) << text;
}

TEST(MapTreeModelTest, NullIdAndWholeIdPass)
{
    EXPECT_NO_THROW(read(R"({"id": null})"));
    EXPECT_NO_THROW(read(R"({"id": -4})"));
}

TEST(MapTreeModelTest, DeepDocumentFailsCleanly)
{
    json doc = json::object();
    // Wraps the document in one more unions list per pass, 40 deep in the end.
    for (int i = 0; i < 40; ++i)
        doc = json{{"name", "n"}, {"unions", json::array({doc})}};
    EXPECT_THROW(MapTreeModel::fromJson(doc), JsonError);

    json six = json::object();
    // Six levels must still pass, which puts the depth limit somewhere between 6 and 40.
    for (int i = 0; i < 6; ++i)
        six = json{{"unions", json::array({six})}};
    EXPECT_NO_THROW(MapTreeModel::fromJson(six));
}
