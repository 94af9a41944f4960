/*
 * Shows a long list of cells while keeping widgets only for the rows near the view. The content
 * widget is sized to the whole list, so the scroll bar covers it all, and m_cells maps each index
 * to the widget standing there now. Scrolling, resizing, showing and a new count all end in
 * relayout, which drops the cells out of reach, asks the builder for those that came within it and
 * places them.
 */
#include "view/candidates/candidate_grid.h"

#include "widget/material.h"

#include <QEvent>
#include <QScrollBar>
#include <cmath>

CandidateGrid::CandidateGrid(Builder builder, QWidget *parent) : QScrollArea(parent), m_builder(std::move(builder))
{
    setObjectName(QStringLiteral("candidateGrid"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content must keep the size relayout gives it; a resizable widget would be fitted to the
    // viewport instead.
    setWidgetResizable(false);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("candidateGridContent"));
    m_content->setAutoFillBackground(false);
    setWidget(m_content);
    viewport()->setAutoFillBackground(false);
    Material::styleScrollBars(this);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { relayout(); });
}

void CandidateGrid::setCount(int count)
{
    for (auto &[index, cell] : m_cells)
        delete cell;
    m_cells.clear();
    m_count = std::max(0, count);
    verticalScrollBar()->setValue(0);
    // Needed besides the line above: a bar already at 0 emits no valueChanged, so nothing else
    // would build the new cells.
    relayout();
}

CandidateGridGeometry CandidateGrid::geometryNow() const
{
    return CandidateGridGeometry::forWidth(viewport()->width() - CandidateGridGeometry::padLeft
                                           - CandidateGridGeometry::padRight);
}

void CandidateGrid::resizeEvent(QResizeEvent *e)
{
    QScrollArea::resizeEvent(e);
    relayout();
}

bool CandidateGrid::viewportEvent(QEvent *e)
{
    if (e->type() == QEvent::Show)
        relayout();
    return QScrollArea::viewportEvent(e);
}

void CandidateGrid::relayout()
{
    const CandidateGridGeometry g = geometryNow();
    const int width = viewport()->width();
    const int height = int(std::ceil(g.contentHeight(m_count)));
    // Resized before the scroll position is read, since a shorter content can make the scroll area
    // pull its bar back.
    if (m_content->size() != QSize(width, height))
        m_content->resize(width, height);

    // The rows within a viewport's height above and below what is shown.
    const int top = verticalScrollBar()->value();
    const int view = viewport()->height();
    const double rowStep = g.cellHeight + CandidateGridGeometry::spacing;
    int first = 0, last = -1;
    // Before the grid has a width its cells have no size: nothing worth making yet.
    if (m_count > 0 && g.cellWidth >= 1) {
        // With no top padding, a row step of 100, a view of 600, top 1000 and 3 columns, from is
        // 400 and to is 2200: rows 4 to 22, plus one row more, so cells 12 to 68.
        const double from = std::max(0.0, top - view - CandidateGridGeometry::padTop);
        const double to = top + 2.0 * view;
        const int firstRow = int(std::floor(from / rowStep));
        const int lastRow = int(std::floor(std::max(0.0, to - CandidateGridGeometry::padTop) / rowStep));
        first = std::min(m_count, firstRow * g.columns);
        last = std::min(m_count - 1, (lastRow + 1) * g.columns - 1);
    }
    // The starting range 0 to -1 holds no index, so an empty or still widthless grid drops its
    // cells here.
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        if (it->first < first || it->first > last) {
            // Deletion waits for the event loop, so the cell is hidden now.
            it->second->deleteLater();
            it->second->hide();
            it = m_cells.erase(it);
        } else {
            ++it;
        }
    }
    for (int i = first; i <= last; ++i) {
        // The lookup inserts a null entry for a new index; it is erased again if the builder
        // yields nothing, so m_cells keeps no null and a later relayout asks once more.
        QWidget *&cell = m_cells[i];
        if (!cell) {
            cell = m_builder ? m_builder(i) : nullptr;
            if (!cell) {
                m_cells.erase(i);
                continue;
            }
            cell->setParent(m_content);
            cell->show();
        }
        const QRectF r = g.cellRect(i);
        // QRect takes inclusive corners, hence the -1: edges 10.4 and 110.6 become 10 and 110, a
        // width of 101.
        cell->setGeometry(QRect(QPoint(int(std::round(r.left())), int(std::round(r.top()))),
                                QPoint(int(std::round(r.right())) - 1, int(std::round(r.bottom())) - 1)));
    }
}
