#include "tansirel/similarity.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

// The ranking compares one query with thousands of texts, on the calling thread or on a
// worker. With at most 64 units the query is made ready once (QueryPattern: where each
// of its units stands, as bits) and both similarities compute with 64-bit masks:
// Levenshtein by the bit-parallel method of Myers (as formulated by Hyyrö); Jaro by
// walking the text and giving each of its units the lowest free query position of that
// unit within the window. That matching pairs the same positions as the definition's,
// which walks the query instead (in each unit's positions both take the leftmost pairs
// the window allows), so both give exactly the values of the direct forms, which serve
// longer queries (and the tests, which compare the two).

QueryPattern::QueryPattern(QStringView query) : m_query(query.toString())
{
    m_masked = !query.isEmpty() && query.size() <= maxUnits;
    if (!m_masked)
        return;
    for (qsizetype i = 0; i < query.size(); ++i) {
        const char16_t unit = query.utf16()[i];
        const std::uint64_t bit = std::uint64_t(1) << i;
        if (unit < 0x80) {
            m_ascii[unit] |= bit;
        } else if (char16_t(unit - 0x0980) < 0x80) {
            m_bangla[unit - 0x0980] |= bit;
        } else {
            std::size_t s = unit & 127;
            while (m_otherUnits[s] != 0 && m_otherUnits[s] != unit)
                s = (s + 1) & 127;
            m_otherUnits[s] = unit;
            m_otherMasks[s] |= bit;
        }
    }
}

std::uint64_t QueryPattern::other(char16_t unit) const
{
    std::size_t s = unit & 127;
    while (m_otherUnits[s] != 0) {
        if (m_otherUnits[s] == unit)
            return m_otherMasks[s];
        s = (s + 1) & 127;
    }
    return 0;
}

namespace {

// The pattern of `query`, kept per thread for as long as the query stays the same.
const QueryPattern &patternOf(QStringView query)
{
    thread_local QueryPattern pattern;
    if (pattern.query() != query)
        pattern = QueryPattern(query);
    return pattern;
}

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

// Jaro with masks, for a query of 1 to 64 units and any text.
double maskedJaro(const QueryPattern &pattern, QStringView b)
{
    const QStringView a = pattern.query();
    const qsizetype m = a.size();
    const qsizetype n = b.size();
    const qsizetype window = jaroWindow(m, n);
    const char16_t *au = a.utf16();
    const char16_t *bu = b.utf16();

    // The text positions taken, in words of 64; texts longer than the stack's words
    // take the heap (no voter text comes near).
    constexpr qsizetype kStackWords = 16;
    std::array<std::uint64_t, kStackWords> stackTaken;
    std::vector<std::uint64_t> heapTaken;
    const qsizetype words = (n + 63) / 64;
    std::uint64_t *taken = stackTaken.data();
    if (words > kStackWords) {
        heapTaken.assign(std::size_t(words), 0);
        taken = heapTaken.data();
    } else {
        std::fill_n(taken, words, 0);
    }

    std::uint64_t queryTaken = 0;
    qsizetype matches = 0;
    const std::uint64_t all = ~std::uint64_t(0);
    for (qsizetype k = 0; k < n; ++k) {
        const qsizetype from = k > window ? k - window : 0;
        if (from >= m)
            break; // the windows of the texts' later units lie beyond the query
        const qsizetype to = std::min(m - 1, k + window);
        const std::uint64_t inWindow = (to == 63 ? all : (std::uint64_t(2) << to) - 1) & (all << from);
        const std::uint64_t free = pattern.positions(bu[k]) & inWindow & ~queryTaken;
        if (free) {
            queryTaken |= free & (~free + 1); // the lowest
            taken[k / 64] |= std::uint64_t(1) << (k % 64);
            ++matches;
        }
    }
    if (matches == 0)
        return 0.0;

    qsizetype transpositions = 0;
    qsizetype w = 0;
    std::uint64_t bits = taken[0];
    for (std::uint64_t rest = queryTaken; rest; rest &= rest - 1) {
        const int i = std::countr_zero(rest);
        while (bits == 0)
            bits = taken[++w];
        const qsizetype k = w * 64 + std::countr_zero(bits);
        bits &= bits - 1;
        if (au[i] != bu[k])
            ++transpositions;
    }
    return jaroFormula(matches, transpositions, m, n);
}

// Edit distance with the pattern's positions as bits: one step per text unit.
int maskedLevenshtein(const QueryPattern &pattern, QStringView text)
{
    const qsizetype m = pattern.size();
    const std::uint64_t last = std::uint64_t(1) << (m - 1);
    std::uint64_t pv = ~std::uint64_t(0);
    std::uint64_t mv = 0;
    int score = int(m);
    const char16_t *tu = text.utf16();
    for (qsizetype j = 0, n = text.size(); j < n; ++j) {
        const std::uint64_t eq = pattern.positions(tu[j]);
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
    return similarity(patternOf(a), b);
}

double JaroWinklerSimilarity::jaroSimilarity(QStringView a, QStringView b)
{
    return jaroSimilarity(patternOf(a), b);
}

double JaroWinklerSimilarity::jaroSimilarity(const QueryPattern &a, QStringView b)
{
    if (a.size() == 0 && b.isEmpty())
        return 1.0;
    if (a.size() == 0 || b.isEmpty())
        return 0.0;
    return a.masked() ? maskedJaro(a, b) : plainJaroSimilarity(a.query(), b);
}

double JaroWinklerSimilarity::similarity(const QueryPattern &a, QStringView b)
{
    const QStringView query = a.query();
    if (query.isEmpty() && b.isEmpty())
        return 1.0;
    if (query.isEmpty() || b.isEmpty())
        return 0.0;
    if (query == b)
        return 1.0;
    const double jaro = jaroSimilarity(a, b);
    if (jaro < 0.7)
        return jaro;
    const int prefix = commonPrefixLength(query, b);
    return jaro + prefix * prefixScale * (1.0 - jaro);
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
    return similarity(patternOf(a), b);
}

int LevenshteinSimilarity::levenshteinDistance(QStringView a, QStringView b)
{
    if (a.isEmpty())
        return int(b.size());
    if (b.isEmpty())
        return int(a.size());
    // The distance is symmetric: either text can be the pattern.
    if (a.size() <= QueryPattern::maxUnits)
        return maskedLevenshtein(patternOf(a), b);
    if (b.size() <= QueryPattern::maxUnits)
        return maskedLevenshtein(patternOf(b), a);
    return plainLevenshteinDistance(a, b);
}

double LevenshteinSimilarity::similarity(const QueryPattern &a, QStringView b)
{
    const QStringView query = a.query();
    if (query.isEmpty() && b.isEmpty())
        return 1.0;
    if (query.isEmpty() || b.isEmpty())
        return 0.0;
    if (query == b)
        return 1.0;
    const qsizetype longer = std::max(query.size(), b.size());
    return 1.0 - double(levenshteinDistance(a, b)) / double(longer);
}

int LevenshteinSimilarity::levenshteinDistance(const QueryPattern &a, QStringView b)
{
    if (a.size() == 0)
        return int(b.size());
    if (b.isEmpty())
        return int(a.size());
    if (a.masked())
        return maskedLevenshtein(a, b);
    // A query too long for masks: the text can be the pattern (the distance is symmetric),
    // made here, since `a` may be this thread's kept pattern.
    if (b.size() <= QueryPattern::maxUnits)
        return maskedLevenshtein(QueryPattern(b), a.query());
    return plainLevenshteinDistance(a.query(), b);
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
