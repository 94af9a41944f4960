/*
 * Checks one-off pauses made with Delay::after and the restartable Debounce built for repeated
 * triggers. While a ManualDelay exists, time moves only through advance(), so due times can be
 * tested to the millisecond without waiting; it is therefore made before any pause. The one test
 * without it uses a real timer and needs a running event loop.
 */
#include "platform/delay.h"
#include "support/manual_delay.h"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace std::chrono_literals;

TEST(Delay, ManualPausesRunInDueOrderAndOnlyWhenDue)
{
    ManualDelay clock;
    std::vector<int> ran;
    Delay::after(300ms, nullptr, [&] { ran.push_back(300); });
    Delay::after(100ms, nullptr, [&] {
        ran.push_back(100);
        // A pause added while advancing runs too when it falls due on the way.
        Delay::after(50ms, nullptr, [&] { ran.push_back(150); });
    });
    clock.advance(99);
    EXPECT_TRUE(ran.empty());
    // This goes from 99 to 300. The pause added at 100 falls due at 150, counted from the moment
    // its maker ran; counted from the end of the advance it would be missed.
    clock.advance(201);
    EXPECT_EQ(ran, (std::vector<int>{100, 150, 300}));
    EXPECT_EQ(Delay::pending(), 0);
}

TEST(Delay, PauseWithDestroyedGuardIsDropped)
{
    ManualDelay clock;
    bool ran = false;
    auto guard = std::make_unique<QObject>();
    Delay::after(10ms, guard.get(), [&] { ran = true; });
    guard.reset();
    clock.advance(10);
    EXPECT_FALSE(ran);
}

TEST(Delay, RealTimerRunsWithoutManualClock)
{
    QObject guard;
    bool ran = false;
    QEventLoop loop;
    Delay::after(1ms, &guard, [&] {
        ran = true;
        loop.quit();
    });
    // If the pause never fires, this ends the loop after two seconds and the test fails instead of
    // hanging.
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(ran);
}

TEST(Debounce, EachRestartWaitsTheFullTimeAgainAndFiresOnce)
{
    ManualDelay clock;
    int fired = 0;
    Debounce debounce(400ms, [&] { ++fired; });
    debounce.restart();
    clock.advance(399);
    debounce.restart();
    // By now 798 ms have passed since the first restart but only 399 since the second, so one more
    // millisecond is due.
    clock.advance(399);
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(debounce.isPending());
    clock.advance(1);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(debounce.isPending());
    clock.advance(1000);
    EXPECT_EQ(fired, 1);
}

TEST(Debounce, CancelDropsThePendingCall)
{
    ManualDelay clock;
    int fired = 0;
    Debounce debounce(400ms, [&] { ++fired; });
    debounce.restart();
    debounce.cancel();
    clock.advance(400);
    EXPECT_EQ(fired, 0);
}
