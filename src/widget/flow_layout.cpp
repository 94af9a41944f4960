/*
 * Places items from left to right and starts a new row when the next one would not fit. Measuring
 * and placing share the single pass in arrange(), so the height promised by heightForWidth matches
 * the rows that setGeometry lays out.
 */
#include "widget/flow_layout.h"

#include <QWidget>

FlowLayout::FlowLayout(int spacing, int runSpacing, QWidget *parent)
    : ItemListLayout(parent), m_spacing(spacing), m_runSpacing(runSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

QSize FlowLayout::sizeHint() const
{
    // One row as wide as everything, which the parent narrows through heightForWidth.
    const QMargins m = contentsMargins();
    // n counts the items shown so far, so the gap is added from the second on: widths 30 and 50
    // with spacing 8 give 88.
    int w = 0, h = 0, n = 0;
    for (QLayoutItem *item : items()) {
        if (item->isEmpty())
            continue;
        const QSize s = item->sizeHint();
        w += s.width() + (n++ ? m_spacing : 0);
        h = std::max(h, s.height());
    }
    return QSize(w + m.left() + m.right(), h + m.top() + m.bottom());
}

QSize FlowLayout::minimumSize() const
{
    const QMargins m = contentsMargins();
    QSize s;
    // Each item can have a row to itself, so the widest and the tallest minimum are enough.
    for (QLayoutItem *item : items())
        if (!item->isEmpty())
            s = s.expandedTo(item->minimumSize());
    return s + QSize(m.left() + m.right(), m.top() + m.bottom());
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    int x = area.left(), y = area.top(), rowHeight = 0;
    bool any = false;
    for (QLayoutItem *item : items()) {
        if (item->isEmpty())
            continue;
        const QSize s = item->sizeHint();
        // QRect::right() is left + width - 1, hence the + 1: in an area 100 wide from 0, an item
        // at 60 stays with width 40 and wraps with 41. The first item of a row never wraps,
        // however wide, so no row is left empty.
        if (x > area.left() && x + s.width() > area.right() + 1) {
            x = area.left();
            y += rowHeight + m_runSpacing;
            rowHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), s));
        x += s.width() + m_spacing;
        rowHeight = std::max(rowHeight, s.height());
        any = true;
    }
    // y already includes the top margin; without items only the two margins remain.
    return (any ? y + rowHeight : y) - rect.top() + m.bottom();
}
