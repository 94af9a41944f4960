#include "widget/responsive_lazy_list_view.h"

#include "theme/padding.h"
#include "widget/material.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWidgetItem>
#include <algorithm>

ResponsiveLazyListView::ResponsiveLazyListView(int count, Make make, HeightOf heightOf,
                                               ResponsiveListView::Options options, QWidget *parent)
    : QScrollArea(parent),
      m_make(std::move(make)),
      m_heightOf(std::move(heightOf)),
      m_padding(options.padding.value_or(ThemePadding::px4)),
      m_spacing(options.spacing.value_or(2 * ThemePadding::value)),
      m_runSpacing(options.runSpacing.value_or(2 * ThemePadding::value)),
      m_boxes(size_t(std::max(0, count))),
      m_items(size_t(std::max(0, count)), nullptr)
{
    // As ResponsiveListView, but the content's size is ours: its width the viewport's, its
    // height what the boxes take.
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    Material::styleScrollBars(this);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    setWidget(content);
}

int ResponsiveLazyListView::columns() const
{
    return ResponsiveGridLayout::columnsFor(widget()->width() - m_padding.left() - m_padding.right());
}

int ResponsiveLazyListView::madeCount() const
{
    return int(std::count_if(m_items.begin(), m_items.end(), [](QWidget *w) { return w != nullptr; }));
}

QWidget *ResponsiveLazyListView::showItem(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    if (m_laidOutWidth != viewport()->width())
        relayout();
    const QRect &b = m_boxes[size_t(index)];
    ensureVisible(b.center().x(), b.center().y(), 0, b.height() / 2);
    makeNearView();
    return m_items[size_t(index)];
}

bool ResponsiveLazyListView::viewportEvent(QEvent *event)
{
    const bool handled = QScrollArea::viewportEvent(event);
    // The viewport's width changes with the window and with the scroll bar coming or going.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
        if (m_laidOutWidth != viewport()->width())
            relayout();
        else
            makeNearView();
    }
    return handled;
}

void ResponsiveLazyListView::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    makeNearView();
}

void ResponsiveLazyListView::relayout()
{
    int width = viewport()->width();
    // The scroll bar comes once the boxes are taller than the view and takes its width from
    // the viewport: the boxes are then placed at that width at once, not measured at both.
    if (verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded && verticalScrollBar()->isHidden() && tallerThanView(width))
        width -= verticalScrollBar()->sizeHint().width();
    m_laidOutWidth = width;
    const int height = ResponsiveGridLayout::place(QRect(0, 0, width, 0), m_padding, m_spacing, m_runSpacing, count(),
                                                   m_heightOf,
                                                   [this](int i, const QRect &box) { m_boxes[size_t(i)] = box; });
    widget()->resize(width, height);
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i])
            QWidgetItem(m_items[i]).setGeometry(m_boxes[i]);
    makeNearView();
}

bool ResponsiveLazyListView::tallerThanView(int width) const
{
    const int limit = viewport()->height();
    bool taller = false;
    // Nothing is measured once the answer is known.
    ResponsiveGridLayout::place(
        QRect(0, 0, width, 0), m_padding, m_spacing, m_runSpacing, count(),
        [&](int i, int w) { return taller ? 0 : m_heightOf(i, w); },
        [&](int, const QRect &box) { taller = taller || box.top() + box.height() + m_padding.bottom() > limit; });
    return taller;
}

void ResponsiveLazyListView::makeNearView()
{
    if (m_laidOutWidth < 0 || !m_make)
        return;
    // What is in view is made now. What lies within a screen of it is made on the next
    // turns, a few at a time, so that scrolling finds it made without one long turn.
    const int top = verticalScrollBar()->value();
    const int height = viewport()->height();
    makeBetween(top, top + height, -1);
    if (!m_aheadPending) {
        m_aheadPending = true;
        QTimer::singleShot(0, this, [this] {
            m_aheadPending = false;
            const int top = verticalScrollBar()->value();
            const int height = viewport()->height();
            // Below the view first: lists are read downwards.
            if (makeBetween(top + height, top + 2 * height, aheadBudgetMs) && makeBetween(top - height, top, aheadBudgetMs))
                return;
            makeNearView();
        });
    }
}

bool ResponsiveLazyListView::makeBetween(int from, int to, int budgetMs)
{
    QElapsedTimer spent;
    spent.start();
    for (size_t i = 0; i < m_boxes.size(); ++i) {
        const QRect &b = m_boxes[i];
        if (m_items[i] || b.bottom() < from || b.top() > to)
            continue;
        if (budgetMs >= 0 && spent.elapsed() >= budgetMs)
            return false;
        QWidget *item = m_make(int(i));
        if (!item)
            continue;
        m_items[i] = item;
        item->setParent(widget());
        // Shown first: the grid's layout places only the items it shows.
        item->show();
        QWidgetItem(item).setGeometry(b);
    }
    return true;
}

void ResponsiveLazyListView::keepForMeasuring(QWidget *sample)
{
    // Measured as a shown item is: a hidden widget otherwise counts as empty.
    QSizePolicy policy = sample->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    sample->setSizePolicy(policy);
    sample->hide();
    sample->ensurePolished();
}

int ResponsiveLazyListView::heightAt(QWidget *sample, int boxWidth)
{
    QWidgetItem item(sample);
    return item.hasHeightForWidth() ? item.heightForWidth(boxWidth) : item.sizeHint().height();
}
