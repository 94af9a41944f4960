#include "widget/overview_map/political_overview_table.h"

#include "service/political_party.h"
#include "widget/overview_map/overview_cells.h"

#include <QHBoxLayout>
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
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PoliticalOverviewTable"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QList<PoliticalPartyModel> parties;
    for (const QString &initial : partyColumns)
        parties.append(*getPartyFromPartyName(initial));

    QWidget *header = rowWidget(QColor::fromRgba(0xFFECEFF1u));
    header->setObjectName(QStringLiteral("headerRow"));
    addCell(header, new HeaderCell(firstTitle, std::nullopt));
    for (const auto &party : parties)
        addCell(header, new HeaderCell(std::nullopt, party, tappableNames));
    layout->addWidget(header);
    m_rows.append(header);

    for (qsizetype i = 0; i < rows.size(); ++i) {
        layout->addWidget(line());
        QWidget *row = rowWidget(QColor::fromRgba(i % 2 ? 0xFFFAFAFAu : 0xFFFFFFFFu));
        addCell(row, new AreaCell(rows[i].name, i, tappableNames));
        for (const auto &party : parties)
            addCell(row, new PartyCell(rows[i], party));
        layout->addWidget(row);
        m_rows.append(row);
    }
}
