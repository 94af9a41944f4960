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
// application object at all.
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

} // namespace UiAnswer
