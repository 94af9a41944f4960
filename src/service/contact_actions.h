#pragma once

// Launchers of the system browser, SMS and the messaging service's chat, and the
// notice-only phone call. Each takes the screen that asks as `context`; its messages are
// raised only while that screen is displayed (isDisplayed), except the phone-call notice
// and the browser's first word on a missing scheme. None of them fails towards its
// caller: every failure ends as an error snack bar.
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <vector>

void openInExternalBrowser(QObject *context, const QString &address);
void openWhatsApp(QObject *context, const QString &number);
void sendSMS(QObject *context, const QString &number);
// Shows "কল করা হচ্ছে <number> ..." and places no call.
void makePhoneCall(QObject *context, const QString &number);

// The chat number: everything but digits and "+" removed; "01…" gets "+88" in front,
// "1…" gets "+880", anything else stays as it is.
QString normalizeWhatsAppNumber(const QString &number);
// https://<whatsAppHost>/<normalised number>
QUrl whatsAppAddress(const QString &number);
// sms:<number>, the number kept as given and percent-encoded in the address.
QUrl smsAddress(const QString &number);

// The rows of the contact sheet, top to bottom (the "Cancel" button is the sheet's own).
struct ContactOption {
    QString icon;   // Material icon name
    quint32 color;  // 0xAARRGGBB
    QString title;
    QString subtitle;
    // Runs the action for the number with the screen that opened the sheet.
    std::function<void(QObject *context)> run;
};
std::vector<ContactOption> contactOptions(const QString &number);
QString contactSheetHeading(const QString &name);
