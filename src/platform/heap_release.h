#pragma once

// Keeps what the C library's allocator holds close to what the program holds.
//
// Nothing here frees an object. The program's live heap stays small all day (a voter list
// with its searches is tens of MB, gone again when the list closes), but glibc's malloc
// keeps freed memory in the arena it came from, and by default it makes up to eight arenas
// per core: every pool thread that allocates gets one of its own, and what a search or a
// tile decode freed there stays resident for the next allocation on that arena. So the
// resident size climbs with every round of screens although nothing leaks.
//
// Two measures, both only where the allocator is glibc's:
//  - at start, the number of arenas is capped (limitArenas), so pool threads share a few
//    arenas and reuse what the others freed;
//  - after a screen closes, once what it freed is back in the allocator, a thread of its
//    own hands the free pages back to the system (malloc_trim: 0-4 ms in the program,
//    bench HeapTrim). The UI thread goes on meanwhile; an allocation of its own waits only
//    while its arena is the one being trimmed (at most a few ms, bench HeapTrimUiAllocWait).
#include <QObject>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class Debounce;

// Runs `trim` on a thread of its own, `settle` after the last of a burst of requests.
// A request while a trim runs is kept for one more trim after it; trims never overlap.
class HeapTrimmer : public QObject
{
public:
    using Trim = std::function<void()>;

    HeapTrimmer(std::chrono::milliseconds settle, Trim trim, QObject *parent = nullptr);
    // Waits for a running trim; a request still settling is dropped.
    ~HeapTrimmer() override;

    // UI thread: a screen has closed.
    void request();
    // Whether a request waits for its settle time.
    bool isSettling() const;

private:
    void handOver();
    void run();

    Debounce *m_settle;
    Trim m_trim;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_due = false;
    bool m_stop = false;
    std::thread m_thread;
};

namespace HeapRelease {

// How long after the last closed screen the trim starts: the page's transition (300 ms)
// is over, its objects have been deleted on the next turns of the event loop, and work
// it had started on pool threads has ended and freed what it held.
inline constexpr std::chrono::milliseconds settle{1000};

// The arenas glibc's malloc may make. Measured with tools/memory_cycle (12 rounds of a
// worker's screens, 15 cores, no trims): without a cap the program had 46 arenas and its
// RSS after a round climbed from 259 to 469 MB; with a cap of 4 from 187 to 281 MB, of 2
// from 162 to 212 MB, of 1 from 144 to 176 MB. With 2 and the trims after each screen,
// RSS at a round's end stayed at 150-155 MB from the 5th round to the 50th (an hour),
// where without either it went from 412 to 614 MB and still rose. The tile decoders, the
// ranked search and the centre import (TileViewFill, FuzzySearchCentreOnWorker,
// CentreImportNoNetwork) run no slower with 2 or 1 than without a cap, within the noise.
// Two rather than one: with one, every pool thread's allocation queues on the UI thread's.
inline constexpr int arenaMax = 2;

// Once, first in main(), before the program starts a thread: caps the arenas and trims
// after every closed screen from then on.
void install();

// Caps glibc's arenas (nothing elsewhere). Arenas made before the call are kept.
void limitArenas();

// A screen has closed: the installed trimmer, if any, is asked for a trim (UI thread).
void afterScreenClosed();

// The trimmer afterScreenClosed() asks; none by default, so that only the program (through
// install()) and the tests that want one trim at all.
void setTrimmer(HeapTrimmer *trimmer);

} // namespace HeapRelease
