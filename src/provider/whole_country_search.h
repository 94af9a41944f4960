#pragma once

// The seat search of the whole-country tab: every change of the field's editing value
// (its text, cursor or selection) restarts a 2-second wait; when it ends, the seats of
// ProviderResult's list whose lower-cased name or id contains the trimmed, lower-cased
// query are the tab's rows (the list itself when the query is empty). Dropping the
// search (the tab closing) cancels a pending wait.
#include "model/constituency_result_model.h"

#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

class Debounce;
class QObject;

class WholeCountrySearch
{
public:
    static constexpr std::chrono::milliseconds wait{2000};

    // `apply` receives the new rows when a wait ends.
    WholeCountrySearch(QObject *owner, std::function<QString()> query,
                       std::function<void(const QList<ConstituencyResultModel> &)> apply);
    ~WholeCountrySearch();

    void editingValueChanged();
    bool isPending() const;
    void cancel();

    // Blanks (U+FEFF included) off both ends, then lower case without a locale.
    static QString normalisedQuery(const QString &text);
    // The rows for `query` out of `seats`: `seats` itself (shared) for an empty query.
    static QList<ConstituencyResultModel> filterResults(const QString &query, const QList<ConstituencyResultModel> &seats);

private:
    std::function<QString()> m_query;
    std::function<void(const QList<ConstituencyResultModel> &)> m_apply;
    std::unique_ptr<Debounce> m_wait;
};
