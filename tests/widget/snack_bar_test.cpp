/*
 * Raises messages through SnackBarMessage and inspects the bar that the navigator's SnackBarHost
 * currently shows. Time moves only as the tests step the animation clock, so each expectation is
 * tied to a sum of the enter, display and leave times. WidgetEnv::settle() follows where a
 * finished bar must really be gone. The tests separate two behaviours: ordinary messages push out
 * the current bar and replace the waiting one, whereas plain messages queue up.
 */
#include "service/alert_message.h"
#include "support/animation_clock.h"
#include "support/widget_env.h"
#include "widget/snack_bar.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

struct SnackFixture : ::testing::Test {
    // Declared before `env`, so it is created first and destroyed last, and outlasts the widgets
    // that run on it.
    AnimationClock clock;
    WidgetEnv env;
    SnackBarHost *host() const { return env.navigator()->snackBars(); }
    // Text of the current bar, or a null string when none is up. The label is found by its object
    // name, which the bar has to keep.
    QString shown() const
    {
        SnackBar *bar = host()->current();
        return bar ? bar->findChild<QLabel *>(QStringLiteral("snackBarText"))->text() : QString();
    }
};

} // namespace

TEST_F(SnackFixture, TextsAndColoursByKind)
{
    struct Case {
        const char *name;
        // Raising is deferred to a function so that the loop decides when each message appears.
        std::function<void()> raise;
        QString text;
        QRgb background;
        QRgb foreground;
    };
    const QRgb primary = Material::scheme().primary.rgba();
    // Error, success and info put a heading before the text; the `true` argument of error() drops
    // it. Colours are written as AARRGGBB, and info takes its text colour from the scheme.
    const std::vector<Case> cases = {
        {"error", [&] { SnackBarMessage::error(env.first, QStringLiteral("ভুল")); },
         QStringLiteral("কিছু একটা ভুল হয়েছে: ভুল"), 0xFFF44336u, 0xFFFFFFFFu},
        {"error without title", [&] { SnackBarMessage::error(env.first, QStringLiteral("ভুল"), true); },
         QStringLiteral("ভুল"), 0xFFF44336u, 0xFFFFFFFFu},
        {"success", [&] { SnackBarMessage::success(env.first, QStringLiteral("হয়েছে")); },
         QStringLiteral("সম্পন্ন: হয়েছে"), 0xFF4CAF50u, 0xFFFFFFFFu},
        {"info", [&] { SnackBarMessage::info(env.first, QStringLiteral("জানুন")); },
         QStringLiteral("ইনফরমেশন: জানুন"), 0xFFFFFFFFu, primary},
    };
    for (const Case &c : cases) {
        c.raise();
        // 600 ms covers one bar leaving and the next entering, 250 ms each, and is too short for
        // the new bar to expire.
        clock.settle(600); // the previous bar leaves, this one comes in
        ASSERT_NE(host()->current(), nullptr) << c.name;
        EXPECT_EQ(shown(), c.text) << c.name;
        EXPECT_EQ(host()->current()->backgroundColor().rgba(), c.background) << c.name;
        EXPECT_EQ(host()->current()->textColor().rgba(), c.foreground) << c.name;
        auto *label = host()->current()->findChild<QLabel *>(QStringLiteral("snackBarText"));
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
}

TEST_F(SnackFixture, SecondReplacesFirstAndEachIsGoneAfter3500ms)
{
    SnackBarMessage::error(env.first, QStringLiteral("প্রথম"));
    clock.advance(SnackBarHost::transitionMs + 100);
    // A QPointer turns null when the bar is deleted, which is how the test later sees that the
    // first bar is destroyed and not merely hidden.
    QPointer<SnackBar> first = host()->current();
    ASSERT_TRUE(first);
    // Sits at the bottom edge across the whole window.
    EXPECT_EQ(host()->geometry().bottom(), env.navigator()->rect().bottom());
    EXPECT_EQ(host()->width(), env.navigator()->width());

    SnackBarMessage::error(env.first, QStringLiteral("দ্বিতীয়"));
    // The first goes out first, then the second comes in.
    EXPECT_EQ(host()->current(), first.data());
    // 266 ms: the first bar needs 250 to leave, and the second has then just begun to enter.
    clock.advance(SnackBarHost::transitionMs + 16);
    WidgetEnv::settle();
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(host()->current(), nullptr);
    EXPECT_EQ(shown(), QStringLiteral("কিছু একটা ভুল হয়েছে: দ্বিতীয়"));

    // In (250 ms), then 3500 ms on screen.
    clock.advance(SnackBarHost::transitionMs + SnackBarHost::displayMs - 100);
    ASSERT_NE(host()->current(), nullptr);
    // Adds 450 ms for a total near 4116, past the 4000 at which the leaving animation ends.
    clock.advance(100 + SnackBarHost::transitionMs + 100);
    WidgetEnv::settle();
    EXPECT_EQ(host()->current(), nullptr);
    EXPECT_FALSE(host()->isVisible());
}

TEST_F(SnackFixture, ANewerMessageDropsOneStillWaiting)
{
    SnackBarMessage::error(env.first, QStringLiteral("1"), true);
    clock.advance(300);
    // Message 1 is fully in and has to leave first, so 2 has to wait, and 3 takes its place before
    // it is ever shown.
    SnackBarMessage::error(env.first, QStringLiteral("2"), true);
    SnackBarMessage::error(env.first, QStringLiteral("3"), true);
    // 250 ms for message 1 to leave, and the rest puts the next one on screen. Had 2 been kept, it
    // would be showing now.
    clock.advance(300);
    WidgetEnv::settle();
    EXPECT_EQ(shown(), QStringLiteral("3"));
}

TEST_F(SnackFixture, ASwipeDownDismissesEarly)
{
    SnackBarMessage::success(env.first, QStringLiteral("x"));
    clock.advance(300);
    SnackBar *bar = host()->current();
    ASSERT_NE(bar, nullptr);
    const QPoint start(bar->width() / 2, 5);
    QTest::mousePress(bar, Qt::LeftButton, {}, start);
    // Built by hand so that the move carries the left button as held down, with no button named as
    // changed, which is how a drag looks to the widget. The distance is the full height of the
    // bar.
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(0, bar->height())), bar->mapToGlobal(QPointF(start + QPoint(0, bar->height()))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, start + QPoint(0, bar->height()));
    // Only about 700 ms have passed since the message was raised, far less than its display time,
    // so the swipe must be what removed it.
    clock.advance(400);
    WidgetEnv::settle();
    EXPECT_EQ(host()->current(), nullptr);
}

TEST_F(SnackFixture, PlainMessagesQueueAndStayTheirOwnTime)
{
    // The image export's two messages: both are read, one after the other.
    SnackBarMessage::plain(env.first, QStringLiteral("সংরক্ষিত: /x.png"), 4000);
    SnackBarMessage::plain(env.first, QStringLiteral("ভোটার কার্ড ডাউনলোড সফল হয়েছে"), 4000);
    clock.advance(SnackBarHost::transitionMs + 16);
    ASSERT_NE(host()->current(), nullptr);
    EXPECT_EQ(shown(), QStringLiteral("সংরক্ষিত: /x.png"));
    EXPECT_EQ(host()->current()->backgroundColor().rgba(), 0xFF323232u);
    EXPECT_EQ(host()->current()->textColor().rgba(), 0xFFFFFFFFu);
    // The second message waits in the queue and has not displaced the first.
    EXPECT_TRUE(host()->hasPending());

    // 4000 ms on screen, longer than the usual 3500.
    clock.advance(3900);
    EXPECT_EQ(shown(), QStringLiteral("সংরক্ষিত: /x.png"));
    // Adds 632 ms for a total of 4798. The first bar is out at 4500 and the second is in at 4750.
    clock.advance(100 + 2 * SnackBarHost::transitionMs + 32);
    WidgetEnv::settle();
    EXPECT_EQ(shown(), QStringLiteral("ভোটার কার্ড ডাউনলোড সফল হয়েছে"));
    EXPECT_FALSE(host()->hasPending());

    // An ordinary message still replaces whatever waits.
    SnackBarMessage::plain(env.first, QStringLiteral("waiting"), 4000);
    SnackBarMessage::error(env.first, QStringLiteral("now"), true);
    // Time for the current bar to leave early and the error to enter, 500 ms together. The waiting
    // plain message is dropped without being shown.
    clock.advance(2 * SnackBarHost::transitionMs + 32);
    WidgetEnv::settle();
    EXPECT_EQ(shown(), QStringLiteral("now"));
}
