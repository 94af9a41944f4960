// What handing freed memory back to the system costs once a screen has closed:
//   BM_HeapTrim/T             malloc_trim(0) after T pool threads at once made and freed what
//                             a voter list's round makes (about 30 MB in blocks of 24 B to
//                             64 KB, one in 64 of them kept alive, so the free pages lie
//                             between live blocks); released_mb is what the trim gave back
//   BM_HeapTrimFloor          the same call over a heap with nothing freed to give back
//   BM_HeapTrimUiAllocWait    the longest a small allocation on another thread (the UI
//                             thread's kind: 64 B and 4 KB) waits while that trim runs on a
//                             thread of its own; BM_HeapTrimUiAllocWaitFloor is the same
//                             loop with no trim running
// The arenas are capped as the program caps them at its start; run these alone
// (--benchmark_filter=HeapTrim), since a cap comes too late in a process that has already
// made more than eight arenas.
#include "platform/heap_release.h"

#include <benchmark/benchmark.h>

#ifdef __GLIBC__
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

long residentKb()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Blocks that outlive the round (the list's rows kept elsewhere, caches); freed by the caller.
struct Survivors {
    std::vector<void *> blocks;
    ~Survivors()
    {
        for (void *b : blocks)
            std::free(b);
    }
};

// `threads` threads at once each make and free their share of `bytes`, keeping one block
// in 64 alive in `survivors`.
void churn(int threads, size_t bytes, Survivors &survivors)
{
    std::barrier together(threads);
    std::vector<std::vector<void *>> kept{size_t(threads)};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            together.arrive_and_wait();
            std::mt19937 random(unsigned(t) + 1);
            // Mostly text-sized blocks, some rows of results, a few page buffers.
            std::discrete_distribution<int> kind({70, 25, 5});
            std::vector<void *> held;
            size_t made = 0;
            while (made < bytes / size_t(threads)) {
                const int k = kind(random);
                const size_t n = k == 0 ? 24 + random() % 200 : k == 1 ? 1024 + random() % 8192 : 16384 + random() % 49152;
                void *b = std::malloc(n);
                std::memset(b, 1, n);
                held.push_back(b);
                made += n;
            }
            std::shuffle(held.begin(), held.end(), random);
            for (size_t i = 0; i < held.size(); ++i) {
                if (i % 64 == 0)
                    kept[size_t(t)].push_back(held[i]);
                else
                    std::free(held[i]);
            }
        });
    for (std::thread &t : pool)
        t.join();
    for (auto &k : kept)
        survivors.blocks.insert(survivors.blocks.end(), k.begin(), k.end());
}

constexpr size_t roundBytes = 30u << 20;

void BM_HeapTrim(benchmark::State &state)
{
    HeapRelease::limitArenas();
    double released = 0;
    for (auto _ : state) {
        Survivors survivors;
        churn(int(state.range(0)), roundBytes, survivors);
        const long before = residentKb();
        const auto start = Clock::now();
        malloc_trim(0);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        released += double(before - residentKb()) / 1024;
    }
    state.counters["released_mb"] = released / double(state.iterations());
}
BENCHMARK(BM_HeapTrim)->Arg(1)->Arg(8)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_HeapTrimFloor(benchmark::State &state)
{
    HeapRelease::limitArenas();
    malloc_trim(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(malloc_trim(0));
}
BENCHMARK(BM_HeapTrimFloor)->Unit(benchmark::kMillisecond);

// Small allocations on this thread until `running` drops; the longest one, in ms.
double longestAllocation(const std::atomic_bool &running, Clock::duration atLeast)
{
    double longest = 0;
    const auto end = Clock::now() + atLeast;
    for (int i = 0; running || Clock::now() < end; ++i) {
        const auto start = Clock::now();
        void *b = std::malloc(i % 2 ? 64 : 4096);
        benchmark::DoNotOptimize(b);
        std::free(b);
        longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return longest;
}

void allocWait(benchmark::State &state, bool trim)
{
    HeapRelease::limitArenas();
    double longest = 0;
    for (auto _ : state) {
        Survivors survivors;
        churn(8, roundBytes, survivors);
        std::atomic_bool running = true;
        std::thread trimmer([&] {
            if (trim)
                malloc_trim(0);
            running = false;
        });
        const double wait = longestAllocation(running, std::chrono::milliseconds(5));
        trimmer.join();
        state.SetIterationTime(wait / 1000);
        longest = std::max(longest, wait);
    }
    state.counters["longest_alloc_ms"] = longest;
}

void BM_HeapTrimUiAllocWait(benchmark::State &state)
{
    allocWait(state, true);
}
BENCHMARK(BM_HeapTrimUiAllocWait)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_HeapTrimUiAllocWaitFloor(benchmark::State &state)
{
    allocWait(state, false);
}
BENCHMARK(BM_HeapTrimUiAllocWaitFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
#endif
