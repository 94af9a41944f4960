#pragma once

// The state of one voter's photo card screen: the record (handed over, else fetched
// by plain GET "/api/voter/" + id), the seat's candidate from the candidate sheet, the
// two network pictures, the flip between the faces and the share and download runs.
//
// The screen shows `isLoading` as its animation, then the face that flipValue() puts
// on screen, drawn by PhotoCardFaces from content(); it rebuilds on changed() and
// redraws the flip on flipChanged(). Both capture keys draw the same faces, so the
// exported PNGs are the drawing the screen shows, at 1.5 times the face's size.
#include "model/candidate_model.h"
#include "model/voter_detail_model.h"
#include "service/photo_card_faces.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <optional>

class CaptureKey;
class QVariantAnimation;

class PhotoCardState : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds flipDuration{600};
    static constexpr double pi = 3.14159;

    static inline const QString loadFailedText = QStringLiteral("ভোটার তথ্য লোড করতে সমস্যা হয়েছে।");
    static inline const QString sharedText = QStringLiteral("ভোটার কার্ড শেয়ার করুন");
    static inline const QString downloadedText = QStringLiteral("ভোটার কার্ড ডাউনলোড সফল হয়েছে");
    static inline const QString shareTextPrefix = QStringLiteral("আমার ভোটার তথ্য - ");

    PhotoCardState(std::optional<qint64> voterId, std::optional<VoterDetailModel> voter, QObject *parent = nullptr);
    ~PhotoCardState() override;

    // The screen that shows the card: messages go to it while it is displayed.
    void setContext(QObject *screen) { m_context = screen; }

    // The screen's operations.
    void loadVoterData();
    void toggleVoterSlip();
    void sharePhotoCard();
    void downloadPhotoCard();

    bool isLoading() const { return m_isLoading; }
    bool isProcessing() const { return m_isProcessing; }
    bool showVoterSlip() const { return m_showVoterSlip; }
    const std::optional<VoterDetailModel> &voter() const { return m_voter; }
    const std::optional<CandidateModel> &candidate() const { return m_candidate; }
    const std::optional<QString> &candidateName() const { return m_candidateName; }
    const std::optional<QString> &partyLogo() const { return m_partyLogo; }
    const std::optional<QString> &partyMarka() const { return m_partyMarka; }
    const std::optional<QString> &candidatePhotoUrl() const { return m_candidatePhotoUrl; }

    // The flip's progress 0..1 (eased), its angle (progress x pi) and the face that it
    // puts on screen (the back from a quarter turn on).
    double flipValue() const;
    double flipAngle() const { return flipValue() * pi; }
    PhotoCardFace shownFace() const;
    // True while the card (not the loading animation) is on screen.
    bool isCardShown() const { return !m_isLoading && m_voter.has_value(); }

    CaptureKey *frontKey() const { return m_frontKey; }
    CaptureKey *backKey() const { return m_backKey; }

    // What the faces show now.
    PhotoCardContent content() const;
    // The export's file name: "voter_card_" + voter number (else the time in
    // milliseconds) + "_" + Bangla name (else "ভোটার"); made safe when written.
    QString fileName() const;

Q_SIGNALS:
    void changed();
    void flipChanged();

private:
    void loadCandidateInfo(quint64 generation);
    void finishLoading(quint64 generation);
    void takeVoter(VoterDetailModel voter, quint64 generation);
    void fetchVoterImage(quint64 generation);
    void fetchCandidatePhoto(quint64 generation);
    void updateKeys();
    bool mounted() const;
    void startProcessing(bool share);

    std::optional<qint64> m_voterId;
    std::optional<VoterDetailModel> m_voterArgument;
    QPointer<QObject> m_context;

    bool m_isLoading = true;
    bool m_isProcessing = false;
    bool m_showVoterSlip = false;
    std::optional<VoterDetailModel> m_voter;
    std::optional<CandidateModel> m_candidate;
    std::optional<QString> m_candidateName;
    std::optional<QString> m_partyLogo;
    std::optional<QString> m_partyMarka;
    std::optional<QString> m_candidatePhotoUrl;
    QImage m_candidatePhoto;
    QImage m_voterImage;

    CaptureKey *m_frontKey;
    CaptureKey *m_backKey;
    QVariantAnimation *m_flipController;
    double m_controllerValue = 0;
    quint64 m_generation = 0;
};
