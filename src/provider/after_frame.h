#pragma once

// Work that waits for the next frame. Widgets paint on demand, so the frame boundary
// here is the next turn of the event loop: actions posted now run once the events
// already waiting (painting included) have been handled. Actions run in the order
// they were posted; one that throws is logged and the others still run. Actions
// posted while the queue runs wait for the turn after.
#include <QObject>
#include <functional>

class AfterFrame
{
public:
    // `context`, when given, must still exist when the action's turn comes; otherwise
    // the action is dropped.
    static void post(std::function<void()> action, QObject *context = nullptr);

    // Runs the actions posted so far (tests, and the event-loop turn itself).
    static void flush();
    static int pendingCount();
};
