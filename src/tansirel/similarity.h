#pragma once

// Text similarities of the fuzzy search. Everything is counted in UTF-16 code
// units, exactly as QString stores text: a Bangla letter with a vowel sign is
// two units, and so are the two halves of a surrogate pair.
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>

// One query made ready for comparing with many texts: for each of its code units the
// positions where it stands, as bits. Queries of more than `maxUnits` units have no
// masks; the similarities then take the direct forms.
class QueryPattern
{
public:
    static constexpr qsizetype maxUnits = 64;

    QueryPattern() = default;
    explicit QueryPattern(QStringView query);

    QStringView query() const { return m_query; }
    qsizetype size() const { return m_query.size(); }
    // Whether the masks serve (1 to 64 units).
    bool masked() const { return m_masked; }

    // The positions of the query holding `unit`, as bits (0 when none).
    std::uint64_t positions(char16_t unit) const
    {
        if (unit < 0x80)
            return m_ascii[unit];
        if (char16_t(unit - 0x0980) < 0x80) // the Bangla block
            return m_bangla[unit - 0x0980];
        return other(unit);
    }

private:
    std::uint64_t other(char16_t unit) const;

    QString m_query;
    bool m_masked = false;
    std::array<std::uint64_t, 128> m_ascii{};
    std::array<std::uint64_t, 128> m_bangla{};
    // Any other unit: an open table keyed by the unit (0 marks a free slot; 0 is ASCII).
    std::array<char16_t, 128> m_otherUnits{};
    std::array<std::uint64_t, 128> m_otherMasks{};
};

class SimilarityAlgorithm
{
public:
    virtual ~SimilarityAlgorithm() = default;
    // A similarity from 0 (nothing alike) to 1 (equal).
    virtual double calculateSimilarity(QStringView a, QStringView b) const = 0;
};

// Jaro similarity raised by the Winkler rule for a common prefix: scale 0.1,
// at most 4 prefix units counted, applied only from a Jaro score of 0.7.
class JaroWinklerSimilarity final : public SimilarityAlgorithm
{
public:
    static constexpr double prefixScale = 0.1;
    static constexpr int maxPrefixLength = 4;

    static const JaroWinklerSimilarity &shared();

    double calculateSimilarity(QStringView a, QStringView b) const override;

    // The same with the query `a` made ready beforehand.
    static double similarity(const QueryPattern &a, QStringView b);

    // The plain Jaro similarity. The match window is (longer length ÷ 2) − 1,
    // but at least 1 (0 when the longer text is a single unit).
    static double jaroSimilarity(QStringView a, QStringView b);
    static double jaroSimilarity(const QueryPattern &a, QStringView b);
    // The same by the direct scan (used for queries longer than 64 units).
    static double plainJaroSimilarity(QStringView a, QStringView b);
    // Leading positions with equal units, at most maxPrefixLength.
    static int commonPrefixLength(QStringView a, QStringView b);
};

// 1 − edit distance / longer length, with insertion, deletion and substitution
// each costing 1.
class LevenshteinSimilarity final : public SimilarityAlgorithm
{
public:
    static const LevenshteinSimilarity &shared();

    double calculateSimilarity(QStringView a, QStringView b) const override;
    // The same with the query `a` made ready beforehand.
    static double similarity(const QueryPattern &a, QStringView b);

    static int levenshteinDistance(QStringView a, QStringView b);
    // The same with `a` made ready beforehand.
    static int levenshteinDistance(const QueryPattern &a, QStringView b);
    // The same over the full table (used when both texts are longer than 64 units).
    static int plainLevenshteinDistance(QStringView a, QStringView b);
};
