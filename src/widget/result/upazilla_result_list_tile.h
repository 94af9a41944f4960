#pragma once

// The upazila cross-check tables: one card per distinct row name, setting that area's
// upazila sheet beside its centre sheet party by party. The cards flow in as many
// columns as the width allows (one below 540). Read-only.
#include "model/result_model.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class CrossCheckCard;
class QLabel;

class UpazillaResultListTile : public QWidget
{
    Q_OBJECT
public:
    explicit UpazillaResultListTile(const QList<ResultModel> &results, QWidget *parent = nullptr);

    const QList<ResultModel> &results() const { return m_results; }
    static const QStringList &allPartyInitials();
    QStringList uniqueUpazillas() const;
    QList<ResultModel> getResultsByUpazilla(const QString &name) const;
    static bool partyHasVotesInUpazilla(const QString &initial, const QList<ResultModel> &rows);

    static QLabel *dataCell(const QString &text);
    static QLabel *validationCell(bool match);

    // The cards shown, in name order; empty when nothing is (or the empty card stands).
    const QList<CrossCheckCard *> &cards() const { return m_cards; }
    bool showsEmptyCard() const { return m_empty; }

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

private:
    QList<ResultModel> m_results;
    QList<CrossCheckCard *> m_cards;
    bool m_empty = false;
};
