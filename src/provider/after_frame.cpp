/*
 * Queues posted actions in one process-wide list and runs them as a batch from a single zero-delay
 * timer. The scheduled flag stops further posts from starting more timers until a flush clears it.
 * Nothing locks the list, so posts and flushes must share a thread.
 */
#include "provider/after_frame.h"

#include "service/print.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <exception>
#include <vector>

namespace {

struct Pending {
    std::function<void()> action;
    QPointer<QObject> context;
    // Tells an action posted without a context from one whose context has died, since the pointer
    // is null in both cases.
    bool hasContext = false;
};

struct Queue {
    std::vector<Pending> actions;
    bool scheduled = false;
};

Queue &queue()
{
    static Queue q;
    return q;
}

} // namespace

void AfterFrame::post(std::function<void()> action, QObject *context)
{
    if (!action)
        return;
    Queue &q = queue();
    q.actions.push_back(Pending{std::move(action), context, context != nullptr});
    // With no application object the action just waits for a direct flush or a later post that can
    // schedule one.
    if (!q.scheduled && QCoreApplication::instance()) {
        q.scheduled = true;
        QTimer::singleShot(0, QCoreApplication::instance(), [] { AfterFrame::flush(); });
    }
}

void AfterFrame::flush()
{
    Queue &q = queue();
    q.scheduled = false;
    std::vector<Pending> batch;
    // Taking the list first keeps this loop's vector untouched when an action posts again.
    batch.swap(q.actions);
    for (Pending &p : batch) {
        if (p.hasContext && !p.context)
            continue;
        try {
            p.action();
        } catch (const std::exception &e) {
            Print::throttled(QStringLiteral("After-frame action failed: ") + QString::fromUtf8(e.what()));
        } catch (...) {
            Print::throttled(QStringLiteral("After-frame action failed: unknown error"));
        }
    }
}

int AfterFrame::pendingCount()
{
    return int(queue().actions.size());
}
