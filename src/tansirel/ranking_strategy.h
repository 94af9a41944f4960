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
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <numeric>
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
    // The same with the (normalised) query made ready beforehand: the same value.
    static double calculateCombinedSimilarity(const QueryPattern &query, QStringView text);
    // The combined similarity of a text whose length alone keeps it below `floor` (when
    // above 0) is not computed: 0.
    static double scoreAtLeast(const QueryPattern &query, QStringView text, double floor);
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

    // The highest combined score any text of `textLength` units can reach against a
    // query of `queryLength` units. With s the shorter and l the longer length:
    // Jaro ≤ (2 + s/l) / 3, Jaro-Winkler ≤ 0.6 × Jaro + 0.4 from a Jaro of 0.7,
    // Levenshtein similarity ≤ s/l (the distance is at least l − s), prefix bonus
    // ≤ 0.1 × s / query length.
    static double scoreCeiling(qsizetype queryLength, qsizetype textLength);

    // Sort order of kept results: higher score, then shorter matched text, then the
    // matched text in ascending code-unit order.
    static bool rankedBefore(double scoreA, QStringView textA, double scoreB, QStringView textB);

    // How many slices a prepared ranking of `items` is scored in: one per 625 items (a
    // centre of 5,000 voters fills eight processors; fewer, larger slices leave a single
    // query waiting on the slowest), at most one per processor and eight in all.
    static int sliceCount(qsizetype items);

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
    // size(), textCount(), items(), original(i, k) and normalized(i, k), see
    // PreparedCandidates), keeping the first `maxResults`. The query is made ready once;
    // nothing is allocated per text, and items are copied only into the results kept.
    template <typename Prepared>
    QList<FuzzyResult<T>> rankPrepared(const Prepared &prepared, const QString &query, qsizetype maxResults) const
    {
        const std::vector<Kept> kept = rankKept(prepared, query);
        QList<FuzzyResult<T>> results;
        const qsizetype count = std::min<qsizetype>(qsizetype(kept.size()), maxResults);
        results.reserve(count);
        for (qsizetype k = 0; k < count; ++k) {
            const Kept &r = kept[size_t(k)];
            results.append(FuzzyResult<T>{prepared.items()[r.index], r.score,
                                          prepared.original(r.index, r.text).toString()});
        }
        return results;
    }

    // The same ranking giving the items alone, for callers that need neither the scores
    // nor the matched texts: no text is copied at all.
    template <typename Prepared>
    QList<T> rankPreparedItems(const Prepared &prepared, const QString &query, qsizetype maxResults) const
    {
        const std::vector<Kept> kept = rankKept(prepared, query);
        QList<T> items;
        const qsizetype count = std::min<qsizetype>(qsizetype(kept.size()), maxResults);
        items.reserve(count);
        for (qsizetype k = 0; k < count; ++k)
            items.append(prepared.items()[kept[size_t(k)].index]);
        return items;
    }

private:
    // One item kept: its index, score and the number of its matched text.
    struct Kept {
        qsizetype index;
        double score;
        int text;
    };

    // The items kept, in the result order (stable, so that items equal in all three keys
    // keep the list's order). A long list is scored in slices on several threads of the
    // global pool, this one among them; the slices' items are put back in list order
    // before the sort, so the answer is the same as from one thread.
    template <typename Prepared>
    std::vector<Kept> rankKept(const Prepared &prepared, const QString &query) const
    {
        const qint64 started = RankingClock::nowMicros();
        const QueryPattern pattern(normalizeText(query));
        const qsizetype n = prepared.size();
        const int slices = sliceCount(n);
        std::vector<std::vector<Kept>> kept(static_cast<size_t>(slices));
        auto score = [&](int slice) {
            const qsizetype from = n * slice / slices;
            const qsizetype to = n * (slice + 1) / slices;
            std::vector<Kept> &out = kept[size_t(slice)];
            out.reserve(size_t(to - from));
            scoreSlice(prepared, pattern, from, to, out);
        };
        if (slices == 1) {
            score(0);
        } else {
            std::vector<int> numbers(static_cast<size_t>(slices));
            std::iota(numbers.begin(), numbers.end(), 0);
            QtConcurrent::blockingMap(numbers, score);
        }
        std::vector<Kept> all = std::move(kept[0]);
        for (int slice = 1; slice < slices; ++slice)
            all.insert(all.end(), kept[size_t(slice)].begin(), kept[size_t(slice)].end());

        addConstantTimeDelay(n, RankingClock::nowMicros() - started);

        std::stable_sort(all.begin(), all.end(), [&prepared](const Kept &a, const Kept &b) {
            return rankedBefore(a.score, prepared.original(a.index, a.text), b.score,
                                prepared.original(b.index, b.text));
        });
        return all;
    }

    template <typename Prepared>
    static void scoreSlice(const Prepared &prepared, const QueryPattern &pattern, qsizetype from, qsizetype to,
                           std::vector<Kept> &kept)
    {
        constexpr double threshold = FuzzySearchConfig::typeThreshold;
        const int texts = prepared.textCount();
        for (qsizetype i = from; i < to; ++i) {
            // The joined text first; a field replaces it only with a strictly higher score.
            double best = scoreAtLeast(pattern, prepared.normalized(i, 0), threshold);
            int bestText = 0;
            for (int k = 1; k < texts; ++k) {
                const double score = scoreAtLeast(pattern, prepared.normalized(i, k), threshold);
                if (score > best) {
                    best = score;
                    bestText = k;
                }
            }
            if (best >= threshold)
                kept.push_back({i, best, bestText});
        }
    }
};
