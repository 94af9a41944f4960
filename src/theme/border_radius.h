#pragma once

// Circular corner radii in steps of `value` (4 logical pixels). There is no r4.
struct ThemeBorderRadius {
    static constexpr double value = 4;
    static constexpr double r0 = 0, r1 = 4, r2 = 8, r3 = 12, r5 = 20, r6 = 24;
};
