#include "platform/ui_answer.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <mutex>

namespace {

// The application object answers are posted to, and the one whose destructor has begun.
// A post and the start of that destructor are ordered by this lock, so no answer is ever
// posted to an application object that is being destroyed.
struct Gate {
    std::mutex mutex;
    QCoreApplication *watched = nullptr;
    QCoreApplication *going = nullptr;
};

Gate &gate()
{
    static Gate g;
    return g;
}

void applicationGoing()
{
    std::lock_guard lock(gate().mutex);
    gate().going = gate().watched;
    gate().watched = nullptr;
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

} // namespace UiAnswer
