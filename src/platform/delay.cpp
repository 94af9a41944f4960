/*
 * Runs delayed calls either on real Qt timers or, in manual mode, from a queue that advance()
 * works through by due time. Both modes enter through after(), so callers need not know which is
 * on. The clock and its queue are one process-wide state without a lock. Debounce builds on
 * after(): it leaves superseded calls scheduled and makes them do nothing.
 */
#include "platform/delay.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace Delay {
namespace {

struct Pending {
    std::chrono::milliseconds due;
    quint64 order;
    // Tells "no guard given" from "guard destroyed", since the QPointer is null in both cases.
    bool guarded;
    QPointer<QObject> guard;
    std::function<void()> fn;
};

struct ManualClock {
    bool on = false;
    std::chrono::milliseconds now{0};
    quint64 nextOrder = 0;
    std::vector<Pending> queue;
};

ManualClock &manual()
{
    static ManualClock clock;
    return clock;
}

} // namespace

void after(std::chrono::milliseconds wait, QObject *guard, std::function<void()> fn)
{
    auto &m = manual();
    if (m.on) {
        // A negative wait counts as zero. At now = 100 ms, a wait of 50 falls due at 150 and a
        // wait of -5 at 100.
        m.queue.push_back(Pending{m.now + std::max(wait, std::chrono::milliseconds(0)), m.nextOrder++, guard != nullptr,
                                  QPointer<QObject>(guard), std::move(fn)});
        return;
    }
    QObject *receiver = guard ? guard : QCoreApplication::instance();
    QTimer::singleShot(wait, receiver, std::move(fn));
}

void setManual(bool on)
{
    auto &m = manual();
    m.on = on;
    m.now = std::chrono::milliseconds(0);
    m.queue.clear();
}

bool isManual()
{
    return manual().on;
}

void advance(std::chrono::milliseconds by)
{
    auto &m = manual();
    const auto target = m.now + by;
    for (;;) {
        // Searched afresh each round because a call may add more pauses. Equal due times run in
        // the order they were added.
        auto next = std::min_element(m.queue.begin(), m.queue.end(), [](const Pending &a, const Pending &b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next == m.queue.end() || next->due > target)
            break;
        // Taken out of the queue before it runs: the function may call after(), and a growing
        // vector would invalidate `next`.
        Pending p = std::move(*next);
        m.queue.erase(next);
        // Lets nested waits count from this due time. With advance(100), a call due at 30 that
        // adds a wait of 50 gets it run at 80, in the same advance.
        m.now = p.due;
        if (!p.guarded || p.guard)
            p.fn();
    }
    m.now = target;
}

int pending()
{
    return int(manual().queue.size());
}

} // namespace Delay

Debounce::Debounce(std::chrono::milliseconds wait, std::function<void()> fire, QObject *parent)
    : QObject(parent)
    , m_wait(wait)
    , m_fire(std::move(fire))
{
}

void Debounce::restart()
{
    // Each call captures its own number, and only the latest matches when it fires. After three
    // quick restarts three calls arrive, and the first two return at once.
    const quint64 generation = ++m_generation;
    m_pending = true;
    Delay::after(m_wait, this, [this, generation] {
        if (generation != m_generation)
            return;
        // Cleared before m_fire runs, so a restart() from inside it leaves isPending() true.
        m_pending = false;
        if (m_fire)
            m_fire();
    });
}

void Debounce::cancel()
{
    ++m_generation;
    m_pending = false;
}
