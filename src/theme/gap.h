#pragma once

#include <QSize>

// Fixed spacers between the items of a row or column (width x height); `infinity`
// is the flexible filler (stretch 1) that screens add with addStretch(1).
struct Gap {
    static constexpr double value = 4;
    static constexpr QSize gx1{4, 0}, gx2{8, 0}, gx3{12, 0};
    static constexpr QSize gy1{0, 4}, gy2{0, 8}, gy3{0, 12}, gy4{0, 16}, gy6{0, 24};
    static constexpr QSize none{0, 0};
    static constexpr int infinityStretch = 1;
};
