#include "widget/run_after_first_frame.h"

#include "service/print.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

// Watches the widget for its first paint, then hands the action to the event loop and
// goes away. A child of the widget, so it dies with it.
class FirstFrameWatch : public QObject
{
public:
    FirstFrameWatch(QWidget *widget, std::function<void()> action)
        : QObject(widget), m_widget(widget), m_action(std::move(action))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget && event->type() == QEvent::Paint && !m_fired) {
            m_fired = true;
            m_widget->removeEventFilter(this);
            QPointer<QWidget> guard(m_widget);
            auto action = std::move(m_action);
            // After the paint has finished: the frame is on screen before the work starts.
            QTimer::singleShot(0, m_widget, [guard, action] {
                if (guard && action)
                    Print::guarded("After first frame", action);
            });
            deleteLater();
        }
        return false;
    }

private:
    QWidget *m_widget;
    std::function<void()> m_action;
    bool m_fired = false;
};

} // namespace

void runAfterFirstFrame(QWidget *widget, std::function<void()> action)
{
    if (!widget || !action)
        return;
    new FirstFrameWatch(widget, std::move(action));
}
