/*
 * Turns a phone number or a web address into a URL, hands it to UrlLauncher and reports failures
 * as snack bars and debug lines. WhatsApp and SMS first show a notice and then share
 * launchAfterPause, which does its work after the caller has returned; the browser launches at
 * once, inside the call. contactOptions ties the three contact actions to one number and leaves
 * the screen to be given when an action runs.
 */
#include "service/contact_actions.h"

#include "config/settings.h"
#include "platform/delay.h"
#include "platform/url_launcher.h"
#include "service/alert_message.h"
#include "service/navigation.h"
#include "service/print.h"

#include <QPointer>
#include <QRegularExpression>
#include <exception>
#include <memory>

namespace {

using namespace std::chrono_literals;
constexpr auto kPauseBeforeLaunch = 300ms;

// The application's own failures read "Exception: <message>", like every message that
// appends an error.
struct LaunchFailure : std::exception {
    // Members are initialised in the order they are declared, so `message` must stay above
    // `bytes`, which is made from it. The bytes are kept because what() returns a pointer into
    // them.
    explicit LaunchFailure(QString m) : message(std::move(m)), bytes(message.toUtf8()) {}
    const char *what() const noexcept override { return bytes.constData(); }
    QString message;
    QByteArray bytes;
};

QString errorText(const std::exception &e)
{
    // Just LaunchFailure gets the prefix here. Other exceptions pass unchanged, so the
    // invalid-address error in openInExternalBrowser brings its own "FormatException: ".
    if (auto *own = dynamic_cast<const LaunchFailure *>(&e))
        return QStringLiteral("Exception: ") + own->message;
    return QString::fromUtf8(e.what());
}

const QString kCouldNotRun = QStringLiteral("চালানো যায়নি");

// Asks the platform, launches, and reports the three ways it can go wrong. `what` names
// the action in the messages ("WhatsApp for", "SMS to"), `errorPrefix` the debug line
// of a platform failure.
void launchAfterPause(QObject *context, const QUrl &url, const QString &number, const QString &what,
                      const QString &errorPrefix)
{
    // The screen may be destroyed during the pause; the QPointer then reads null instead of
    // dangling. The other values are captured by copy because the arguments are gone by the time
    // the lambda runs.
    QPointer<QObject> screen(context);
    Delay::after(kPauseBeforeLaunch, nullptr, [screen, url, number, what, errorPrefix] {
        auto fail = [&] {
            if (isDisplayed(screen))
                SnackBarMessage::error(screen, kCouldNotRun + QStringLiteral(" ") + what + QStringLiteral(" ") + number);
        };
        // The caller has long returned, so no exception may leave the lambda: each one ends as a
        // debug line and a call of fail().
        try {
            auto &launcher = UrlLauncher::instance();
            if (!launcher.canLaunch(url)) {
                Print::debug(QStringLiteral("Cannot launch ") + what + QStringLiteral(" ") + number);
                fail();
                return;
            }
            if (!launcher.launch(url)) {
                Print::debug(QStringLiteral("Failed to launch ") + what + QStringLiteral(" ") + number);
                fail();
            }
        } catch (const std::exception &e) {
            Print::debug(errorPrefix + QString::fromUtf8(e.what()));
            fail();
        } catch (...) {
            Print::debug(errorPrefix + QStringLiteral("unknown error"));
            fail();
        }
    });
}

} // namespace

QString normalizeWhatsAppNumber(const QString &number)
{
    static const QRegularExpression notDigitOrPlus(QStringLiteral("[^\\d+]"));
    // Without Unicode properties \d is 0-9 only, so the address holds ASCII digits alone.
    QString cleaned = number;
    // A "+" is kept wherever it stands, not only in front; blanks, dashes and brackets go.
    cleaned.remove(notDigitOrPlus);
    if (cleaned.startsWith(u'+'))
        return cleaned;
    // Both local forms end alike: "01700000000" gets "+88" and "1700000000" gets "+880", each
    // giving "+8801700000000".
    if (cleaned.startsWith(QStringLiteral("01")))
        return QStringLiteral("+88") + cleaned;
    if (cleaned.startsWith(u'1'))
        return QStringLiteral("+880") + cleaned;
    // Digits that already begin with "880" pass without a "+", and a text with no digit or "+"
    // comes out empty.
    return cleaned;
}

QUrl whatsAppAddress(const QString &number)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(Settings::instance().whatsAppHost);
    // The normalised number holds only digits and "+", so it cannot add a further path segment or
    // a query.
    url.setPath(QStringLiteral("/") + normalizeWhatsAppNumber(number));
    return url;
}

QUrl smsAddress(const QString &number)
{
    QUrl url;
    url.setScheme(QStringLiteral("sms"));
    // Decoded mode: "?", "#", "%" and blanks in the number are encoded, so a number can
    // never add a query (a message body, more recipients) to the address.
    url.setPath(number, QUrl::DecodedMode);
    return url;
}

void openInExternalBrowser(QObject *context, const QString &address)
{
    QPointer<QObject> screen(context);
    Print::debug(QStringLiteral("Opening: ") + address);
    try {
        // Strict mode refuses a malformed address where the default mode would try to correct it.
        const QUrl url(address, QUrl::StrictMode);
        if (!url.isValid())
            throw std::runtime_error(QString(QStringLiteral("FormatException: ") + url.errorString()).toStdString());
        // A text such as "page.html" is a valid relative URL, so isValid() lets it through and the
        // scheme needs a check of its own.
        if (url.scheme().isEmpty()) {
            SnackBarMessage::error(context, kCouldNotRun + QStringLiteral(" ") + address + QStringLiteral(". ")
                                                + QStringLiteral("URL Scheme সমর্থিত নয় বা পাওয়া যায়নি।"));
            // Caught below in this same function, so a missing scheme shows the message above and
            // then, if the screen is displayed, a second one with this text. A refused launch
            // takes the same path.
            throw LaunchFailure(QStringLiteral("Invalid URL: missing scheme (http/https)."));
        }
        if (!UrlLauncher::instance().launch(url)) {
            if (isDisplayed(screen))
                SnackBarMessage::error(screen, kCouldNotRun + QStringLiteral(" ") + address + QStringLiteral(". ")
                                                   + QStringLiteral("ওপেন করতে ব্যর্থ হয়েছে।"));
            throw LaunchFailure(QStringLiteral("Could not launch ") + address
                                + QStringLiteral(". Failed to initiate launch."));
        }
    } catch (const std::exception &e) {
        // The single end of every standard exception above: the text goes to the screen if it is
        // still displayed and to the debug output in either case, and the caller sees a normal
        // return.
        const QString text = errorText(e);
        if (isDisplayed(screen))
            SnackBarMessage::error(screen, kCouldNotRun + QStringLiteral(" ") + address + QStringLiteral(". ") + text);
        Print::debug(QStringLiteral("Launch failed: ") + text);
    } catch (...) {
        if (isDisplayed(screen))
            SnackBarMessage::error(screen, kCouldNotRun + QStringLiteral(" ") + address + QStringLiteral(". ")
                                               + QStringLiteral("unknown error"));
        Print::debug(QStringLiteral("Launch failed: unknown error"));
    }
}

void openWhatsApp(QObject *context, const QString &number)
{
    if (isDisplayed(context))
        SnackBarMessage::info(context, QStringLiteral("হোয়াটস্যাপ ওপেন করা হচ্ছে..."));
    // The URL carries the normalised number, while the failure messages show the number as it was
    // given.
    launchAfterPause(context, whatsAppAddress(number), number, QStringLiteral("WhatsApp for"),
                     QStringLiteral("Error launching WhatsApp: "));
}

void sendSMS(QObject *context, const QString &number)
{
    if (isDisplayed(context))
        SnackBarMessage::info(context, QStringLiteral("এসএমএস ওপেন করা হচ্ছে") + QStringLiteral(" ") + number
                                           + QStringLiteral("..."));
    launchAfterPause(context, smsAddress(number), number, QStringLiteral("SMS to"),
                     QStringLiteral("Error launching SMS: "));
}

void makePhoneCall(QObject *context, const QString &number)
{
    // The notice is all there is: the app places no calls.
    SnackBarMessage::info(context, QStringLiteral("কল করা হচ্ছে") + QStringLiteral(" ") + number + QStringLiteral(" ..."));
}

QString contactSheetHeading(const QString &name)
{
    return QStringLiteral("Contact ") + name;
}

std::vector<ContactOption> contactOptions(const QString &number)
{
    // Each action holds its own copy of the number, so the list may outlive the argument. The
    // order here is the order of the rows on the sheet.
    return {
        {QStringLiteral("phone"), 0xFF4CAF50u, QStringLiteral("Phone Call"), QStringLiteral("Direct call to mobile"),
         [number](QObject *context) { makePhoneCall(context, number); }},
        {QStringLiteral("message"), 0xFF2196F3u, QStringLiteral("SMS Message"), QStringLiteral("Send text message"),
         [number](QObject *context) { sendSMS(context, number); }},
        {QStringLiteral("chat"), 0xFF4CAF50u, QStringLiteral("WhatsApp"), QStringLiteral("Open in WhatsApp"),
         [number](QObject *context) { openWhatsApp(context, number); }},
    };
}
