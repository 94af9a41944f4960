/*
 * Checks the rows that the overview tables show: how nodes become rows, how rows are sorted by
 * name or by a party's share, and how seats and leading parties are looked up. Most fixture tests
 * load a small tree of their own through HiveDatabase and then read rows from the provider,
 * stepping down with hand-made features where a level matters. The static helpers are tested on
 * rows built in place, without a load. Sorting works on copies, so the order of the tree itself
 * stays as loaded.
 */
#include "provider/provider_overview_map.h"
#include "service/hive_database.h"
#include "support/overview_load.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

json party(const char *name, double share)
{
    return {{"name", name}, {"percentage", share}};
}

QStringList names(const QList<CountryStatModel> &rows)
{
    QStringList out;
    for (const auto &r : rows)
        out << r.name;
    return out;
}

class OverviewStatisticsTest : public ::testing::Test
{
protected:
    void load(const json &tree)
    {
        HiveDatabase::set(ProviderOverviewMap::treeKey, tree);
        provider.setOnlineSource([] { return false; });
        ASSERT_TRUE(loadToEnd(provider));
        ASSERT_FALSE(provider.hasError());
    }
    // Stores no tree: the tests need different ones, and one of them first looks at a provider
    // that has none.
    void SetUp() override { HiveDatabase::initialize(); }

    // Seats A, B, C (C without the sort party) under one district, and their upazilas.
    json seatTree()
    {
        // Listed out of name order so that sorting has work to do. B holds both "bnp" with 52 and
        // "BNP" with 1, which tells a lookup that ignores case from an exact one.
        json seats = {{{"name", "C"}, {"parties", {party("Party.TKV", 10)}}},
                      {{"name", "A"},
                       {"parties", {party("Party.BNP", 40.5), party("x.TKV", 30)}},
                       {"upazillas", {{{"name", "P"}}, {{"name", "Q"}}}}},
                      {{"name", "B"},
                       {"parties", {party("Party.bnp", 52), party("Party.BNP", 1)}},
                       {"upazillas", {{{"name", "Q2"}}, {{"name", "R"}, {"parties", {party("Party.BNP", 9)}}}}}}};
        // BNP and IAB tie at 35.5, for the test of equal shares.
        return {{"name", "Bangladesh"},
                {"parties", {party("a.TKV", 40), party("a.BNP", 35.5), party("a.IAB", 35.5), party("a.NCP", 10)}},
                {"divisions",
                 {{{"name", "Dhaka"}, {"districts", {{{"name", "Gazipur"}, {"constituencies", seats}}}}}}}};
    }

    TestEnv env;
    ProviderOverviewMap provider;
};

} // namespace

TEST(OverviewRowsTest, PartyNamesKeepTheirLastPieceAndJsonKeepsItsKeyOrder)
{
    struct Case {
        const char *name;
        const char *initial;
    };
    // The name is cut after the last dot: "x.y.jp" gives "jp", a closing dot leaves nothing, and a
    // name without a dot stays whole. Spaces are kept.
    for (const auto &c : {Case{"abc.bnp", "bnp"}, Case{"x.y.jp", "jp"}, Case{"bnp.", ""}, Case{"TKV", "TKV"},
                          Case{"", ""}, Case{"a. b ", " b "}})
        EXPECT_EQ(PartyStatModel::fromParty({c.name, 1.25}).name, QString::fromUtf8(c.initial)) << c.name;

    const MapTreeModel node("Dhaka", {{"P.BNP", 12.345678901234}});
    // Two nodes of one name stay two rows; nothing is merged.
    const auto rows = ProviderOverviewMap::convertTreeNodesToStats({node, MapTreeModel("Dhaka", {})});
    ASSERT_EQ(rows.size(), 2);
    // An exact comparison: the share passes through without rounding, which is left to whoever
    // shows it.
    EXPECT_EQ(rows[0].parties[0].percentage, 12.345678901234);
    EXPECT_EQ(rows[0].toJson().dump(), R"({"name":"Dhaka","parties":[{"name":"BNP","percentage":12.345678901234}]})");
    // A row without parties writes an empty array, not null and not a missing key.
    EXPECT_EQ(rows[1].toJson().dump(), R"({"name":"Dhaka","parties":[]})");
}

TEST_F(OverviewStatisticsTest, SeatsSortByNameThenByTheChosenParty)
{
    load(seatTree());
    EXPECT_EQ(names(provider.statsForConstituencies()), (QStringList{"A", "B", "C"}));

    // A new column starts from high to low: B with 52, A with 40.5, then C, which lacks the party
    // and counts as 0. The next toggle of the same column turns the order round.
    provider.toggleSort("BNP");
    EXPECT_EQ(names(provider.statsForConstituencies()), (QStringList{"B", "A", "C"})); // "bnp" 52 matches
    provider.toggleSort("BNP");
    EXPECT_EQ(names(provider.statsForConstituencies()), (QStringList{"C", "A", "B"}));
    EXPECT_TRUE(provider.sortAscending());
    provider.toggleSort("BNP");
    EXPECT_FALSE(provider.sortAscending());
    provider.toggleSort("TKV");
    EXPECT_EQ(provider.sortColumn(), "TKV");
    EXPECT_FALSE(provider.sortAscending());
    // A has 30 and C has 10; B has no TKV, counts as 0 and comes last.
    EXPECT_EQ(names(provider.statsForConstituencies()), (QStringList{"A", "C", "B"}));
    // The tree's own order is untouched.
    EXPECT_EQ(provider.constituencyNodes()[0].name(), "C");
}

TEST_F(OverviewStatisticsTest, CellLookupIsExactWhileTheSortIgnoresCase)
{
    const CountryStatModel row{"B", {{"bnp", 52}, {"BNP", 1}}};
    // The exact lookup passes over "bnp" and finds 1, while a sort on the same row would use 52.
    EXPECT_EQ(ProviderOverviewMap::getPartyPercentage(row, "BNP"), 1);
    EXPECT_EQ(ProviderOverviewMap::getPartyPercentage(row, "TKV"), 0);
    const CountryStatModel spaced{"S", {{"BNP ", 99}}};
    // The name is not trimmed, so the trailing space makes it another party.
    EXPECT_EQ(ProviderOverviewMap::getPartyPercentage(spaced, "BNP"), 0);
}

TEST(OverviewOrderTest, NamesCompareByCodeUnits)
{
    // Capitals sort before small letters, so "B" precedes "a". Digits are compared one by one, so
    // "X-10" precedes "X-2".
    QList<CountryStatModel> rows{{"a", {}}, {"B", {}}, {"Ab", {}}, {"A", {}}, {"X-2", {}}, {"X-10", {}}};
    ProviderOverviewMap::sortByName(rows);
    EXPECT_EQ(names(rows), (QStringList{"A", "Ab", "B", "X-10", "X-2", "a"}));
}

TEST(OverviewOrderTest, SharesHaveATotalStableOrder)
{
    ProviderOverviewMap provider;
    provider.toggleSort("BNP");
    // NaN has no place under a plain less-than, which would leave a sort without a valid order, so
    // it gets a fixed one above 80. A missing party equals 0.0 and those rows keep their given
    // order, while -0.0 ranks below them.
    QList<CountryStatModel> rows{{"zero", {{"BNP", 0.0}}},     {"nan", {{"BNP", std::nan("")}}},
                                 {"minusZero", {{"BNP", -0.0}}}, {"none1", {}},
                                 {"big", {{"BNP", 80}}},        {"none2", {}}};
    provider.sortByParty(rows);
    EXPECT_EQ(names(rows), (QStringList{"nan", "big", "zero", "none1", "none2", "minusZero"}));
}

TEST_F(OverviewStatisticsTest, RowsOfEachLevel)
{
    EXPECT_TRUE(provider.statsForCurrentLevel().isEmpty()); // no tree yet
    load(seatTree());
    EXPECT_EQ(names(provider.statsForCurrentLevel()), QStringList{"Dhaka"});

    // The features have no rings; a selection needs just the name to find its node.
    GeoFeatureModel dhaka("1", "Dhaka", "ADM1", QString("Bangladesh"), {});
    provider.handleFeatureSelection(dhaka, nullptr);
    EXPECT_EQ(names(provider.statsForCurrentLevel()), QStringList{"Gazipur"});
    provider.handleFeatureSelection(GeoFeatureModel("2", "Gazipur", "ADM2", QString("Dhaka"), {}), nullptr);
    // The rows skip the constituency level: P and Q come from seat A, Q2 and R from seat B,
    // gathered into one list and sorted by name.
    EXPECT_EQ(names(provider.statsForCurrentLevel()), (QStringList{"P", "Q", "Q2", "R"}));
    provider.handleFeatureSelection(GeoFeatureModel("3", "R", "ADM3", QString("Gazipur"), {}), nullptr);
    const auto one = provider.statsForCurrentLevel();
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].name, "R");
    EXPECT_EQ(one[0].parties[0].percentage, 9);

    // A division without a node: no rows.
    provider.resetMap();
    provider.handleFeatureSelection(GeoFeatureModel("9", "Sylhet", "ADM1", QString("Bangladesh"), {}), nullptr);
    EXPECT_TRUE(provider.statsForCurrentLevel().isEmpty());
}

TEST_F(OverviewStatisticsTest, TopThreeKeepNodeOrderAmongEqualShares)
{
    load(seatTree());
    const auto top = provider.getTop3PartiesForCountry();
    ASSERT_EQ(top.size(), 3);
    EXPECT_EQ(top[0].name, "TKV");
    // BNP and IAB are equal, so their order in the tree decides. NCP with 10 is the one cut off.
    EXPECT_EQ(top[1].name, "BNP");
    EXPECT_EQ(top[2].name, "IAB");
    EXPECT_TRUE(ProviderOverviewMap().getTop3PartiesForCountry().isEmpty());
}

TEST_F(OverviewStatisticsTest, SeatLookupIgnoresCaseInBothPasses)
{
    json seats = {{{"name", "dhaka-3"}, {"parties", {party("P.BNP", 60)}}},
                  {{"name", "Twin"}},
                  {{"name", "Twin"}, {"parties", {party("P.TKV", 60)}}}};
    // The division and the district have no names. The load accepts that, and the seats below them
    // are still found.
    load({{"divisions", {{{"districts", {{{"constituencies", seats}}}}}}}});
    EXPECT_EQ(provider.getConstituencyDominantParty("Dhaka-03"), "BNP");
    EXPECT_EQ(provider.getConstituencyDominantParty("Dhaka 3"), "BNP");
    // A leading zero is forgiven after a hyphen but not after a space, so "Dhaka 3" finds the seat
    // and this does not.
    EXPECT_FALSE(provider.getConstituencyDominantParty("Dhaka 03"));
    // The first of two namesakes has no parties, and the normalised pass finds it again.
    EXPECT_FALSE(provider.getConstituencyDominantParty("Twin"));
    EXPECT_TRUE(provider.getTop3PartiesForConstituency("Twin").isEmpty());
}

TEST(OverviewUnionRowsTest, AlwaysInNameOrder)
{
    // The unions are given in the order খ, ক, অ, so that keeping the tree's order would fail the
    // test.
    const MapTreeModel upazila("U", {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                               QList<MapTreeModel>{MapTreeModel(QString::fromUtf8("খ"), {}),
                                                   MapTreeModel(QString::fromUtf8("ক"), {{"P.BNP", 5}}),
                                                   MapTreeModel(QString::fromUtf8("অ"), {})});
    const auto rows = ProviderOverviewMap::unionStats(upazila);
    EXPECT_EQ(names(rows), (QStringList{QString::fromUtf8("অ"), QString::fromUtf8("ক"), QString::fromUtf8("খ")}));
    // The rows are a sorted copy; the node still starts with খ.
    EXPECT_EQ((*upazila.unions())[0].name(), QString::fromUtf8("খ"));
    // A node without unions gives an empty list, so callers need no check of their own.
    EXPECT_TRUE(ProviderOverviewMap::unionStats(MapTreeModel()).isEmpty());
}
