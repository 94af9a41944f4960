#pragma once

// The area of a result page that shows one thing at a time (the loading placeholder,
// the list, the empty placeholder). Replacing the content hides the old one at once and
// deletes it later, so a control inside it may safely be the cause of the change.
#include <QPointer>
#include <QWidget>
#include <functional>

class QScrollArea;

class PageBody : public QWidget
{
    Q_OBJECT
public:
    explicit PageBody(QWidget *parent = nullptr);

    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    // A vertically scrolling area around `content` (no frame, no sideways scrolling).
    static QScrollArea *scrolling(QWidget *content);

private:
    QPointer<QWidget> m_content;
};

// Reports a failed result load that the download did not already show (a reply that
// could not be read), while `context` is on display.
struct ResultLoadOutcome;
void reportResultLoadFailure(QObject *context, const ResultLoadOutcome &outcome);

// What a result page shows when a load failed and it has nothing to show: the failure
// and a button that runs `retry` (only while `page` exists).
QWidget *resultFailureView(QObject *page, std::function<void()> retry);
// Runs `retry` once, while `page` exists, when the service is next seen answering. One
// retry waits per page; a later call replaces it. The result loads report a failure as the
// request fails, so no return of the service can fall in between.
void retryWhenServiceBack(QObject *page, std::function<void()> retry);
// The page's load succeeded some other way (its retry button): nothing waits any more.
void dropRetryWhenServiceBack(QObject *page);
