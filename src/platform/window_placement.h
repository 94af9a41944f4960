#pragma once

// Where the main window first appears: its preferred size when that fits the screen's
// available area (the screen less task bars and docks), else as much of that area as
// there is, centred, with room for the frame the window system draws around it.
#include <QMargins>
#include <QRect>
#include <QSize>

namespace WindowPlacement {

inline constexpr QSize preferredSize{1280, 800};
// What a window frame usually takes (title bar and borders) before the real frame is known.
inline constexpr QMargins frameAllowance{1, 32, 1, 1};

// The window's client area (without the frame) for a screen whose available area is
// `available`; the client area plus `frame` lies inside `available`.
QRect initialGeometry(const QRect &available, const QSize &preferred = preferredSize,
                      const QMargins &frame = frameAllowance, const QSize &minimum = QSize());

} // namespace WindowPlacement
