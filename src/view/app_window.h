#pragma once

// The application window: the one screen stack shown through the navigator, with the
// alert and snack-bar presenter installed for the window's lifetime.
#include <QWidget>

class NavigatorView;
class ScreenStack;
class WindowFeedback;

class AppWindow : public QWidget
{
    Q_OBJECT
public:
    // `firstScreen`, when given, becomes the only screen on the stack.
    explicit AppWindow(QWidget *firstScreen = nullptr, QWidget *parent = nullptr);
    ~AppWindow() override;

    ScreenStack *stack() const { return m_stack; }
    NavigatorView *navigator() const { return m_navigator; }
    WindowFeedback *feedback() const { return m_feedback; }

private:
    ScreenStack *m_stack;
    NavigatorView *m_navigator;
    WindowFeedback *m_feedback;
};
