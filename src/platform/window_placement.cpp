#include "platform/window_placement.h"

#include <algorithm>

namespace WindowPlacement {

QRect initialGeometry(const QRect &available, const QSize &preferred, const QMargins &frame, const QSize &minimum)
{
    const QRect room = available.marginsRemoved(frame);
    QSize size = preferred.boundedTo(room.size());
    // A screen smaller than the window's minimum still gets the minimum (the window
    // system then lets the user move it); never a negative size.
    size = size.expandedTo(minimum.isValid() ? minimum : QSize(0, 0));
    QRect rect(QPoint(0, 0), size);
    rect.moveCenter(room.center());
    // Keep the top-left corner (title bar, close button) on the screen.
    rect.moveLeft(std::max(rect.left(), room.left()));
    rect.moveTop(std::max(rect.top(), room.top()));
    return rect;
}

} // namespace WindowPlacement
