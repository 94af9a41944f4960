#pragma once

// The records of a fuzzy search, generic over the searched item type.
#include "tansirel/text_form.h"

#include <QHashFunctions>
#include <QString>
#include <QStringList>

// The texts of one item that a search compares with the query.
struct CandidateTexts {
    // The selectors' texts, in selector order.
    QStringList fieldTexts;
    // fieldTexts joined with one blank between them.
    QString searchableText;
};

// One item prepared for ranking.
template <typename T>
struct SearchCandidate : CandidateTexts {
    T item;

    QString toString() const
    {
        return QStringLiteral("SearchCandidate(searchableText: \"") + searchableText
             + QStringLiteral("\", fieldTexts: ") + tansirel::listText(fieldTexts) + u')';
    }
};

// One kept item with its score.
template <typename T>
struct FuzzyResult {
    T item;
    // 0 … 1; kept results score at least FuzzySearchConfig::typeThreshold.
    double score = 0.0;
    // The text that gave the score, as its selector gave it (not lower-cased or
    // trimmed): the joined text or one of the field texts.
    QString matchedText;

    friend bool operator==(const FuzzyResult &a, const FuzzyResult &b)
    {
        return a.item == b.item && a.score == b.score && a.matchedText == b.matchedText;
    }

    QString toString() const
    {
        return QStringLiteral("FuzzyResult(score: ") + tansirel::realText(score) + QStringLiteral(", matchedText: \"")
             + matchedText + QStringLiteral("\", item: ") + tansirel::itemText(item) + u')';
    }
};

template <typename T>
size_t qHash(const FuzzyResult<T> &result, size_t seed = 0)
{
    // 0.0 and -0.0 compare equal and must hash alike.
    const double score = result.score == 0.0 ? 0.0 : result.score;
    return qHashMulti(seed, result.item, score, result.matchedText);
}
