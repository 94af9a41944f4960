#pragma once

// A grid whose number of columns follows the available width W (the width minus the
// horizontal padding): 1 below 540, 2 below 1620, 3 below 2160, 4 from there on.
// Each child gets a box of (W - spacing * (columns - 1)) / columns and keeps its own
// height; the boxes flow row after row with `spacing` and `runSpacing` between them.
#include "widget/item_list_layout.h"

#include <QLayout>
#include <QMargins>
#include <QScrollArea>
#include <functional>
#include <optional>
#include <vector>

class ResponsiveGridLayout : public ItemListLayout
{
    Q_OBJECT
public:
    explicit ResponsiveGridLayout(QWidget *parent = nullptr);
    static int columnsFor(double availableWidth);

    void setSpacings(double spacing, double runSpacing);
    double columnSpacing() const { return m_spacing; }
    double runSpacing() const { return m_runSpacing; }

    // Where the grid puts `count` items in `rect` (`margins` inside it): `at` gets each
    // item's box, whose height `heightOf` gives for the box's width; the result is the
    // height the items take, margins included.
    static int place(const QRect &rect, const QMargins &margins, double spacing, double runSpacing, int count,
                     const std::function<int(int index, int boxWidth)> &heightOf,
                     const std::function<void(int index, const QRect &box)> &at);

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

private:
    int arrange(const QRect &rect, bool apply) const;

    double m_spacing = 8;
    double m_runSpacing = 8;
};

class ResponsiveListView : public QScrollArea
{
    Q_OBJECT
public:
    struct Options {
        std::optional<double> spacing;     // none: 8
        std::optional<double> runSpacing;  // none: 8
        std::optional<QMargins> padding;   // none: 16 left and right
    };

    explicit ResponsiveListView(const std::vector<QWidget *> &children, Options options = {},
                                QWidget *parent = nullptr);

    void addChild(QWidget *child);
    // Removes and deletes every child.
    void clear();

    int columns() const;
    ResponsiveGridLayout *grid() const { return m_grid; }
    QWidget *content() const { return widget(); }

private:
    ResponsiveGridLayout *m_grid;
};
