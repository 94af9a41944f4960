#include "tansirel/ranking_strategy.h"
#include "tansirel/similarity.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The figures below are given to six decimals.
qint64 sixDecimals(double v)
{
    return qRound64(v * 1e6);
}

} // namespace

TEST(FuzzySimilarity, WorkedValuesTable)
{
    struct Row {
        const char *query;
        const char *text;
        double jaro, jaroWinkler, levenshtein, prefixBoost, combined;
    };
    const Row rows[] = {
        {"abcd", "abcd", 1, 1, 1, 0.1, 1.0},
        {"abcd", "abce", 0.833333, 0.883333, 0.75, 0.075, 0.905},
        {"abcd", "xabcd", 0.933333, 0.933333, 0.8, 0, 0.88},
        {"abc", "abcdef", 0.833333, 0.883333, 0.5, 0.1, 0.83},
        {"abcd", "dcba", 0.5, 0.5, 0, 0, 0.3},
        {"ab", "ba", 0.833333, 0.833333, 0, 0, 0.5},
        {"a", "b", 0, 0, 0, 0, 0},
    };
    const AdaptiveRankingStrategyBase ranking;
    for (const Row &r : rows) {
        const QString q = QString::fromLatin1(r.query);
        const QString t = QString::fromLatin1(r.text);
        SCOPED_TRACE(std::string(r.query) + " / " + r.text);
        EXPECT_EQ(sixDecimals(JaroWinklerSimilarity::jaroSimilarity(q, t)), sixDecimals(r.jaro));
        EXPECT_EQ(sixDecimals(JaroWinklerSimilarity::shared().calculateSimilarity(q, t)), sixDecimals(r.jaroWinkler));
        EXPECT_EQ(sixDecimals(LevenshteinSimilarity::shared().calculateSimilarity(q, t)), sixDecimals(r.levenshtein));
        EXPECT_EQ(sixDecimals(AdaptiveRankingStrategyBase::calculatePrefixBoost(q, t)), sixDecimals(r.prefixBoost));
        EXPECT_NEAR(ranking.calculateCombinedSimilarity(q, t), r.combined, 1e-12);
    }
    // 1.1 is clamped to exactly 1.
    EXPECT_EQ(ranking.calculateCombinedSimilarity(u"abcd", u"abcd"), 1.0);
}

TEST(FuzzySimilarity, EmptyTexts)
{
    const auto &jw = JaroWinklerSimilarity::shared();
    const auto &lev = LevenshteinSimilarity::shared();
    EXPECT_EQ(jw.calculateSimilarity(u"", u""), 1.0);
    EXPECT_EQ(lev.calculateSimilarity(u"", u""), 1.0);
    EXPECT_EQ(jw.calculateSimilarity(u"", u"a"), 0.0);
    EXPECT_EQ(jw.calculateSimilarity(u"a", u""), 0.0);
    EXPECT_EQ(lev.calculateSimilarity(u"", u"a"), 0.0);
    EXPECT_EQ(lev.calculateSimilarity(u"a", u""), 0.0);
    // The combined score is 0 for an empty side, even against another empty text.
    const AdaptiveRankingStrategyBase ranking;
    EXPECT_EQ(ranking.calculateCombinedSimilarity(u"", u""), 0.0);
    EXPECT_EQ(ranking.calculateCombinedSimilarity(u"abc", u""), 0.0);
    EXPECT_EQ(AdaptiveRankingStrategyBase::calculatePrefixBoost(u"", u"abc"), 0.0);
}

TEST(FuzzySimilarity, CountsUtf16CodeUnits)
{
    struct Case {
        QString a, b;
        int distance;
        double levenshtein;
    };
    const Case cases[] = {
        {"kitten", "sitting", 3, 1.0 - 3.0 / 7.0},
        // রহিম and রহীম differ in one vowel sign; each is four units.
        {"রহিম", "রহীম", 1, 0.75},
        // Two emoji share their high surrogate: one unit of two differs.
        {QString::fromUtf8("\xF0\x9F\x98\x80"), QString::fromUtf8("\xF0\x9F\x98\x81"), 1, 0.5},
        {"abc", "", 3, 0.0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(LevenshteinSimilarity::levenshteinDistance(c.a, c.b), c.distance) << c.a.toStdString();
        EXPECT_DOUBLE_EQ(LevenshteinSimilarity::shared().calculateSimilarity(c.a, c.b), c.levenshtein)
            << c.a.toStdString();
    }
    // 3 of 4 units match in place: (3/4 + 3/4 + 1) / 3, then three prefix units.
    EXPECT_DOUBLE_EQ(JaroWinklerSimilarity::jaroSimilarity(u"রহিম", u"রহীম"), 2.5 / 3.0);
}

TEST(FuzzySimilarity, WinklerPrefixRule)
{
    // The prefix counts at most four units.
    EXPECT_EQ(JaroWinklerSimilarity::commonPrefixLength(u"abcdefgh", u"abcdefgx"), 4);
    EXPECT_EQ(JaroWinklerSimilarity::commonPrefixLength(u"ab", u"abc"), 2);
    EXPECT_EQ(JaroWinklerSimilarity::commonPrefixLength(u"xab", u"abc"), 0);
    const double jaro = JaroWinklerSimilarity::jaroSimilarity(u"abcdefgh", u"abcdefgx");
    EXPECT_DOUBLE_EQ(JaroWinklerSimilarity::shared().calculateSimilarity(u"abcdefgh", u"abcdefgx"),
                     jaro + 4 * 0.1 * (1 - jaro));
    // Below a Jaro score of 0.7 the shared prefix adds nothing: (2/8 + 2/8 + 1) / 3 = 0.5.
    EXPECT_DOUBLE_EQ(JaroWinklerSimilarity::shared().calculateSimilarity(u"abcdefgh", u"abxxxxxx"), 0.5);
}

TEST(FuzzySimilarity, JaroWindow)
{
    // Longer length 1: window 0. Lengths 2 and 3: window 1 (the usual rule gives 0).
    // Length 6: window 2, so a unit three places away is no match.
    EXPECT_EQ(JaroWinklerSimilarity::jaroSimilarity(u"a", u"a"), 1.0);
    // "abc" / "bca": with a window of 1, b and c match one place away, a does not.
    EXPECT_DOUBLE_EQ(JaroWinklerSimilarity::jaroSimilarity(u"abc", u"bca"), (2.0 / 3 + 2.0 / 3 + 1) / 3);
    EXPECT_EQ(JaroWinklerSimilarity::jaroSimilarity(u"axxxxx", u"yyyazz"), 0.0);
    EXPECT_GT(JaroWinklerSimilarity::jaroSimilarity(u"axxxxx", u"yyazzz"), 0.0);
}

TEST(FuzzySimilarity, PrefixBoostHasNoCap)
{
    // Seven shared units of an eight-unit query: 7/8 × 0.1.
    EXPECT_DOUBLE_EQ(AdaptiveRankingStrategyBase::calculatePrefixBoost(u"abcdefgh", u"abcdefgx"), 0.0875);
    // Counted against the query's length, up to the shorter text.
    EXPECT_DOUBLE_EQ(AdaptiveRankingStrategyBase::calculatePrefixBoost(u"abcdef", u"abc"), 0.05);
}

TEST(FuzzySimilarity, MaskedFormsEqualTheDirectOnes)
{
    // Queries of up to 64 units are computed with bit masks. Random texts over
    // small alphabets (many repeats, so many matches and transpositions), across
    // the 64-unit word edges of the text and past the 64-unit query limit.
    const QString alphabets[] = {QStringLiteral("ab"), QStringLiteral("abcx "), QStringLiteral("রহিমকা"),
                                 QString::fromUtf8("a\xF0\x9F\x98\x80\xF0\x9F\x98\x81"),
                                 // units of the pattern's three tables, and some that share a slot
                                 QString::fromUtf8("aরÄ\xE2\x80\x8Cঀ\xC2\x80\xC4\x80")};
    std::mt19937 rng(12);
    auto randomText = [&rng](const QString &alphabet, int length) {
        QString text;
        for (int i = 0; i < length; ++i)
            text += alphabet[int(rng() % unsigned(alphabet.size()))];
        return text;
    };
    const int lengths[] = {1, 2, 3, 7, 31, 63, 64, 65, 100, 129, 200};
    const AdaptiveRankingStrategyBase ranking;
    int compared = 0;
    for (const QString &alphabet : alphabets)
        for (int m : lengths)
            for (int n : lengths)
                for (int round = 0; round < 3; ++round) {
                    const QString a = randomText(alphabet, m);
                    const QString b = randomText(alphabet, n);
                    ASSERT_EQ(JaroWinklerSimilarity::jaroSimilarity(a, b),
                              JaroWinklerSimilarity::plainJaroSimilarity(a, b))
                        << a.toStdString() << " / " << b.toStdString();
                    ASSERT_EQ(LevenshteinSimilarity::levenshteinDistance(a, b),
                              LevenshteinSimilarity::plainLevenshteinDistance(a, b))
                        << a.toStdString() << " / " << b.toStdString();
                    // The query made ready once gives the very same numbers, the
                    // combined score included (the ranking's exact order rests on it).
                    const QueryPattern pattern(a);
                    ASSERT_EQ(JaroWinklerSimilarity::jaroSimilarity(pattern, b),
                              JaroWinklerSimilarity::plainJaroSimilarity(a, b));
                    ASSERT_EQ(LevenshteinSimilarity::levenshteinDistance(pattern, b),
                              LevenshteinSimilarity::plainLevenshteinDistance(a, b));
                    ASSERT_EQ(AdaptiveRankingStrategyBase::calculateCombinedSimilarity(pattern, b),
                              ranking.calculateCombinedSimilarity(a, b))
                        << a.toStdString() << " / " << b.toStdString();
                    ++compared;
                }
    EXPECT_EQ(compared, 5 * 11 * 11 * 3);
}
