#pragma once

// Hands work done on another thread back to the UI thread.
//
// A worker never posts to the object that asked: that object lives on the UI thread and may
// be deleted between the worker's look at it and its post. The answer goes through the
// application object instead, which outlives every worker that is still allowed to answer,
// and the asker is looked at there, on the UI thread, where nothing can delete it meanwhile.
//
// Once the application object has begun to go (its post routines run first in its
// destructor), every later answer is dropped unposted; so is one sent when there is no
// application object at all. A later application object (made at the same address, say)
// is served again.
#include <QObject>
#include <QPointer>
#include <functional>

namespace UiAnswer {

// Runs `step` on the UI thread on a later turn; from any thread.
void post(std::function<void()> step);

// The same, but `step` runs only if `asker` (an object of the UI thread) is still there then.
void post(const QPointer<QObject> &asker, std::function<void()> step);

// Whether answers posted now would still be delivered (an application object is there and
// has not begun to go). Any thread.
bool open();

// Runs `start` (which hands work to a thread of its own) at once while answers are open,
// and returns true; false, without running it, once they are closed. Work started so is
// seen by the `atClose` handlers: they run after the answers close, never beside a start.
bool startWhileOpen(const std::function<void()> &start);

// Runs `close` each time an application object begins to go, after its answers have closed
// (a pool of workers drained there answers into nothing). Once per handler, at start-up.
void atClose(std::function<void()> close);

} // namespace UiAnswer
