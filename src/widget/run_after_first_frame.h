#pragma once

// Starts a screen's work once the screen has been drawn: `action` runs once, on the UI
// thread, right after the first paint of `widget` has finished (in the next turn of the
// event loop), so that the first frame shows the screen as it was made (its loading
// view) and nothing is asked for before it. When the widget is destroyed first, the
// action never runs.
//
//   runAfterFirstFrame(this, [this] { m_state->loadPollingAgents(); });
#include <functional>

class QWidget;

void runAfterFirstFrame(QWidget *widget, std::function<void()> action);
