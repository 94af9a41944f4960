/*
 * Checks the widgets that show vote results: a list tile with its blocks, the details sheet that a
 * tap on it opens, and the cards that compare rows from several sources. The tests build
 * ResultModel rows with resultRow, hand them to a widget and read back what it shows, so Bangla
 * digits and digit grouping are part of the expected values. Where sizes matter, the widget is
 * shown and events are processed first, because the layout sets its geometry only then. Only the
 * tap test builds a WidgetEnv with a route stack, and an AnimationClock to step through the
 * transitions.
 */
#include "provider/app_root.h"
#include "provider/provider_result.h"
#include "service/local_function.h"
#include "support/animation_clock.h"
#include "support/result_rows.h"
#include "support/widget_env.h"
#include "widget/hyperlink.h"
#include "widget/info_tile.h"
#include "widget/modal_bottom_sheet.h"
#include "widget/result/constituency_result_list_tile.h"
#include "widget/result/cross_check_card.h"
#include "widget/result/grid_table.h"
#include "widget/result/result_block.h"
#include "widget/result/result_details_sheet.h"
#include "widget/result/result_list_tile.h"
#include "widget/result/upazilla_result_list_tile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

// Takes the displayed text in the order of blocks(), so one expected list pins both the ranking
// and the number format.
QStringList blockCounts(const ResultListTile &tile)
{
    QStringList out;
    for (const ResultBlock *b : tile.blocks())
        out << b->countText();
    return out;
}

// Uses the same order as blockCounts, so mark i belongs to count i.
QList<bool> blockMarks(const ResultListTile &tile)
{
    QList<bool> out;
    for (const ResultBlock *b : tile.blocks())
        out << b->isHighlighted();
    return out;
}

struct ResultWidgets : ::testing::Test {
    // Runs before each test body, so the style is in place before the first widget is built.
    void SetUp() override { Material::installAppStyle(); }
};

} // namespace

TEST_F(ResultWidgets, TileShowsTopThreeOthersAndTheTotal)
{
    // Five parties meet four blocks: the top three keep their own, and JP and GP fold into the
    // last one as 50 + 10 = 60. The subtitle adds up all five, 500 + 300 + 200 + 50 + 10 = 1060,
    // and does not read totalNum.
    ResultModel r = resultRow({{"BNP", 500}, {"TKV", 300}, {"NCP", 200}, {"JP", 50}, {"GP", 10}},
                              QStringLiteral("০০১. বটতলা দাখিল মাদ্রাসা"));
    // Four digits are needed here: a shorter id would look the same with or without a grouping
    // comma.
    r.id = 1234;
    r.totalNum = 99999; // not the tile's total
    ResultListTile tile(r, true);
    EXPECT_EQ(blockCounts(tile), QStringList({"৫০০", "৩০০", "২০০", "৬০"}));
    EXPECT_EQ(blockMarks(tile), QList<bool>({true, false, false, false}));
    EXPECT_EQ(tile.blocks()[0]->labelText(), "BNP");
    EXPECT_EQ(tile.blocks()[0]->logoPath(), getPartyImage("BNP"));
    EXPECT_EQ(tile.blocks()[0]->fillColor(), getPartyColor("BNP"));
    EXPECT_EQ(tile.blocks()[0]->labelColor(), QColor(Qt::white));
    EXPECT_EQ(tile.blocks()[3]->labelText(), QStringLiteral("অন্যান্য"));
    EXPECT_TRUE(tile.blocks()[3]->isOthers());
    EXPECT_EQ(tile.subtitleLabel()->text(), QStringLiteral("ভোট দিয়েছে: ১,০৬০"));
    EXPECT_EQ(tile.titleLabel()->text(), r.name);
    // The badge shows the id as it is; counts get grouping and Bangla digits.
    EXPECT_EQ(tile.badge()->text(), "1234");
}

TEST_F(ResultWidgets, TileMarksTiedLeadersAndNothingWithoutVotes)
{
    // Both parties at 400 share the lead, so both blocks are marked, while JP with 3 is not.
    ResultListTile tied(resultRow({{"BNP", 400}, {"TKV", 400}, {"JP", 3}}), false);
    EXPECT_EQ(blockMarks(tied), QList<bool>({true, true, false, false}));
    // The expected colour is looked up through the block's own name, so the test does not depend
    // on which of the tied parties comes first.
    EXPECT_EQ(tied.blocks()[0]->fillColor(), getPartyColor(tied.blocks()[0]->name()));
    EXPECT_EQ(tied.blocks()[1]->fillColor(), getPartyColor(tied.blocks()[1]->name()));
    EXPECT_NE(tied.blocks()[0]->fillColor(), tied.blocks()[1]->fillColor());

    ResultListTile none(resultRow({}), false);
    // All four blocks remain when there are no votes. Their counts are equal too, but a tie at
    // zero is not a lead, so none is marked.
    EXPECT_EQ(blockCounts(none), QStringList({"০", "০", "০", "০"}));
    EXPECT_EQ(blockMarks(none), QList<bool>({false, false, false, false}));
    EXPECT_EQ(none.subtitleLabel()->text(), QStringLiteral("ভোট দিয়েছে: ০"));
}

TEST_F(ResultWidgets, BlockWidths)
{
    const ResultModel r = resultRow({{"BNP", 1}});
    QWidget row;
    auto *h = new QHBoxLayout(&row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    // The explicit width of 110 must hold although the row is 900 wide; the stretch after the
    // block takes up the rest.
    auto *fixed = new ResultBlock("BNP", r, std::nullopt, 110.0);
    h->addWidget(fixed);
    h->addStretch(1);
    row.resize(900, 200);
    row.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(fixed->width(), 110);

    ResultListTile tile(r, false);
    tile.resize(600, tile.sizeHint().height());
    tile.show();
    QCoreApplication::processEvents();
    // Without an explicit width the blocks share the strip evenly. Pixels left over from the
    // division may make one block a pixel wider than another, hence the tolerance of 1.
    const int w = tile.blocks()[0]->width();
    for (const ResultBlock *b : tile.blocks())
        EXPECT_NEAR(b->width(), w, 1);
    // Four blocks and three gaps of 4 fill the strip.
    const ResultBlock *last = tile.blocks()[3];
    // QRect::right() is left + width - 1, so the + 1 restores the full span. The 12 is three gaps
    // of 4, and the tolerance of 3 absorbs the rounding of the blocks.
    EXPECT_NEAR(last->geometry().right() - tile.blocks()[0]->geometry().left() + 1, 4 * w + 12, 3);
}

TEST_F(ResultWidgets, TapOpensTheDetailsSheetWithoutTotalsForACentre)
{
    AnimationClock clock;
    WidgetEnv env;
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    ResultModel upazila = resultRow({{"BNP", 5}}, QStringLiteral("পুঠিয়া"), QStringLiteral("উপজেলা"));
    auto *upazilaTile = new ResultListTile(upazila, false);
    auto *centreTile = new ResultListTile(resultRow({{"BNP", 5}}, QStringLiteral("০০১. বটতলা")), true);
    // Adding the tiles to the layout makes them children of page, which deletes them with itself.
    column->addWidget(upazilaTile);
    column->addWidget(centreTile);
    route(env.first, page);
    clock.settle(400);

    for (ResultListTile *tile : {upazilaTile, centreTile}) {
        // A tap on a block is a tap on the card.
        ResultBlock *block = tile->blocks()[1];
        // The click goes to the overlay, not to the block, so the block's centre is converted
        // through global coordinates into the overlay's own. Only BNP has votes here, so block 1
        // also shows that a block without votes can be tapped.
        QTest::mouseClick(tile->overlay(), Qt::LeftButton, {}, tile->overlay()->mapFromGlobal(block->mapToGlobal(block->rect().center())));
        clock.settle(500);
        // Stops the test if no sheet opened, because the lines below dereference the frame and its
        // child.
        ASSERT_EQ(env.stack()->topKind(), RouteKind::sheet);
        auto *frame = qobject_cast<SheetFrame *>(env.stack()->top());
        auto *sheet = qobject_cast<ResultDetailsSheet *>(frame->child());
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->nameLabel()->text(), tile->result().name);
        // The three totals belong to an area such as an upazila; a centre gets none.
        EXPECT_EQ(sheet->totalsTiles().size(), tile->isCenter() ? 0 : 3);
        // The sheet always stands at 85 % of the window.
        EXPECT_EQ(frame->height(), int(env.navigator()->height() * 0.85));
        // The sheet has to be closed and its transition finished before the next pass, or the
        // second tap would meet the first sheet still on the stack.
        routeBack(sheet);
        clock.settle(400);
        WidgetEnv::settle();
    }
}

TEST_F(ResultWidgets, DetailsSheetSharesTotalsAndTable)
{
    // The shares compare two alliances only: TKV and NCP give 2500 + 500 = 3000 against 1000 for
    // BNP, so 3000 / 4000 = 75 %. The 1234567 votes of IAB stay out of that sum but still lead the
    // table.
    ResultModel r = resultRow({{"TKV", 2500}, {"NCP", 500}, {"BNP", 1000}, {"IAB", 1234567}, {"JP", 0}},
                              QStringLiteral("রাজশাহী"), QStringLiteral("জেলা"));
    r.totalNum = 3000;
    r.castingNum = 1000;
    r.totalCenter = 120;
    // An absent total must read as zero, not as an empty tile.
    r.totalEnrolled = std::nullopt;
    r.totalSubmitted = 98;
    ResultDetailsSheet sheet(r, false);
    EXPECT_EQ(sheet.shares()->tessaranShare()->text(), QStringLiteral("৭৫.০০%"));
    EXPECT_EQ(sheet.shares()->tessaranVotes()->text(), QStringLiteral("৩,০০০"));
    EXPECT_EQ(sheet.shares()->bnpShare()->text(), QStringLiteral("২৫.০০%"));
    EXPECT_EQ(sheet.shares()->bnpVotes()->text(), QStringLiteral("১,০০০"));
    EXPECT_EQ(sheet.shares()->tessaranShare()->palette().color(QPalette::WindowText), AllianceShares::tessaranColor());
    EXPECT_EQ(sheet.shares()->bnpShare()->palette().color(QPalette::WindowText), AllianceShares::bnpColor());
    ASSERT_EQ(sheet.totalsTiles().size(), 3);
    EXPECT_EQ(sheet.totalsTiles()[0]->labelLabel()->text(), QStringLiteral("মোট সেন্টার"));
    EXPECT_EQ(sheet.totalsTiles()[0]->valueLabel()->text(), QStringLiteral("১২০"));
    EXPECT_EQ(sheet.totalsTiles()[1]->valueLabel()->text(), QStringLiteral("০")); // missing
    EXPECT_EQ(sheet.totalsTiles()[2]->valueLabel()->text(), QStringLiteral("৯৮"));
    // Turnout is castingNum over totalNum, 1000 / 3000. It does not use the party votes, whose sum
    // is far larger here.
    EXPECT_DOUBLE_EQ(sheet.turnoutBar()->fraction(), 1000.0 / 3000.0);
    EXPECT_EQ(sheet.castLabel()->text(), QStringLiteral("ভোট দিয়েছে: ১,০০০"));
    EXPECT_EQ(sheet.totalLabel()->text(), QStringLiteral("মোট ভোটার: ৩,০০০"));

    // Header, then the parties with votes, most first; outsiders of both alliances too.
    GridTable *t = sheet.voteTable();
    // Four parties have votes, and the header makes five rows; JP with 0 gets no row.
    ASSERT_EQ(t->rowCount(), 5);
    EXPECT_EQ(t->textAt(0, 0), QStringLiteral("প্রতীক"));
    EXPECT_EQ(t->textAt(0, 1), QStringLiteral("দলের নাম"));
    EXPECT_EQ(t->textAt(0, 2), QStringLiteral("ভোট সংখ্যা"));
    EXPECT_EQ(t->textAt(1, 1), getPartyOfficialName("IAB"));
    // Grouping puts a comma before the last three digits and then before every two, so 1234567
    // becomes 12,34,567.
    EXPECT_EQ(t->textAt(1, 2), QStringLiteral("১২,৩৪,৫৬৭"));
    EXPECT_EQ(t->textAt(2, 1), getPartyOfficialName("TKV"));
    EXPECT_EQ(t->textAt(3, 1), getPartyOfficialName("BNP"));
    EXPECT_EQ(t->textAt(4, 1), getPartyOfficialName("NCP"));
    // Every row shows its party's logo.
    for (int row = 1; row < 5; ++row) {
        auto *symbol = qobject_cast<QLabel *>(t->cellAt(row, 0));
        ASSERT_NE(symbol, nullptr);
        EXPECT_FALSE(symbol->pixmap().isNull()) << row;
    }
}

TEST_F(ResultWidgets, DetailsSheetOfARecordWithoutVotes)
{
    ResultDetailsSheet sheet(resultRow({}), true);
    // With no votes on either side the share would be zero divided by zero; it has to come out as
    // 0.00 %.
    EXPECT_EQ(sheet.shares()->tessaranShare()->text(), QStringLiteral("০.০০%"));
    EXPECT_EQ(sheet.shares()->bnpShare()->text(), QStringLiteral("০.০০%"));
    EXPECT_EQ(sheet.shares()->tessaranVotes()->text(), QStringLiteral("০"));
    EXPECT_EQ(sheet.shares()->bnpVotes()->text(), QStringLiteral("০"));
    EXPECT_TRUE(sheet.totalsTiles().isEmpty());
    // Searches the whole child tree, so a tile that was built but left out of totalsTiles() would
    // fail here too.
    EXPECT_TRUE(sheet.findChildren<InfoTile *>().isEmpty());
    EXPECT_EQ(sheet.voteTable()->rowCount(), 1); // the header alone
    EXPECT_DOUBLE_EQ(sheet.turnoutBar()->fraction(), 0);
}

TEST_F(ResultWidgets, SeatCrossCheckCard)
{
    // The third argument names the source of each row. BNP agrees in all three, while TKV has 11
    // in one and 10 in the others, giving one matching and one mismatching line.
    const QList<ResultModel> rows = {resultRow({{"BNP", 1234567}, {"TKV", 10}}, QStringLiteral("রাজশাহী"), QStringLiteral("জেলা")),
                                     resultRow({{"BNP", 1234567}, {"TKV", 11}}, QStringLiteral("পুঠিয়া"), QStringLiteral("উপজেলা")),
                                     resultRow({{"BNP", 1234567}, {"TKV", 10}}, QStringLiteral("০০১"), QStringLiteral("সেন্টার"))};
    ConstituencyResultListTile tile(rows);
    ASSERT_NE(tile.card(), nullptr);
    EXPECT_EQ(tile.card()->titleLabel()->text(), QStringLiteral("রাজশাহী"));
    EXPECT_EQ(tile.card()->partyCountLabel()->text(), QStringLiteral("2 Parties"));
    GridTable *t = tile.card()->table();
    ASSERT_EQ(t->rowCount(), 3);
    // One party column, three sources and the match mark.
    EXPECT_EQ(t->columnCount(), 5);
    EXPECT_EQ(t->textAt(0, 0), QStringLiteral("পার্টি"));
    EXPECT_EQ(t->textAt(0, 4), QStringLiteral("ম্যাচ"));
    // TKV stands above BNP despite far fewer votes, so this table is not sorted by most votes
    // first as the details sheet is.
    EXPECT_EQ(t->textAt(1, 0), getPartyOfficialName("TKV"));
    EXPECT_EQ(t->textAt(1, 4), QStringLiteral("✗"));
    EXPECT_EQ(t->textAt(2, 1), QStringLiteral("১২,৩৪,৫৬৭"));
    EXPECT_EQ(t->textAt(2, 4), QStringLiteral("✓"));
    auto *mark = qobject_cast<QLabel *>(t->cellAt(2, 4));
    EXPECT_EQ(mark->palette().color(QPalette::WindowText), CrossCheckCell::matchColor());
    EXPECT_EQ(qobject_cast<QLabel *>(t->cellAt(1, 4))->palette().color(QPalette::WindowText),
              CrossCheckCell::mismatchColor());
    EXPECT_EQ(tile.getResultByFileName(QStringLiteral("উপজেলা"))->name, QStringLiteral("পুঠিয়া"));
    // The lookup ignores case: the row was built with "TKV".
    EXPECT_TRUE(tile.partyHasVotes("tkv"));
    EXPECT_FALSE(tile.partyHasVotes("JP"));

    // The party column is 150 wide; the table spans the card.
    tile.resize(700, tile.sizeHint().height());
    tile.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(t->cellAt(1, 0)->width(), CrossCheckCard::partyColumnWidth);
    EXPECT_GE(t->width(), tile.card()->width() - 30);
}

TEST_F(ResultWidgets, CrossCheckEmptyCards)
{
    ConstituencyResultListTile seat({});
    EXPECT_EQ(seat.card(), nullptr);
    // The message is the only visible text, so no title or table is left around it.
    EXPECT_EQ(WidgetEnv::visibleTexts(&seat), QStringList({"No data available"}));

    UpazillaResultListTile none({});
    EXPECT_TRUE(none.showsEmptyCard());
    EXPECT_TRUE(none.cards().isEmpty());
    EXPECT_EQ(WidgetEnv::visibleTexts(&none), QStringList({"No data available"}));

    // Rows without votes: nothing at all, not the empty card.
    UpazillaResultListTile voteless({resultRow({}, QStringLiteral("পুঠিয়া"), QStringLiteral("উপজেলা"))});
    EXPECT_FALSE(voteless.showsEmptyCard());
    EXPECT_TRUE(voteless.cards().isEmpty());

    UpazillaResultListTile two({resultRow({{"BNP", 3}}, QStringLiteral("পুঠিয়া"), QStringLiteral("উপজেলা")),
                                resultRow({{"BNP", 3}}, QStringLiteral("বাঘা"), QStringLiteral("সেন্টার"))});
    // The two rows name different places, so each gets its own card. The second place has only a
    // centre row, so its first source column falls back to zero.
    ASSERT_EQ(two.cards().size(), 2);
    EXPECT_EQ(two.cards()[0]->partyCountLabel()->text(), QStringLiteral("1 দল"));
    EXPECT_EQ(two.cards()[1]->table()->textAt(1, 1), QStringLiteral("০"));
}
