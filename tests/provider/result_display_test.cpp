/*
 * Checks how result rows become what is displayed: counts and shares as Bangla text, the blocks
 * marked as leading, the top-three tile, the ranked detail rows, turnout, loading text and the row
 * searches. Where a test needs a row, it builds one with resultRow from party initials and votes,
 * sometimes sets further fields, and passes it to a free function of result_display. The tests
 * share no state, so they can run in any order.
 */
#include "provider/result_display.h"
#include "support/result_rows.h"

#include <gtest/gtest.h>

using namespace result_display;

namespace {

// Keeps the entries' order, so comparing the result with a QStringList checks the ranking as well
// as which parties are present.
QStringList namesOf(const QList<PartyVoteEntry> &entries)
{
    QStringList out;
    for (const auto &e : entries)
        out << e.name;
    return out;
}

} // namespace

TEST(ResultDisplay, CountsInIndianGroupingWithBanglaDigits)
{
    // The last three digits form one group and the digits before them go in pairs: 1234567 becomes
    // 12,34,567, not 1,234,567. Three digits or fewer get no comma, and the minus sign stays in
    // front, outside the grouping.
    const std::pair<qint64, const char *> cases[] = {
        {0, "০"}, {999, "৯৯৯"}, {1000, "১,০০০"}, {1060, "১,০৬০"}, {123456, "১,২৩,৪৫৬"}, {1234567, "১২,৩৪,৫৬৭"}, {-1234, "-১,২৩৪"},
    };
    for (const auto &[count, text] : cases)
        EXPECT_EQ(countText(count), QString::fromUtf8(text)) << count;
}

TEST(ResultDisplay, BlockMarksEveryPartyTiedForTheLeadAndNothingWithoutVotes)
{
    // BNP and TKV both reach the highest count, 500, so both are marked; NCP with 20 is not.
    const ResultModel tied = resultRow({{"BNP", 500}, {"TKV", 500}, {"NCP", 20}});
    EXPECT_TRUE(isBlockHighlighted("BNP", tied));
    EXPECT_TRUE(isBlockHighlighted("TKV", tied));
    EXPECT_FALSE(isBlockHighlighted("NCP", tied));
    // The block's name is compared in upper case.
    EXPECT_TRUE(isBlockHighlighted("bnp", tied));
    EXPECT_EQ(blockPartyCount("jp-jp", resultRow({{"JP-JP", 9}})), 9);

    // With no votes every party equals the highest count, 0. A bare comparison with the maximum
    // would therefore mark every block.
    const ResultModel none = resultRow({});
    for (const QString &initial : {QStringLiteral("BNP"), QStringLiteral("TKV"), QStringLiteral("GP")})
        EXPECT_FALSE(isBlockHighlighted(initial, none)) << initial.toStdString();

    // Negative counts never make a leader of nobody.
    EXPECT_FALSE(isBlockHighlighted("BNP", resultRow({{"BNP", -5}})));
}

TEST(ResultDisplay, OthersAndUnknownBlocks)
{
    const ResultModel r = resultRow({{"BNP", 100}});
    // The others block shows what it is given and never leads, however large.
    EXPECT_EQ(blockShownCount(othersLabel(), r, 5000), 5000);
    // A missing othersVotes value is shown as 0.
    EXPECT_EQ(blockShownCount(othersLabel(), r, std::nullopt), 0);
    EXPECT_FALSE(isBlockHighlighted(othersLabel(), r));
    // A name outside the 47 initials counts 0 and never leads.
    EXPECT_EQ(blockShownCount("XYZ", r, 7), 0);
    // In an empty row the unknown name's 0 equals the highest count, yet it must still not lead.
    EXPECT_FALSE(isBlockHighlighted("XYZ", resultRow({})));
    // A party block ignores othersVotes.
    EXPECT_EQ(blockShownCount("BNP", r, 7), 100);
}

TEST(ResultDisplay, TileShowsTopThreeAndTheRestAsOthers)
{
    // The order of the input does not matter. TKV 500, BNP 300 and NCP 200 fill the top; JP 50 and
    // GP 10 make up the 60 of the others, and all five add up to 1060.
    const TileSummary s = tileSummary(resultRow({{"GP", 10}, {"BNP", 300}, {"TKV", 500}, {"JP", 50}, {"NCP", 200}}));
    EXPECT_EQ(namesOf(s.top), QStringList({"TKV", "BNP", "NCP"}));
    EXPECT_EQ(s.top[0].votes, 500);
    EXPECT_EQ(s.top[2].votes, 200);
    EXPECT_EQ(s.others, 60);
    EXPECT_EQ(s.total, 1060);

    // totalNum and castingNum play no part.
    ResultModel withTotals = resultRow({{"BNP", 4}});
    withTotals.totalNum = 900;
    withTotals.castingNum = 800;
    EXPECT_EQ(tileSummary(withTotals).total, 4);

    const TileSummary single = tileSummary(resultRow({{"IAB", 42}}));
    // The list is filled up to three entries with 0 votes when fewer parties have any. The
    // assertion ends the test here if it is shorter, because the lines below index into it.
    ASSERT_EQ(single.top.size(), 3);
    EXPECT_EQ(single.top[0].name, "IAB");
    EXPECT_EQ(single.top[1].votes, 0);
    EXPECT_EQ(single.top[2].votes, 0);
    EXPECT_EQ(single.others, 0);

    const TileSummary empty = tileSummary(resultRow({}));
    EXPECT_EQ(empty.top.size(), 3);
    EXPECT_EQ(empty.total, 0);
    EXPECT_EQ(empty.others, 0);
}

TEST(ResultDisplay, DetailsRowsHoldPartiesWithVotesMostFirst)
{
    // Equal votes keep the records' order: BNP stands before NCP.
    EXPECT_EQ(namesOf(detailsRows(resultRow({{"NCP", 500}, {"BNP", 500}}))), QStringList({"BNP", "NCP"}));
    // GOP with 0 and ZP with -2 are dropped, which leaves IAB with 9 before JP with 5.
    EXPECT_EQ(namesOf(detailsRows(resultRow({{"JP", 5}, {"GOP", 0}, {"IAB", 9}, {"ZP", -2}}))), QStringList({"IAB", "JP"}));
    EXPECT_TRUE(detailsRows(resultRow({})).isEmpty());
}

TEST(ResultDisplay, AllianceSharesAndTotals)
{
    struct Case {
        ResultModel result;
        const char *tessaran;
        const char *bnp;
        qint64 tessaranVotes;
        qint64 bnpVotes;
    };
    // Each share is one alliance's votes divided by the votes of both. In the first case TKV and
    // NCP give 3000, BNP and GOP give 1000, so the shares are 3000/4000 and 1000/4000. Without
    // votes for either, both shares are zero instead of a division by zero. In the last case the
    // 90000 of IAB stay out of the divisor too.
    const Case cases[] = {
        {resultRow({{"TKV", 2000}, {"NCP", 1000}, {"BNP", 600}, {"GOP", 400}}), "৭৫.০০%", "২৫.০০%", 3000, 1000},
        {resultRow({{"LDP", 2}, {"JAGPA", 1}}), "৬৬.৬৭%", "৩৩.৩৩%", 2, 1},
        {resultRow({}), "০.০০%", "০.০০%", 0, 0},
        // Parties of neither alliance change neither share.
        {resultRow({{"BDP", 3000}, {"BNP", 1000}, {"IAB", 90000}, {"JP", 5}}), "৭৫.০০%", "২৫.০০%", 3000, 1000},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(tessaranShareText(c.result), QString::fromUtf8(c.tessaran));
        EXPECT_EQ(bnpShareText(c.result), QString::fromUtf8(c.bnp));
        EXPECT_EQ(allianceTotals(c.result).tessaran, c.tessaranVotes);
        EXPECT_EQ(allianceTotals(c.result).bnp, c.bnpVotes);
    }
}

TEST(ResultDisplay, TurnoutDividesByOneWithoutVoters)
{
    struct Case {
        qint64 total, cast;
        double fraction;
    };
    // The fraction is castingNum divided by totalNum, with 1 as the divisor when totalNum is 0, so
    // 5 cast of 0 gives 5. It is not capped: 20 cast of 10 gives 2.
    const Case cases[] = {{3000, 1000, 1.0 / 3}, {0, 0, 0}, {0, 5, 5}, {10, 20, 2}, {4, 4, 1}};
    for (const Case &c : cases) {
        ResultModel r = resultRow({});
        r.totalNum = c.total;
        r.castingNum = c.cast;
        EXPECT_DOUBLE_EQ(turnoutFraction(r), c.fraction) << c.total << "/" << c.cast;
    }
}

TEST(ResultDisplay, LoadingTextFollowsTheProgress)
{
    // Progress runs from 0 to 1 and is shown as a percentage with two decimals. The digits stay
    // Latin here, unlike those of the shares and counts.
    EXPECT_EQ(loadingProgressText(0), QStringLiteral("লোডিং: 0.00%"));
    EXPECT_EQ(loadingProgressText(0.4), QStringLiteral("লোডিং: 40.00%"));
    EXPECT_EQ(loadingProgressText(0.85), QStringLiteral("লোডিং: 85.00%"));
    EXPECT_EQ(loadingProgressText(1), QStringLiteral("লোডিং: 100.00%"));
}

TEST(ResultDisplay, RowSearchesMatchNamesAndCentreSerials)
{
    // Only the first two rows have a file name.
    const QList<ResultModel> rows = {resultRow({}, QStringLiteral("০০১. Rasulpur School"), QStringLiteral("S-101")),
                                     resultRow({}, QStringLiteral("পুঠিয়া"), QStringLiteral("উপজেলা")),
                                     resultRow({}, QStringLiteral("০০২. Kashimpur"))};
    auto names = [](const QList<ResultModel> &list) {
        QStringList out;
        for (const auto &r : list)
            out << r.name;
        return out;
    };
    // An empty query keeps every row.
    EXPECT_EQ(filterByName(rows, QString()).size(), 3);
    // Letter case is ignored, so "rasul" finds "Rasulpur".
    EXPECT_EQ(names(filterByName(rows, QStringLiteral("rasul"))), QStringList({"০০১. Rasulpur School"}));
    EXPECT_EQ(names(filterByName(rows, QStringLiteral("পুঠ"))), QStringList({"পুঠিয়া"}));
    // The text occurs only in the first row's file name, S-101, which the name search does not
    // read.
    EXPECT_TRUE(filterByName(rows, QStringLiteral("s-10")).isEmpty());
    // The centre search also looks at the file name; a row without one has none to match.
    EXPECT_EQ(names(filterCentres(rows, QStringLiteral("s-10"))), QStringList({"০০১. Rasulpur School"}));
    // The third row has no file name and is still found by its name.
    EXPECT_EQ(names(filterCentres(rows, QStringLiteral("০০২"))), QStringList({"০০২. Kashimpur"}));
    EXPECT_TRUE(filterCentres(rows, QStringLiteral("zzz")).isEmpty());
}
