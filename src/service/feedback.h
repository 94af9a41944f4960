#pragma once

// Alerts and snack bars as requests. The core raises them through AlertMessage and
// SnackBarMessage; whoever presents them (the window's presenter, or a recorder in
// tests) is installed here. The "while the screen is displayed" rule stays with the
// callers: they pass their screen as `context` and check it before raising.
#include "constant/enums.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

struct AlertRequest {
    AlertType type = AlertType::error;
    QString title;
    QString text;
    QString confirmText;                // "বুঝেছি" unless the caller chose another
    std::optional<QString> cancelText;  // the cancel button is shown only when given
    std::function<void()> onTap;        // confirm action; none: the button closes the alert
    std::function<void()> onNoTap;      // cancel action; none: the button closes the alert
    QPointer<QObject> extraControl;     // a widget shown under the text (the PIN field)
    // Runs when the alert has closed, with the value it was closed with (none when a
    // default button closed it).
    std::function<void(const std::optional<QVariant> &)> onClosed;
};

struct SnackBarRequest {
    AlertType type = AlertType::info;
    QString title;
    QString text;
    bool hideTitle = false;
    // A plain bar: the text alone on the neutral dark ground, whatever the type.
    bool plain = false;
    // Time on screen; 0 keeps the bar's usual time.
    int displayMs = 0;
    // Waits behind the bar on screen (and any already waiting) instead of replacing it.
    bool queued = false;
    // What the bar shows: title + ": " + text, or the text alone.
    QString shownText() const { return hideTitle || plain ? text : title + QStringLiteral(": ") + text; }
};

class FeedbackPresenter
{
public:
    virtual ~FeedbackPresenter() = default;
    virtual void showAlert(QObject *context, const AlertRequest &request) = 0;
    virtual void showSnackBar(QObject *context, const SnackBarRequest &request) = 0;
    // Closes the alert currently shown (actions that want the alert gone call this).
    virtual void closeAlert(QObject *context) = 0;
};

namespace Feedback {
// The presenter in force (none: messages are dropped). Not owned.
void setPresenter(FeedbackPresenter *presenter);
FeedbackPresenter *presenter();
// Changes at every setPresenter(): what an earlier presenter showed is not on display now.
int presenterGeneration();
} // namespace Feedback

// Keeps every request in order; tests install it to see what was raised.
class RecordingFeedback : public FeedbackPresenter
{
public:
    RecordingFeedback() { Feedback::setPresenter(this); }
    ~RecordingFeedback() override
    {
        if (Feedback::presenter() == this)
            Feedback::setPresenter(nullptr);
    }
    void showAlert(QObject *, const AlertRequest &request) override
    {
        alerts.push_back(request);
        // Read and dismissed at once, unless the test keeps alerts open (to see that an
        // identical one is not stacked on an open one).
        if (!keepAlertsOpen && request.onClosed)
            request.onClosed(std::nullopt);
    }
    void showSnackBar(QObject *, const SnackBarRequest &request) override { snackBars.push_back(request); }
    void closeAlert(QObject *) override { ++closedAlerts; }
    // The user dismisses recorded alert `index` (kept open so far).
    void dismiss(size_t index)
    {
        if (index < alerts.size() && alerts[index].onClosed)
            std::exchange(alerts[index].onClosed, {})(std::nullopt);
    }

    std::vector<AlertRequest> alerts;
    std::vector<SnackBarRequest> snackBars;
    int closedAlerts = 0;
    bool keepAlertsOpen = false;
};
