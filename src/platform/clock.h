#pragma once

#include <QDateTime>
#include <functional>

// The one way the program reads the time, so that tests can set it.
class Clock
{
public:
    static QDateTime now();
    static QDate today() { return now().date(); }

    // Tests: fix the time (or make it follow a function); reset() returns to the system clock.
    static void setNow(const QDateTime &fixed);
    static void setSource(std::function<QDateTime()> source);
    static void reset();
};
