/*
 * Checks how an upazila that is split between several seats is shown and chosen when its parts
 * share one name and one boundary. The fixture loads a tree with three such parts and steps down
 * to the district that holds them, so each test starts at the row list of Gazipur. Rows carry an
 * occurrence number and the seat as a distinction; a tap on a row hands these back to the
 * provider, which opens that part, keeps it through a new load and passes its node to the union
 * page. Areas and rows without a usable occurrence are matched by name.
 */
#include "provider/after_frame.h"
#include "provider/provider_overview_map.h"
#include "service/hive_database.h"
#include "support/overview_load.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

json shares(double bnp, double tkv)
{
    return json::array({{{"name", "Party.BNP"}, {"percentage", bnp}}, {{"name", "Party.TKV"}, {"percentage", tkv}}});
}

// Gazipur Sadar split between three seats, each part with its own figures (the third
// without any), and Kaliakair once.
json splitUpazilaTree(double secondSadarBnp = 50)
{
    // The parts differ in figure and union name, 10 with U1 here and 50 with U2 in the next seat,
    // so a test can tell which one it was given.
    json seat1 = {{"name", "Gazipur-01"},
                  {"upazillas", {{{"name", "Gazipur Sadar"}, {"parties", shares(10, 70)}, {"unions", {{{"name", "U1"}}}}}}}};
    json seat2 = {{"name", "Gazipur-02"},
                  {"upazillas",
                   {{{"name", "Kaliakair"}, {"parties", shares(30, 40)}},
                    {{"name", "Gazipur Sadar"}, {"parties", shares(secondSadarBnp, 40)}, {"unions", {{{"name", "U2"}}}}}}}};
    // Without parties this part still gets a row, and its share reads as 0.
    json seat3 = {{"name", "Gazipur-03"}, {"upazillas", {{{"name", "Gazipur Sadar"}}}}};
    json gazipur = {{"name", "Gazipur"}, {"constituencies", {seat1, seat2, seat3}}};
    return {{"name", "Bangladesh"}, {"divisions", {{{"name", "Dhaka"}, {"districts", {gazipur}}}}}};
}

// A row without the party gives 0, which cannot be told from a real share of 0.
double bnpOf(const CountryStatModel &row)
{
    return ProviderOverviewMap::getPartyPercentage(row, QStringLiteral("BNP"));
}

class OverviewNamesakesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HiveDatabase::initialize();
        load(splitUpazilaTree());
        ProviderOverviewMap::setUnionPageFactory([this](const MapTreeModel &node, const QString &title) {
            pages.push_back({node, title});
            return new QObject;
        });
        // Steps from the country to Dhaka and then to Gazipur. The inner loop ends at the
        // selection, because the level and its features have changed by then.
        for (const char *area : {"Dhaka", "Gazipur"})
            for (const auto &f : provider.getCurrentLevelFeatures())
                if (f.name() == QLatin1String(area)) {
                    provider.handleFeatureSelection(f, nullptr);
                    break;
                }
        ASSERT_EQ(provider.level(), MapLevel::district);
    }
    void TearDown() override
    {
        // The static factory captures this fixture, so it is cleared before the fixture goes away.
        ProviderOverviewMap::setUnionPageFactory({});
        AfterFrame::flush();
    }
    // Also called in the middle of a test, to put a new tree in place while a choice is held.
    void load(const json &tree)
    {
        HiveDatabase::set(ProviderOverviewMap::treeKey, tree);
        provider.setOnlineSource([] { return false; });
        ASSERT_TRUE(loadToEnd(provider));
        ASSERT_FALSE(provider.hasError());
    }
    // The name alone would fit three rows, so the occurrence is part of the key. A missing row
    // fails the test and gives an empty one.
    CountryStatModel row(const QString &name, int occurrence)
    {
        for (const auto &r : provider.statsForCurrentLevel())
            if (r.name == name && r.occurrence == occurrence)
                return r;
        ADD_FAILURE() << name.toStdString() << " #" << occurrence;
        return {};
    }

    TestEnv env;
    ProviderOverviewMap provider;
    std::vector<std::pair<MapTreeModel, QString>> pages;
};

} // namespace

TEST_F(OverviewNamesakesTest, RowsOfASplitUpazilaSayWhichPartTheyShow)
{
    // Occurrences count from 0 for each name, in the order of the seats. Kaliakair occurs once and
    // needs no seat to tell it apart, so its distinction is empty.
    const struct {
        const char *name;
        int occurrence;
        const char *seat;
        double bnp;
    } expected[] = {{"Gazipur Sadar", 0, "Gazipur-01", 10},
                    {"Kaliakair", 0, "", 30},
                    {"Gazipur Sadar", 1, "Gazipur-02", 50},
                    {"Gazipur Sadar", 2, "Gazipur-03", 0}};
    auto check = [&](const QList<CountryStatModel> &rows) {
        ASSERT_EQ(rows.size(), 4);
        for (const auto &e : expected) {
            const auto r = row(QString::fromLatin1(e.name), e.occurrence);
            EXPECT_EQ(r.distinction, QString::fromLatin1(e.seat)) << e.name << e.occurrence;
            EXPECT_EQ(bnpOf(r), e.bnp) << e.name << e.occurrence;
        }
    };
    check(provider.statsForCurrentLevel());
    // Sorted, each row keeps the part it shows.
    provider.toggleSort(QStringLiteral("BNP"));
    const auto sorted = provider.statsForCurrentLevel();
    // The first toggle sorts from high to low, so the part with 50 leads. It keeps occurrence 1:
    // the number is its place in the tree and not in the sorted list.
    EXPECT_EQ(sorted[0].occurrence, 1);
    check(sorted);
    // The seat table's rows are no areas of the area map.
    for (const auto &r : provider.statsForConstituencies())
        EXPECT_EQ(r.occurrence, -1) << r.name.toStdString();
}

TEST_F(OverviewNamesakesTest, ATapOpensThePartTheRowShows)
{
    // Passes the whole row and not just its text, since the text would fit all three parts.
    provider.handleAreaCellTap(nullptr, row(QStringLiteral("Gazipur Sadar"), 1));
    ASSERT_EQ(provider.level(), MapLevel::upazila);
    EXPECT_EQ(provider.breadcrumb().last(), "Gazipur Sadar");
    ASSERT_EQ(provider.getCurrentLevelFeatures().size(), 1) << "the one boundary of the upazila";
    auto rows = provider.statsForCurrentLevel();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(bnpOf(rows[0]), 50);
    // The row still says 1 although it is now alone in the list. A second tap on it relies on that
    // number.
    EXPECT_EQ(rows[0].occurrence, 1);
    EXPECT_EQ(rows[0].distinction, "Gazipur-02");

    // Its row opens the unions of that part, as does a tap on the map's area.
    provider.handleAreaCellTap(nullptr, rows[0]);
    // At this level the area stands for the chosen part, so U2 opens and not the U1 of the first
    // part.
    provider.handleFeatureSelection(provider.getCurrentLevelFeatures()[0], nullptr);
    ASSERT_EQ(pages.size(), 2u);
    for (const auto &[node, title] : pages) {
        EXPECT_TRUE(node.isSameNode(*provider.selectedUpazilaNode()));
        EXPECT_EQ((*node.unions())[0].name(), "U2");
        EXPECT_EQ(title, "Gazipur Sadar");
    }

    // A new tree keeps the same part chosen.
    load(splitUpazilaTree(55));
    // 55 shows that the new tree is in use, and occurrence 1 that the choice was carried over by
    // place and not by name.
    rows = provider.statsForCurrentLevel();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(bnpOf(rows[0]), 55);
    EXPECT_EQ(rows[0].occurrence, 1);
}

TEST_F(OverviewNamesakesTest, TheMapAndRowsWithoutAPlaceGoByName)
{
    // The map's area is one boundary: it opens the first part with figures.
    for (const auto &f : provider.getCurrentLevelFeatures())
        if (f.name() == QLatin1String("Gazipur Sadar"))
            provider.handleFeatureSelection(f, nullptr);
    ASSERT_EQ(provider.level(), MapLevel::upazila);
    EXPECT_EQ(bnpOf(provider.statsForCurrentLevel()[0]), 10);
    EXPECT_EQ(provider.statsForCurrentLevel()[0].distinction, "Gazipur-01");

    // Back to the district level, where a selection by name can be made again.
    provider.goBack();
    // A row that names no place (from the seat table, say) goes by its name alone.
    provider.handleAreaCellTap(nullptr, CountryStatModel{QStringLiteral("Gazipur Sadar"), {}});
    ASSERT_EQ(provider.level(), MapLevel::upazila);
    EXPECT_EQ(bnpOf(provider.statsForCurrentLevel()[0]), 10);
    provider.goBack();
    // A place the level does not have (a stale row) falls back to the name as well.
    provider.handleAreaCellTap(nullptr, CountryStatModel{QStringLiteral("Gazipur Sadar"), {}, 7, {}});
    // The parts are numbered 0 to 2, so 7 matches none, and the first part with its 10 is opened.
    EXPECT_EQ(bnpOf(provider.statsForCurrentLevel()[0]), 10);
}
