/*
 * Checks that runAfterFirstFrame holds an action back until its widget has painted, runs it once,
 * and drops it when the widget is deleted first. A probe widget and the action write to one log,
 * whose order shows which came first.
 */
#include "widget/run_after_first_frame.h"

#include "support/wait.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Records the order of its paints and of the deferred action.
class Probe : public QWidget
{
public:
    // Not owned; the log must outlive the probe, whose paints write to it.
    QStringList *log;
    explicit Probe(QStringList *l) : log(l) { resize(100, 100); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        *log << QStringLiteral("paint");
    }
};

} // namespace

TEST(RunAfterFirstFrame, RunsOnceAfterTheFirstPaintHasFinished)
{
    QStringList log;
    Probe probe(&log);
    runAfterFirstFrame(&probe, [&] { log << QStringLiteral("action"); });
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.isEmpty()); // never shown, never painted: nothing runs
    probe.show();
    ASSERT_TRUE(waitUntil([&] { return log.contains(QStringLiteral("action")); }, 2000));
    EXPECT_EQ(log.first(), QStringLiteral("paint"));
    EXPECT_EQ(log.count(QStringLiteral("action")), 1);
    probe.update();
    probe.repaint();
    // The condition never holds, so this waits the full 50 ms and gives a wrongly queued second
    // run time to appear.
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(log.count(QStringLiteral("action")), 1);
}

TEST(RunAfterFirstFrame, AWidgetGoneBeforeItsFrameRunsNothing)
{
    QStringList log;
    int runs = 0;
    {
        auto *probe = new Probe(&log);
        runAfterFirstFrame(probe, [&] { ++runs; });
        probe->show();
        // repaint() paints before it returns, so the delete falls between the paint and the queued
        // action.
        probe->repaint(); // painted, the action is queued behind the paint
        delete probe;
    }
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(runs, 0);
}
