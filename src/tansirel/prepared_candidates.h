#pragma once

// The texts of a list of items, prepared once for any number of searches: each
// item's selector texts and their joined text, as given and normalised (lower-cased
// and trimmed, as the ranking compares them). A prepared list is never changed
// after it is made, so searches on worker threads read it while the calling
// thread goes on; make a new one when the items change.
#include "tansirel/ranking_strategy.h"
#include "tansirel/text_form.h"

#include <QList>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

// Gives the text of one searched field of an item.
template <typename T>
using FuzzySelector = std::function<QString(const T &)>;

template <typename T>
class PreparedCandidates
{
public:
    // Runs every selector once on every item. A selector that throws on the first
    // item makes every search over the list refused with the failure's text; one
    // that throws on a later item makes every search find nothing.
    static std::shared_ptr<const PreparedCandidates> prepare(const QList<T> &items,
                                                             const QList<FuzzySelector<T>> &selectors)
    {
        auto prepared = std::make_shared<PreparedCandidates>();
        prepared->m_items = items;
        prepared->m_selectorCount = int(selectors.size());
        if (items.isEmpty() || selectors.isEmpty())
            return prepared;
        try {
            for (const FuzzySelector<T> &selector : selectors)
                (void)selector(items.first());
        } catch (...) {
            prepared->m_refusal = QStringLiteral("One or more selectors threw an exception: ")
                                + tansirel::failureText(std::current_exception());
            return prepared;
        }
        try {
            prepared->m_texts.resize(size_t(items.size()));
            prepared->m_normalized.resize(size_t(items.size()));
            QString buffer;
            for (qsizetype i = 0; i < items.size(); ++i) {
                CandidateTexts &texts = prepared->m_texts[size_t(i)];
                CandidateTexts &normalized = prepared->m_normalized[size_t(i)];
                texts.fieldTexts.reserve(selectors.size());
                normalized.fieldTexts.reserve(selectors.size());
                for (const FuzzySelector<T> &selector : selectors) {
                    texts.fieldTexts.append(selector(items[i]));
                    normalized.fieldTexts.append(normalize(texts.fieldTexts.back(), buffer));
                }
                texts.searchableText = texts.fieldTexts.join(u' ');
                normalized.searchableText = normalize(texts.searchableText, buffer);
            }
        } catch (...) {
            prepared->m_texts.clear();
            prepared->m_normalized.clear();
            prepared->m_broken = true;
        }
        return prepared;
    }

    const QList<T> &items() const { return m_items; }
    qsizetype size() const { return m_items.size(); }
    int selectorCount() const { return m_selectorCount; }
    // The texts as the selectors gave them (what a result reports as its matched text).
    const CandidateTexts &texts(qsizetype index) const { return m_texts[size_t(index)]; }
    // The same texts normalised.
    const CandidateTexts &normalized(qsizetype index) const { return m_normalized[size_t(index)]; }
    // Why every search over this list is refused; empty when searches can run.
    const QString &refusal() const { return m_refusal; }
    // A selector failed past the first item: searches find nothing.
    bool broken() const { return m_broken; }

private:
    // AdaptiveRankingStrategyBase::normalizeText, sharing the text when nothing changes.
    static QString normalize(const QString &text, QString &buffer)
    {
        const QStringView view = AdaptiveRankingStrategyBase::normalizedView(text, buffer);
        if (view.data() == text.constData() && view.size() == text.size())
            return text;
        return view.toString();
    }

    QList<T> m_items;
    int m_selectorCount = 0;
    std::vector<CandidateTexts> m_texts;
    std::vector<CandidateTexts> m_normalized;
    QString m_refusal;
    bool m_broken = false;
};
