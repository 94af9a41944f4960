/*
 * Computes the first window's client rectangle for several screen areas and checks its size, its
 * position and the room left for the frame.
 */
#include "platform/window_placement.h"

#include <gtest/gtest.h>

TEST(WindowPlacement, TheFirstWindowFitsTheScreenItOpensOn)
{
    struct Case {
        const char *what;
        QRect available;
        QSize expected;
    };
    const QMargins frame = WindowPlacement::frameAllowance;
    // The expected heights subtract the top and bottom frame margins from the available height,
    // because the result is the client area without its frame.
    const Case cases[] = {
        {"a large screen keeps the preferred size", QRect(0, 0, 1920, 1040), QSize(1280, 800)},
        {"a 1366 x 768 laptop with a task bar", QRect(0, 0, 1366, 728),
         QSize(1280, 728 - frame.top() - frame.bottom())},
        {"a 1366 x 768 laptop with no task bar", QRect(0, 0, 1366, 768),
         QSize(1280, 768 - frame.top() - frame.bottom())},
        {"a narrow screen", QRect(0, 0, 1024, 900), QSize(1024 - frame.left() - frame.right(), 800)},
        {"a second screen to the right", QRect(1920, 0, 1366, 728), QSize(1280, 728 - frame.top() - frame.bottom())},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QRect client = WindowPlacement::initialGeometry(c.available);
        EXPECT_EQ(client.size(), c.expected);
        // With its frame the window lies inside the available area, centred.
        EXPECT_TRUE(c.available.contains(client.marginsAdded(frame)));
        // QRect centres are whole pixels, so an odd difference in width can shift them by one. The
        // area starting at x 1920 has its centre at 2602, which a placement that ignored the
        // screen's origin would miss.
        EXPECT_LE(std::abs(client.marginsAdded(frame).center().x() - c.available.center().x()), 1);
    }
}

TEST(WindowPlacement, AScreenSmallerThanTheMinimumKeepsTheTitleBarOnScreen)
{
    // Here 360 x 480 exceeds the area both ways, so the minimum wins and only the top and left
    // edges are held.
    const QRect available(0, 0, 320, 400);
    const QRect client = WindowPlacement::initialGeometry(available, WindowPlacement::preferredSize,
                                                          WindowPlacement::frameAllowance, QSize(360, 480));
    EXPECT_EQ(client.size(), QSize(360, 480));
    EXPECT_GE(client.top(), available.top() + WindowPlacement::frameAllowance.top());
    EXPECT_GE(client.left(), available.left());
}
