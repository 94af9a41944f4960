/*
 * Lays a transparent ink surface over a child widget and turns clicks and keys on it into one tap
 * action. Pointer and focus events steer two animations, one for the tint level and one for the
 * ripple; each stores its value and asks for a repaint, and paintEvent draws from those values.
 * Mouse and keyboard meet in activate(), which emits tapped() and then runs the callback.
 * Hyperlink puts the child and the overlay into the same grid cell and finds the overlay again by
 * its object name.
 */
#include "widget/hyperlink.h"

#include "service/print.h"
#include "theme/border_radius.h"
#include "widget/material.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <cmath>

namespace {
constexpr double inkOpacity = 0.075;
constexpr int surfaceMs = 200;
constexpr int splashMs = 450;

// Runs a callback from inside an event handler; an exception must not travel on through Qt's event
// loop, so it is logged and dropped here. An empty function does nothing.
void runSafely(const std::function<void()> &fn)
{
    if (!fn)
        return;
    try {
        fn();
    } catch (const std::exception &e) {
        Print::throttled(QStringLiteral("Tap action failed: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        Print::throttled(QStringLiteral("Tap action failed"));
    }
}
} // namespace

InkOverlay::InkOverlay(qreal radius, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_onTap(std::move(onTap)), m_radius(radius)
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    m_levelAnim = new QVariantAnimation(this);
    m_levelAnim->setDuration(surfaceMs);
    m_levelAnim->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_levelAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_level = v.toReal();
        update();
    });
    m_splashAnim = new QVariantAnimation(this);
    m_splashAnim->setDuration(splashMs);
    m_splashAnim->setStartValue(0.0);
    m_splashAnim->setEndValue(1.0);
    m_splashAnim->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_splashAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_splash = v.toReal();
        update();
    });
}

void InkOverlay::setRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void InkOverlay::setInkMargins(const QMargins &margins)
{
    m_inkMargins = margins;
    update();
}

void InkOverlay::setActive(bool active)
{
    m_active = active;
    setCursor(active ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (!active) {
        // Dropping the press makes the release that follows count for nothing.
        m_pressed = false;
        animateTo(0);
    }
}

QRectF InkOverlay::inkRect() const
{
    return QRectF(rect()).marginsRemoved(QMarginsF(m_inkMargins));
}

void InkOverlay::animateTo(qreal level)
{
    // qFuzzyCompare does not work against zero, so both sides are shifted by 1. A running
    // animation is redirected even at an equal level, because it may only be passing through it.
    if (qFuzzyCompare(level + 1, m_level + 1) && m_levelAnim->state() != QAbstractAnimation::Running)
        return;
    m_levelAnim->stop();
    // Starting from the current level lets a change of direction halfway continue without a jump.
    m_levelAnim->setStartValue(m_level);
    m_levelAnim->setEndValue(level);
    m_levelAnim->start();
}

void InkOverlay::paintEvent(QPaintEvent *)
{
    if (m_level <= 0.001 && (m_splashAnim->state() != QAbstractAnimation::Running))
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    const QRectF box = inkRect();
    clip.addRoundedRect(box, m_radius, m_radius);
    p.setClipPath(clip);
    // At full level the alpha is int(255 * 0.075) = 19.
    if (m_level > 0.001)
        p.fillRect(box, QColor(0, 0, 0, int(255 * inkOpacity * m_level)));
    if (m_splashAnim->state() == QAbstractAnimation::Running) {
        // The ripple grows from the press point to the farthest corner and fades at the end.
        const QPointF c = m_splashCenter;
        // The farthest corner sets the final radius, so the ripple covers the whole box: in a 100
        // x 40 box pressed at (20, 20) it is hypot(80, 20), about 82.5.
        qreal far = 0;
        for (const QPointF &corner : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()})
            far = std::max(far, std::hypot(corner.x() - c.x(), corner.y() - c.y()));
        const qreal r = far * m_splash;
        // While the button is held the ripple keeps its full strength; after the release it fades
        // with its progress, so at 0.6 it is drawn at 0.4.
        const qreal fade = m_pressed ? 1.0 : std::max(0.0, 1.0 - m_splash);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, int(255 * inkOpacity * fade)));
        p.drawEllipse(c, r, r);
    }
}

void InkOverlay::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    if (m_active)
        animateTo(1);
}

void InkOverlay::leaveEvent(QEvent *)
{
    m_hovered = false;
    // A release that arrives after the pointer has left no longer counts as a tap.
    m_pressed = false;
    animateTo(0);
}

void InkOverlay::mousePressEvent(QMouseEvent *e)
{
    if (!m_active || e->button() != Qt::LeftButton) {
        // An ignored event goes on to the parent widget.
        e->ignore();
        return;
    }
    m_pressed = true;
    m_splashCenter = e->position();
    m_splashAnim->stop();
    m_splashAnim->start();
    animateTo(1);
}

void InkOverlay::mouseReleaseEvent(QMouseEvent *e)
{
    if (!m_pressed || e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    m_pressed = false;
    update();
    animateTo(m_hovered ? 1 : 0);
    // A release outside the bounds ends the press without a tap. activate() comes last because a
    // tap may delete this overlay.
    if (m_active && rect().contains(e->position().toPoint()))
        activate();
}

void InkOverlay::keyPressEvent(QKeyEvent *e)
{
    if (m_active && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)) {
        // A key has no press point, so the ripple starts in the middle.
        m_splashCenter = inkRect().center();
        m_splashAnim->stop();
        m_splashAnim->start();
        activate();
        return;
    }
    QWidget::keyPressEvent(e);
}

void InkOverlay::focusInEvent(QFocusEvent *e)
{
    QWidget::focusInEvent(e);
    // Only keyboard focus shows; a click gives focus without it.
    if (m_active && (e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason))
        animateTo(1);
}

void InkOverlay::focusOutEvent(QFocusEvent *e)
{
    QWidget::focusOutEvent(e);
    animateTo(m_hovered && m_active ? 1 : 0);
}

void InkOverlay::activate()
{
    // A slot on tapped() may delete the overlay; the pointer then reads null and the member
    // m_onTap is not touched.
    QPointer<InkOverlay> self(this);
    Q_EMIT tapped();
    if (self)
        runSafely(m_onTap);
}

QWidget *Hyperlink::widget(qreal borderRadius, QWidget *child, std::function<void()> onTap)
{
    auto *host = new QWidget;
    auto *grid = new QGridLayout(host);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    if (child)
        grid->addWidget(child, 0, 0);
    auto *overlay = new InkOverlay(borderRadius, std::move(onTap), host);
    // overlayOf() searches for this exact name, so the two must change together.
    overlay->setObjectName(QStringLiteral("hyperlinkOverlay"));
    grid->addWidget(overlay, 0, 0);
    // Both widgets share one cell; the overlay has to be on top to receive the mouse and to paint
    // over the child.
    overlay->raise();
    return host;
}

QWidget *Hyperlink::text(std::function<void()> onTap, const QMargins &padding, const TextStyle &style,
                         const QString &text)
{
    auto *inner = new QWidget;
    auto *row = new QHBoxLayout(inner);
    row->setContentsMargins(padding);
    row->setSpacing(0);
    auto *label = Material::plainLabel(text, style.font, style.color);
    label->setAlignment(Qt::AlignCenter);
    row->addWidget(label, 0, Qt::AlignCenter);
    QWidget *link = widget(ThemeBorderRadius::r2, inner, std::move(onTap));
    // A fixed policy keeps the link at the size of its padded text, so the ink does not stretch
    // with the parent.
    link->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return link;
}

InkOverlay *Hyperlink::overlayOf(QWidget *hyperlink)
{
    // Only direct children are searched, so the overlay of a hyperlink nested in the child is not
    // returned by mistake.
    return hyperlink ? hyperlink->findChild<InkOverlay *>(QStringLiteral("hyperlinkOverlay"), Qt::FindDirectChildrenOnly)
                     : nullptr;
}
