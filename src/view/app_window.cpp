/*
 * Assembles the window from a screen stack, the navigator that shows it and the feedback
 * presenter, and keeps that stack registered as the current one.
 */
#include "view/app_window.h"

#include "service/navigation.h"
#include "widget/navigator_view.h"
#include "widget/window_feedback.h"

#include <QLocale>
#include <QVBoxLayout>

AppWindow::AppWindow(QWidget *firstScreen, QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Velmora"));
    setLocale(QLocale(QLocale::Bengali, QLocale::Bangladesh));
    setMinimumSize(360, 480);
    m_stack = new ScreenStack(this);
    ScreenStack::setCurrent(m_stack);
    m_navigator = new NavigatorView(m_stack, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_navigator);
    m_feedback = new WindowFeedback(m_navigator, this);
    m_feedback->install();
    // Pushed last, when the navigator and the presenter already exist.
    if (firstScreen)
        m_stack->push(firstScreen);
}

AppWindow::~AppWindow()
{
    // Cleared only if still ours, so a stack registered later by another window stays current.
    if (ScreenStack::current() == m_stack)
        ScreenStack::setCurrent(nullptr);
    // The pages go before the navigator that shows them.
    delete m_feedback;
    m_feedback = nullptr;
    delete m_stack;
    m_stack = nullptr;
}
