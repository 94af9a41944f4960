/*
 * Keeps track of whether the pointer is inside, for subclasses to paint by, and turns a left
 * release within the bounds into tapped().
 */
#include "widget/hover_tap_widget.h"

#include <QEnterEvent>
#include <QMouseEvent>

void HoverTapWidget::enterEvent(QEnterEvent *)
{
    m_hover = true;
    update();
}

void HoverTapWidget::leaveEvent(QEvent *)
{
    m_hover = false;
    update();
}

void HoverTapWidget::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        tapped();
}
