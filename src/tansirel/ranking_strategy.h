#pragma once

// Scoring and ordering of the candidates of one search.
//
// Score of a text t against the normalised query q (both lower-cased and trimmed):
//   0.6 × Jaro-Winkler(q, t) + 0.4 × Levenshtein similarity(q, t) + prefix bonus(q, t),
// clamped to 0 … 1, and 0 when either text is empty. An item scores by its joined text
// first; a field text replaces it only when it scores strictly more.
#include "tansirel/fuzzy_search_config.h"
#include "tansirel/ranking_clock.h"
#include "tansirel/search_types.h"
#include "tansirel/similarity.h"

#include <QList>
#include <algorithm>
#include <optional>
#include <vector>

template <typename T>
class RankingStrategy
{
public:
    virtual ~RankingStrategy() = default;
    // The candidates that score at least FuzzySearchConfig::typeThreshold, best first.
    virtual QList<FuzzyResult<T>> rankCandidates(const QList<SearchCandidate<T>> &candidates,
                                                 const QString &query) const = 0;
};

// The part of the ranking that does not depend on the item type.
class AdaptiveRankingStrategyBase
{
public:
    static constexpr double jaroWinklerWeight = 0.6;
    static constexpr double levenshteinWeight = 0.4;

    struct BestMatch {
        double score = 0.0;
        const QString *matchedText = nullptr; // points into the candidate
    };

    AdaptiveRankingStrategyBase();

    // Lower-cased by the Unicode rules (Bangla is left as it is), then trimmed.
    static QString normalizeText(const QString &text);
    // The same as a view: on `text` itself when lower-casing changes nothing, else
    // on `buffer`. Texts of ASCII and Bangla only are lower-cased without a copy of
    // Qt's case tables.
    static QStringView normalizedView(const QString &text, QString &buffer);

    double calculateCombinedSimilarity(QStringView query, QStringView text) const;
    // (units of equal leading code units, no cap) / query length × 0.1.
    static double calculatePrefixBoost(QStringView query, QStringView text);

    // The best of the joined text and the field texts; nothing when every score is 0.
    // `normalizedQuery` must already be normalised.
    //
    // With a `floor` above 0, texts whose length alone keeps them below it are not
    // scored (see scoreCeiling). The answer is then exact whenever its score reaches
    // the floor, and below the floor it only says "below": the ranking keeps nothing
    // below its threshold, so it finds the same results with much less work.
    std::optional<BestMatch> findBestMatch(const CandidateTexts &candidate, QStringView normalizedQuery,
                                           double floor = 0.0) const;
    // The same over texts normalised beforehand: `normalized` holds `original`'s texts
    // normalised, in the same order; the matched text points into `original`.
    std::optional<BestMatch> findBestMatch(const CandidateTexts &original, const CandidateTexts &normalized,
                                           QStringView normalizedQuery, double floor = 0.0) const;

    // The highest combined score any text of `textLength` units can reach against a
    // query of `queryLength` units. With s the shorter and l the longer length:
    // Jaro ≤ (2 + s/l) / 3, Jaro-Winkler ≤ 0.6 × Jaro + 0.4 from a Jaro of 0.7,
    // Levenshtein similarity ≤ s/l (the distance is at least l − s), prefix bonus
    // ≤ 0.1 × s / query length.
    static double scoreCeiling(qsizetype queryLength, qsizetype textLength);

    // Sort order of kept results: higher score, then shorter matched text, then the
    // matched text in ascending code-unit order.
    static bool rankedBefore(double scoreA, const QString &textA, double scoreB, const QString &textB);

    // Minimum run time of a ranking: 0.01 ms per candidate, clamped to 1 … 10 ms.
    // Returns the microseconds still to wait after `elapsedMicros` (0 when none).
    static qint64 paddingMicros(qsizetype candidateCount, qint64 elapsedMicros);
    // Waits on RankingClock until the minimum run time has passed.
    static void addConstantTimeDelay(qsizetype candidateCount, qint64 elapsedMicros);

private:
    const JaroWinklerSimilarity &jaroWinkler_;
    const LevenshteinSimilarity &levenshtein_;
};

template <typename T>
class AdaptiveRankingStrategy final : public RankingStrategy<T>, public AdaptiveRankingStrategyBase
{
public:
    QList<FuzzyResult<T>> rankCandidates(const QList<SearchCandidate<T>> &candidates,
                                         const QString &query) const override
    {
        const qint64 started = RankingClock::nowMicros();
        const QString q = normalizeText(query);

        QList<FuzzyResult<T>> kept;
        for (const SearchCandidate<T> &candidate : candidates) {
            const std::optional<BestMatch> match = findBestMatch(candidate, q, FuzzySearchConfig::typeThreshold);
            if (match && match->score >= FuzzySearchConfig::typeThreshold)
                kept.append(FuzzyResult<T>{candidate.item, match->score, *match->matchedText});
        }

        addConstantTimeDelay(candidates.size(), RankingClock::nowMicros() - started);

        // Stable, so that results equal in all three keys keep the item order.
        std::stable_sort(kept.begin(), kept.end(), [](const FuzzyResult<T> &a, const FuzzyResult<T> &b) {
            return rankedBefore(a.score, a.matchedText, b.score, b.matchedText);
        });
        return kept;
    }

    // The same ranking over texts prepared once for many searches (`Prepared` gives
    // size(), items(), texts(i) and normalized(i), see PreparedCandidates), keeping
    // the first `maxResults`. Items are copied only into the results kept.
    template <typename Prepared>
    QList<FuzzyResult<T>> rankPrepared(const Prepared &prepared, const QString &query, qsizetype maxResults) const
    {
        const qint64 started = RankingClock::nowMicros();
        const QString q = normalizeText(query);

        struct Kept {
            qsizetype index;
            double score;
            const QString *matchedText;
        };
        std::vector<Kept> kept;
        for (qsizetype i = 0, n = prepared.size(); i < n; ++i) {
            const std::optional<BestMatch> match =
                findBestMatch(prepared.texts(i), prepared.normalized(i), q, FuzzySearchConfig::typeThreshold);
            if (match && match->score >= FuzzySearchConfig::typeThreshold)
                kept.push_back({i, match->score, match->matchedText});
        }

        addConstantTimeDelay(prepared.size(), RankingClock::nowMicros() - started);

        std::stable_sort(kept.begin(), kept.end(), [](const Kept &a, const Kept &b) {
            return rankedBefore(a.score, *a.matchedText, b.score, *b.matchedText);
        });
        QList<FuzzyResult<T>> results;
        const qsizetype count = std::min<qsizetype>(qsizetype(kept.size()), maxResults);
        results.reserve(count);
        for (qsizetype k = 0; k < count; ++k)
            results.append(FuzzyResult<T>{prepared.items()[kept[size_t(k)].index], kept[size_t(k)].score,
                                          *kept[size_t(k)].matchedText});
        return results;
    }
};
