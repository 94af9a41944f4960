#pragma once

// The date behind the wheel picker: three wheels (year, month, day) whose entries are
// only the dates between the minimum and the maximum. Turning a wheel moves the date to
// the nearest allowed one, so the date never leaves the range.
#include <QDate>
#include <QList>
#include <QString>

class DateWheelModel
{
public:
    // A `minimum` after `maximum` narrows the range to `minimum`; an `initial` outside
    // the range starts at the nearest end.
    DateWheelModel(const QDate &minimum, const QDate &initial, const QDate &maximum);

    QDate minimum() const { return m_min; }
    QDate maximum() const { return m_max; }
    QDate date() const { return m_date; }

    // The entries of each wheel for the current date.
    QList<int> years() const;
    QList<int> months() const;
    QList<int> days() const;

    // Turn one wheel; the other two keep their values where the range allows it.
    void setYear(int year);
    void setMonth(int month);
    void setDay(int day);
    void setDate(const QDate &date);

    // Wheel texts in Bangla with Bangla digits ("১৯৯০", "জানুয়ারি", "বুধ ১৫").
    static QString yearText(int year);
    static QString monthText(int month);
    static QString dayText(const QDate &date);

private:
    QDate clamp(const QDate &date) const;
    QDate m_min, m_max, m_date;
};
