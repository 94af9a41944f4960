/*
 * Turns the wheels of a DateWheelModel and checks the date it settles on and the values it then
 * offers. The model holds one current date between a minimum and a maximum; setYear, setMonth and
 * setDay change it, and years(), months() and days() list what can be picked. The month list
 * depends on the current year and the day list on year and month, so the order of the turns
 * matters.
 */
#include "service/date_wheel.h"

#include <gtest/gtest.h>

namespace {
// The voter details form: 1 January 1900 to 1 January of (this year - 13).
DateWheelModel birthDates(const QDate &initial)
{
    // The order is minimum, initial, maximum. All three are QDate, so a swap would still compile.
    return DateWheelModel(QDate(1900, 1, 1), initial, QDate(2013, 1, 1));
}
} // namespace

// A day too large for its month is cut to the last day, and a result outside the range moves to
// the nearer end. From 15 June 1990, year 2013 would give 15 June 2013, past the maximum, so the
// date becomes 1 January 2013.
TEST(DateWheelModel, TurningAWheelNeverLeavesTheRange)
{
    enum class Wheel { year, month, day };
    const struct {
        QDate start;
        Wheel wheel;
        int value;
        QDate expected;
    } cases[] = {
        {QDate(1990, 6, 15), Wheel::year, 2013, QDate(2013, 1, 1)},
        {QDate(1990, 6, 15), Wheel::year, 1900, QDate(1900, 6, 15)},
        {QDate(1990, 6, 15), Wheel::year, 2020, QDate(2013, 1, 1)},
        {QDate(1990, 6, 15), Wheel::year, 1899, QDate(1900, 1, 1)},
        {QDate(2013, 1, 1), Wheel::month, 12, QDate(2013, 1, 1)},
        {QDate(2013, 1, 1), Wheel::day, 31, QDate(2013, 1, 1)},
        // 31 March turned to February keeps the month and takes its last day.
        {QDate(2000, 3, 31), Wheel::month, 2, QDate(2000, 2, 29)},
        {QDate(2000, 2, 29), Wheel::year, 2001, QDate(2001, 2, 28)},
        {QDate(1990, 6, 15), Wheel::day, 31, QDate(1990, 6, 30)},
    };
    for (const auto &c : cases) {
        DateWheelModel m = birthDates(c.start);
        switch (c.wheel) {
        case Wheel::year:
            m.setYear(c.value);
            break;
        case Wheel::month:
            m.setMonth(c.value);
            break;
        case Wheel::day:
            m.setDay(c.value);
            break;
        }
        EXPECT_EQ(m.date(), c.expected) << c.start.toString(Qt::ISODate).toStdString() << " -> " << c.value;
    }
}

TEST(DateWheelModel, WheelsOfferOnlyDatesInsideTheRange)
{
    DateWheelModel m = birthDates(QDate(2013, 1, 1));
    EXPECT_EQ(m.years().first(), 1900);
    EXPECT_EQ(m.years().last(), 2013);
    EXPECT_EQ(m.months(), QList<int>{1});
    EXPECT_EQ(m.days(), QList<int>{1});

    // Leaves the maximum's year, so the limit no longer shortens the lists: the date is now 1
    // January 2012.
    m.setYear(2012);
    EXPECT_EQ(m.months().size(), 12);
    EXPECT_EQ(m.days().size(), 31);
    m.setMonth(2);
    EXPECT_EQ(m.days().size(), 29); // 2012 is a leap year

    // The start shares year and month with the minimum, so both lists begin at the minimum's own
    // month and day.
    DateWheelModel low(QDate(1900, 3, 10), QDate(1900, 3, 20), QDate(1950, 1, 1));
    EXPECT_EQ(low.months().first(), 3);
    EXPECT_EQ(low.days().first(), 10);
}

TEST(DateWheelModel, StartOutsideTheRangeBeginsAtTheNearestEnd)
{
    EXPECT_EQ(birthDates(QDate(2024, 5, 5)).date(), QDate(2013, 1, 1));
    EXPECT_EQ(birthDates(QDate(1800, 5, 5)).date(), QDate(1900, 1, 1));
    // An invalid date starts at the minimum, not at the maximum.
    EXPECT_EQ(birthDates(QDate()).date(), QDate(1900, 1, 1));
    // A minimum after the maximum leaves the minimum alone.
    EXPECT_EQ(DateWheelModel(QDate(2000, 1, 1), QDate(1990, 1, 1), QDate(1990, 1, 1)).date(), QDate(2000, 1, 1));
}

TEST(DateWheelModel, WheelTextsAreBangla)
{
    EXPECT_EQ(DateWheelModel::yearText(1990), QStringLiteral("১৯৯০"));
    EXPECT_EQ(DateWheelModel::monthText(1), QStringLiteral("জানুয়ারি"));
    EXPECT_EQ(DateWheelModel::monthText(12), QStringLiteral("ডিসেম্বর"));
    // Takes a whole date because the weekday in front of the number depends on month and year too.
    EXPECT_EQ(DateWheelModel::dayText(QDate(2024, 5, 15)), QStringLiteral("বুধ ১৫")); // a Wednesday
}
