#include "platform/heap_release.h"

#include "service/navigation.h"
#include "support/manual_delay.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <atomic>
#include <barrier>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

using std::chrono::milliseconds;

// What the trimmer's thread did, and a gate that holds a trim until the test lets it end.
struct TrimLog {
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    int finished = 0;
    int running = 0;
    int mostAtOnce = 0;
    std::vector<std::thread::id> threads;
    bool holdTrims = false;

    HeapTrimmer::Trim trim()
    {
        return [this] {
            std::unique_lock lock(mutex);
            ++started;
            mostAtOnce = std::max(mostAtOnce, ++running);
            threads.push_back(std::this_thread::get_id());
            changed.notify_all();
            changed.wait(lock, [this] { return !holdTrims; });
            --running;
            ++finished;
            changed.notify_all();
        };
    }
    // The limit only keeps a broken trimmer from hanging the suite; nothing is timed.
    template<class Done>
    bool waitFor(Done done)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return done(*this); });
    }
    void release()
    {
        std::lock_guard lock(mutex);
        holdTrims = false;
        changed.notify_all();
    }
};

} // namespace

TEST(HeapTrimmer, ABurstOfClosedScreensTrimsOnceOnItsOwnThreadAfterTheLastHasSettled)
{
    ManualDelay delay;
    TrimLog log;
    {
        HeapTrimmer trimmer(milliseconds(1000), log.trim());
        trimmer.request();
        delay.advance(600);
        trimmer.request(); // the settle time starts again
        delay.advance(999);
        EXPECT_TRUE(trimmer.isSettling());
        {
            std::lock_guard lock(log.mutex);
            EXPECT_EQ(log.started, 0) << "no trim while screens are still closing";
        }
        delay.advance(1);
        EXPECT_FALSE(trimmer.isSettling());
        ASSERT_TRUE(log.waitFor([](const TrimLog &l) { return l.finished == 1; }));
    } // joins the thread: nothing further can start after this
    EXPECT_EQ(log.started, 1);
    ASSERT_EQ(log.threads.size(), 1u);
    EXPECT_NE(log.threads[0], std::this_thread::get_id()) << "the UI thread never trims";
}

TEST(HeapTrimmer, AScreenClosedDuringATrimGetsOneMoreTrimAfterItNeverASecondAtOnce)
{
    ManualDelay delay;
    TrimLog log;
    log.holdTrims = true;
    HeapTrimmer trimmer(milliseconds(1000), log.trim());
    trimmer.request();
    delay.advance(1000);
    ASSERT_TRUE(log.waitFor([](const TrimLog &l) { return l.started == 1; }));
    // Two more screens close, each settling, while the first trim still runs.
    for (int i = 0; i < 2; ++i) {
        trimmer.request();
        delay.advance(1000);
    }
    log.release();
    ASSERT_TRUE(log.waitFor([](const TrimLog &l) { return l.finished == 2; }));
    std::lock_guard lock(log.mutex);
    EXPECT_EQ(log.started, 2) << "requests made during a trim fold into one trim after it";
    EXPECT_EQ(log.mostAtOnce, 1);
}

TEST(HeapRelease, AClosedPageAsksForATrimADialogOrSheetDoesNot)
{
    struct Case {
        const char *name;
        RouteKind kind;
        bool asks;
    };
    const Case cases[] = {
        {"page", RouteKind::page, true},
        {"dialog", RouteKind::dialog, false},
        {"sheet", RouteKind::sheet, false},
    };
    ManualDelay delay;
    TrimLog log;
    HeapTrimmer trimmer(milliseconds(1000), log.trim());
    HeapRelease::setTrimmer(&trimmer);
    ScreenStack stack;
    stack.push(new QObject);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        stack.push(new QObject, c.kind);
        EXPECT_FALSE(trimmer.isSettling()) << "opening asks for nothing";
        ASSERT_TRUE(stack.pop());
        EXPECT_EQ(trimmer.isSettling(), c.asks);
        delay.advance(1000);
    }
    // Pages taken off below a new only page ask too.
    stack.push(new QObject);
    stack.pushAndRemoveAll(new QObject);
    EXPECT_TRUE(trimmer.isSettling());
    HeapRelease::setTrimmer(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

#ifdef __GLIBC__
namespace {

// The arenas glibc's malloc has made so far, from its own report.
int arenaCount()
{
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    malloc_info(0, out);
    std::fclose(out);
    int count = 0;
    for (const char *at = text; (at = std::strstr(at, "<heap nr=")); ++at)
        ++count;
    std::free(text);
    return count;
}

} // namespace

TEST(HeapRelease, ThreadsAllocatingAtOnceShareTheCappedArenas)
{
    const int before = arenaCount();
    // The cap is taken the first time a thread needs an arena past glibc's first eight;
    // a process that made more before it (a long run of this binary) keeps its own.
    if (before > 8)
        GTEST_SKIP() << before << " arenas before the cap";
    HeapRelease::limitArenas();
    constexpr int threads = 12;
    std::barrier together(threads);
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i)
        pool.emplace_back([&] {
            together.arrive_and_wait(); // all alive at once, so none inherits another's arena
            std::vector<std::string> held;
            for (int n = 0; n < 2000; ++n)
                held.emplace_back(200, 'x');
            together.arrive_and_wait();
        });
    for (std::thread &t : pool)
        t.join();
    EXPECT_LE(arenaCount(), std::max(before, HeapRelease::arenaMax));
}
#endif
