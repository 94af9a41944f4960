#pragma once

// The monotonic microsecond clock of the ranking: its stopwatch and the busy wait
// that keeps a ranking from returning faster than its minimum run time.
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

    static void setSource(Source source);
    static void reset();
};
