/*
 * Drives the birth-date sheet through real mouse clicks, key presses and wheel turns, and checks
 * what reaches the caller's callback. BirthDateSheet opens the sheet on a first page and settles
 * the animation clock; the tests then read its call count and last result. Done gives a date,
 * while closing by going back still calls once, with no date.
 */
#include "widget/theme_date_picker.h"

#include "support/animation_clock.h"
#include "support/widget_env.h"
#include "widget/action_button.h"
#include "widget/modal_bottom_sheet.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// The voter details form: 1 January 1900 to 1 January of (this year - 13).
struct BirthDateSheet {
    BirthDateSheet()
    {
        // The callback writes to this fixture through the captured pointer, so a fixture must stay
        // where it was built.
        frame = ThemeDatePicker::returnSingleDateTimeIOS(env.first, QDate(1900, 1, 1), QDate(1990, 6, 15),
                                                         QDate(2013, 1, 1), [this](const std::optional<QDate> &d) {
                                                             ++calls;
                                                             picked = d;
                                                         });
        // Runs the opening animation to its end, so that clicks land on a sheet at rest.
        clock.settle(500);
        sheet = qobject_cast<DateSheet *>(frame->child());
    }
    void pressDone()
    {
        ActionButton *done = sheet->doneButton();
        QTest::mouseClick(done, Qt::LeftButton, {}, done->buttonRect().center());
        clock.settle(500);
    }

    // Declared before the environment, so the clock exists when the pages are built and is
    // destroyed after them.
    AnimationClock clock;
    WidgetEnv env;
    SheetFrame *frame = nullptr;
    DateSheet *sheet = nullptr;
    int calls = 0;
    std::optional<QDate> picked;
};

} // namespace

TEST(ThemeDatePicker, SheetShowsTitleWheelAndDone)
{
    BirthDateSheet s;
    ASSERT_NE(s.sheet, nullptr);
    EXPECT_EQ(s.env.stack()->topKind(), RouteKind::sheet);
    EXPECT_TRUE(WidgetEnv::visibleTexts(s.sheet).contains(QStringLiteral("Select Date of Birth")));
    EXPECT_EQ(s.sheet->doneButton()->options().label, QStringLiteral("Done"));
    EXPECT_TRUE(s.sheet->doneButton()->options().outlined);
    EXPECT_TRUE(s.sheet->doneButton()->options().bordered);
    EXPECT_EQ(s.sheet->wheel()->date(), QDate(1990, 6, 15));
}

TEST(ThemeDatePicker, DoneGivesTheDateOnTheWheelKeptWithinTheRange)
{
    BirthDateSheet s;
    // The month and day wheels stay on 15 June, so turning to 2013 asks for 15 June 2013. That
    // lies past the last date, and chosenDate() falls back to 1 January 2013.
    WheelColumn *years = s.sheet->wheel()->yearWheel();
    years->turnTo(int(years->items().size()) - 1); // 2013: only 1 January is allowed
    EXPECT_EQ(s.sheet->chosenDate(), QDate(2013, 1, 1));
    s.pressDone();
    EXPECT_EQ(s.calls, 1);
    ASSERT_TRUE(s.picked.has_value());
    EXPECT_EQ(*s.picked, QDate(2013, 1, 1));
    EXPECT_EQ(s.env.stack()->top(), s.env.first);
}

TEST(ThemeDatePicker, DoneWithoutTurningGivesTheInitialDate)
{
    BirthDateSheet s;
    s.pressDone();
    ASSERT_TRUE(s.picked.has_value());
    EXPECT_EQ(*s.picked, QDate(1990, 6, 15));
}

TEST(ThemeDatePicker, NeitherATapOutsideNorEscapeClosesTheSheet)
{
    BirthDateSheet s;
    QWidget *layer = s.env.navigator()->topLayer();
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(layer, Qt::Key_Escape);
    s.clock.settle(500);
    // The stack holds the frame, not the sheet inside it.
    EXPECT_EQ(s.env.stack()->top(), s.frame);
    EXPECT_EQ(s.calls, 0);
}

TEST(ThemeDatePicker, ClosedWithoutDoneGivesNone)
{
    BirthDateSheet s;
    // Leaving without a result must still reach the callback, so that a caller can tell a
    // cancelled choice from one still pending.
    routeBack(s.sheet);
    s.clock.settle(500);
    EXPECT_EQ(s.calls, 1);
    EXPECT_FALSE(s.picked.has_value());
}
