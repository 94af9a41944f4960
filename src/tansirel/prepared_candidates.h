#pragma once

// The texts of a list of items, prepared once for any number of searches: each
// item's selector texts and their joined text, as given and normalised (lower-cased
// and trimmed, as the ranking compares them), all in one buffer. A prepared list is
// never changed after it is made, so searches on worker threads read it while the
// calling thread goes on; make a new one when the items change.
#include "tansirel/ranking_strategy.h"
#include "tansirel/text_form.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <cstdint>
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
            QStringList fields;
            fields.reserve(selectors.size());
            for (const T &item : items) {
                fields.clear();
                for (const FuzzySelector<T> &selector : selectors)
                    fields.append(selector(item));
                prepared->add(fields);
            }
            prepared->m_buffer = QString();
        } catch (...) {
            prepared->m_units.clear();
            prepared->m_offsets.clear();
            prepared->m_broken = true;
        }
        return prepared;
    }

    const QList<T> &items() const { return m_items; }
    qsizetype size() const { return m_items.size(); }
    int selectorCount() const { return m_selectorCount; }
    // Texts of an item: 0 is the joined text, 1 … selectorCount() the selectors' texts.
    int textCount() const { return m_selectorCount + 1; }
    // A text as the selectors gave it (what a result reports as its matched text).
    QStringView original(qsizetype item, int text) const { return at(2 * (item * textCount() + text)); }
    // The same text normalised.
    QStringView normalized(qsizetype item, int text) const { return at(2 * (item * textCount() + text) + 1); }
    // Why every search over this list is refused; empty when searches can run.
    const QString &refusal() const { return m_refusal; }
    // A selector failed past the first item: searches find nothing.
    bool broken() const { return m_broken; }

private:
    // Each text as given, then normalised (AdaptiveRankingStrategyBase::normalizedView); the
    // normalised text takes no room when it is the given one.
    void add(const QStringList &fields)
    {
        addText(fields.join(u' '));
        for (const QString &field : fields)
            addText(field);
    }
    void addText(const QString &text)
    {
        const auto start = quint32(m_units.size());
        m_units.append(text);
        const auto end = quint32(m_units.size());
        m_offsets.push_back(start);
        m_offsets.push_back(end);
        const QStringView normalized = AdaptiveRankingStrategyBase::normalizedView(text, m_buffer);
        if (normalized.isEmpty()) {
            m_offsets.push_back(end);
            m_offsets.push_back(end);
        } else if (normalized.data() >= text.constData()
                   && normalized.data() + normalized.size() <= text.constData() + text.size()) {
            // A part of the given text (trimmed, or all of it): no copy.
            const auto from = start + quint32(normalized.data() - text.constData());
            m_offsets.push_back(from);
            m_offsets.push_back(from + quint32(normalized.size()));
        } else {
            m_offsets.push_back(end);
            m_units.append(normalized);
            m_offsets.push_back(quint32(m_units.size()));
        }
    }
    QStringView at(qsizetype range) const
    {
        const quint32 from = m_offsets[size_t(2 * range)];
        const quint32 to = m_offsets[size_t(2 * range + 1)];
        return QStringView(m_units).mid(from, to - from);
    }

    QList<T> m_items;
    int m_selectorCount = 0;
    QString m_units;                 // every text, one after another
    std::vector<quint32> m_offsets;  // per text as given, then normalised: its start and end in m_units
    QString m_buffer;                // scratch of the normalisation
    QString m_refusal;
    bool m_broken = false;
};
