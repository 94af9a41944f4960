#include "tansirel/ranking_strategy.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>

namespace {

// Items here are plain ids; each candidate is built from its field texts.
SearchCandidate<int> candidate(int id, const QStringList &fields)
{
    SearchCandidate<int> c;
    c.item = id;
    c.fieldTexts = fields;
    c.searchableText = fields.join(u' ');
    return c;
}

QList<FuzzyResult<int>> rank(const QList<SearchCandidate<int>> &candidates, const QString &query)
{
    return AdaptiveRankingStrategy<int>().rankCandidates(candidates, query);
}

// A clock that moves on by a fixed step at every reading.
std::atomic<qint64> g_fakeNow{0};
std::atomic<qint64> g_fakeStep{1};
std::atomic<int> g_fakeReads{0};
qint64 steppingClock()
{
    g_fakeReads.fetch_add(1);
    return g_fakeNow.fetch_add(g_fakeStep.load()) + g_fakeStep.load();
}

class SteppingClock
{
public:
    explicit SteppingClock(qint64 step)
    {
        g_fakeNow = 0;
        g_fakeStep = step;
        g_fakeReads = 0;
        RankingClock::setSource(&steppingClock);
    }
    ~SteppingClock() { RankingClock::reset(); }
    qint64 now() const { return g_fakeNow.load(); }
    int reads() const { return g_fakeReads.load(); }
};

} // namespace

TEST(FuzzyRanking, NormalisesByLowerCasingAndTrimming)
{
    EXPECT_EQ(AdaptiveRankingStrategyBase::normalizeText(QStringLiteral("  Md. RAHIM \t")),
              QStringLiteral("md. rahim"));
    EXPECT_EQ(AdaptiveRankingStrategyBase::normalizeText(QStringLiteral(" মোঃ রহিম ")), QStringLiteral("মোঃ রহিম"));
    EXPECT_EQ(AdaptiveRankingStrategyBase::normalizeText(QStringLiteral("ÀÉÎ")), QStringLiteral("àéî"));
}

TEST(FuzzyRanking, QuickNormalisationAgreesWithUnicodeRules)
{
    const QString texts[] = {
        "  Md. RAHIM  ", "rahim", "মোঃ রহিম উদ্দিন", " র‍্যাব ", "ABC ১২৩ DEF", "",
        "   ", QString::fromUtf8("\xC4\xB0stanbul"), "ΣΟΦΙΑ", "\u00A0Karim\u00A0", "Ödön", "x\ty\n",
    };
    for (const QString &text : texts) {
        QString buffer;
        EXPECT_EQ(AdaptiveRankingStrategyBase::normalizedView(text, buffer).toString(),
                  AdaptiveRankingStrategyBase::normalizeText(text))
            << text.toStdString();
    }
    // İ lower-cases to two units.
    EXPECT_EQ(AdaptiveRankingStrategyBase::normalizeText(QString::fromUtf8("\xC4\xB0")).size(), 2);
}

TEST(FuzzyRanking, SkippingHopelessTextsChangesNoResult)
{
    // The ranking skips texts whose length alone keeps them under 0.72. Against
    // the full scoring of every text, over random candidates of many lengths:
    // the same results, scores and matched texts.
    std::mt19937 rng(7);
    auto randomText = [&rng](int maxLength) {
        const QString alphabet = QStringLiteral("rahimkRA ");
        QString text;
        const int length = int(rng() % unsigned(maxLength + 1));
        for (int i = 0; i < length; ++i)
            text += alphabet[int(rng() % unsigned(alphabet.size()))];
        return text;
    };
    const AdaptiveRankingStrategyBase full;
    int kept = 0;
    for (const QString query : {"rahim", "ra", "rahim karim"}) {
        const QString q = AdaptiveRankingStrategyBase::normalizeText(query);
        QList<SearchCandidate<int>> candidates;
        for (int i = 0; i < 3000; ++i)
            candidates << candidate(i, {randomText(4), randomText(12), randomText(30)});
        QList<FuzzyResult<int>> expected;
        for (const auto &c : candidates) {
            const auto m = full.findBestMatch(c, q);
            // The ceiling holds for every text of every candidate (it is reached
            // exactly by some, up to rounding).
            for (const QString &t : c.fieldTexts + QStringList{c.searchableText}) {
                const QString n = AdaptiveRankingStrategyBase::normalizeText(t);
                ASSERT_LE(full.calculateCombinedSimilarity(q, n),
                          AdaptiveRankingStrategyBase::scoreCeiling(q.size(), n.size()) + 1e-12);
            }
            if (m && m->score >= 0.72)
                expected.append({c.item, m->score, *m->matchedText});
        }
        std::stable_sort(expected.begin(), expected.end(), [](const auto &a, const auto &b) {
            return AdaptiveRankingStrategyBase::rankedBefore(a.score, a.matchedText, b.score, b.matchedText);
        });
        EXPECT_EQ(rank(candidates, query), expected) << query.toStdString();
        kept += int(expected.size());
    }
    EXPECT_GT(kept, 100); // the comparison saw plenty of kept results
}

TEST(FuzzyRanking, BestMatchOfJoinedAndFieldTexts)
{
    const AdaptiveRankingStrategyBase ranking;
    struct Case {
        const char *name;
        QStringList fields;
        QString query;
        double score;
        QString matched;
    };
    const Case cases[] = {
        // A field wins with its own spelling, capital letters and all.
        {"field beats joined", {"", "1234", "ABCE", "", "", "12"}, "abcd", 0.905, "ABCE"},
        // Joined "Rahim " normalises to "rahim" and scores 1 first; the field's 1 is not more.
        {"tie keeps joined", {"Rahim", ""}, "rahim", 1.0, "Rahim "},
        {"exact field", {"Karim", "Rahim"}, "RAHIM", 1.0, "Rahim"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto cand = candidate(1, c.fields);
        const auto match = ranking.findBestMatch(cand, AdaptiveRankingStrategyBase::normalizeText(c.query));
        ASSERT_TRUE(match.has_value());
        EXPECT_NEAR(match->score, c.score, 1e-12);
        EXPECT_EQ(*match->matchedText, c.matched);
    }
    // Nothing alike at all: no result, not a result with score 0.
    EXPECT_FALSE(ranking.findBestMatch(candidate(1, {"x", "", "y"}), u"a").has_value());
    EXPECT_FALSE(ranking.findBestMatch(candidate(1, {"", ""}), u"a").has_value());
}

TEST(FuzzyRanking, ThresholdIsInclusive)
{
    // Against "aabc": "aba" scores exactly 0.72 (0.6 × 0.825 + 0.4 × 0.5 + 0.025),
    // "aaa" scores 0.71667.
    const AdaptiveRankingStrategyBase ranking;
    ASSERT_EQ(ranking.calculateCombinedSimilarity(u"aabc", u"aba"), 0.72);
    ASSERT_LT(ranking.calculateCombinedSimilarity(u"aabc", u"aaa"), 0.72);

    const auto results = rank({candidate(1, {"aaa"}), candidate(2, {"aba"}), candidate(3, {"aabc"})}, "aabc");
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0].item, 3);
    EXPECT_EQ(results[0].score, 1.0);
    EXPECT_EQ(results[1].item, 2);
    EXPECT_EQ(results[1].score, 0.72);
}

TEST(FuzzyRanking, OrderOfEqualScores)
{
    // All four score 1: shorter matched text first, then code-unit order ("A" < "a").
    const auto results = rank({candidate(1, {"abcd "}), candidate(2, {"abcd"}), candidate(3, {"ABCD"}),
                               candidate(4, {"abce"}), candidate(5, {" abcd"})},
                              "abcd");
    QStringList order;
    for (const auto &r : results)
        order << r.matchedText;
    EXPECT_EQ(order, (QStringList{"ABCD", "abcd", " abcd", "abcd ", "abce"}));
    EXPECT_NEAR(results.last().score, 0.905, 1e-12);
}

TEST(FuzzyRanking, QueryIsNormalisedToo)
{
    const auto results = rank({candidate(7, {"rahim"})}, "  RaHiM  ");
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].score, 1.0);
}

TEST(FuzzyRanking, PaddingAmounts)
{
    struct Case {
        qsizetype candidates;
        qint64 elapsedMicros;
        qint64 wait;
    };
    const Case cases[] = {
        {0, 0, 1000},        // never less than 1 ms
        {3, 7, 993},         // 1 ms − 0.007 ms
        {150, 333, 1167},    // 1.5 ms − 0.333 ms
        {999, 0, 9990},      // 0.01 ms a candidate
        {1000, 0, 10000},    // 10 ms from 1000 candidates on
        {5000, 2500, 7500},  // at most 10 ms
        {100, 1500, 0},      // already slower than the minimum
        {100, 1000, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AdaptiveRankingStrategyBase::paddingMicros(c.candidates, c.elapsedMicros), c.wait)
            << c.candidates << " candidates, " << c.elapsedMicros << " us";
}

TEST(FuzzyRanking, MinimumRunTimeOnItsClock)
{
    const QList<SearchCandidate<int>> few = {candidate(1, {"rahim"}), candidate(2, {"karim"}), candidate(3, {"x"})};
    {
        // Readings 7 us apart: the ranking itself "took" 7 us, so it waits out the
        // remaining 993 us and returns at or just past 1 ms after it started.
        SteppingClock clock(7);
        EXPECT_EQ(rank(few, "rahim").size(), 1);
        const qint64 span = clock.now() - 7; // from the first reading
        EXPECT_GE(span, 1000);
        EXPECT_LT(span, 1000 + 3 * 7);
    }
    {
        // 1000 candidates: at least 10 ms.
        QList<SearchCandidate<int>> many;
        for (int i = 0; i < 1000; ++i)
            many << candidate(i, {"x"});
        SteppingClock clock(5);
        rank(many, "rahim");
        const qint64 span = clock.now() - 5;
        EXPECT_GE(span, 10000);
        EXPECT_LT(span, 10000 + 3 * 5);
    }
    {
        // Slower than the minimum already: two readings, no wait.
        SteppingClock clock(20000);
        rank(few, "rahim");
        EXPECT_EQ(clock.reads(), 2);
    }
}
