#pragma once

// What the two enrolment forms share: the user's id, the seat that the PIN names, the
// prefilled name, e-mail and phone, the loading and submitting flags and the seat's
// options (areas or vote centres) from the service. The forms (EnrollAsContributor,
// EnrollAsPollingAgent) show a state and forward taps; each state adds its own choice and
// submission.
//
// Screen rules: after a wait, a state writes and shows nothing once its screen (the
// `context` it was given) has left the screen stack, and nothing at all once the state
// itself is gone.
#include "model/voter_data_status_model.h"
#include "provider/provider_base.h"
#include "service/text_controller.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

class EnrollFormState : public ProviderBase
{
    Q_OBJECT
public:
    static inline const QString successText = QStringLiteral("এনরোলমেন্ট সফলভাবে জমা দেওয়া হয়েছে");
    static inline const QString nameMissingText = QStringLiteral("পুরো নাম");
    static inline const QString errorPrefix = QStringLiteral("কোথাও একটা ভুল হচ্ছে: ");
    // An enrolment the service did not take, when the API client has not said so itself.
    static inline const QString notTakenText = QStringLiteral("এনরোলমেন্ট জমা হলো না। একটু পরে আবার চেষ্টা করুন।");
    static inline const QString unknownSeatName = QStringLiteral("Unknown");
    // The plain snack bars of the two checks stay this long.
    static constexpr int checkMessageMs = 4000;

    const QString &pin() const { return m_pin; }
    qint64 userId() const { return m_userId; }
    bool isLoading() const { return m_isLoading; }
    bool isSubmitting() const { return m_isSubmitting; }
    TextController &constituencyController() { return m_constituency; }
    TextController &nameController() { return m_name; }
    TextController &emailController() { return m_email; }
    TextController &phoneController() { return m_phone; }
    const std::vector<VoterDataStatusModel> &constituencies() const { return m_constituencies; }
    const std::optional<VoterDataStatusModel> &selectedConstituency() const { return m_selectedConstituency; }
    // The drop-down's options: one per non-empty name, the first of each, ordered by name.
    const std::vector<nlohmann::json> &options() const { return m_options; }

    // The preparation, once per opening, after the form's first frame: user id, prefills,
    // the seat, and the options of the seat. `done` runs when it has ended (also when the
    // form closed during the wait).
    void initiate(QObject *context, std::function<void()> done = {});

    // The name of an option: a text as it is, a whole number in its decimal digits, other
    // values in their JSON form; empty when missing or null.
    static QString nameOf(const nlohmann::json &option, const char *key);
    // The options from a reply list: objects with a non-empty name, the first of each
    // name, ordered by the name's UTF-16 code units.
    static std::vector<nlohmann::json> buildOptions(const nlohmann::json &reply, const char *key);
    // The seat of `pin`'s suffix in `seats`, or the stand-in record with "Unknown" names.
    static VoterDataStatusModel seatFor(const QString &suffix, const std::vector<VoterDataStatusModel> &seats);

protected:
    EnrollFormState(QString pin, QString optionsPath, const char *nameKey, QObject *parent);

    // Steps 1 and 2 of a submission passed: the flag goes up, `body` is sent, and the
    // outcome is shown through `context`; the flag comes down while the form is shown.
    // The status decides: 200 or 201 is an enrolment made, whatever the body holds (the
    // success alert); anything else, a reply or none, is told once.
    void send(QObject *context, const QString &path, const nlohmann::ordered_json &body,
              std::function<void()> done);
    // A check failed: the plain bar with `text`, while the form is shown.
    static void refuse(QObject *context, const QString &text);
    // A submission: the chosen option must hold a non-null `choiceKey` (else the bar
    // `choiceMissing`) and the name must not be blank (else nameMissingText); then `body()`
    // is sent once to `path`. `done` runs when the attempt has ended (at once after a
    // failed check).
    void submit(QObject *context, const std::optional<nlohmann::json> &choice, const char *choiceKey,
                const QString &choiceMissing, const QString &path,
                const std::function<nlohmann::ordered_json()> &body, std::function<void()> done);

    QString m_pin;
    QString m_optionsPath;
    const char *m_nameKey;
    qint64 m_userId = 0;
    bool m_isLoading = true;
    bool m_isSubmitting = false;
    TextController m_constituency;
    TextController m_name;
    TextController m_email;
    TextController m_phone;
    std::vector<VoterDataStatusModel> m_constituencies;
    std::optional<VoterDataStatusModel> m_selectedConstituency;
    std::vector<nlohmann::json> m_options;
    bool m_started = false;
};
