#pragma once

#include "service/feedback.h"

#include <functional>

// Modal alerts. `context` is the screen that asks; callers check that it is still on
// display before calling.
class AlertMessage
{
public:
    // Title "দুঃখিত" unless given; one button "বুঝেছি" that closes the alert.
    static void error(QObject *context, const QString &text, const QString &title = QStringLiteral("দুঃখিত"));
    // Title "সম্পন্ন"; one button "বুঝেছি" that runs `onTap` when given, else closes.
    static void success(QObject *context, const QString &text, std::function<void()> onTap = {});
    // Two buttons; `onNoTap` belongs to the cancel button, `onTap` to the confirm button.
    static void warning(const QString &cancelText, const QString &confirmText, QObject *context, const QString &text,
                        const QString &title, std::function<void()> onNoTap = {}, std::function<void()> onTap = {});
    // The PIN prompt: title "পিন কোড লিখুন", buttons "সাবমিট" / "বাতিল", `extraControl` under the text.
    static void info(QObject *extraControl, QObject *context, const QString &text, std::function<void()> onNoTap,
                     std::function<void()> onTap);
    // Closes the alert on display (for actions that want it gone).
    static void close(QObject *context);

    static void show(QObject *context, AlertRequest request);
};

// Transient bars at the bottom of the window, shown for 3500 ms; a new one replaces the old.
class SnackBarMessage
{
public:
    static void success(QObject *context, const QString &text, const QString &title = QStringLiteral("সম্পন্ন"),
                        bool hideTitle = false);
    static void error(QObject *context, const QString &text, bool hideTitle = false,
                      const QString &title = QStringLiteral("কিছু একটা ভুল হয়েছে"));
    static void info(QObject *context, const QString &text);
    // A plain bar holding only `text`, `displayMs` on screen, queued behind the bars
    // before it (the image export's messages, which follow each other).
    static void plain(QObject *context, const QString &text, int displayMs);
};
