#pragma once

// The monotonic microsecond clock of the ranking: its stopwatch and the wait that
// keeps a ranking from returning faster than its minimum run time.
//
// Tests (and benchmarks that leave the wait out) install their own source. The
// source may be read from a worker thread, so it is a plain function: keep any
// state it has in atomics, and install it before a search starts.
#include <QtGlobal>

class RankingClock
{
public:
    using Source = qint64 (*)();

    static qint64 nowMicros();
    // Lets `micros` of this clock pass. On the steady clock the thread sleeps (a timer
    // wakes it; no CPU is spent). An installed source's time passes as it is read, so
    // the wait reads it until that much has passed.
    static void wait(qint64 micros);

    static void setSource(Source source);
    static void reset();
};
