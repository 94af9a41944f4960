#pragma once

#include <QByteArray>
#include <chrono>

// Shared fixed values.
struct Constant {
    static constexpr std::chrono::milliseconds duration{400};
    static constexpr std::chrono::milliseconds durationHalf{200};
    static constexpr std::chrono::milliseconds durationDouble{800};
    static constexpr std::chrono::seconds networkRequestTimeout{60};

    // The black-and-white JPEG banner (780 x 170) at the top of every voter slip,
    // decoded at first use and kept for the run.
    static const QByteArray &voterSlipFooterImage();
};
