#pragma once

// A table of cell widgets with thin lines around and between all cells. The lines are
// the table's own colour showing through one-pixel gaps between opaque cells, so each
// row's height follows its tallest cell (wrapped names included).
#include <QColor>
#include <QMargins>
#include <QWidget>

class QGridLayout;
class QLabel;

class GridTable : public QWidget
{
    Q_OBJECT
public:
    explicit GridTable(const QColor &lineColor, QWidget *parent = nullptr);

    // Column widths: a share of the width (stretch), or a fixed width.
    void setColumnStretch(int column, int stretch);
    void setColumnFixedWidth(int column, int width);

    // Puts `cell` at (row, column) on `background`; the table takes it over.
    void setCell(int row, int column, QWidget *cell, const QColor &background);
    // A plain-text cell.
    QLabel *setTextCell(int row, int column, const QString &text, const QFont &font, const QColor &color,
                        Qt::Alignment alignment, const QColor &background, const QMargins &padding);

    QWidget *cellAt(int row, int column) const;
    // The text of the label cell at (row, column); empty for other cells.
    QString textAt(int row, int column) const;
    int rowCount() const;
    int columnCount() const;

private:
    QGridLayout *m_grid;
    QList<int> m_fixed; // columns of fixed width
};
