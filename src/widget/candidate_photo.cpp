/*
 * Paints a photo with a round party logo in its corner, working out the geometry at paint time.
 * The constructor resolves the photo address and the badge asset, then takes the photo from the
 * shared CandidatePhotos store or, when it is not there yet, requests it. A delivered image lands
 * in m_photo and triggers a repaint, so paintEvent picks photo or placeholder just by testing
 * m_photo for null.
 */
#include "widget/candidate_photo.h"

#include "service/candidate_photos.h"
#include "service/candidate_sheet.h"
#include "service/local_function.h"
#include "widget/result/party_logo.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

const QString logoAsset = QStringLiteral("assets/logo/logo.png");

} // namespace

CandidatePhoto::CandidatePhoto(const QString &constituencyBn, const QString &party, Look look, QWidget *parent)
    : QWidget(parent), m_address(candidatePhotoUrl(constituencyBn)), m_badgeAsset(getPartyImage(party)), m_look(look)
{
    setObjectName(QStringLiteral("candidatePhoto"));
    // Clicks pass through to the parent, so a photo placed on a tappable card does not swallow the
    // tap.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    CandidatePhotos &photos = CandidatePhotos::instance();
    m_photo = photos.cached(m_address);
    if (m_photo.isNull())
        photos.request(m_address, this, [this](const QImage &image) {
            m_photo = image;
            update();
        });
}

void CandidatePhoto::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area = rect();
    // This save and its restore confine the rounded clip to the photo; otherwise the badge would
    // be cut by the same corners.
    p.save();
    if (m_look.cornerRadius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(area, m_look.cornerRadius, m_look.cornerRadius);
        p.setClipPath(clip);
    }
    if (m_look.background.isValid())
        p.fillRect(area, m_look.background);

    // Fit contain, centred.
    auto fitted = [](const QSizeF &source, const QRectF &box) {
        // A 300 x 400 photo in a 120 x 120 box becomes 90 x 120 and starts 15 from the box's left
        // edge.
        const QSizeF size = source.scaled(box.size(), Qt::KeepAspectRatio);
        return QRectF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(),
                      size.height());
    };
    if (!m_photo.isNull()) {
        p.drawImage(fitted(m_photo.size(), area), m_photo);
    } else {
        const QRectF inner = area.adjusted(m_look.placeholderInset, m_look.placeholderInset, -m_look.placeholderInset,
                                           -m_look.placeholderInset);
        // The inset is taken from both sides: a widget 32 wide with inset 16 has no room left, and
        // the logo is skipped.
        if (inner.width() > 1 && inner.height() > 1) {
            const int side = int(std::ceil(std::min(inner.width(), inner.height())));
            const QPixmap logo = PartyLogo::pixmap(logoAsset, side, devicePixelRatioF());
            if (!logo.isNull()) {
                p.setOpacity(0.1);
                p.drawPixmap(fitted(logo.deviceIndependentSize(), inner), logo, QRectF(logo.rect()));
                p.setOpacity(1);
            }
        }
    }
    p.restore();

    // The badge over the top-right corner.
    const double r = m_look.badgeRadius;
    const double outer = r + m_look.badgeRing;
    // With radius 13, ring 2 and inset 4, outer is 15 and the centre lies 19 from the right and
    // top edges.
    const QPointF centre(area.right() - m_look.badgeInset - outer, area.top() + m_look.badgeInset + outer);
    if (m_look.badgeRing > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(centre, outer, outer);
    }
    const QRectF disc(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    QPainterPath circle;
    circle.addEllipse(disc);
    p.save();
    p.setClipPath(circle);
    // White shows through transparent parts of the logo, and stays as a plain disc when no badge
    // pixmap is available.
    p.fillRect(disc, Qt::white);
    const QPixmap badge = PartyLogo::pixmap(m_badgeAsset, int(std::ceil(2 * r)), devicePixelRatioF());
    if (!badge.isNull())
        p.drawPixmap(disc, badge, QRectF(badge.rect()));
    p.restore();
}
