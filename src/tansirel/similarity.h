#pragma once

// Text similarities of the fuzzy search. Everything is counted in UTF-16 code
// units, exactly as QString stores text: a Bangla letter with a vowel sign is
// two units, and so are the two halves of a surrogate pair.
#include <QStringView>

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

    // The plain Jaro similarity. The match window is (longer length ÷ 2) − 1,
    // but at least 1 (0 when the longer text is a single unit).
    static double jaroSimilarity(QStringView a, QStringView b);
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

    static int levenshteinDistance(QStringView a, QStringView b);
    // The same over the full table (used when both texts are longer than 64 units).
    static int plainLevenshteinDistance(QStringView a, QStringView b);
};
