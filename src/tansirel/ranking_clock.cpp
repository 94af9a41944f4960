#include "tansirel/ranking_clock.h"

#include <atomic>
#include <chrono>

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

void RankingClock::setSource(Source source)
{
    g_source.store(source ? source : &steadyMicros, std::memory_order_release);
}

void RankingClock::reset()
{
    setSource(nullptr);
}
