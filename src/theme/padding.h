/*
 * Compile-time edge insets for layouts, every non-zero side a whole multiple of one spacing unit,
 * so a new unit rescales them all together. The step function sits in a namespace outside the
 * struct because a static constexpr member function could not yet be called by the in-class
 * initialisers of its own struct.
 */
#pragma once

#include <QMargins>

namespace theme_detail {
constexpr double spacingUnit = 4;
// The cast cuts off any fraction; with a unit of 4, u(3) gives 12.
constexpr int u(int n) { return int(n * spacingUnit); }
} // namespace theme_detail

// Edge insets in steps of `value` (4 logical pixels). Order: left, top, right, bottom.
struct ThemePadding {
    static constexpr double value = theme_detail::spacingUnit;
    static constexpr auto u = theme_detail::u;
    static constexpr QMargins none{0, 0, 0, 0};
    static constexpr QMargins p1{u(1), u(1), u(1), u(1)}, p2{u(2), u(2), u(2), u(2)}, p3{u(3), u(3), u(3), u(3)},
        p4{u(4), u(4), u(4), u(4)}, p6{u(6), u(6), u(6), u(6)};
    static constexpr QMargins px2{u(2), 0, u(2), 0}, px3{u(3), 0, u(3), 0}, px4{u(4), 0, u(4), 0};
    static constexpr QMargins py1{0, u(1), 0, u(1)}, py2{0, u(2), 0, u(2)}, py3{0, u(3), 0, u(3)}, py6{0, u(6), 0, u(6)};
    static constexpr QMargins pt1{0, u(1), 0, 0}, pt2{0, u(2), 0, 0}, pt3{0, u(3), 0, 0}, pt4{0, u(4), 0, 0},
        pt6{0, u(6), 0, 0};
    static constexpr QMargins pb1{0, 0, 0, u(1)}, pb2{0, 0, 0, u(2)}, pb3{0, 0, 0, u(3)}, pb4{0, 0, 0, u(4)},
        pb6{0, 0, 0, u(6)};
    static constexpr QMargins pl1{u(1), 0, 0, 0};
    static constexpr QMargins pr1{0, 0, u(1), 0}, pr2{0, 0, u(2), 0};
};
