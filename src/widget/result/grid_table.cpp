/*
 * Lays out cell widgets in a QGridLayout whose 1 px margins and spacing let the table's own fill
 * show as lines. Each column is either of fixed width or shares the remaining width by stretch;
 * m_fixed records which, and setCell sizes a new cell accordingly. The read methods look cells up
 * in the layout, so no second record of them is kept.
 */
#include "widget/result/grid_table.h"

#include "widget/material.h"

#include <QGridLayout>
#include <QLabel>

namespace {

void fillWith(QWidget *w, const QColor &color)
{
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, color);
    w->setPalette(p);
}

} // namespace

GridTable::GridTable(const QColor &lineColor, QWidget *parent) : QWidget(parent)
{
    fillWith(this, lineColor);
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(1, 1, 1, 1);
    m_grid->setSpacing(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void GridTable::setColumnStretch(int column, int stretch)
{
    m_grid->setColumnStretch(column, stretch);
}

void GridTable::setColumnFixedWidth(int column, int width)
{
    m_fixed.append(column);
    m_grid->setColumnMinimumWidth(column, width);
    m_grid->setColumnStretch(column, 0);
    // Cells already in the column are narrowed here and later ones in setCell, so a width may be
    // set before or after filling.
    for (int r = 0; r < m_grid->rowCount(); ++r)
        if (QWidget *cell = cellAt(r, column))
            cell->setFixedWidth(width);
}

void GridTable::setCell(int row, int column, QWidget *cell, const QColor &background)
{
    fillWith(cell, background);
    if (m_fixed.contains(column)) {
        cell->setFixedWidth(m_grid->columnMinimumWidth(column));
    } else {
        // The stretch factors alone share the width out, whatever the content asks for.
        QSizePolicy policy = cell->sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        cell->setSizePolicy(policy);
    }
    m_grid->addWidget(cell, row, column);
}

QLabel *GridTable::setTextCell(int row, int column, const QString &text, const QFont &font, const QColor &color,
                               Qt::Alignment alignment, const QColor &background, const QMargins &padding)
{
    QLabel *label = Material::plainLabel(text, font, color);
    label->setAlignment(alignment);
    label->setWordWrap(true);
    label->setContentsMargins(padding);
    setCell(row, column, label, background);
    return label;
}

QWidget *GridTable::cellAt(int row, int column) const
{
    QLayoutItem *item = m_grid->itemAtPosition(row, column);
    return item ? item->widget() : nullptr;
}

QString GridTable::textAt(int row, int column) const
{
    auto *label = qobject_cast<QLabel *>(cellAt(row, column));
    return label ? label->text() : QString();
}

int GridTable::rowCount() const
{
    // An empty QGridLayout still reports one row, and setting a column's stretch enlarges its
    // column count, so the item count decides whether the table is empty.
    return m_grid->count() == 0 ? 0 : m_grid->rowCount();
}

int GridTable::columnCount() const
{
    return m_grid->count() == 0 ? 0 : m_grid->columnCount();
}
