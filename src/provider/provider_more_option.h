#pragma once

// The enrolment PIN flow of the account options. Holds no state and never notifies.
//
// The text typed into the PIN dialog carries the PIN and, in its last three characters,
// the seat the user enrols for ("0031157": PIN "0031", seat "157"). The service is sent
// the PIN part with the user's id; when it accepts (200 or 201) the matching enrolment
// form opens with the whole text and reads its seat from it.
//
// The dialog's field and the forms are widgets, so the UI installs their factories
// (MyApp at start-up, or a test).
#include "provider/provider_base.h"

#include <QString>
#include <functional>

class TextController;

class ProviderMoreOption : public ProviderBase
{
    Q_OBJECT
public:
    static inline const QString agentRole = QStringLiteral("agent");
    static inline const QString contributorRole = QStringLiteral("contributor");
    static inline const QString agentPromptText =
        QStringLiteral("কেন্দ্র পরিচালক ফ্যাসিলিটী অ্যাক্সেস করতে পিন কোড লিখুন");
    static inline const QString contributorPromptText =
        QStringLiteral("কন্ট্রিবিউটর ফ্যাসিলিটী অ্যাক্সেস করতে পিন কোড লিখুন");
    static inline const QString pinLabel = QStringLiteral("পিন কোড");
    static inline const QString wrongPinText = QStringLiteral("পিন কোড ভূল হয়েছে");
    static inline const QString failedText = QStringLiteral("Failed to enroll");
    static inline const QString signInAgainText = QStringLiteral("আপনাকে আবার সাইন ইন করতে হবে।");
    static constexpr int pinMaxLength = 16;

    struct Screens {
        // The enrolment forms, made with the whole (trimmed) PIN text.
        std::function<QObject *(const QString &pinText)> contributorForm;
        std::function<QObject *(const QString &pinText)> agentForm;
        // The dialog's PIN field over `controller`; the field takes the controller over.
        std::function<QObject *(TextController *controller)> pinField;
    };
    static void setScreens(Screens screens);
    static const Screens &screens();

    ProviderMoreOption() = default;

    // Shows the PIN dialog over `context` (the more-options screen) and returns at once.
    void enrollAsPollingAgent(QObject *context);
    void enrollAsContributor(QObject *context);

    // Sends the PIN part of `pinText` for `role` ("agent" or "contributor") and, through
    // `context`, opens the form (200, 201) or says why not: the wrong-PIN alert only for
    // the service's own refusal of the PIN (a 4xx status); a refused token (401), or no
    // token stored at all (nothing is sent), asks the user to sign in again; a failing
    // service (5xx, no reply, any other status) is told as a service that cannot be
    // reached. Nothing is shown or opened once `context` has left the screen stack.
    // `done`, when given, runs once the outcome has been handled (tests wait on it).
    void doEnroll(QObject *context, const QString &pinText, const QString &role, std::function<void()> done = {});

    enum class PinAnswer { accepted, wrongPin, signInAgain, serverFailed };
    // What a status of the PIN check means (0: no reply at all).
    static PinAnswer pinAnswer(int status);

    // The text without white space at either end (Unicode blanks and U+FEFF).
    static QString trimPin(const QString &text);
    // Characters are UTF-16 code units here, as the forms count them.
    // Everything but the last three characters; the whole text when it has three or fewer.
    static QString pinPart(const QString &pinText);
    // The last three characters; the whole text when it has fewer.
    static QString seatPart(const QString &pinText);

private:
    void showPrompt(QObject *context, const QString &text, const QString &role);
};
