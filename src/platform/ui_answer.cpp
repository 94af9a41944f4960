#include "platform/ui_answer.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <mutex>
#include <vector>

namespace {

// The application object answers are posted to, and the one whose destructor has begun.
// A post and the start of that destructor are ordered by this lock, so no answer is ever
// posted to an application object that is being destroyed.
struct Gate {
    std::mutex mutex;
    QCoreApplication *watched = nullptr;
    QCoreApplication *going = nullptr;
    std::vector<std::function<void()>> closers;
};

Gate &gate()
{
    static Gate g;
    return g;
}

void applicationGoing()
{
    std::vector<std::function<void()>> closers;
    {
        std::lock_guard lock(gate().mutex);
        gate().going = gate().watched;
        gate().watched = nullptr;
        closers = gate().closers;
    }
    for (const auto &close : closers)
        close();
}

// The application object to post to, or none; called with the gate locked.
QCoreApplication *target()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || app == gate().going)
        return nullptr;
    if (app != gate().watched) {
        gate().watched = app;
        // Run from the application's destructor before it takes anything down.
        qAddPostRoutine(applicationGoing);
        // Forgotten once it is gone: a later application object may be made at its address.
        QObject::connect(app, &QObject::destroyed, [] {
            std::lock_guard lock(gate().mutex);
            gate().going = nullptr;
        });
    }
    return app;
}

} // namespace

namespace UiAnswer {

void post(std::function<void()> step)
{
    std::lock_guard lock(gate().mutex);
    if (QCoreApplication *app = target())
        QMetaObject::invokeMethod(app, std::move(step), Qt::QueuedConnection);
}

void post(const QPointer<QObject> &asker, std::function<void()> step)
{
    post([asker, step = std::move(step)] {
        if (asker)
            step();
    });
}

bool open()
{
    std::lock_guard lock(gate().mutex);
    return target() != nullptr;
}

bool startWhileOpen(const std::function<void()> &start)
{
    std::lock_guard lock(gate().mutex);
    if (!target())
        return false;
    start();
    return true;
}

void atClose(std::function<void()> close)
{
    std::lock_guard lock(gate().mutex);
    gate().closers.push_back(std::move(close));
}

} // namespace UiAnswer
