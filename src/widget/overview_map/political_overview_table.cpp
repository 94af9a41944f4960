/*
 * Stacks the table in one vertical layout: the header row, then a separator line and a row widget
 * for each area. addRow() builds such a pair and setRows() refreshes the pairs already there
 * before it trims or extends the end. The header sits in m_rows but not in m_cells, so data row i
 * is m_cells[i] and m_rows[i + 1], and both lists must grow and shrink together.
 */
#include "widget/overview_map/political_overview_table.h"

#include "service/political_party.h"
#include "widget/overview_map/overview_cells.h"

#include <QHBoxLayout>
#include <algorithm>
#include <QVBoxLayout>

namespace {

QWidget *rowWidget(const QColor &background)
{
    auto *row = new QWidget;
    row->setAutoFillBackground(true);
    QPalette palette = row->palette();
    palette.setColor(QPalette::Window, background);
    row->setPalette(palette);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return row;
}

void addCell(QWidget *row, QWidget *cell)
{
    cell->setMinimumWidth(0);
    // The cast relies on the row coming from rowWidget(), which installs a QHBoxLayout. Equal
    // stretch gives the columns equal widths; AlignTop keeps a short cell at the top of a taller
    // row.
    static_cast<QHBoxLayout *>(row->layout())->addWidget(cell, 1, Qt::AlignTop);
}

QWidget *line()
{
    auto *l = new QWidget;
    l->setFixedHeight(1);
    l->setAutoFillBackground(true);
    QPalette palette = l->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(0xFFE0E0E0u));
    l->setPalette(palette);
    return l;
}

} // namespace

PoliticalOverviewTable::PoliticalOverviewTable(const QList<CountryStatModel> &rows, const QString &firstTitle,
                                               bool tappableNames, QWidget *parent)
    : QWidget(parent), m_tappable(tappableNames)
{
    setObjectName(QStringLiteral("PoliticalOverviewTable"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    for (const QString &initial : partyColumns)
        m_parties.append(*getPartyFromPartyName(initial));

    QWidget *header = rowWidget(QColor::fromRgba(0xFFECEFF1u));
    header->setObjectName(QStringLiteral("headerRow"));
    addCell(header, new HeaderCell(firstTitle, std::nullopt));
    for (const auto &party : m_parties) {
        auto *cell = new HeaderCell(std::nullopt, party, tappableNames);
        m_headers.append(cell);
        addCell(header, cell);
    }
    m_layout->addWidget(header);
    m_rows.append(header);

    for (const auto &row : rows)
        addRow(row);
}

void PoliticalOverviewTable::addRow(const CountryStatModel &stat)
{
    // Taken before the append, so it is the new row's index: 0 gives white, 1 gives 0xFFFAFAFA.
    // Rows leave only at the end, which keeps the stripes alternating.
    const qsizetype i = m_cells.size();
    RowCells cells;
    cells.line = line();
    m_layout->addWidget(cells.line);
    QWidget *row = rowWidget(QColor::fromRgba(i % 2 ? 0xFFFAFAFAu : 0xFFFFFFFFu));
    cells.area = new AreaCell(stat, i, m_tappable);
    addCell(row, cells.area);
    // The header loops over the same list, so party column k here belongs to m_headers[k].
    for (const auto &party : m_parties) {
        auto *cell = new PartyCell(stat, party);
        cells.parties.append(cell);
        addCell(row, cell);
    }
    m_layout->addWidget(row);
    m_rows.append(row);
    m_cells.append(cells);
}

void PoliticalOverviewTable::setRows(const QList<CountryStatModel> &rows)
{
    for (HeaderCell *header : std::as_const(m_headers))
        header->refreshSort();
    // With 5 rows shown and 3 given, 3 are refilled and 2 dropped; with 3 shown and 5 given, 3 are
    // refilled and rows 3 and 4 added.
    const qsizetype kept = std::min(rows.size(), m_cells.size());
    for (qsizetype i = 0; i < kept; ++i) {
        m_cells[i].area->setRow(rows[i]);
        for (PartyCell *cell : std::as_const(m_cells[i].parties))
            cell->setStat(rows[i]);
    }
    while (m_cells.size() > rows.size()) {
        const RowCells gone = m_cells.takeLast();
        QWidget *row = m_rows.takeLast();
        // removeWidget() only takes the widget out of the layout. Hiding clears it from the screen
        // at once, while deleteLater() lets an event handler still running inside the row finish
        // first.
        for (QWidget *w : {gone.line, row}) {
            m_layout->removeWidget(w);
            w->hide();
            w->deleteLater();
        }
    }
    for (qsizetype i = kept; i < rows.size(); ++i)
        addRow(rows[i]); // a new place shows its bars at their widths at once
}
