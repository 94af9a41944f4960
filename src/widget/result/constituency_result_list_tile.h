#pragma once

// The seat's cross-check table: its district, upazila and centre sheets side by side,
// party by party in the party table's order, each row marked with whether the sheets
// agree. Read-only; made anew from the row list at every rebuild of its page.
#include "model/result_model.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class CrossCheckCard;
class QLabel;

class ConstituencyResultListTile : public QWidget
{
    Q_OBJECT
public:
    explicit ConstituencyResultListTile(const QList<ResultModel> &results, QWidget *parent = nullptr);

    const QList<ResultModel> &results() const { return m_results; }
    const ResultModel *getResultByFileName(const QString &fileName) const;
    static const QStringList &allPartyInitials();
    static qint64 getVoteCount(const ResultModel *row, const QString &initial);
    bool partyHasVotes(const QString &initial) const;

    static QLabel *headerCell(const QString &text, Qt::Alignment align = Qt::AlignCenter);
    static QLabel *dataCell(const QString &text);
    static QLabel *validationCell(bool match);

    // The card shown, or null when the "No data available" card stands instead.
    CrossCheckCard *card() const { return m_card; }

private:
    QList<ResultModel> m_results;
    CrossCheckCard *m_card = nullptr;
};
