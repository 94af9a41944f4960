/*
 * Turns feedback requests into entries on a navigator's screen stack or messages in its snack-bar
 * area. Alerts and snack bars first pass through stillShown, which turns them away when the
 * navigator is gone or the asking screen has left the stack. Callbacks supplied with an alert run
 * through runSafely, so a throwing one ends in the log. Requests reach an object of this class
 * only after install, and its destructor withdraws it again.
 */
#include "widget/window_feedback.h"

#include "service/navigation.h"
#include "service/print.h"
#include "widget/alert_dialog.h"
#include "widget/navigator_view.h"
#include "widget/snack_bar.h"

namespace {

// Exceptions stop here because the callbacks are run from signal handlers and stack callbacks, and
// Qt doesn't support throwing through signal delivery. An empty function would be logged as a
// failure too, so callers test for one first.
void runSafely(const std::function<void()> &fn, const char *what)
{
    try {
        fn();
    } catch (const std::exception &e) {
        Print::throttled(QString::fromLatin1(what) + QStringLiteral(" failed: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        Print::throttled(QString::fromLatin1(what) + QStringLiteral(" failed"));
    }
}

} // namespace

WindowFeedback::WindowFeedback(NavigatorView *navigator, QObject *parent) : QObject(parent), m_navigator(navigator) {}

WindowFeedback::~WindowFeedback()
{
    // Another presenter may have been installed since; clearing unconditionally would remove that
    // one.
    if (Feedback::presenter() == this)
        Feedback::setPresenter(nullptr);
}

void WindowFeedback::install()
{
    Feedback::setPresenter(this);
}

bool WindowFeedback::stillShown(QObject *context, const char *what) const
{
    // The QPointer turns null once the navigator is destroyed, so even a message without a context
    // is refused then.
    if (!m_navigator)
        return false;
    // No context: a message of the window itself.
    if (context && !m_navigator->stack()->contains(context)) {
        Print::debug(QStringLiteral("Dropped a ") + QLatin1String(what) + QStringLiteral(" of a screen that is gone"));
        return false;
    }
    return true;
}

void WindowFeedback::showAlert(QObject *context, const AlertRequest &request)
{
    if (!stillShown(context, "message")) {
        // Dropped: as far as anyone waiting is concerned, it has closed.
        if (request.onClosed)
            runSafely([&] { request.onClosed(std::nullopt); }, "Alert result");
        return;
    }
    ScreenStack *stack = m_navigator->stack();
    auto *dialog = new AlertDialog(request);
    // Turns null when the dialog is destroyed, so a late tap doesn't hand the stack a dangling
    // pointer.
    QPointer<AlertDialog> guard(dialog);
    // Copied because the handlers run after this call returns, when the referenced request may no
    // longer exist.
    auto onTap = request.onTap;
    auto onNoTap = request.onNoTap;
    // A button with an action runs it (the action closes the alert when it wants);
    // a button without one closes the alert.
    connect(dialog, &AlertDialog::confirmed, dialog, [stack, guard, onTap] {
        if (onTap)
            runSafely(onTap, "Alert action");
        else if (guard)
            stack->remove(guard);
    });
    connect(dialog, &AlertDialog::cancelled, dialog, [stack, guard, onNoTap] {
        if (onNoTap)
            runSafely(onNoTap, "Alert action");
        else if (guard)
            stack->remove(guard);
    });
    auto onClosed = request.onClosed;
    stack->push(dialog, RouteKind::dialog, [onClosed](const RouteResult &result) {
        if (onClosed)
            runSafely([&] { onClosed(result); }, "Alert result");
    });
}

void WindowFeedback::showSnackBar(QObject *context, const SnackBarRequest &request)
{
    if (!stillShown(context, "message"))
        return;
    m_navigator->snackBars()->show(request);
}

void WindowFeedback::closeAlert(QObject *)
{
    if (!m_navigator)
        return;
    ScreenStack *stack = m_navigator->stack();
    // The topmost alert, also when a sheet was opened above it.
    const QList<QObject *> entries = stack->entries();
    // The context is ignored: the search runs from the last entry down and stops after removing
    // one alert, so alerts beneath it stay open.
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        if (qobject_cast<AlertDialog *>(*it)) {
            stack->remove(*it);
            return;
        }
    }
}

AlertDialog *WindowFeedback::currentAlert() const
{
    if (!m_navigator)
        return nullptr;
    const QList<QObject *> entries = m_navigator->stack()->entries();
    for (auto it = entries.crbegin(); it != entries.crend(); ++it)
        if (auto *d = qobject_cast<AlertDialog *>(*it))
            return d;
    return nullptr;
}
