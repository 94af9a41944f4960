#pragma once

// The statistics table of the overview screen (and, with "Union" first, of the union page):
// five equal columns, a header row on 0xFFECEFF1 (the first title, then TKV, BNP, IAB and
// NCP), then one row per area in the order given, white and 0xFFFAFAFA in turn, with 1-px
// 0xFFE0E0E0 lines between the rows.
#include "model/party_stat_model.h"

#include <QList>
#include <QWidget>

class PoliticalOverviewTable : public QWidget
{
    Q_OBJECT
public:
    static inline const QStringList partyColumns{"TKV", "BNP", "IAB", "NCP"};

    // `tappableNames`: the area cells drill down and the party headers sort (the overview
    // tables), or neither takes taps (the union table).
    explicit PoliticalOverviewTable(const QList<CountryStatModel> &rows, const QString &firstTitle = QStringLiteral("Area"),
                                    bool tappableNames = true, QWidget *parent = nullptr);

    // The row widgets, header first.
    const QList<QWidget *> &rowWidgets() const { return m_rows; }

private:
    QList<QWidget *> m_rows;
};
