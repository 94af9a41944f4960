#include "tansirel/similarity.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

// The ranking compares one query with thousands of texts, on the calling thread or
// on a worker. Both similarities therefore keep, per thread, a table of the query's
// code units built once for as long as the query stays the same, and compute with
// 64-bit masks when the query has at most 64 units: Levenshtein by the bit-parallel
// method of Myers (as formulated by Hyyrö), Jaro by finding each unit's match with
// position masks of the text. Both give exactly the values of the direct forms,
// which serve longer queries (and the tests, which compare the two).

namespace {

constexpr qsizetype kMaskUnits = 64;

// The units of one query (at most 64): where each occurs, and a small index of
// its distinct units.
class QueryUnits
{
public:
    // The table for `query`; rebuilt only when the query changes.
    static const QueryUnits &of(QStringView query)
    {
        thread_local QueryUnits table;
        if (!table.holds(query))
            table.build(query);
        return table;
    }

    qsizetype length() const { return qsizetype(pattern_.size()); }
    int distinct() const { return distinct_; }

    // The query positions holding `unit`, as bits (0 when none).
    std::uint64_t positions(char16_t unit) const
    {
        const int s = find(unit);
        return s < 0 ? 0 : masks_[std::size_t(s)];
    }
    // 0 … distinct() − 1 for a unit of the query, −1 for any other.
    int indexOf(char16_t unit) const
    {
        const int s = find(unit);
        return s < 0 ? -1 : index_[std::size_t(s)];
    }

private:
    static constexpr int kSlots = 1024; // ASCII and the Bangla block never share a slot
    static constexpr std::uint32_t kEmpty = 0x10000;

    QueryUnits() { keys_.fill(kEmpty); }

    bool holds(QStringView query) const
    {
        return qsizetype(pattern_.size()) == query.size()
            && std::equal(pattern_.begin(), pattern_.end(), query.utf16());
    }

    int find(char16_t unit) const
    {
        std::uint32_t s = unit & (kSlots - 1);
        while (keys_[s] != kEmpty) {
            if (keys_[s] == unit)
                return int(s);
            s = (s + 1) & (kSlots - 1);
        }
        return -1;
    }

    void build(QStringView query)
    {
        for (char16_t unit : pattern_) { // clear only what the last query used
            std::uint32_t s = unit & (kSlots - 1);
            while (keys_[s] != kEmpty) {
                keys_[s] = kEmpty;
                s = (s + 1) & (kSlots - 1);
            }
        }
        pattern_.assign(query.utf16(), query.utf16() + query.size());
        distinct_ = 0;
        for (std::size_t i = 0; i < pattern_.size(); ++i) {
            const char16_t unit = pattern_[i];
            std::uint32_t s = unit & (kSlots - 1);
            while (keys_[s] != kEmpty && keys_[s] != unit)
                s = (s + 1) & (kSlots - 1);
            if (keys_[s] == kEmpty) {
                keys_[s] = unit;
                masks_[s] = 0;
                index_[s] = std::uint8_t(distinct_++);
            }
            masks_[s] |= std::uint64_t(1) << i;
        }
    }

    std::u16string pattern_;
    int distinct_ = 0;
    std::array<std::uint32_t, kSlots> keys_{};
    std::array<std::uint64_t, kSlots> masks_{};
    std::array<std::uint8_t, kSlots> index_{};
};

qsizetype jaroWindow(qsizetype m, qsizetype n)
{
    const qsizetype longer = std::max(m, n);
    // Lengths 2 and 3 would get a window of 0 by the usual rule; they get 1.
    return longer == 1 ? 0 : std::max<qsizetype>(longer / 2 - 1, 1);
}

double jaroFormula(qsizetype matches, qsizetype transpositions, qsizetype m, qsizetype n)
{
    const double c = double(matches);
    return (c / double(m) + c / double(n) + (c - double(transpositions) / 2.0) / c) / 3.0;
}

// Jaro with masks: for each query unit, the text positions holding it are a row of
// bits; its match is the lowest one in the window that no earlier unit has taken.
double maskedJaro(QStringView a, QStringView b)
{
    const QueryUnits &units = QueryUnits::of(a);
    const qsizetype m = a.size();
    const qsizetype n = b.size();
    const qsizetype window = jaroWindow(m, n);
    const qsizetype words = (n + 63) / 64;

    thread_local std::vector<std::uint64_t> rows;
    thread_local std::vector<std::uint64_t> taken;
    rows.assign(std::size_t(units.distinct() * words), 0);
    taken.assign(std::size_t(words), 0);
    const char16_t *au = a.utf16();
    const char16_t *bu = b.utf16();
    for (qsizetype k = 0; k < n; ++k) {
        const int d = units.indexOf(bu[k]);
        if (d >= 0)
            rows[std::size_t(d * words + k / 64)] |= std::uint64_t(1) << (k % 64);
    }

    std::uint64_t aMatched = 0;
    qsizetype matches = 0;
    for (qsizetype i = 0; i < m; ++i) {
        const qsizetype from = std::max<qsizetype>(0, i - window);
        const qsizetype to = std::min(i + window + 1, n);
        if (from >= to)
            continue;
        const std::uint64_t *row = &rows[std::size_t(units.indexOf(au[i]) * words)];
        const qsizetype firstWord = from / 64;
        const qsizetype lastWord = (to - 1) / 64;
        for (qsizetype w = firstWord; w <= lastWord; ++w) {
            std::uint64_t free = row[w] & ~taken[std::size_t(w)];
            if (w == firstWord)
                free &= ~std::uint64_t(0) << (from % 64);
            if (w == lastWord && (to - 1) % 64 < 63)
                free &= (std::uint64_t(2) << ((to - 1) % 64)) - 1;
            if (free) {
                taken[std::size_t(w)] |= free & (~free + 1); // the lowest bit
                aMatched |= std::uint64_t(1) << i;
                ++matches;
                break;
            }
        }
    }
    if (matches == 0)
        return 0.0;

    qsizetype transpositions = 0;
    qsizetype w = 0;
    std::uint64_t bits = taken[0];
    for (std::uint64_t rest = aMatched; rest; rest &= rest - 1) {
        const int i = std::countr_zero(rest);
        while (bits == 0)
            bits = taken[std::size_t(++w)];
        const qsizetype k = w * 64 + std::countr_zero(bits);
        bits &= bits - 1;
        if (au[i] != bu[k])
            ++transpositions;
    }
    return jaroFormula(matches, transpositions, m, n);
}

// Edit distance with the pattern's positions as bits: one step per text unit.
int maskedLevenshtein(QStringView pattern, QStringView text)
{
    const QueryUnits &units = QueryUnits::of(pattern);
    const qsizetype m = pattern.size();
    const std::uint64_t last = std::uint64_t(1) << (m - 1);
    std::uint64_t pv = ~std::uint64_t(0);
    std::uint64_t mv = 0;
    int score = int(m);
    const char16_t *tu = text.utf16();
    for (qsizetype j = 0, n = text.size(); j < n; ++j) {
        const std::uint64_t eq = units.positions(tu[j]);
        const std::uint64_t xv = eq | mv;
        const std::uint64_t xh = (((eq & pv) + pv) ^ pv) | eq;
        std::uint64_t ph = mv | ~(xh | pv);
        std::uint64_t mh = pv & xh;
        if (ph & last)
            ++score;
        else if (mh & last)
            --score;
        ph = (ph << 1) | 1; // the top row grows by one per text unit
        mh <<= 1;
        pv = mh | ~(xv | ph);
        mv = ph & xv;
    }
    return score;
}

} // namespace

const JaroWinklerSimilarity &JaroWinklerSimilarity::shared()
{
    static const JaroWinklerSimilarity instance;
    return instance;
}

double JaroWinklerSimilarity::calculateSimilarity(QStringView a, QStringView b) const
{
    if (a.isEmpty() && b.isEmpty())
        return 1.0;
    if (a.isEmpty() || b.isEmpty())
        return 0.0;
    if (a == b)
        return 1.0;
    const double jaro = jaroSimilarity(a, b);
    if (jaro < 0.7)
        return jaro;
    const int prefix = commonPrefixLength(a, b);
    return jaro + prefix * prefixScale * (1.0 - jaro);
}

double JaroWinklerSimilarity::jaroSimilarity(QStringView a, QStringView b)
{
    if (a.isEmpty() && b.isEmpty())
        return 1.0;
    if (a.isEmpty() || b.isEmpty())
        return 0.0;
    return a.size() <= kMaskUnits ? maskedJaro(a, b) : plainJaroSimilarity(a, b);
}

double JaroWinklerSimilarity::plainJaroSimilarity(QStringView a, QStringView b)
{
    const qsizetype m = a.size();
    const qsizetype n = b.size();
    if (m == 0 && n == 0)
        return 1.0;
    if (m == 0 || n == 0)
        return 0.0;
    const qsizetype window = jaroWindow(m, n);

    thread_local std::vector<char> aMatched;
    thread_local std::vector<char> bMatched;
    aMatched.assign(std::size_t(m), 0);
    bMatched.assign(std::size_t(n), 0);

    const char16_t *au = a.utf16();
    const char16_t *bu = b.utf16();
    qsizetype matches = 0;
    for (qsizetype i = 0; i < m; ++i) {
        const qsizetype from = std::max<qsizetype>(0, i - window);
        const qsizetype to = std::min(i + window + 1, n);
        for (qsizetype k = from; k < to; ++k) {
            if (bMatched[std::size_t(k)] || au[i] != bu[k])
                continue;
            aMatched[std::size_t(i)] = 1;
            bMatched[std::size_t(k)] = 1;
            ++matches;
            break;
        }
    }
    if (matches == 0)
        return 0.0;

    qsizetype transpositions = 0;
    qsizetype k = 0;
    for (qsizetype i = 0; i < m; ++i) {
        if (!aMatched[std::size_t(i)])
            continue;
        while (!bMatched[std::size_t(k)])
            ++k;
        if (au[i] != bu[k])
            ++transpositions;
        ++k;
    }
    return jaroFormula(matches, transpositions, m, n);
}

int JaroWinklerSimilarity::commonPrefixLength(QStringView a, QStringView b)
{
    const qsizetype limit = std::min<qsizetype>({a.size(), b.size(), maxPrefixLength});
    int length = 0;
    while (length < limit && a[length] == b[length])
        ++length;
    return length;
}

const LevenshteinSimilarity &LevenshteinSimilarity::shared()
{
    static const LevenshteinSimilarity instance;
    return instance;
}

double LevenshteinSimilarity::calculateSimilarity(QStringView a, QStringView b) const
{
    if (a.isEmpty() && b.isEmpty())
        return 1.0;
    if (a.isEmpty() || b.isEmpty())
        return 0.0;
    if (a == b)
        return 1.0;
    const qsizetype longer = std::max(a.size(), b.size());
    return 1.0 - double(levenshteinDistance(a, b)) / double(longer);
}

int LevenshteinSimilarity::levenshteinDistance(QStringView a, QStringView b)
{
    if (a.isEmpty())
        return int(b.size());
    if (b.isEmpty())
        return int(a.size());
    // The distance is symmetric: either text can be the pattern.
    if (a.size() <= kMaskUnits)
        return maskedLevenshtein(a, b);
    if (b.size() <= kMaskUnits)
        return maskedLevenshtein(b, a);
    return plainLevenshteinDistance(a, b);
}

int LevenshteinSimilarity::plainLevenshteinDistance(QStringView a, QStringView b)
{
    const qsizetype m = a.size();
    const qsizetype n = b.size();
    if (m == 0)
        return int(n);
    if (n == 0)
        return int(m);

    // The (m + 1) × (n + 1) table, kept two rows at a time: same distance, and a
    // query of 50,000 units against a long text stays small in memory.
    thread_local std::vector<int> previous;
    thread_local std::vector<int> current;
    previous.resize(std::size_t(n + 1));
    current.resize(std::size_t(n + 1));
    for (qsizetype j = 0; j <= n; ++j)
        previous[std::size_t(j)] = int(j);

    const char16_t *au = a.utf16();
    const char16_t *bu = b.utf16();
    for (qsizetype i = 1; i <= m; ++i) {
        current[0] = int(i);
        const char16_t unit = au[i - 1];
        for (qsizetype j = 1; j <= n; ++j) {
            const int above = previous[std::size_t(j)] + 1;
            const int left = current[std::size_t(j - 1)] + 1;
            const int diagonal = previous[std::size_t(j - 1)] + (unit == bu[j - 1] ? 0 : 1);
            current[std::size_t(j)] = std::min({above, left, diagonal});
        }
        previous.swap(current);
    }
    return previous[std::size_t(n)];
}
