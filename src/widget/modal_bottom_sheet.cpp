/*
 * Puts a caller's widget into a painted frame and pushes that frame on the current screen stack as
 * a sheet. The frame, not the child, is the stack entry, and its size comes from its layout.
 */
#include "widget/modal_bottom_sheet.h"

#include "theme/border_radius.h"
#include "widget/material.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

SheetFrame::SheetFrame(QWidget *child, QWidget *parent) : QWidget(parent), m_child(child)
{
    setObjectName(QStringLiteral("bottomSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(child);
}

int SheetFrame::heightForWidth(int width) const
{
    return Material::layoutHeightForWidth(layout(), width);
}

QSize SheetFrame::sizeHint() const
{
    return layout()->totalSizeHint();
}

void SheetFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal r = 4 * ThemeBorderRadius::value;
    QPainterPath path;
    // Rounded top, square bottom.
    path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, r), r, r);
    const ColorScheme &s = Material::scheme();
    // The path reaches r below the widget, so its lower rounded corners fall outside the clip and
    // the bottom edge stays straight.
    p.setClipRect(rect());
    p.fillPath(path, s.surfaceContainerLow.isValid() ? s.surfaceContainerLow : s.surface);
}

SheetFrame *ModalBottomSheet::open(QObject *context, QWidget *child, RouteCallback onClosed, bool dismissible)
{
    ScreenStack *stack = ScreenStack::current();
    if (!child)
        return nullptr;
    // The child is handed over even on failure: without a stack it is deleted later, and onClosed
    // is dropped uncalled.
    if (!stack) {
        child->deleteLater();
        return nullptr;
    }
    auto *frame = new SheetFrame(child);
    frame->setDismissible(dismissible);
    stack->push(frame, RouteKind::sheet, std::move(onClosed), context);
    return frame;
}
