/*
 * Arranges items in a grid whose column count follows the width, and offers it as a scrolling
 * list. The static place() does the arithmetic; arrange() runs it over the layout's items, either
 * to measure for heightForWidth() or to move them for setGeometry(), so both agree on the height.
 * ResponsiveListView only wraps the layout in a scroll area.
 */
#include "widget/responsive_list_view.h"

#include "theme/padding.h"
#include "widget/material.h"

#include <QScrollBar>
#include <QWidget>
#include <cmath>

ResponsiveGridLayout::ResponsiveGridLayout(QWidget *parent) : ItemListLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
}

// `w` is the width inside the margins. A limit belongs to the wider side: 539 gives one column,
// 540 two.
int ResponsiveGridLayout::columnsFor(double w)
{
    if (w < 540)
        return 1;
    if (w < 1620)
        return 2;
    if (w < 2160)
        return 3;
    return 4;
}

void ResponsiveGridLayout::setSpacings(double spacing, double runSpacing)
{
    m_spacing = spacing;
    m_runSpacing = runSpacing;
    invalidate();
}

QSize ResponsiveGridLayout::sizeHint() const
{
    const QMargins m = contentsMargins();
    int w = 0;
    for (QLayoutItem *item : items())
        w = std::max(w, item->sizeHint().width());
    w += m.left() + m.right();
    return QSize(w, heightForWidth(w));
}

// Asks for the margins only, so the items' own minimum widths do not stop the view from narrowing.
QSize ResponsiveGridLayout::minimumSize() const
{
    const QMargins m = contentsMargins();
    return QSize(m.left() + m.right(), m.top() + m.bottom());
}

int ResponsiveGridLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

void ResponsiveGridLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// Fills row by row and returns the full height, margins included; `at` may be empty when only that
// is wanted. For 1000 px, no margins and both spacings 16, two columns of 492 start at 0 and 508.
// Heights 50, 80 and 40 put the third item at y = 96 and return 136.
int ResponsiveGridLayout::place(const QRect &rect, const QMargins &m, double spacing, double runSpacing, int count,
                                const std::function<int(int, int)> &heightOf,
                                const std::function<void(int, const QRect &)> &at)
{
    const double available = rect.width() - m.left() - m.right();
    const int columns = columnsFor(available);
    const double boxWidth = std::max(0.0, (available - spacing * (columns - 1)) / columns);
    const int w = int(std::floor(boxWidth));
    double y = rect.top() + m.top();
    int rowHeight = 0;
    int column = 0;
    for (int i = 0; i < count; ++i) {
        if (column == columns) {
            y += rowHeight + runSpacing;
            rowHeight = 0;
            column = 0;
        }
        const int h = heightOf(i, w);
        if (at) {
            // Uses the unrounded box width, so rounding errors do not add up across columns.
            const double x = rect.left() + m.left() + column * (boxWidth + spacing);
            at(i, QRect(int(std::round(x)), int(std::round(y)), w, h));
        }
        rowHeight = std::max(rowHeight, h);
        ++column;
    }
    // With no items only the two margins remain.
    const double bottom = count > 0 ? y + rowHeight : y;
    return int(std::ceil(bottom - rect.top() + m.bottom()));
}

int ResponsiveGridLayout::arrange(const QRect &rect, bool apply) const
{
    // Empty items, such as hidden widgets, are left out and take no box, so the indices below
    // count shown items.
    std::vector<QLayoutItem *> shown;
    for (QLayoutItem *item : items())
        if (!item->isEmpty())
            shown.push_back(item);
    return place(
        rect, contentsMargins(), m_spacing, m_runSpacing, int(shown.size()),
        [&](int i, int w) { return shown[i]->hasHeightForWidth() ? shown[i]->heightForWidth(w) : shown[i]->sizeHint().height(); },
        apply ? std::function<void(int, const QRect &)>([&](int i, const QRect &box) { shown[i]->setGeometry(box); })
              : std::function<void(int, const QRect &)>());
}

ResponsiveListView::ResponsiveListView(const std::vector<QWidget *> &children, Options options, QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    Material::styleScrollBars(this);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    m_grid = new ResponsiveGridLayout(content);
    m_grid->setContentsMargins(options.padding.value_or(ThemePadding::px4));
    m_grid->setSpacings(options.spacing.value_or(2 * ThemePadding::value), options.runSpacing.value_or(2 * ThemePadding::value));
    for (QWidget *child : children)
        m_grid->addWidget(child);
    setWidget(content);
}

void ResponsiveListView::addChild(QWidget *child)
{
    m_grid->addWidget(child);
}

void ResponsiveListView::clear()
{
    while (QLayoutItem *item = m_grid->takeAt(0)) {
        // Deleting a layout item does not delete its widget, so the widget is released separately.
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
}

int ResponsiveListView::columns() const
{
    const QMargins m = m_grid->contentsMargins();
    // Takes off the margins as place() does, so the count matches the layout.
    return ResponsiveGridLayout::columnsFor(widget()->width() - m.left() - m.right());
}
