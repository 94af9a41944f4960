#pragma once

// A ResponsiveListView for long lists: every item has its box in the same responsive grid
// (ResponsiveGridLayout::place, so it looks the same), but an item is made only when its
// box comes into view, and those within a screen's height of it on the turns that follow,
// a few at a time. Opening a list of 300 makes the dozen in sight; scrolling finds the next
// ones made, or makes them as they come. The screen gives each item's
// height at a box width without making it (`heightOf`), so the scroll range is right from
// the start. A made item stays until the list goes.
#include "widget/responsive_list_view.h"

#include <QScrollArea>
#include <functional>
#include <map>
#include <utility>
#include <vector>

class ResponsiveLazyListView : public QScrollArea
{
    Q_OBJECT
public:
    using Make = std::function<QWidget *(int index)>;
    using HeightOf = std::function<int(int index, int boxWidth)>;

    ResponsiveLazyListView(int count, Make make, HeightOf heightOf, ResponsiveListView::Options options = {},
                           QWidget *parent = nullptr);

    int count() const { return int(m_boxes.size()); }
    int columns() const;
    QWidget *content() const { return widget(); }
    // The box of the item at `index` in the content, made or not.
    QRect box(int index) const { return m_boxes.at(size_t(index)); }
    // The item at `index` once it has been made, else none.
    QWidget *madeItem(int index) const { return m_items.at(size_t(index)); }
    int madeCount() const;
    // Scrolls the item at `index` into view and gives it (made by then).
    QWidget *showItem(int index);

    // For a screen's `heightOf`: makes `sample` (a hidden child kept to measure items of its
    // kind) count as a shown widget, and gives its height at a box width.
    static void keepForMeasuring(QWidget *sample);
    static int heightAt(QWidget *sample, int boxWidth);

protected:
    bool viewportEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // A turn spends this long at most on items out of view.
    static constexpr int aheadBudgetMs = 8;

    // Every box at the viewport's width, the content's size, and the made items moved to theirs.
    void relayout();
    // Whether the boxes at `width` would be taller than the view (the scroll bar then shows).
    bool tallerThanView(int width) const;
    // Makes the items in view, and later those within a screen of it.
    void makeNearView();
    // Makes the items whose boxes reach into [from, to] of the content; with a budget
    // (milliseconds, -1: none), stops once it is spent and says whether all were made.
    bool makeBetween(int from, int to, int budgetMs);

    Make m_make;
    HeightOf m_heightOf;
    QMargins m_padding;
    double m_spacing;
    double m_runSpacing;
    std::vector<QRect> m_boxes;
    std::vector<QWidget *> m_items; // none: not made yet
    int m_laidOutWidth = -1;
    bool m_aheadPending = false;
};

// For a screen's `heightOf` where items of one kind are alike in height: one hidden sample
// of each kind (a child of `host`, the list's content, so that it is styled as the shown
// items are) is measured once per box width.
template <typename Kind>
class SampleHeights
{
public:
    void setHost(QWidget *host) { m_host = host; }

    // The height at `width` of the items of `kind`; `make(host)` makes that kind's sample the
    // first time the kind is asked for.
    template <typename Make>
    int heightOf(const Kind &kind, int width, Make &&make)
    {
        const auto known = m_heights.find({kind, width});
        if (known != m_heights.end())
            return known->second;
        QWidget *&sample = m_samples[kind];
        if (!sample) {
            sample = make(m_host);
            ResponsiveLazyListView::keepForMeasuring(sample);
        }
        const int height = ResponsiveLazyListView::heightAt(sample, width);
        m_heights.emplace(std::pair{kind, width}, height);
        return height;
    }

private:
    QWidget *m_host = nullptr;
    std::map<Kind, QWidget *> m_samples; // children of the host
    std::map<std::pair<Kind, int>, int> m_heights;
};
