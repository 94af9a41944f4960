/*
 * Loads one voter's record, adds the seat's candidate and the two pictures, and runs the flip and
 * the image exports of the card. A load passes from loadVoterData() through takeVoter() to
 * loadCandidateInfo() and ends in finishLoading(), while the pictures arrive on their own and may
 * come later. Its asynchronous steps carry the generation number of their load and drop their
 * result once a newer load has begun. The flip keeps a linear position in m_controllerValue, from
 * which the eased progress, the angle and the visible face are derived on demand.
 */
#include "provider/photo_card_state.h"

#include "api/http.h"
#include "api/image_get.h"
#include "api/service_url.h"
#include "constant/constant.h"
#include "model/json_read.h"
#include "platform/clock.h"
#include "platform/delay.h"
#include "service/alert_message.h"
#include "service/candidate_sheet.h"
#include "service/local_function.h"
#include "service/navigation.h"
#include "service/photo_card_exporter.h"
#include "service/print.h"

#include <QEasingCurve>
#include <QVariantAnimation>
#include <cmath>

namespace {

// The ease-in-out curve of the flip: cubic (0.42, 0) (0.58, 1).
const QEasingCurve &flipCurve()
{
    // Built once, on first use. The segment starts at (0, 0) implicitly and must end at (1, 1), so
    // that an unflipped and a fully flipped card map to exactly 0 and 1.
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        return c;
    }();
    return curve;
}

} // namespace

PhotoCardState::PhotoCardState(std::optional<qint64> voterId, std::optional<VoterDetailModel> voter, QObject *parent)
    : QObject(parent),
      m_voterId(voterId),
      m_voterArgument(std::move(voter)),
      m_frontKey(new CaptureKey(this)),
      m_backKey(new CaptureKey(this)),
      m_flipController(new QVariantAnimation(this))
{
    // The painters call content() each time they run, so a capture includes pictures that arrived
    // after construction.
    m_frontKey->setBoundary(PhotoCardFaces::size(PhotoCardFace::front), [this](QPainter &p) {
        PhotoCardFaces::paint(p, PhotoCardFace::front, content());
    });
    m_backKey->setBoundary(PhotoCardFaces::size(PhotoCardFace::back), [this](QPainter &p) {
        PhotoCardFaces::paint(p, PhotoCardFace::back, content());
    });
    // The animation's own easing stays linear and flipValue() applies the curve, so the motion is
    // eased only once. The keys are updated before the signal, so listeners find them matching the
    // new angle.
    connect(m_flipController, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_controllerValue = value.toDouble();
        updateKeys();
        Q_EMIT flipChanged();
    });
    updateKeys();
}

PhotoCardState::~PhotoCardState()
{
    // The animation is a child object, deleted only after this class's own members are gone;
    // stopping it here ends its ticks while they still exist.
    m_flipController->stop();
}

bool PhotoCardState::mounted() const
{
    return isDisplayed(m_context);
}

double PhotoCardState::flipValue() const
{
    return flipCurve().valueForProgress(std::clamp(m_controllerValue, 0.0, 1.0));
}

PhotoCardFace PhotoCardState::shownFace() const
{
    // Halfway, an eased progress of 0.5 gives exactly pi / 2, which already counts as the back.
    return flipAngle() < pi / 2 ? PhotoCardFace::front : PhotoCardFace::back;
}

void PhotoCardState::updateKeys()
{
    // At most one key is on screen, and neither is during loading or without a voter.
    const bool card = isCardShown();
    m_frontKey->setOnScreen(card && shownFace() == PhotoCardFace::front);
    m_backKey->setOnScreen(card && shownFace() == PhotoCardFace::back);
}

PhotoCardContent PhotoCardState::content() const
{
    PhotoCardContent c;
    c.voter = m_voter;
    c.candidate = m_candidate;
    c.candidateName = m_candidateName;
    c.partyLogo = m_partyLogo;
    c.partyMarka = m_partyMarka;
    // True as soon as the address is known, even while the picture itself is still null because it
    // is loading or failed to load.
    c.hasCandidatePhoto = m_candidatePhotoUrl.has_value();
    c.candidatePhoto = m_candidatePhoto;
    c.voterImage = m_voterImage;
    return c;
}

QString PhotoCardState::fileName() const
{
    const QString number = m_voter && m_voter->voterNo ? *m_voter->voterNo
                                                       : QString::number(Clock::now().toMSecsSinceEpoch());
    const QString name = m_voter && m_voter->nameBn ? *m_voter->nameBn : QStringLiteral("ভোটার");
    return QStringLiteral("voter_card_") + number + QStringLiteral("_") + name;
}

void PhotoCardState::loadVoterData()
{
    // Raising the number makes the callbacks of earlier loads stale, so overlapping loads cannot
    // mix their results.
    const quint64 generation = ++m_generation;
    m_isLoading = true;
    updateKeys();
    Q_EMIT changed();

    if (m_voterArgument) {
        // The record is there already; the animation still gets its moment.
        Delay::after(2 * Constant::durationDouble, this, [this, generation] {
            // The argument is copied, not moved, so a repeated load can use it again.
            if (generation == m_generation)
                takeVoter(*m_voterArgument, generation);
        });
        return;
    }
    if (!m_voterId) {
        // Nothing to ask for: the request would lack the id.
        if (mounted())
            AlertMessage::error(m_context.data(), loadFailedText);
        finishLoading(generation);
        return;
    }
    Http::get(m_context.data(), QStringLiteral("/api/voter/") + QString::number(*m_voterId), this,
              [this, generation](Http::Reply reply) {
                  if (generation != m_generation)
                      return;
                  std::optional<VoterDetailModel> record;
                  if (reply && reply->is_object()) {
                      // A record that cannot be parsed is treated like a failed request. Were the
                      // exception to leave the callback, finishLoading() would not run and the
                      // loading animation would stay.
                      try {
                          record = VoterDetailModel::fromJson(*reply);
                      } catch (const std::exception &e) {
                          Print::debug(QStringLiteral("Voter record: ") + QString::fromUtf8(e.what()));
                      }
                  }
                  // m_voter is left untouched, so after a failed repeat load the card of the
                  // earlier one shows again.
                  if (!record) {
                      if (mounted())
                          AlertMessage::error(m_context.data(), loadFailedText);
                      finishLoading(generation);
                      return;
                  }
                  takeVoter(std::move(*record), generation);
              });
}

void PhotoCardState::takeVoter(VoterDetailModel voter, quint64 generation)
{
    // Must come first, since both calls below read m_voter. Only the candidate lookup holds back
    // the end of loading; the voter's picture does not.
    m_voter = std::move(voter);
    fetchVoterImage(generation);
    loadCandidateInfo(generation);
}

void PhotoCardState::loadCandidateInfo(quint64 generation)
{
    // Without a seat there is no candidate to look up, and the card is shown with the voter alone.
    if (!m_voter || !m_voter->constituencyId) {
        finishLoading(generation);
        return;
    }
    CandidateSheet::findCandidate(*m_voter->constituencyId, m_voter->constituencyName.value_or(QString()), this,
                                  [this, generation](std::optional<CandidateModel> candidate) {
                                      if (generation != m_generation)
                                          return;
                                      if (candidate) {
                                          m_candidate = candidate;
                                          m_candidateName = candidate->candidateBn;
                                          const QString party = candidate->party.value_or(QString()).toUpper();
                                          m_partyLogo = getPartyImage(party);
                                          m_partyMarka = getPartyMarka(party);
                                          if (m_candidateName && !m_candidateName->isEmpty()) {
                                              // The leading :: is needed because the member
                                              // function of the same name hides the free one. The
                                              // address is kept fully encoded because
                                              // fetchCandidatePhoto() parses it in strict mode.
                                              m_candidatePhotoUrl =
                                                  ::candidatePhotoUrl(candidate->constituencyBn.value_or(QString()))
                                                      .toString(QUrl::FullyEncoded);
                                              fetchCandidatePhoto(generation);
                                          }
                                      }
                                      // Reached with or without a candidate, and without waiting
                                      // for the photo.
                                      finishLoading(generation);
                                  });
}

void PhotoCardState::finishLoading(quint64 generation)
{
    if (generation != m_generation)
        return;
    // The flag changes before updateKeys(), which reads it through isCardShown().
    m_isLoading = false;
    updateKeys();
    Q_EMIT changed();
}

void PhotoCardState::fetchVoterImage(quint64 generation)
{
    if (!m_voter || !m_voter->imageUrl)
        return;
    const std::optional<QUrl> url = serviceResourceUrl(*m_voter->imageUrl);
    if (!url) {
        Print::debug(QStringLiteral("Voter image: not an address under the service: ") + *m_voter->imageUrl);
        return;
    }
    ImageGet::get(*url, this, [this, generation](std::optional<QImage> image) {
        // A failed download leaves the current picture in place and shows no message here.
        if (generation != m_generation || !image)
            return;
        m_voterImage = *image;
        Q_EMIT changed();
    });
}

void PhotoCardState::fetchCandidatePhoto(quint64 generation)
{
    if (!m_candidatePhotoUrl)
        return;
    ImageGet::get(QUrl(*m_candidatePhotoUrl, QUrl::StrictMode), this,
                  [this, generation](std::optional<QImage> image) {
                      if (generation != m_generation || !image)
                          return;
                      m_candidatePhoto = *image;
                      Q_EMIT changed();
                  });
}

void PhotoCardState::toggleVoterSlip()
{
    m_showVoterSlip = !m_showVoterSlip;
    Q_EMIT changed();
    const double target = m_showVoterSlip ? 1.0 : 0.0;
    m_flipController->stop();
    // The remaining way sets the duration, so reversing mid-flip keeps the speed: from 0.4 back to
    // 0 takes 0.4 x 600 = 240 ms. The minimum of 1 ms covers distances that would round to 0.
    const double distance = std::abs(target - m_controllerValue);
    if (distance <= 0)
        return;
    m_flipController->setStartValue(m_controllerValue);
    m_flipController->setEndValue(target);
    m_flipController->setDuration(std::max(1, int(std::lround(double(flipDuration.count()) * distance))));
    m_flipController->start();
}

void PhotoCardState::sharePhotoCard()
{
    startProcessing(true);
}

void PhotoCardState::downloadPhotoCard()
{
    startProcessing(false);
}

void PhotoCardState::startProcessing(bool share)
{
    // One export at a time: further requests are ignored until finish() clears the flag.
    if (m_isProcessing)
        return;
    m_isProcessing = true;
    Q_EMIT changed();

    // Chosen by the face the flip is heading for, which differs from shownFace() during the first
    // half of a turn.
    CaptureKey *key = m_showVoterSlip ? m_backKey : m_frontKey;
    const QString name = fileName();
    // The export may report back after this object has gone; the guarded pointer then turns
    // finish() into a no-op.
    QPointer<PhotoCardState> self(this);
    auto finish = [self](bool ok, const QString &success) {
        if (!self)
            return;
        if (ok && self->mounted())
            SnackBarMessage::plain(self->m_context.data(), success, PhotoCardExporter::messageMs);
        // Cleared on failure too, otherwise no further export could start.
        self->m_isProcessing = false;
        Q_EMIT self->changed();
    };
    if (share) {
        const QString text = shareTextPrefix + (m_voter && m_voter->nameBn ? *m_voter->nameBn : QString());
        PhotoCardExporter::shareWidgetAsImage(key, m_context.data(), name, text,
                                              [finish](bool ok) { finish(ok, sharedText); });
    } else {
        PhotoCardExporter::downloadWidgetAsImage(key, m_context.data(), name,
                                                 [finish](bool ok) { finish(ok, downloadedText); });
    }
}
