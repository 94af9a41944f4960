/*
 * Reads time through one process-wide atomic function pointer, the steady clock until setSource
 * installs another; the acquire loads pair with its release store, so whatever a source's
 * installer wrote beforehand is visible to the thread that calls it.
 */
#include "tansirel/ranking_clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

qint64 steadyMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::atomic<RankingClock::Source> g_source{&steadyMicros};

} // namespace

qint64 RankingClock::nowMicros()
{
    return g_source.load(std::memory_order_acquire)();
}

void RankingClock::wait(qint64 micros)
{
    if (micros <= 0)
        return;
    // Loaded once for the whole wait, so a swap midway cannot subtract readings of two different
    // clocks.
    const Source source = g_source.load(std::memory_order_acquire);
    if (source == &steadyMicros) {
        const qint64 until = steadyMicros() + micros;
        // sleep_for may wake early on some systems: sleep again for what is left.
        for (qint64 left = micros; left > 0; left = until - steadyMicros())
            std::this_thread::sleep_for(std::chrono::microseconds(left));
        return;
    }
    const qint64 from = source();
    while (source() - from < micros) {
    }
}

void RankingClock::setSource(Source source)
{
    // Null restores the steady clock, so the pointer is never null and nowMicros() can call it
    // unchecked.
    g_source.store(source ? source : &steadyMicros, std::memory_order_release);
}

void RankingClock::reset()
{
    setSource(nullptr);
}
