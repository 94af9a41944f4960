/*
 * Builds alert and snack bar requests and passes them to the current presenter; with no presenter
 * they are dropped. The alert builders all end in AlertMessage::show, which fills in the default
 * button text and keeps a list of open alerts that merely inform, so that an identical one is not
 * stacked on top. An entry goes in before the presenter is called and comes out through onClosed,
 * or is discarded once the presenter generation changes. Snack bars bypass that list.
 */
#include "service/alert_message.h"

#include "service/print.h"

#include <vector>

namespace {

// An alert that only tells something, still open.
struct OpenAlert {
    int presenterGeneration;
    // Tells this alert from a later one with the same text, so its onClosed removes its own entry
    // and no other.
    quint64 id;
    AlertType type;
    QString title;
    QString text;
    QString confirmText;
};

// Shared by show() and the onClosed callbacks without a lock, so alerts must be shown and closed
// on one thread.
std::vector<OpenAlert> &openAlerts()
{
    static std::vector<OpenAlert> open;
    return open;
}

// Nothing hangs on it: no action, no field, no second button, nobody waiting for it to close.
bool onlyTells(const AlertRequest &r)
{
    // Refusing requests that carry an onClosed also keeps that slot free: show() puts its own
    // callback there and would otherwise overwrite the caller's.
    return !r.onTap && !r.onNoTap && !r.extraControl && !r.cancelText && !r.onClosed;
}

} // namespace

void AlertMessage::show(QObject *context, AlertRequest request)
{
    // Filled in before the comparison below, so an alert without button text equals one that
    // spells out the default.
    if (request.confirmText.isEmpty())
        request.confirmText = QStringLiteral("বুঝেছি");
    FeedbackPresenter *p = Feedback::presenter();
    if (!p)
        return;
    if (onlyTells(request)) {
        // One outage fails every request a tap started; the worker reads and dismisses its
        // message once, not once per request.
        static quint64 nextId = 0;
        auto &open = openAlerts();
        const int generation = Feedback::presenterGeneration();
        // An alert of a replaced presenter may never report its closing; its entry would suppress
        // the same message from then on.
        std::erase_if(open, [generation](const OpenAlert &a) { return a.presenterGeneration != generation; });
        for (const OpenAlert &a : open) {
            if (a.type == request.type && a.title == request.title && a.text == request.text
                && a.confirmText == request.confirmText) {
                Print::debug(QStringLiteral("Alert already open, not shown again: ") + request.text);
                return;
            }
        }
        const quint64 id = ++nextId;
        // Recorded before showAlert: if the presenter closed the alert at once, an entry added
        // afterwards would stay and swallow later messages.
        open.push_back({generation, id, request.type, request.title, request.text, request.confirmText});
        // Captures the id rather than a position or reference, because entries move as the vector
        // grows and shrinks.
        request.onClosed = [id](const std::optional<QVariant> &) {
            std::erase_if(openAlerts(), [id](const OpenAlert &a) { return a.id == id; });
        };
    }
    p->showAlert(context, request);
}

void AlertMessage::error(QObject *context, const QString &text, const QString &title)
{
    AlertRequest r;
    r.type = AlertType::error;
    r.title = title;
    r.text = text;
    show(context, std::move(r));
}

void AlertMessage::success(QObject *context, const QString &text, std::function<void()> onTap)
{
    AlertRequest r;
    r.type = AlertType::success;
    r.title = QStringLiteral("সম্পন্ন");
    r.text = text;
    // With an action the alert is exempt from the duplicate check; without one, a repeat of an
    // open alert is dropped.
    r.onTap = std::move(onTap);
    show(context, std::move(r));
}

void AlertMessage::warning(const QString &cancelText, const QString &confirmText, QObject *context, const QString &text,
                           const QString &title, std::function<void()> onNoTap, std::function<void()> onTap)
{
    AlertRequest r;
    r.type = AlertType::warning;
    r.title = title;
    r.text = text;
    r.cancelText = cancelText;
    r.confirmText = confirmText;
    r.onNoTap = std::move(onNoTap);
    r.onTap = std::move(onTap);
    show(context, std::move(r));
}

void AlertMessage::info(QObject *extraControl, QObject *context, const QString &text, std::function<void()> onNoTap,
                        std::function<void()> onTap)
{
    AlertRequest r;
    r.type = AlertType::info;
    r.title = QStringLiteral("পিন কোড লিখুন");
    r.text = text;
    r.confirmText = QStringLiteral("সাবমিট");
    // Setting cancelText is enough to exempt the prompt from the duplicate check, even when both
    // handlers are empty.
    r.cancelText = QStringLiteral("বাতিল");
    r.onNoTap = std::move(onNoTap);
    r.onTap = std::move(onTap);
    r.extraControl = extraControl;
    show(context, std::move(r));
}

void AlertMessage::close(QObject *context)
{
    if (auto *p = Feedback::presenter())
        p->closeAlert(context);
}

namespace {
void showBar(QObject *context, AlertType type, const QString &title, const QString &text, bool hideTitle)
{
    if (auto *p = Feedback::presenter())
        p->showSnackBar(context, SnackBarRequest{type, title, text, hideTitle});
}
} // namespace

void SnackBarMessage::success(QObject *context, const QString &text, const QString &title, bool hideTitle)
{
    showBar(context, AlertType::success, title, text, hideTitle);
}

void SnackBarMessage::error(QObject *context, const QString &text, bool hideTitle, const QString &title)
{
    showBar(context, AlertType::error, title, text, hideTitle);
}

void SnackBarMessage::info(QObject *context, const QString &text)
{
    showBar(context, AlertType::info, QStringLiteral("ইনফরমেশন"), text, false);
}

// Fills the request itself, as showBar leaves `plain`, `displayMs` and `queued` at their defaults.
void SnackBarMessage::plain(QObject *context, const QString &text, int displayMs)
{
    if (auto *p = Feedback::presenter()) {
        SnackBarRequest request;
        request.type = AlertType::info;
        request.text = text;
        request.plain = true;
        request.displayMs = displayMs;
        request.queued = true;
        p->showSnackBar(context, request);
    }
}
