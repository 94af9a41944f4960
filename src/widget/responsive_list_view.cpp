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

int ResponsiveGridLayout::arrange(const QRect &rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const double available = rect.width() - m.left() - m.right();
    const int columns = columnsFor(available);
    const double boxWidth = std::max(0.0, (available - m_spacing * (columns - 1)) / columns);
    double y = rect.top() + m.top();
    int rowHeight = 0;
    int column = 0;
    bool any = false;
    for (QLayoutItem *item : items()) {
        if (item->isEmpty())
            continue;
        any = true;
        if (column == columns) {
            y += rowHeight + m_runSpacing;
            rowHeight = 0;
            column = 0;
        }
        const int w = int(std::floor(boxWidth));
        const int h = item->hasHeightForWidth() ? item->heightForWidth(w) : item->sizeHint().height();
        if (apply) {
            const double x = rect.left() + m.left() + column * (boxWidth + m_spacing);
            item->setGeometry(QRect(int(std::round(x)), int(std::round(y)), w, h));
        }
        rowHeight = std::max(rowHeight, h);
        ++column;
    }
    const double bottom = any ? y + rowHeight : y;
    return int(std::ceil(bottom - rect.top() + m.bottom()));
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
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
}

int ResponsiveListView::columns() const
{
    const QMargins m = m_grid->contentsMargins();
    return ResponsiveGridLayout::columnsFor(widget()->width() - m.left() - m.right());
}
