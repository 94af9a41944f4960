#pragma once

// The most heap the calling thread held at once while a HeapPeak lived, beyond what it
// held when the HeapPeak was made: what a piece of work builds, counted at operator new
// and delete, which the heap test program replaces (heap_peak.cpp; the main suite keeps the
// runtime's own). Memory taken with malloc directly (Qt's own containers) or with an
// alignment beyond the default is not counted.
#include <cstddef>

class HeapPeak
{
public:
    HeapPeak();
    ~HeapPeak();
    HeapPeak(const HeapPeak &) = delete;
    HeapPeak &operator=(const HeapPeak &) = delete;

    std::size_t bytes() const;
};
