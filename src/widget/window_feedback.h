#pragma once

// Presents the core's alert and snack-bar requests in a window: alerts as dialogs on
// the screen stack, snack bars in the navigator's message area. A request whose
// screen is no longer displayed is dropped: there is nobody left to read it.
#include "service/feedback.h"

#include <QObject>
#include <QPointer>

class AlertDialog;
class NavigatorView;

class WindowFeedback : public QObject, public FeedbackPresenter
{
    Q_OBJECT
public:
    explicit WindowFeedback(NavigatorView *navigator, QObject *parent = nullptr);
    ~WindowFeedback() override;

    // Makes this the presenter in force.
    void install();

    void showAlert(QObject *context, const AlertRequest &request) override;
    void showSnackBar(QObject *context, const SnackBarRequest &request) override;
    void closeAlert(QObject *context) override;

    // The alert on top, or null.
    AlertDialog *currentAlert() const;

private:
    bool stillShown(QObject *context, const char *what) const;

    QPointer<NavigatorView> m_navigator;
};
