/*
 * Checks how votes are split between two alliances: each share is taken of the two alliances'
 * joint votes, not of all votes cast, and is given as text with two decimals.
 */
#include "model/result_model.h"
#include "service/local_function.h"

#include <gtest/gtest.h>

TEST(AllianceShare, SharesOfTheTwoAlliances)
{
    struct Case {
        ResultModel result;
        const char *bnpJot;
        const char *tessaranJot;
    };
    // In the first case the BNP side has 30 + 10 of 100 votes, hence 40.00. Votes for iab and jp
    // count for neither side, so the joint total is zero and both shares are 0.00. In the last
    // case 6,000,000,000 of 10,000,000,000 gives 60.00.
    const Case cases[] = {
        {{.tkv = 60, .bnp = 30, .gop = 10}, "40.00", "60.00"},
        {{}, "0.00", "0.00"},
        {{.iab = 500, .jp = 20}, "0.00", "0.00"},
        {{.bnp = 1, .ncp = 2}, "33.33", "66.67"},
        {{.ldp = 3000, .jagpa = 1000}, "25.00", "75.00"},
        {{.gop = 7}, "100.00", "0.00"},
        {{.km = 1, .bdp = 1}, "0.00", "100.00"},
        // Sums beyond 32 bits.
        {{.tkv = 2000000000LL, .bnp = 3000000000LL, .abp = 2000000000LL, .jagpa = 3000000000LL}, "60.00", "40.00"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(bnpJotResultPercent(c.result), QString::fromLatin1(c.bnpJot));
        EXPECT_EQ(tessaranJotResultPercent(c.result), QString::fromLatin1(c.tessaranJot));
    }
}

TEST(AllianceShare, EachPartyCountsForItsAllianceOnly)
{
    const char *bnpJot[] = {"BNP", "JAGPA", "GOP"};
    const char *tessaranJot[] = {"TKV", "NCP", "ABP", "LDP", "BNIP", "BKA", "BKM", "KM", "BDP"};
    // Gives votes to a single party, so its alliance must come out at 100.00.
    auto withVotes = [](const char *initial) {
        ResultModel r{.name = QStringLiteral("x")};
        r.*resultModelCountMembers[std::size_t(resultPartyCountPosition(QString::fromLatin1(initial)))] = 5;
        return r;
    };
    for (const char *p : bnpJot)
        EXPECT_EQ(bnpJotResultPercent(withVotes(p)), QStringLiteral("100.00")) << p;
    for (const char *p : tessaranJot)
        EXPECT_EQ(tessaranJotResultPercent(withVotes(p)), QStringLiteral("100.00")) << p;
    int neither = 0;
    for (const auto &count : resultPartyCounts) {
        const ResultModel r = withVotes(count.initial);
        if (bnpJotResultPercent(r) == QStringLiteral("0.00") && tessaranJotResultPercent(r) == QStringLiteral("0.00"))
            ++neither;
    }
    // Of the 47 counted parties, 3 + 9 belong to an alliance. A party added to the table or to an
    // alliance changes these numbers.
    EXPECT_EQ(neither, 47 - 12);
}
