/*
 * Draws the card's current face from a cached image and turns it with a perspective transform.
 * PhotoCardState holds the angle, the content and the choice of face. Its changed signal marks
 * both images stale, while flipChanged only asks for a repaint, so a running flip reuses the
 * pictures.
 */
#include "view/photo_card/photo_card_flip_view.h"

#include "provider/photo_card_state.h"

#include <QPainter>
#include <cmath>

PhotoCardFlipView::PhotoCardFlipView(PhotoCardState *state, QWidget *parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("photoCardFlip"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(state, &PhotoCardState::changed, this, [this] {
        m_stale[0] = m_stale[1] = true;
        update();
    });
    connect(state, &PhotoCardState::flipChanged, this, qOverload<>(&QWidget::update));
}

PhotoCardFace PhotoCardFlipView::face() const
{
    return m_state->shownFace();
}

// In a view of 480 by 480, a face twice as wide as it is high is fitted to 480 by 240 and placed
// at (0, 120).
QRectF PhotoCardFlipView::faceRect() const
{
    const QSizeF faceSize = PhotoCardFaces::size(face());
    const QSizeF fitted = faceSize.scaled(QSizeF(size()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

QTransform PhotoCardFlipView::flipTransform(double angle, QPointF centre)
{
    // The back face is turned half a turn further: it reads correctly once shown.
    const double a = angle < PhotoCardState::pi / 2 ? angle : angle + PhotoCardState::pi;
    const double c = std::cos(a);
    const double s = std::sin(a);
    // x' = x cos a, z' = -x sin a, w = 1 + 0.001 z'.
    const QTransform turn(c, 0, -0.001 * s, 0, 1, 0, 0, 0, 1);
    // Qt applies the leftmost matrix first: the centre moves to the origin, the picture turns, and
    // it moves back. At 30 degrees a point 100 to the right lands at 86.6 / 0.95 = 91.2, one 100
    // to the left at -86.6 / 1.05 = -82.5, so the right side looks nearer.
    return QTransform::fromTranslate(-centre.x(), -centre.y()) * turn
           * QTransform::fromTranslate(centre.x(), centre.y());
}

const QImage &PhotoCardFlipView::faceImage(PhotoCardFace face)
{
    const int i = face == PhotoCardFace::front ? 0 : 1;
    const qreal ratio = devicePixelRatioF();
    const QSizeF shown = PhotoCardFaces::size(face).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    // Rounded to device pixels and held to at least one, so that a view shrunk to nothing still
    // asks for a valid image size.
    const QSize pixels(std::max(1, int(std::lround(shown.width() * ratio))),
                       std::max(1, int(std::lround(shown.height() * ratio))));
    // The size check also catches a changed pixel ratio, which marks nothing stale. The other face
    // is left alone until a flip shows it.
    if (m_stale[i] || m_cache[i].size() != pixels) {
        const qreal scale = pixels.width() / PhotoCardFaces::size(face).width();
        m_cache[i] = PhotoCardFaces::render(face, m_state->content(), scale);
        m_cache[i].setDevicePixelRatio(ratio);
        m_stale[i] = false;
    }
    return m_cache[i];
}

void PhotoCardFlipView::resizeEvent(QResizeEvent *)
{
    m_stale[0] = m_stale[1] = true;
}

void PhotoCardFlipView::paintEvent(QPaintEvent *)
{
    const double angle = m_state->flipAngle();
    const double a = angle < PhotoCardState::pi / 2 ? angle : angle + PhotoCardState::pi;
    // So near a zero cosine the transform squeezes the picture into a line and can hardly be
    // inverted.
    if (std::abs(std::cos(a)) < 1e-3)
        return; // edge-on: nothing to see
    const PhotoCardFace shown = face();
    const QImage &img = faceImage(shown);
    const QRectF target = faceRect();
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(flipTransform(angle, target.center()));
    p.drawImage(target, img);
}
