#pragma once

// What the voter details screen (VoterDetails) holds and decides, without widgets: the
// voter's full record loaded from "/api/voter/enc/<id>", the twelve edit texts, the ten
// answers resolved against their lists, the date of birth and its picker, the save body,
// the judgement of the save reply and the rewrite of the centre row.
//
// The screen shows the texts through their controllers, forwards taps (save, party,
// date of birth) and rebuilds on `changed`.
//
// Saving. A save counts as done only when the service answers 200 or 201 with a JSON
// object that carries no "status": then the centre row is rewritten and the success alert
// follows (or, when the row could not be rewritten, an alert that says so). A reply with
// a "status" shows the service's "error" and request id; anything else (no reply, a body
// that is not JSON, a refusal without "status", an array) shows the failure alert. In
// neither case is the centre row touched. One save runs at a time; a save asked for while
// another runs is ignored. A failure the client has told already (no answer at all) gets
// no second alert; a refusal keeps the client's snack bar and our alert.
//
// A record that cannot be loaded (the service does not answer, no network, a record that
// cannot be read) never leaves the screen waiting: it shows the voter's row as the
// centre's roll on this computer holds it, read-only, and asks for the record again once
// the service answers (or when the worker asks). Such a row is never sent as a save: it
// lacks the survey answers, phones and addresses the service holds, which a save would
// wipe; saving then says why it cannot.
#include "api/encrypted_data.h"
#include "api/http.h"
#include "model/voter_detail_model.h"
#include "model/voter_model.h"
#include "service/text_controller.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

class VoterDatabase;

class VoterDetailsState : public QObject
{
    Q_OBJECT
public:
    static inline const QString loadPathPrefix = QStringLiteral("/api/voter/enc/");
    static inline const QString savePathPrefix = QStringLiteral("/api/voter/");
    static inline const QString savedText = QStringLiteral("ব্যক্তির তথ্য সফলভাবে সংরক্ষণ করা হয়েছে।");
    static inline const QString saveFailedText = QStringLiteral("ব্যক্তির তথ্য সংরক্ষণ করতে ব্যর্থ হয়েছে।");
    // The service kept the change but this computer's copy of the centre did not.
    static inline const QString localUpdateFailedText =
        QStringLiteral("ব্যক্তির তথ্য সার্ভারে সংরক্ষণ করা হয়েছে, কিন্তু এই কম্পিউটারের ভোটার তালিকায় হালনাগাদ করা যায়নি।");
    static inline const QString requestIdPrefix = QStringLiteral("Request ID: ");
    // A record the reader refuses (a reply of `{}`, say): the download's alert with our reason.
    static inline const QString unreadableRecordText =
        QStringLiteral("Failed to load data: সার্ভার থেকে আসা ভোটারের তথ্য অসম্পূর্ণ, তাই দেখানো যাচ্ছে না। পরে আবার চেষ্টা করুন।");
    // Above the centre's stored row, shown when the record could not be loaded.
    static inline const QString storedRowText =
        QStringLiteral("সার্ভার থেকে ভোটারের পূর্ণ তথ্য আনা যায়নি। এই কম্পিউটারে রাখা তথ্য দেখানো হচ্ছে; "
                       "সার্ভারে সংযোগ হলে নিজে থেকেই আবার আনা হবে।");
    // A save asked for while only the stored row is shown and the service is there.
    static inline const QString storedRowNotSavedText =
        QStringLiteral("ভোটারের পূর্ণ তথ্য সার্ভার থেকে আনা যায়নি, তাই এখন সংরক্ষণ করা যাবে না। একটু পরে আবার চেষ্টা করুন।");
    // The date of birth offered when the stored one cannot be read: 18 years of 365 days.
    static constexpr qint64 fallbackAgeDays = 6570;
    static constexpr int youngestAgeYears = 13;

    using Row = nlohmann::ordered_json;
    // A resolved answer: none when nothing was stored; a null row when the stored text
    // matched no row of its list (sent back as null); else the list's own row.
    using Selection = std::optional<const Row *>;

    // The record download; `receiver` bounds `done`.
    using Downloader = std::function<void(QObject *context, const QString &path, QObject *receiver, ApiDataCallback done)>;
    // The save request; `receiver` bounds `done`.
    using Poster = std::function<void(QObject *context, const QString &path, const nlohmann::ordered_json &body,
                                      QObject *receiver, Http::ResponseCallback done)>;

    enum class SaveOutcome {
        saved,   // 200/201 with an object without "status"
        refused, // an object with a "status": the service's error and request id are shown
        failed,  // anything else
    };
    struct SaveVerdict {
        SaveOutcome outcome = SaveOutcome::failed;
        QString title; // refused: the alert's title
        QString text;  // refused: "Request ID: ..."
    };

    // The list row the screen was opened with and the centre's open database.
    VoterDetailsState(VoterModel voter, std::shared_ptr<VoterDatabase> voterDatabase, QObject *parent = nullptr);
    ~VoterDetailsState() override;

    // The screen that asks: it gets the download's alerts, and ours while it is displayed.
    void setContext(QObject *context) { m_context = context; }
    void setDownloader(Downloader downloader);
    void setPoster(Poster poster);
    // The signed-in user's id sent with a save (default: the session's).
    void setUserIdSource(std::function<qint64()> userId);

    const VoterModel &voter() const { return m_voter; }
    const std::shared_ptr<VoterDatabase> &voterDatabase() const { return m_voterDatabase; }
    const std::optional<VoterDetailModel> &voterDetail() const { return m_voterDetail; }
    // A load or a save is running (the screen shows its loading view).
    bool isLoading() const { return m_isLoading; }
    bool isSaving() const { return m_saving; }
    // The record could not be loaded: the texts hold the list row, read-only.
    bool showsStoredRow() const { return m_showsStoredRow; }
    // The texts and the party may be changed and saved: the service's record is shown, and
    // never while the stored row is (also when a reload of a shown record failed).
    bool isEditable() const { return m_voterDetail.has_value() && !m_showsStoredRow; }
    // The app bar's title: the Bangla name of the record, else of the stored row.
    std::optional<QString> title() const;
    // The photo's path under the service address; none when the record has none or "".
    const std::optional<QString> &imageUrl() const { return m_imageUrl; }
    // The photo's full address, or none.
    std::optional<QString> imageAddress() const;

    // --- The twelve edit texts --------------------------------------------------------
    TextController &voterNo() { return m_voterNo; }
    TextController &name() { return m_name; }
    TextController &nameBn() { return m_nameBn; }
    TextController &father() { return m_father; }
    TextController &fatherBn() { return m_fatherBn; }
    TextController &mother() { return m_mother; }
    TextController &motherBn() { return m_motherBn; }
    TextController &dob() { return m_dob; }
    TextController &boothNo() { return m_boothNo; }
    TextController &serialNo() { return m_serialNo; }
    TextController &comments() { return m_comments; }
    TextController &voteCenter() { return m_voteCenter; }

    // --- The ten answers ----------------------------------------------------------------
    Selection selectedParty() const { return m_party; }
    Selection selectedReligion() const { return m_religion; }
    Selection selectedResidenceType() const { return m_residence; }
    Selection selectedLocationStatus() const { return m_location; }
    Selection selectedInfluenceType() const { return m_influence; }
    Selection selectedFitnessStatus() const { return m_fitness; }
    Selection selectedServiceStatus() const { return m_service; }
    Selection selectedIncomeRange() const { return m_income; }
    Selection selectedEthnicity() const { return m_ethnicity; }
    Selection selectedBloodGroup() const { return m_bloodGroup; }
    // The party chooser's choice: `row` must be a row of politicalPartiesList.
    void selectParty(const Row &row);

    // --- Loading ----------------------------------------------------------------------
    // Loads the record, fills the texts and answers, logs "voter_slip_generated". A failed
    // download or a record that cannot be read ends the load with the loading view kept.
    void getVoterDetails();
    // Fills the texts from the list row (the centre's stored copy of the voter).
    void applyStoredRow();
    // Fills the texts and the answers from `record` (the load's step after the download).
    void applyRecord(const VoterDetailModel &record);

    // --- Date of birth ------------------------------------------------------------------
    // The date a date-of-birth text stands for: "D/M/Y" (day or month beyond its range
    // rolls over, 31/02/1990 is 3 March 1990), else an ISO 8601 date or date and time;
    // anything else is `now` less 6570 days.
    static QDate initialDateOfBirth(const QString &text, const QDateTime &now);
    static QDate firstDateOfBirth() { return QDate(1900, 1, 1); }
    // 1 January of the year 13 years before `today`'s.
    static QDate lastDateOfBirth(const QDate &today) { return QDate(today.year() - youngestAgeYears, 1, 1); }
    // DD/MM/YYYY.
    static QString formatDateOfBirth(const QDate &date);
    struct DatePickerRange {
        QDate first;
        QDate initial;
        QDate last;
    };
    // What the picker opens with, for the date-of-birth text as it is now (Clock time).
    DatePickerRange dateOfBirthPicker() const;
    // The picker closed: writes the chosen date, or `initial` when none was chosen.
    void setDateOfBirth(const std::optional<QDate> &chosen, const QDate &initial);

    // --- Saving -------------------------------------------------------------------------
    // The request body: 31 keys, "additionalInfo" with 15 (see the save of the service).
    nlohmann::ordered_json saveBody(qint64 userId) const;
    // The centre row after a save that counts as done.
    VoterModel localRow() const;
    static SaveVerdict judgeSaveReply(const Http::Response &response);
    // Posts the record; nothing while the stored row is shown (whatever was loaded
    // before), without a loaded record or while a save runs.
    void savePerson();

Q_SIGNALS:
    // The record, the loading flag or an answer changed: rebuild.
    void changed();
    // A load has ended; `ok` is false when it failed.
    void loadFinished(bool ok);
    // A save has been judged; `localUpdated` tells, for a done save, whether the centre
    // row was rewritten.
    void saveFinished(VoterDetailsState::SaveOutcome outcome, bool localUpdated);

private:
    void setLoading(bool loading);
    void onSaveReply(const Http::Response &response);
    void alertWhileDisplayed(const std::function<void(QObject *)> &show);
    // The load failed (`failedAt`: ServiceWatch::backCount() then): the stored row takes the
    // place of whatever was shown, a record loaded before included, and the record is asked
    // for again once the service answers, at once if it has since.
    void showStoredRow(quint64 failedAt);
    void retryWhenServiceBack(quint64 failedAt);

    VoterModel m_voter;
    std::shared_ptr<VoterDatabase> m_voterDatabase;
    QPointer<QObject> m_context;
    Downloader m_downloader;
    Poster m_poster;
    std::function<qint64()> m_userId;

    std::optional<VoterDetailModel> m_voterDetail;
    bool m_isLoading = true;
    bool m_saving = false;
    bool m_showsStoredRow = false;
    int m_loadGeneration = 0;
    std::optional<QString> m_imageUrl;

    TextController m_voterNo, m_name, m_nameBn, m_father, m_fatherBn, m_mother, m_motherBn, m_dob, m_boothNo,
        m_serialNo, m_comments, m_voteCenter;

    Selection m_party, m_religion, m_residence, m_location, m_influence, m_fitness, m_service, m_income, m_ethnicity,
        m_bloodGroup;
};
