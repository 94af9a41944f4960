/*
 * Checks the cells and the table of the party share overview as widgets of their own: figures, bar
 * widths, the sort arrow, cut names, row colours and the reuse of row widgets when the data
 * changes. The fixture sets up the providers afresh around each test and uses offline settings.
 * Tests of moving bars create an AnimationClock first and advance it in steps, so a bar can be
 * measured at its start, on its way and at its end.
 */
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "provider/provider_overview_map.h"
#include "provider/provider_splash.h"
#include "service/political_party.h"
#include "support/animation_clock.h"
#include "support/test_env.h"
#include "support/widget_env.h"
#include "view/overview_map/union_detail.h"
#include "widget/no_data.h"
#include "widget/overview_map/overview_cells.h"
#include "widget/overview_map/political_overview_table.h"
#include "widget/theme_app_bar.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

class OverviewCellsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The reset comes before the registrations so that no provider state of an earlier test
        // carries over.
        AppRoot::reset();
        AppRoot::registerProvider<ProviderSplash>();
        AppRoot::registerProvider<ProviderAuth>();
        AppRoot::registerProvider<ProviderOverviewMap>();
        Settings::setInstance(TestEnv::offlineSettings());
    }
    void TearDown() override
    {
        // Pending widget work runs while the providers still exist; they go only after it.
        WidgetEnv::settle();
        AppRoot::reset();
    }

    // The result of the lookup is dereferenced directly, so `initial` must be one it knows, such
    // as BNP or TKV.
    static PoliticalPartyModel party(const char *initial) { return *getPartyFromPartyName(QString::fromLatin1(initial)); }
    ProviderOverviewMap &overview() { return AppRoot::read<ProviderOverviewMap>(); }
};

} // namespace

TEST_F(OverviewCellsTest, PartyCellFigureAndBar)
{
    struct Case {
        double share;
        const char *figure;
        double fill; // in a track of 60
    };
    // A bar takes half a pixel per percent, whatever the track: 12.25 gives 6.125. It is held
    // between 0 and the track, so 150 would be 75 but stops at 60, and -5 gives 0. The figure is
    // not held: it shows 150.0% and -5.0%, rounded to one decimal.
    const Case cases[] = {{12.25, "12.3%", 6.125}, {0.25, "0.3%", 0.125}, {150, "150.0%", 60},
                          {-5, "-5.0%", 0},        {100, "100.0%", 50}};
    for (const auto &c : cases) {
        PartyCell cell(CountryStatModel{"Row", {{"BNP", c.share}}}, party("BNP"));
        cell.resize(68, cell.sizeHint().height()); // 4 px inset on each side
        EXPECT_EQ(cell.figure(), QString::fromLatin1(c.figure)) << c.share;
        EXPECT_DOUBLE_EQ(cell.fillWidth(), c.fill) << c.share;
    }
    // The share is found by the exact initial. The lower-case key does not match BNP, so the cell
    // shows zero instead of 30.
    PartyCell missing(CountryStatModel{"Row", {{"bnp", 30}}}, party("BNP"));
    EXPECT_EQ(missing.figure(), "0.0%");
    EXPECT_EQ(missing.fillWidth(), 0);
}

TEST_F(OverviewCellsTest, PartyCellToolTipShowsMarkupAsText)
{
    // The area name has to be escaped before it goes into the tooltip. The second check also keeps
    // the tooltip's own markup from using a plain bold tag.
    PartyCell cell(CountryStatModel{"<b>Dhaka</b>", {{"BNP", 12.25}}}, party("BNP"));
    EXPECT_TRUE(cell.toolTip().contains("&lt;b&gt;Dhaka&lt;/b&gt; : 12.3%"));
    EXPECT_FALSE(cell.toolTip().contains("<b>"));
}

TEST_F(OverviewCellsTest, PartyCellAnimatesAChangeOfShare)
{
    AnimationClock clock;
    PartyCell cell(CountryStatModel{"Row", {{"BNP", 20}}}, party("BNP"));
    // 108 less the two insets of 4 leaves a track of 100, so the cap plays no part here: 20 gives
    // 10 and 80 gives 40.
    cell.resize(108, 60);
    EXPECT_DOUBLE_EQ(cell.fillWidth(), 10);
    // The new share is not drawn at once; the bar starts from its old width of 10.
    cell.setStat(CountryStatModel{"Row", {{"BNP", 80}}});
    EXPECT_LT(cell.fillWidth(), 40);
    clock.advance(300);
    EXPECT_GT(cell.fillWidth(), 10);
    EXPECT_LT(cell.fillWidth(), 40);
    clock.settle();
    EXPECT_DOUBLE_EQ(cell.fillWidth(), 40);
}

TEST_F(OverviewCellsTest, HeaderArrowFollowsTheSort)
{
    WidgetEnv env;
    // Each tap uses a new cell that is deleted afterwards, so the sort must be kept outside the
    // cell for the cells built later to show it.
    auto tapHeader = [&] {
        auto *cell = new HeaderCell(std::nullopt, party("BNP"), env.first);
        cell->resize(80, 80);
        cell->show();
        QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(40, 40));
        delete cell;
    };
    // The first tap on a party sorts downwards, and a second on the same party turns the order
    // round.
    tapHeader();
    HeaderCell down(std::nullopt, party("BNP"));
    EXPECT_TRUE(down.isSorted());
    EXPECT_FALSE(down.sortsUp());
    tapHeader();
    HeaderCell up(std::nullopt, party("BNP"));
    EXPECT_TRUE(up.sortsUp());
    HeaderCell other(std::nullopt, party("TKV"));
    EXPECT_FALSE(other.isSorted());

    // With neither a title nor a party the text falls back to N/A, and there is nothing to sort
    // by.
    HeaderCell none(std::nullopt, std::nullopt);
    EXPECT_EQ(none.text(), "N/A");
    EXPECT_FALSE(none.takesTaps());
    EXPECT_EQ(HeaderCell(QStringLiteral("Area"), std::nullopt).text(), "Area");
}

TEST_F(OverviewCellsTest, AreaCellCutsTheSecondLine)
{
    // The name needs more than two lines at this width. The second line ends in an ellipsis and
    // the cell keeps its height.
    AreaCell cell(QStringLiteral("Ishwardi Upazila Sadar Pourashava Area Number Three Extra Long Name"), 0);
    cell.resize(110, AreaCell::cellHeight);
    cell.show();
    const auto lines = cell.label()->shownLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026)));
    EXPECT_EQ(cell.height(), 54);
}

TEST_F(OverviewCellsTest, TableStripesRows)
{
    QList<CountryStatModel> rows{{"A", {}}, {"B", {}}, {"C", {}}};
    PoliticalOverviewTable table(rows, QStringLiteral("Union"), false);
    const auto &widgets = table.rowWidgets();
    // The header is widget 0, so three rows make four widgets. Rows without shares still count.
    ASSERT_EQ(widgets.size(), 4);
    EXPECT_EQ(widgets[0]->palette().color(QPalette::Window).rgba(), 0xFFECEFF1u);
    EXPECT_EQ(widgets[1]->palette().color(QPalette::Window).rgba(), 0xFFFFFFFFu);
    EXPECT_EQ(widgets[2]->palette().color(QPalette::Window).rgba(), 0xFFFAFAFAu);
    EXPECT_EQ(widgets[3]->palette().color(QPalette::Window).rgba(), 0xFFFFFFFFu);
    EXPECT_EQ(table.findChildren<HeaderCell *>().first()->text(), "Union");
    // The table was built with false as its third argument, which leaves every header cell without
    // taps, those of the parties too.
    for (HeaderCell *cell : table.findChildren<HeaderCell *>())
        EXPECT_FALSE(cell->takesTaps()) << cell->text().toStdString();
}

TEST_F(OverviewCellsTest, UnionPageWithAndWithoutUnions)
{
    const MapTreeModel three("U", {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                             QList<MapTreeModel>{MapTreeModel("b", {}), MapTreeModel("a", {}), MapTreeModel("c", {})});
    UnionDetail page(three, QStringLiteral("Kaliganj"));
    ASSERT_EQ(page.findChildren<PoliticalOverviewTable *>().size(), 1);
    EXPECT_EQ(page.findChildren<PoliticalOverviewTable *>()[0]->rowWidgets().size(), 4);
    EXPECT_EQ(page.appBar()->title(), "Kaliganj");

    // Without unions the page builds no table at all, not an empty one, and shows the text for
    // missing data. A null name gives an empty title.
    UnionDetail empty(MapTreeModel("U", {}), QString());
    EXPECT_TRUE(empty.findChildren<PoliticalOverviewTable *>().isEmpty());
    EXPECT_EQ(empty.appBar()->title(), "");
    empty.show();
    EXPECT_TRUE(WidgetEnv::visibleTexts(&empty).contains(QStringLiteral("কোন ডেটা পাওয়া যায়নি")));
}

TEST_F(OverviewCellsTest, TableTakesNewRowsInPlaceAndItsBarsMove)
{
    AnimationClock clock;
    auto rowOf = [](const char *name, double bnp) { return CountryStatModel{name, {{"BNP", bnp}}}; };
    PoliticalOverviewTable table({rowOf("A", 20), rowOf("B", 40)});
    table.resize(600, table.sizeHint().height());
    table.show();
    WidgetEnv::settle();
    // Kept to compare pointers later: index 0 is the header, 1 and 2 are the first two places.
    const auto before = table.rowWidgets();
    PartyCell *first = table.partyCells(0)[1]; // BNP of the first place
    ASSERT_EQ(first->percentage(), 20);
    EXPECT_DOUBLE_EQ(first->fillWidth(), 10) << "a first showing has its width at once";

    // Sorted the other way with one more row: each place takes its new row.
    table.setRows({rowOf("B", 40), rowOf("A", 20), rowOf("C", 80)});
    // Widgets belong to a place, not to a name. The first place goes from A with 20 to B with 40,
    // so its BNP bar has to move from 10 to 20.
    WidgetEnv::settle();
    ASSERT_EQ(table.rowWidgets().size(), 4);
    EXPECT_EQ(table.rowWidgets()[1], before[1]);
    EXPECT_EQ(table.rowWidgets()[2], before[2]);
    EXPECT_EQ(table.areaCell(0)->name(), "B");
    EXPECT_EQ(table.partyCells(0)[1], first);
    EXPECT_DOUBLE_EQ(first->fillWidth(), 10);
    clock.advance(250);
    EXPECT_GT(first->fillWidth(), 10);
    EXPECT_LT(first->fillWidth(), 20);
    // 250 and 260 make 510 ms, by which time the bar has arrived.
    clock.advance(260);
    EXPECT_DOUBLE_EQ(first->fillWidth(), 20);
    EXPECT_DOUBLE_EQ(table.partyCells(2)[1]->fillWidth(), 40) << "a new place shows its width at once";
    EXPECT_EQ(table.rowWidgets()[3]->palette().color(QPalette::Window).rgba(), 0xFFFFFFFFu);

    // Fewer rows take the surplus widgets away: the header and one row remain.
    table.setRows({rowOf("Z", 0)});
    WidgetEnv::settle();
    EXPECT_EQ(table.rowWidgets().size(), 2);
    EXPECT_EQ(table.areaCell(0)->name(), "Z");
}

TEST_F(OverviewCellsTest, AreaCellNamesThePartOfASplitArea)
{
    CountryStatModel split{QStringLiteral("Gazipur Sadar"), {}, 1, QStringLiteral("Gazipur-02")};
    AreaCell cell(split, 0);
    cell.resize(140, AreaCell::cellHeight);
    cell.show();
    EXPECT_EQ(cell.caption(), "Gazipur-02");
    EXPECT_EQ(cell.label()->shownLines(), QStringList{"Gazipur Sadar"});
    // The cell is used again for an area that is not split, so the caption of the row before must
    // not stay.
    cell.setRow(CountryStatModel{QStringLiteral("Kaliakair"), {}, 0, {}});
    EXPECT_TRUE(cell.caption().isEmpty());
    EXPECT_EQ(cell.row().occurrence, 0);
}
