/*
 * Tests the voter list view on top of a search object that is fed from a list in memory, so no
 * service or database takes part. The search filters the voters and keeps the page; the view draws
 * the result as a header, tiles and a pager, and its panel passes typed text and mode changes back
 * to the search. Some cases act through the widgets, others call the search directly and then let
 * the view settle before looking. The voters' names carry running numbers, which makes the size of
 * each result predictable.
 */
#include "view/voter_list/voter_list_view.h"

#include "model/voter_list_search.h"
#include "model/voter_list_texts.h"
#include "support/manual_delay.h"
#include "support/wait.h"
#include "support/widget_env.h"
#include "view/voter_list/voter_list_tile.h"
#include "view/voter_list/voter_pager.h"
#include "view/voter_list/voter_search_panel.h"
#include "widget/action_button.h"
#include "widget/hyperlink.h"
#include "widget/theme_text_field.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The first `matching` voters are called Rahim and the rest Karim, in both scripts. Ids and serial
// numbers start at 1 but the number in the name starts at 0, so "Rahim Uddin 7" has id 8; the
// expected ids below depend on this shift.
QList<VoterModel> crowd(int count, int matching)
{
    QList<VoterModel> out;
    for (int i = 0; i < count; ++i) {
        VoterModel v;
        v.id = i + 1;
        v.serialNo = QString::number(i + 1);
        // Adding to an eight-digit base keeps every number twelve digits long and different from
        // the others: index 5 gives 721310120005.
        v.voterNo = QStringLiteral("7213%1").arg(10120000 + i);
        v.name = i < matching ? QStringLiteral("Rahim Uddin %1").arg(i) : QStringLiteral("Karim Mia %1").arg(i);
        v.nameBn = i < matching ? QStringLiteral("রহিম উদ্দিন") : QStringLiteral("করিম মিয়া");
        out.append(v);
    }
    return out;
}

struct VoterListViewTest : ::testing::Test {
    void show(const QList<VoterModel> &voters)
    {
        // The source keeps its own copy of the list, so the caller's may be a temporary.
        search = std::make_unique<VoterListSearch>([voters] { return voters; });
        view = new VoterListView(search.get(), env.first);
        view->resize(800, 600);
        view->show();
        // The field is still empty, so this first search lists everybody.
        search->filterVoters();
        WidgetEnv::settle();
    }
    void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

    WidgetEnv env;
    std::unique_ptr<VoterListSearch> search;
    VoterListView *view = nullptr;
};

} // namespace

TEST_F(VoterListViewTest, TileShowsThePartyLogoOnlyForAKnownFullName)
{
    struct Case {
        std::optional<QString> voteFor;
        bool logo;
    };
    // Only a name that is known in full gets a logo. An unknown party, the word "null" and an
    // unset value all lead to the edit icon.
    const Case cases[] = {
        {QStringLiteral("norvelin"), true},
        {QStringLiteral("BNP"), true},
        {QStringLiteral("Someone Else"), false},
        {QStringLiteral("null"), false},
        {QStringLiteral(""), false},
        {std::nullopt, false},
    };
    for (const Case &c : cases) {
        VoterModel v;
        v.id = 7;
        v.voteFor = c.voteFor;
        VoterListTile tile(v, [] {});
        EXPECT_EQ(tile.partyLogo() != nullptr, c.logo) << c.voteFor.value_or("<none>").toStdString();
        // The two exclude each other: the one that is not shown is null, not merely hidden.
        EXPECT_EQ(tile.editIcon() != nullptr, !c.logo);
        if (c.logo) {
            EXPECT_FALSE(tile.partyLogo()->pixmap().isNull());
        }
    }
}

TEST_F(VoterListViewTest, TappingARowHandsOverThatVoter)
{
    show(crowd(3, 3));
    qint64 tapped = 0;
    view->setOnVoterTap([&](const VoterModel &v) { tapped = v.id; });
    ASSERT_EQ(view->tiles().size(), 3);
    // The middle of three rows, so that a view always handing over the first or the last voter
    // would be caught: index 1 is id 2.
    click(view->tiles().at(1)->overlay());
    EXPECT_EQ(tapped, 2);
}

TEST_F(VoterListViewTest, HeaderAndPagerFollowThePages)
{
    show(crowd(300, 250));
    // With its signals blocked the field starts no delayed search of its own, and the direct call
    // below is the only one that runs.
    search->searchField()->blockSignals(true);
    search->searchField()->setText(QStringLiteral("rahim"));
    search->filterVoters();
    WidgetEnv::settle();

    VoterPager *pager = view->pager();
    // 250 matches at 100 a page make three pages: 1 to 100, 101 to 200 and 201 to 250. Two clicks
    // forward therefore end on a page of 50 tiles.
    EXPECT_EQ(view->header()->text(), VoterListTexts::showing + QStringLiteral(" 1 - 100 ") + VoterListTexts::of
                                          + QStringLiteral(" 250"));
    EXPECT_TRUE(pager->isVisibleTo(view));
    EXPECT_EQ(pager->pageLabel()->text(), VoterListTexts::page + QStringLiteral(" 1 ") + VoterListTexts::of
                                              + QStringLiteral(" 3"));
    EXPECT_FALSE(pager->backButton()->isEnabled());
    EXPECT_EQ(pager->backButton()->toolTip(), VoterListTexts::previousPage);
    EXPECT_EQ(pager->forwardButton()->toolTip(), VoterListTexts::nextPage);
    EXPECT_EQ(view->tiles().size(), 100);

    click(pager->forwardButton());
    click(pager->forwardButton());
    WidgetEnv::settle();
    EXPECT_EQ(view->header()->text(), VoterListTexts::showing + QStringLiteral(" 201 - 250 ") + VoterListTexts::of
                                          + QStringLiteral(" 250"));
    EXPECT_TRUE(pager->backButton()->isEnabled());
    EXPECT_FALSE(pager->forwardButton()->isEnabled());
    EXPECT_EQ(view->tiles().size(), 50);

    search->searchField()->setText(QStringLiteral("rahim uddin 1"));
    search->filterVoters(); // 1, 10-19, 100-199: 111 rows
    // Follows the first search without a pause, so the view has to end up with the later result.
    // Its 61 rows fit on one page and the pager goes, while the 111 before would have needed two.
    search->searchField()->setText(QStringLiteral("rahim uddin 2"));
    search->filterVoters(); // 2, 20-29, 200-249: 61 rows
    WidgetEnv::settle();
    EXPECT_FALSE(pager->isVisibleTo(view));

    search->searchField()->setText(QStringLiteral("nobody"));
    search->filterVoters();
    WidgetEnv::settle();
    EXPECT_FALSE(view->header()->isVisibleTo(view));
    EXPECT_NE(view->emptyView(), nullptr);
    EXPECT_TRUE(view->tiles().isEmpty());
}

TEST_F(VoterListViewTest, TypingSearchesAfterTheWaitAndTheCheckboxTextSwitchesRanking)
{
    // Made before the search, so that the wait after typing runs on this clock and passes only
    // through `advance()`.
    ManualDelay delay;
    show(crowd(20, 4));
    auto *line = qobject_cast<QLineEdit *>(view->panel()->searchField()->editor());
    ASSERT_NE(line, nullptr);
    line->setFocus();
    QTest::keyClicks(line, QStringLiteral("rahim udin"));
    // The text is in the field but the wait is not over, so the old result still stands.
    EXPECT_EQ(view->tiles().size(), 20);
    delay.advance(400);
    WidgetEnv::settle();
    EXPECT_EQ(view->tiles().size(), 0); // the typo defeats the plain search

    // The text beside the checkbox has an overlay of its own that takes the tap and switches the
    // box.
    click(Hyperlink::overlayOf(view->panel()->fuzzyText()));
    EXPECT_TRUE(view->panel()->fuzzyCheckBox()->isChecked());
    // The ranked search does not finish within the click, so the result may be read only once the
    // search says it is done. It then finds the four Rahims in spite of the missing letter.
    ASSERT_TRUE(waitUntil([&] { return !search->isSearching(); }));
    WidgetEnv::settle();
    EXPECT_EQ(view->tiles().size(), 4);

    view->panel()->fuzzyCheckBox()->click();
    EXPECT_FALSE(search->useFuzzySearch());
}

TEST_F(VoterListViewTest, ChipSwitchesToTheAdvancedFieldsAndBack)
{
    show(crowd(20, 4));
    VoterSearchPanel *panel = view->panel();
    EXPECT_EQ(panel->modeChipLabel()->text(), VoterListTexts::advancedSearch);
    EXPECT_FALSE(panel->advancedBox()->isVisibleTo(view));

    click(Hyperlink::overlayOf(panel->modeChip()));
    EXPECT_TRUE(panel->advancedBox()->isVisibleTo(view));
    EXPECT_FALSE(panel->simpleBox()->isVisibleTo(view));
    EXPECT_EQ(panel->modeChipLabel()->text(), VoterListTexts::simpleSearch);

    search->advancedField(VoterListSearch::nameBn)->setText(QStringLiteral("রহিম"));
    // The button's widget can be larger than the part that takes taps, so the click aims at the
    // middle of `buttonRect()`.
    QTest::mouseClick(panel->searchButton(), Qt::LeftButton, {}, panel->searchButton()->buttonRect().center());
    WidgetEnv::settle();
    EXPECT_EQ(view->tiles().size(), 4);

    click(Hyperlink::overlayOf(panel->modeChip()));
    WidgetEnv::settle();
    EXPECT_TRUE(panel->simpleBox()->isVisibleTo(view));
    // Going back to the simple search also empties the advanced fields. If the name stayed there,
    // it could go on limiting the list to four without being visible.
    EXPECT_EQ(view->tiles().size(), 20);
    EXPECT_TRUE(search->advancedField(VoterListSearch::nameBn)->text().isEmpty());
}

TEST_F(VoterListViewTest, APageTurnGivesTheSameTilesTheNewRows)
{
    QList<VoterModel> voters = crowd(250, 250);
    voters[0].voteFor = QStringLiteral("BNP");   // its tile shows the edit icon on page 2
    voters[101].voteFor = QStringLiteral("BNP"); // and this one's the logo
    show(voters);
    // Kept to compare the pointers later: the tiles are reused from page to page, so what they
    // show and whom they hand over must change while the objects stay.
    const QList<VoterListTile *> firstPage = view->tiles();
    ASSERT_EQ(firstPage.size(), 100);
    ASSERT_NE(firstPage[0]->partyLogo(), nullptr);
    qint64 tapped = 0;
    view->setOnVoterTap([&](const VoterModel &v) { tapped = v.id; });

    click(view->pager()->forwardButton());
    WidgetEnv::settle();
    EXPECT_EQ(view->tiles(), firstPage);
    // Page 2 starts at index 100, which is id 101. The voter with the logo at index 101 lands on
    // the second tile.
    EXPECT_EQ(firstPage[0]->voterId(), 101);
    EXPECT_EQ(firstPage[0]->leadingLabel()->text(), QStringLiteral("১০১"));
    EXPECT_EQ(firstPage[0]->partyLogo(), nullptr);
    ASSERT_NE(firstPage[0]->editIcon(), nullptr);
    EXPECT_TRUE(firstPage[0]->editIcon()->isVisibleTo(view));
    ASSERT_NE(firstPage[1]->partyLogo(), nullptr);
    EXPECT_TRUE(firstPage[1]->partyLogo()->isVisibleTo(view));
    EXPECT_EQ(firstPage[1]->editIcon(), nullptr);
    // The tap must give the voter shown now, id 102, and not the one the tile was first made for.
    click(firstPage[1]->overlay());
    EXPECT_EQ(tapped, 102);

    // The last page holds 50: the other tiles are out of sight, and back again on page 1.
    click(view->pager()->forwardButton());
    WidgetEnv::settle();
    EXPECT_EQ(view->tiles(), firstPage.mid(0, 50));
    // Hidden and not deleted, which is why the old pointer may still be asked.
    EXPECT_FALSE(firstPage[50]->isVisibleTo(view));
    EXPECT_EQ(firstPage[49]->voterId(), 250);
    search->goToPreviousPage();
    search->goToPreviousPage();
    WidgetEnv::settle();
    EXPECT_EQ(view->tiles(), firstPage);
    EXPECT_TRUE(firstPage[99]->isVisibleTo(view));
    EXPECT_EQ(firstPage[99]->voterId(), 100);

    // A page that finds nobody shows the empty view alone; the next result the tiles again.
    search->searchField()->blockSignals(true);
    search->searchField()->setText(QStringLiteral("nobody"));
    search->filterVoters();
    WidgetEnv::settle();
    EXPECT_TRUE(view->tiles().isEmpty());
    EXPECT_TRUE(WidgetEnv::showsEmpty(view));
    search->searchField()->setText(QStringLiteral("rahim uddin 7"));
    search->filterVoters();
    WidgetEnv::settle();
    EXPECT_EQ(view->emptyView(), nullptr);
    // Matches the name numbers 7 and 70 to 79, eleven in all. The last is number 79, whose id is
    // 80.
    ASSERT_EQ(view->tiles().size(), 11);
    EXPECT_TRUE(view->tiles().last()->isVisibleTo(view));
    EXPECT_EQ(view->tiles().last()->voterId(), 80);
}
