#include "service/alert_message.h"

void AlertMessage::show(QObject *context, AlertRequest request)
{
    if (request.confirmText.isEmpty())
        request.confirmText = QStringLiteral("বুঝেছি");
    if (auto *p = Feedback::presenter())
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
