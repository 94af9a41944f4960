/*
 * Debounces the edits of a search field and hands the matching seats to a callback. Each edit
 * restarts one timer; when it fires, the query is fetched, normalised and matched against the
 * seats ProviderResult holds at that moment, not at the time of the edit. The two static helpers
 * keep no state.
 */
#include "provider/whole_country_search.h"

#include "platform/delay.h"
#include "provider/app_root.h"
#include "provider/provider_result.h"

WholeCountrySearch::WholeCountrySearch(QObject *owner, std::function<QString()> query,
                                       std::function<void(const QList<ConstituencyResultModel> &)> apply)
    : m_query(std::move(query)), m_apply(std::move(apply))
{
    m_wait = std::make_unique<Debounce>(wait, [this] {
        m_apply(filterResults(normalisedQuery(m_query()), AppRoot::read<ProviderResult>().mapResults()));
    }, owner);
}

WholeCountrySearch::~WholeCountrySearch()
{
    cancel();
}

void WholeCountrySearch::editingValueChanged()
{
    m_wait->restart();
}

bool WholeCountrySearch::isPending() const
{
    return m_wait->isPending();
}

void WholeCountrySearch::cancel()
{
    m_wait->cancel();
}

QString WholeCountrySearch::normalisedQuery(const QString &text)
{
    // QString::trimmed keeps U+FEFF, which a pasted text may carry.
    auto blank = [](QChar c) { return c.isSpace() || c == QChar(0xFEFF); };
    qsizetype begin = 0, end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    // "  Dhaka-1 " gives begin 2 and end 9, so "dhaka-1"; text of blanks alone gives an empty
    // query, which keeps all seats.
    return text.mid(begin, end - begin).toLower();
}

QList<ConstituencyResultModel> WholeCountrySearch::filterResults(const QString &query,
                                                                 const QList<ConstituencyResultModel> &seats)
{
    if (query.isEmpty())
        return seats;
    QList<ConstituencyResultModel> matches;
    // `query` must already be lower case: a capital in it could match nothing.
    for (const ConstituencyResultModel &seat : seats)
        if (seat.constituencyName.toLower().contains(query) || seat.constituencyId.toLower().contains(query))
            matches.append(seat);
    return matches;
}
