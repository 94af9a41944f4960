/*
 * Keeps one date inside a fixed range and derives the picker's wheel entries from it. The wheel
 * setters build a calendar date, shorten the day to fit its month and hand it to setDate, which
 * clamps it into the range. The month and day entries depend on the current date, so they have to
 * be read again after a turn.
 */
#include "service/date_wheel.h"

#include "service/global_function.h"

#include <algorithm>

DateWheelModel::DateWheelModel(const QDate &minimum, const QDate &initial, const QDate &maximum)
    : m_min(minimum.isValid() ? minimum : QDate(1, 1, 1))
    , m_max(maximum.isValid() ? maximum : QDate(9999, 12, 31))
{
    // std::clamp is undefined when the lower bound lies above the upper one, so the bounds are put
    // in order before the first clamp.
    if (m_max < m_min)
        m_max = m_min;
    m_date = clamp(initial.isValid() ? initial : m_min);
}

QDate DateWheelModel::clamp(const QDate &date) const
{
    return std::clamp(date, m_min, m_max);
}

QList<int> DateWheelModel::years() const
{
    QList<int> out;
    for (int y = m_min.year(); y <= m_max.year(); ++y)
        out << y;
    return out;
}

QList<int> DateWheelModel::months() const
{
    // The first and last year can be partial: from 10 March 2000 to 20 May 2001, a date in 2000
    // lists 3 to 12 and one in 2001 lists 1 to 5.
    const int first = m_date.year() == m_min.year() ? m_min.month() : 1;
    const int last = m_date.year() == m_max.year() ? m_max.month() : 12;
    QList<int> out;
    for (int m = first; m <= last; ++m)
        out << m;
    return out;
}

QList<int> DateWheelModel::days() const
{
    const bool minMonth = m_date.year() == m_min.year() && m_date.month() == m_min.month();
    const bool maxMonth = m_date.year() == m_max.year() && m_date.month() == m_max.month();
    const int first = minMonth ? m_min.day() : 1;
    const int last = maxMonth ? m_max.day() : m_date.daysInMonth();
    QList<int> out;
    for (int d = first; d <= last; ++d)
        out << d;
    return out;
}

void DateWheelModel::setYear(int year)
{
    // 29 February in a year without it becomes the 28th.
    const int day = std::min(m_date.day(), QDate(year, m_date.month(), 1).daysInMonth());
    // The clamp may also move month and day: with a minimum of 10 March 2000, turning 5 January
    // 2001 to 2000 gives 10 March.
    setDate(QDate(year, m_date.month(), day));
}

void DateWheelModel::setMonth(int month)
{
    month = std::clamp(month, 1, 12);
    // The shortened day is not remembered: 31 January turned to February 2023 and back gives 28
    // January.
    const int day = std::min(m_date.day(), QDate(m_date.year(), month, 1).daysInMonth());
    setDate(QDate(m_date.year(), month, day));
}

void DateWheelModel::setDay(int day)
{
    day = std::clamp(day, 1, m_date.daysInMonth());
    setDate(QDate(m_date.year(), m_date.month(), day));
}

void DateWheelModel::setDate(const QDate &date)
{
    // An invalid date leaves the current one in place.
    if (date.isValid())
        m_date = clamp(date);
}

QString DateWheelModel::yearText(int year)
{
    return englishToBanglaDigit(QString::number(year));
}

QString DateWheelModel::monthText(int month)
{
    static const QString names[12] = {
        QStringLiteral("জানুয়ারি"), QStringLiteral("ফেব্রুয়ারি"), QStringLiteral("মার্চ"),    QStringLiteral("এপ্রিল"),
        QStringLiteral("মে"),        QStringLiteral("জুন"),         QStringLiteral("জুলাই"),   QStringLiteral("আগস্ট"),
        QStringLiteral("সেপ্টেম্বর"),  QStringLiteral("অক্টোবর"),     QStringLiteral("নভেম্বর"), QStringLiteral("ডিসেম্বর"),
    };
    return month >= 1 && month <= 12 ? names[month - 1] : QString();
}

QString DateWheelModel::dayText(const QDate &date)
{
    // Monday first, as QDate::dayOfWeek counts.
    static const QString weekdays[7] = {
        QStringLiteral("সোম"), QStringLiteral("মঙ্গল"), QStringLiteral("বুধ"), QStringLiteral("বৃহস্পতি"),
        QStringLiteral("শুক্র"), QStringLiteral("শনি"),  QStringLiteral("রবি"),
    };
    if (!date.isValid())
        return {};
    return weekdays[date.dayOfWeek() - 1] + QStringLiteral(" ") + englishToBanglaDigit(QString::number(date.day()));
}
