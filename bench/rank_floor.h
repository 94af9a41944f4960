#pragma once

// The floor of the ranked-search benchmarks: an independent scorer written apart from
// src/tansirel, over texts normalised beforehand and kept in one flat buffer. It gives the
// same scores (0.6 × Jaro-Winkler + 0.4 × Levenshtein similarity + prefix bonus, clamped,
// a text skipped when its length alone keeps it below the threshold) and the same order,
// with the query's bit masks made once per query and nothing allocated per text: Jaro by
// taking, for each text unit, the lowest free query position of that unit in its window;
// Levenshtein by Myers' bit-parallel rows. Queries of at most 64 UTF-16 units.
#include <QString>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rank_floor {

// Each item's texts: the joined text first, then the field texts, as given and normalised.
class Corpus
{
public:
    // `fields` of each item in selector order.
    explicit Corpus(const std::vector<std::vector<QString>> &fields)
    {
        m_perItem = fields.empty() ? 0 : int(fields.front().size()) + 1;
        for (const std::vector<QString> &item : fields) {
            QString joined;
            for (size_t i = 0; i < item.size(); ++i)
                joined += (i ? QStringLiteral(" ") : QString()) + item[i];
            add(joined);
            for (const QString &text : item)
                add(text);
        }
        m_start.push_back(uint32_t(m_normalised.size()));
        m_originalStart.push_back(uint32_t(m_original.size()));
    }

    size_t items() const { return m_perItem ? (m_start.size() - 1) / size_t(m_perItem) : 0; }
    int perItem() const { return m_perItem; }
    std::u16string_view normalised(size_t text) const
    {
        return std::u16string_view(m_normalised).substr(m_start[text], m_start[text + 1] - m_start[text]);
    }
    std::u16string_view original(size_t text) const
    {
        return std::u16string_view(m_original)
            .substr(m_originalStart[text], m_originalStart[text + 1] - m_originalStart[text]);
    }

    static std::u16string normalise(const QString &text)
    {
        const QString n = text.toLower().trimmed();
        return std::u16string(reinterpret_cast<const char16_t *>(n.utf16()), size_t(n.size()));
    }

private:
    void add(const QString &text)
    {
        m_start.push_back(uint32_t(m_normalised.size()));
        m_normalised += normalise(text);
        m_originalStart.push_back(uint32_t(m_original.size()));
        m_original.append(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()));
    }

    int m_perItem = 0;
    std::u16string m_normalised;
    std::vector<uint32_t> m_start;
    std::u16string m_original;
    std::vector<uint32_t> m_originalStart;
};

// The query's positions of each unit: a direct table below 256, a small open table above.
class Pattern
{
public:
    explicit Pattern(std::u16string_view query) : m_query(query)
    {
        m_keys.fill(0);
        for (size_t i = 0; i < query.size(); ++i)
            slot(query[i]) |= uint64_t(1) << i;
    }
    uint64_t positions(char16_t unit) const
    {
        if (unit < 256)
            return m_low[unit];
        uint32_t s = unit & 127;
        while (m_keys[s]) {
            if (m_keys[s] == unit)
                return m_high[s];
            s = (s + 1) & 127;
        }
        return 0;
    }
    std::u16string_view query() const { return m_query; }

private:
    uint64_t &slot(char16_t unit)
    {
        if (unit < 256)
            return m_low[unit];
        uint32_t s = unit & 127;
        while (m_keys[s] && m_keys[s] != unit)
            s = (s + 1) & 127;
        m_keys[s] = unit;
        return m_high[s];
    }

    std::u16string_view m_query;
    std::array<uint64_t, 256> m_low{};
    std::array<char16_t, 128> m_keys{};
    std::array<uint64_t, 128> m_high{};
};

inline double ceiling(size_t m, size_t n)
{
    const double shorter = double(std::min(m, n));
    const double longer = double(std::max(m, n));
    const double jaro = (2.0 + shorter / longer) / 3.0;
    const double jw = jaro >= 0.7 ? 0.6 * jaro + 0.4 : jaro;
    return std::min(1.0, 0.6 * jw + 0.4 * shorter / longer + 0.1 * shorter / double(m));
}

inline double jaro(const Pattern &p, std::u16string_view t)
{
    const std::u16string_view q = p.query();
    const size_t m = q.size();
    const size_t n = t.size();
    const size_t longer = std::max(m, n);
    const size_t w = longer == 1 ? 0 : std::max<size_t>(longer / 2 - 1, 1);
    uint64_t queryTaken = 0;
    std::array<uint64_t, 16> textTaken{}; // texts up to 1024 units
    size_t matches = 0;
    for (size_t j = 0; j < n && j < 1024; ++j) {
        const size_t lo = j > w ? j - w : 0;
        if (lo >= m)
            break;
        const size_t hi = std::min(m - 1, j + w);
        const uint64_t window = (hi == 63 ? ~uint64_t(0) : (uint64_t(2) << hi) - 1) & (~uint64_t(0) << lo);
        const uint64_t free = p.positions(t[j]) & window & ~queryTaken;
        if (free) {
            queryTaken |= free & (~free + 1);
            textTaken[j / 64] |= uint64_t(1) << (j % 64);
            ++matches;
        }
    }
    if (!matches)
        return 0.0;
    size_t transpositions = 0;
    size_t word = 0;
    uint64_t bits = textTaken[0];
    for (uint64_t rest = queryTaken; rest; rest &= rest - 1) {
        while (!bits)
            bits = textTaken[++word];
        const size_t k = word * 64 + size_t(std::countr_zero(bits));
        bits &= bits - 1;
        transpositions += q[size_t(std::countr_zero(rest))] != t[k];
    }
    const double c = double(matches);
    return (c / double(m) + c / double(n) + (c - double(transpositions) / 2.0) / c) / 3.0;
}

inline size_t levenshtein(const Pattern &p, std::u16string_view t)
{
    const size_t m = p.query().size();
    const uint64_t last = uint64_t(1) << (m - 1);
    uint64_t pv = ~uint64_t(0);
    uint64_t mv = 0;
    size_t d = m;
    for (char16_t unit : t) {
        const uint64_t eq = p.positions(unit);
        const uint64_t xv = eq | mv;
        const uint64_t xh = (((eq & pv) + pv) ^ pv) | eq;
        uint64_t ph = mv | ~(xh | pv);
        const uint64_t mh = pv & xh;
        d += (ph & last) ? 1 : 0;
        d -= (mh & last) ? 1 : 0;
        ph = (ph << 1) | 1;
        pv = (mh << 1) | ~(xv | ph);
        mv = ph & xv;
    }
    return d;
}

inline double score(const Pattern &p, std::u16string_view t, double floor)
{
    const std::u16string_view q = p.query();
    if (t.empty() || ceiling(q.size(), t.size()) < floor - 1e-9)
        return 0.0;
    size_t prefix = 0;
    while (prefix < q.size() && prefix < t.size() && q[prefix] == t[prefix])
        ++prefix;
    const double bonus = 0.1 * double(prefix) / double(q.size());
    if (q == t)
        return 1.0;
    const double j = jaro(p, t);
    const double jw = j < 0.7 ? j : j + double(std::min<size_t>(prefix, 4)) * 0.1 * (1.0 - j);
    const double lev = 1.0 - double(levenshtein(p, t)) / double(std::max(q.size(), t.size()));
    return std::clamp(0.6 * jw + 0.4 * lev + bonus, 0.0, 1.0);
}

struct Result {
    size_t item;
    double score;
    std::u16string_view matched; // the original text
};

// The items scoring at least 0.72, best first (score, then shorter matched text, then
// the matched text in code-unit order), at most 500.
inline std::vector<Result> rank(const Corpus &corpus, const QString &query)
{
    constexpr double threshold = 0.72;
    const std::u16string q = Corpus::normalise(query);
    std::vector<Result> kept;
    if (q.empty() || q.size() > 64)
        return kept;
    const Pattern pattern(q);
    const size_t per = size_t(corpus.perItem());
    for (size_t item = 0, n = corpus.items(); item < n; ++item) {
        const size_t first = item * per;
        double best = score(pattern, corpus.normalised(first), threshold);
        size_t bestText = first;
        for (size_t k = 1; k < per; ++k) {
            const double s = score(pattern, corpus.normalised(first + k), threshold);
            if (s > best) {
                best = s;
                bestText = first + k;
            }
        }
        if (best >= threshold)
            kept.push_back({item, best, corpus.original(bestText)});
    }
    auto before = [](const Result &a, const Result &b) {
        if (a.score != b.score)
            return a.score > b.score;
        if (a.matched.size() != b.matched.size())
            return a.matched.size() < b.matched.size();
        return a.matched < b.matched;
    };
    std::stable_sort(kept.begin(), kept.end(), before);
    if (kept.size() > 500)
        kept.resize(500);
    return kept;
}

} // namespace rank_floor
