/*
 * Scores one query against one text, picks an item's best text, orders results and works out
 * slices and waiting time, all without knowing the item type. Texts are normalised first, since
 * the scoring compares code units exactly. Where a floor is given, a ceiling computed from the two
 * lengths alone spares hopeless texts the costly similarity work. Scoring comes in two forms, one
 * taking a plain view and one a ready-made QueryPattern, and both must follow the same formula.
 */
#include "tansirel/ranking_strategy.h"

#include <QThread>

#include <algorithm>
#include <cmath>

AdaptiveRankingStrategyBase::AdaptiveRankingStrategyBase()
    : jaroWinkler_(JaroWinklerSimilarity::shared()), levenshtein_(LevenshteinSimilarity::shared())
{
}

QString AdaptiveRankingStrategyBase::normalizeText(const QString &text)
{
    return text.toLower().trimmed();
}

double AdaptiveRankingStrategyBase::calculateCombinedSimilarity(QStringView query, QStringView text) const
{
    if (query.isEmpty() || text.isEmpty())
        return 0.0;
    // The weights add up to 1 and the prefix bonus comes on top, so a close match can exceed 1
    // before the clamp.
    const double score = jaroWinklerWeight * jaroWinkler_.calculateSimilarity(query, text)
                       + levenshteinWeight * levenshtein_.calculateSimilarity(query, text)
                       + calculatePrefixBoost(query, text);
    return std::clamp(score, 0.0, 1.0);
}

double AdaptiveRankingStrategyBase::calculatePrefixBoost(QStringView query, QStringView text)
{
    if (query.isEmpty() || text.isEmpty())
        return 0.0;
    const qsizetype limit = std::min(query.size(), text.size());
    qsizetype common = 0;
    while (common < limit && query[common] == text[common])
        ++common;
    if (common == 0)
        return 0.0;
    // Query "rahim" against "rahman" shares "rah": 3 / 5 × 0.1 = 0.06. Dividing by the query's
    // length makes the bonus depend on the argument order.
    return double(common) / double(query.size()) * 0.1;
}

namespace {

// Units whose lower case is themselves, or (A–Z) one ASCII letter further on:
// ASCII, the Bangla block and the zero-width (non-)joiners used in Bangla text.
bool lowerCasesAsAscii(QStringView text)
{
    // No early exit: the loop vectorises, and most texts pass.
    const char16_t *units = text.utf16();
    bool plain = true;
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        const char16_t u = units[i];
        // The subtraction wraps in 16 bits, so one comparison checks both ends of a range: 0x0041
        // - 0x0980 becomes 0xF6C1 and fails. Bitwise operators keep the loop free of branches.
        plain &= (u < 0x80) | (char16_t(u - 0x0980) < 0x80) | (char16_t(u - 0x200B) < 3);
    }
    return plain;
}

// Below this margin under the floor, a ceiling rules a text out even after rounding.
constexpr double kCeilingMargin = 1e-9;

// `text` (already trimmed, ASCII or Bangla only) with A–Z lower-cased.
QStringView lowerAscii(QStringView text, QString &buffer)
{
    const auto upper = std::find_if(text.begin(), text.end(), [](QChar c) { return c >= u'A' && c <= u'Z'; });
    if (upper == text.end())
        return text;
    buffer.resize(text.size());
    QChar *out = buffer.data();
    for (const QChar c : text)
        *out++ = (c >= u'A' && c <= u'Z') ? QChar(char16_t(c.unicode() + 32)) : c;
    return QStringView(buffer);
}

} // namespace

// The view points into `text` or `buffer`, so finish with it before changing either or reusing the
// buffer for another text.
QStringView AdaptiveRankingStrategyBase::normalizedView(const QString &text, QString &buffer)
{
    if (lowerCasesAsAscii(text))
        return lowerAscii(QStringView(text).trimmed(), buffer);
    buffer = text.toLower();
    return QStringView(buffer).trimmed();
}

double AdaptiveRankingStrategyBase::scoreCeiling(qsizetype queryLength, qsizetype textLength)
{
    if (queryLength == 0 || textLength == 0)
        return 0.0;
    const double shorter = double(std::min(queryLength, textLength));
    const double longer = double(std::max(queryLength, textLength));
    const double ratio = shorter / longer;
    // For a query of 3 units and a text of 12, ratio is 0.25, jaro 0.75 and jaroWinkler 0.85,
    // giving 0.51 + 0.1 + 0.1 = 0.71. If the scoring formula or its weights change, this bound
    // must change too, or texts that qualify are dropped.
    const double jaro = (2.0 + ratio) / 3.0;
    const double jaroWinkler = jaro >= 0.7 ? 0.6 * jaro + 0.4 : jaro;
    return std::min(1.0, jaroWinklerWeight * jaroWinkler + levenshteinWeight * ratio
                             + 0.1 * shorter / double(queryLength));
}

std::optional<AdaptiveRankingStrategyBase::BestMatch>
AdaptiveRankingStrategyBase::findBestMatch(const CandidateTexts &candidate, QStringView normalizedQuery,
                                           double floor) const
{
    // Reused between calls to save allocations; each text is fully scored before the next one
    // overwrites it.
    thread_local QString buffer;
    const double cutoff = floor - kCeilingMargin;
    auto scoreOf = [&](const QString &text) {
        if (text.isEmpty())
            return 0.0;
        // The length is known before lower-casing, except where the Unicode rules
        // may change it.
        QStringView normalized;
        // Here lower-casing keeps the length, so the trimmed text can be ruled out before any copy
        // is made.
        if (lowerCasesAsAscii(text)) {
            const QStringView trimmed = QStringView(text).trimmed();
            if (floor > 0.0 && scoreCeiling(normalizedQuery.size(), trimmed.size()) < cutoff)
                return 0.0;
            normalized = lowerAscii(trimmed, buffer);
        } else {
            buffer = text.toLower();
            normalized = QStringView(buffer).trimmed();
            if (floor > 0.0 && scoreCeiling(normalizedQuery.size(), normalized.size()) < cutoff)
                return 0.0;
        }
        return calculateCombinedSimilarity(normalizedQuery, normalized);
    };

    BestMatch best;
    best.score = scoreOf(candidate.searchableText);
    // Written as a negation so that a NaN also becomes 0 and the test for 0 at the end holds.
    if (!(best.score > 0.0))
        best.score = 0.0;
    best.matchedText = &candidate.searchableText;

    for (const QString &field : candidate.fieldTexts) {
        const double score = scoreOf(field);
        // Strictly greater, so a tie stays with the joined text, or else with the earliest field.
        // An item with a single field therefore reports its joined text.
        if (score > best.score) {
            best.score = score;
            best.matchedText = &field;
        }
    }
    // With a floor, this also covers an item whose texts were all ruled out by length.
    if (best.score == 0.0)
        return std::nullopt;
    return best;
}

double AdaptiveRankingStrategyBase::calculateCombinedSimilarity(const QueryPattern &query, QStringView text)
{
    // calculateCombinedSimilarity(QStringView, QStringView) in one pass over what its three
    // parts share (the equality, the common prefix), with the very same arithmetic.
    const QStringView q = query.query();
    // Also keeps the divisions by the query's length below from dividing by zero.
    if (q.isEmpty() || text.isEmpty())
        return 0.0;
    if (q == text)
        return 1.0; // 0.6 + 0.4 + 0.1, clamped
    const qsizetype limit = std::min(q.size(), text.size());
    qsizetype common = 0;
    while (common < limit && q[common] == text[common])
        ++common;
    const double jaro = JaroWinklerSimilarity::jaroSimilarity(query, text);
    const double jaroWinkler =
        jaro < 0.7 ? jaro
                   : jaro + int(std::min<qsizetype>(common, JaroWinklerSimilarity::maxPrefixLength))
                                * JaroWinklerSimilarity::prefixScale * (1.0 - jaro);
    // The distance never exceeds the longer length, so this stays within 0 … 1: one edit over 5
    // units gives 0.8.
    const double levenshtein = 1.0 - double(LevenshteinSimilarity::levenshteinDistance(query, text))
                                         / double(std::max(q.size(), text.size()));
    const double prefixBoost = common == 0 ? 0.0 : double(common) / double(q.size()) * 0.1;
    const double score = jaroWinklerWeight * jaroWinkler + levenshteinWeight * levenshtein + prefixBoost;
    return std::clamp(score, 0.0, 1.0);
}

// A result can still lie below `floor`, because the ceiling rules out by length only; callers must
// compare it with their threshold themselves.
double AdaptiveRankingStrategyBase::scoreAtLeast(const QueryPattern &query, QStringView text, double floor)
{
    if (text.isEmpty())
        return 0.0;
    if (floor > 0.0 && scoreCeiling(query.size(), text.size()) < floor - kCeilingMargin)
        return 0.0;
    return calculateCombinedSimilarity(query, text);
}

bool AdaptiveRankingStrategyBase::rankedBefore(double scoreA, QStringView textA, double scoreB, QStringView textB)
{
    // Compared exactly: a tolerance would not be transitive, which the sort's ordering requires.
    if (scoreA != scoreB)
        return scoreA > scoreB;
    if (textA.size() != textB.size())
        return textA.size() < textB.size();
    // Code-unit order, whatever the units are (surrogate halves included).
    return std::lexicographical_compare(textA.utf16(), textA.utf16() + textA.size(), textB.utf16(),
                                        textB.utf16() + textB.size());
}

int AdaptiveRankingStrategyBase::sliceCount(qsizetype items)
{
    constexpr qsizetype perSlice = 625;
    const qsizetype cores = std::max(1, QThread::idealThreadCount());
    // 5,000 items give 8 slices, or 4 on four processors; 1,000 give one. The lower bound of 1
    // holds for an empty list too, so rankKept() has a first slice to take.
    return int(std::clamp<qsizetype>(items / perSlice, 1, std::min<qsizetype>(cores, 8)));
}

qint64 AdaptiveRankingStrategyBase::paddingMicros(qsizetype candidateCount, qint64 elapsedMicros)
{
    // 300 candidates need 3 ms, so after 1,200 µs another 1,800 remain. Up to 100 candidates need
    // 1 ms, and 1,000 or more need 10.
    const double minimumMs = std::clamp(double(candidateCount) * 0.01, 1.0, 10.0);
    const double elapsedMs = double(elapsedMicros) / 1000.0;
    if (elapsedMs >= minimumMs)
        return 0;
    return qint64(std::llround((minimumMs - elapsedMs) * 1000.0));
}

// The rankings call this after scoring and before sorting, so the sort's time comes on top of the
// minimum.
void AdaptiveRankingStrategyBase::addConstantTimeDelay(qsizetype candidateCount, qint64 elapsedMicros)
{
    const qint64 wait = paddingMicros(candidateCount, elapsedMicros);
    if (wait > 0)
        RankingClock::wait(wait);
}
