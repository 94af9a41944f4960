/*
 * Posts steps to the UI thread's queue through UiAnswer and checks which of them run. A worker
 * thread posts a step guarded by a QPointer, and the test thread then decides whether that guard's
 * object still lives before it turns the event queue.
 */
#include "platform/ui_answer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <thread>

namespace {

// Runs the UI thread's queue until `done` holds or a second has gone.
template<class Done>
void runUntil(Done done)
{
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(1000);
    // A single-shot timer stops being active when it fires, so this check ends the wait if `done`
    // never holds.
    while (!done() && limit.isActive())
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
}

} // namespace

TEST(UiAnswer, AStepFromAWorkerRunsOnTheUiThreadOnlyWhileItsAskerIsThere)
{
    struct Case {
        const char *name;
        bool askerGoesFirst;
        bool expectRun;
    };
    for (const Case c : {Case{"asker stays", false, true}, Case{"asker goes before the answer", true, false}}) {
        SCOPED_TRACE(c.name);
        auto asker = std::make_unique<QObject>();
        QPointer<QObject> guard(asker.get());
        std::atomic_bool posted = false;
        bool ran = false;
        QThread *ranOn = nullptr;
        std::thread worker([&] {
            UiAnswer::post(guard, [&] {
                ran = true;
                ranOn = QThread::currentThread();
            });
            posted = true;
        });
        // The queue has not turned yet, so after the join the step is posted but not run, and the
        // reset below comes before it.
        worker.join();
        ASSERT_TRUE(posted);
        if (c.askerGoesFirst)
            asker.reset();
        // A plain step posted after the guarded one marks the end of the queue.
        bool marker = false;
        UiAnswer::post([&] { marker = true; });
        runUntil([&] { return marker; });
        ASSERT_TRUE(marker);
        EXPECT_EQ(ran, c.expectRun);
        if (c.expectRun) {
            EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
        }
    }
}

TEST(UiAnswer, IsOpenWhileTheApplicationIsThere)
{
    EXPECT_TRUE(UiAnswer::open());
}
