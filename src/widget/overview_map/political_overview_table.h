#pragma once

// The statistics table of the overview screen (and, with "Union" first, of the union page):
// five equal columns, a header row on 0xFFECEFF1 (the first title, then TKV, BNP, IAB and
// NCP), then one row per area in the order given, white and 0xFFFAFAFA in turn, with 1-px
// 0xFFE0E0E0 lines between the rows.
#include "model/party_stat_model.h"
#include "model/political_party_model.h"

#include <QList>
#include <QWidget>

class AreaCell;
class HeaderCell;
class PartyCell;
class QVBoxLayout;

class PoliticalOverviewTable : public QWidget
{
    Q_OBJECT
public:
    static inline const QStringList partyColumns{"TKV", "BNP", "IAB", "NCP"};

    // `tappableNames`: the area cells drill down and the party headers sort (the overview
    // tables), or neither takes taps (the union table).
    explicit PoliticalOverviewTable(const QList<CountryStatModel> &rows, const QString &firstTitle = QStringLiteral("Area"),
                                    bool tappableNames = true, QWidget *parent = nullptr);

    // Shows other rows (another sort, level or load) in the rows already there: each
    // place takes its new row and its bars move to their new widths; rows are added or
    // dropped at the end. The sort arrows follow the state object.
    void setRows(const QList<CountryStatModel> &rows);

    // The row widgets, header first.
    const QList<QWidget *> &rowWidgets() const { return m_rows; }
    // The area and party cells of data row `i`.
    AreaCell *areaCell(qsizetype i) const { return m_cells.at(i).area; }
    const QList<PartyCell *> &partyCells(qsizetype i) const { return m_cells.at(i).parties; }

private:
    void addRow(const CountryStatModel &row);

    struct RowCells {
        QWidget *line = nullptr;
        AreaCell *area = nullptr;
        QList<PartyCell *> parties;
    };
    QVBoxLayout *m_layout;
    bool m_tappable;
    QList<PoliticalPartyModel> m_parties;
    QList<HeaderCell *> m_headers;
    QList<QWidget *> m_rows;
    QList<RowCells> m_cells;
};
