/*
 * Checks that the year, month and day columns of a DateWheel always agree on one date within the
 * given range. Each test builds a wheel from minimum, initial and maximum dates, turns one column
 * by index, key or mouse wheel, and then reads the resulting date and the rows left in the other
 * columns. Turning one column can shorten another, so the date may be pulled back.
 */
#include "widget/date_wheel.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

TEST(DateWheel, StartsAtTheInitialDateInYearMonthDayOrder)
{
    DateWheel wheel(QDate(1900, 1, 1), QDate(1990, 6, 15), QDate(2013, 1, 1));
    EXPECT_EQ(wheel.date(), QDate(1990, 6, 15));
    EXPECT_EQ(wheel.yearWheel()->currentText(), QStringLiteral("১৯৯০"));
    EXPECT_EQ(wheel.monthWheel()->currentText(), QStringLiteral("জুন"));
    EXPECT_EQ(wheel.dayWheel()->currentText(), QStringLiteral("শুক্র ১৫"));
    EXPECT_EQ(wheel.dayWheel()->items().size(), 30);
}

TEST(DateWheel, TurningToTheLastYearKeepsTheDateAtTheMaximum)
{
    DateWheel wheel(QDate(1900, 1, 1), QDate(1990, 6, 15), QDate(2013, 1, 1));
    QSignalSpy changed(&wheel, &DateWheel::dateChanged);
    // The range ends on 1 January 2013, so choosing 2013 leaves a single month and a single day,
    // and 15 June is pulled back to that day. At least one signal is asked for, not exactly one,
    // but the last must carry the final date.
    wheel.yearWheel()->turnTo(int(wheel.yearWheel()->items().size()) - 1, false);
    EXPECT_EQ(wheel.date(), QDate(2013, 1, 1));
    EXPECT_EQ(wheel.monthWheel()->items(), QStringList{QStringLiteral("জানুয়ারি")});
    EXPECT_EQ(wheel.dayWheel()->items().size(), 1);
    ASSERT_GE(changed.count(), 1);
    EXPECT_EQ(changed.last().at(0).toDate(), QDate(2013, 1, 1));

    // Nothing beyond the end can be reached, by keys either.
    wheel.yearWheel()->setFocus();
    QTest::keyClick(wheel.yearWheel(), Qt::Key_Down);
    QTest::keyClick(wheel.dayWheel(), Qt::Key_Down);
    EXPECT_EQ(wheel.date(), QDate(2013, 1, 1));
}

TEST(DateWheel, DayWheelFollowsTheMonth)
{
    DateWheel wheel(QDate(1900, 1, 1), QDate(2000, 3, 31), QDate(2013, 1, 1));
    wheel.monthWheel()->turnTo(1, false); // February
    // 31 March cannot stay 31 in February, so the day falls to the last one there is: 29, as 2000
    // is a leap year. Row indices start at 0, which puts the 29th at index 28.
    EXPECT_EQ(wheel.date(), QDate(2000, 2, 29));
    EXPECT_EQ(wheel.dayWheel()->items().size(), 29);
    EXPECT_EQ(wheel.dayWheel()->currentIndex(), 28);
}

TEST(DateWheel, MouseWheelTurnsOneRowPerNotch)
{
    DateWheel wheel(QDate(1900, 1, 1), QDate(1990, 6, 15), QDate(2013, 1, 1));
    wheel.resize(360, 240);
    wheel.show();
    WheelColumn *day = wheel.dayWheel();
    const QPointF centre(day->width() / 2.0, day->height() / 2.0);
    // An angle delta of 120 is one notch. The negative sign turns the wheel towards the user,
    // which moves on to the next row, from the 15th to the 16th.
    QWheelEvent notch(centre, day->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(day, &notch);
    EXPECT_EQ(wheel.date(), QDate(1990, 6, 16));
}
