#pragma once

// Where an overlay's white box stands on the map it lies over, found in pixels: the
// overlay alone is drawn where it lies onto a clear image of the map's size, and its box is
// what it paints at least half opaque: its shadow is far fainter, and the outermost pixels
// of a pill's round ends are not quite covered. What the overlay margin tests measure.
#include <QImage>
#include <QMargins>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <gtest/gtest.h>

// How far the white box of `overlay` stands from the left, top, right and bottom edges of
// `map`; all -1 when the overlay paints no box.
inline QMargins boxGapsToEdges(QWidget *overlay, QWidget *map)
{
    QImage image(map->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        overlay->render(&painter, overlay->mapTo(map, QPoint(0, 0)), QRegion(), QWidget::DrawChildren);
    }
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) >= 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    if (right < 0)
        return {-1, -1, -1, -1};
    return {left, top, image.width() - 1 - right, image.height() - 1 - bottom};
}

// Whether the white box of `overlay` stands `gap` from each edge of `map` in `edges` (the
// two of its corner); a failure tells all four gaps.
inline ::testing::AssertionResult boxStandsFromEdges(QWidget *overlay, QWidget *map, Qt::Edges edges, int gap)
{
    const QMargins gaps = boxGapsToEdges(overlay, map);
    const bool kept = (!(edges & Qt::LeftEdge) || gaps.left() == gap) && (!(edges & Qt::TopEdge) || gaps.top() == gap)
                      && (!(edges & Qt::RightEdge) || gaps.right() == gap)
                      && (!(edges & Qt::BottomEdge) || gaps.bottom() == gap);
    auto result = kept && gaps.left() >= 0 ? ::testing::AssertionSuccess() : ::testing::AssertionFailure();
    return result << "the box stands " << gaps.left() << " left, " << gaps.top() << " top, " << gaps.right()
                  << " right, " << gaps.bottom() << " bottom (-1: no box)";
}
