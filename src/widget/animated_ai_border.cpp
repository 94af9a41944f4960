/*
 * Plays a coloured border once around a child widget, using a transparent overlay stacked on top
 * of it. Two animations start together at the first show: m_controller supplies the elapsed
 * milliseconds, from which the border's width follows, and m_rotation supplies the angle of the
 * gradient. onTick() shows and hides the overlay, whose paintEvent() reads the owner's state as a
 * friend. When the controller finishes, the rotation stops too and the overlay stays hidden.
 */
#include "widget/animated_ai_border.h"

#include "constant/constant.h"

#include <QConicalGradient>
#include <QEasingCurve>
#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

// The ease-in-out curve as a cubic Bézier (0.42, 0, 0.58, 1).
qreal easeInOut(qreal t)
{
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        return c;
    }();
    return curve.valueForProgress(std::clamp(t, 0.0, 1.0));
}

} // namespace

class AiBorderOverlay : public QWidget
{
public:
    explicit AiBorderOverlay(AnimatedAiBorder *owner) : QWidget(owner), m_owner(owner)
    {
        // The overlay covers the whole child, so mouse events must pass through it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("aiBorder"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const qreal w = m_owner->borderWidth();
        // From 800 to 1000 ms the overlay is already visible while the width is still 0, so there
        // is nothing to draw.
        if (w <= 0.01)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Conical gradients run counter-clockwise, so the negative angle makes the colours turn
        // clockwise.
        QConicalGradient g(QRectF(rect()).center(), -m_owner->m_turn * 360.0);
        const QColor blue = QColor::fromRgba(0xFF4285F4u);
        QColor clear = blue;
        clear.setAlpha(0);
        // The clear stretches at both ends (0 to 0.2 and 0.8 to 1) meet where the gradient closes,
        // which leaves a gap of 144 degrees and hides the seam.
        g.setColorAt(0.0, clear);
        g.setColorAt(0.2, clear);
        g.setColorAt(0.32, blue);
        g.setColorAt(0.46, QColor::fromRgba(0xFFEA4335u));
        g.setColorAt(0.6, QColor::fromRgba(0xFFFBBC05u));
        g.setColorAt(0.74, QColor::fromRgba(0xFF34A853u));
        g.setColorAt(0.8, clear);
        g.setColorAt(1.0, clear);
        const qreal r = m_owner->m_radius;
        // Insetting by half the stroke keeps its outer edge on the widget's edge, so it grows
        // inwards. At full width 3 the glow strokes are 15, 13, 11, 9, 7 and 5 wide; they overlap
        // most near the edge, which makes the glow strongest there.
        auto strokeAt = [&](qreal width, qreal opacity) {
            QPainterPath path;
            const qreal inset = std::max(width, w) / 2;
            path.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), std::max<qreal>(0, r - inset / 2),
                                std::max<qreal>(0, r - inset / 2));
            p.setOpacity(opacity);
            p.setPen(QPen(QBrush(g), width));
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
        };
        // The glow: the same sweep, wide and faint, strongest close to the line.
        const qreal strength = w / AnimatedAiBorder::maxWidth;
        // Drawn inwards only (the part's own box), so it stays soft and short.
        for (int i = 6; i >= 1; --i)
            strokeAt(w + AnimatedAiBorder::glowSize * i / 18.0, 0.045 * strength);
        // Drawn last, so that the line lies over its glow.
        strokeAt(w, 1.0);
    }

private:
    AnimatedAiBorder *m_owner;
};

AnimatedAiBorder::AnimatedAiBorder(QWidget *child, qreal borderRadius, QWidget *parent)
    : QWidget(parent), m_child(child), m_radius(borderRadius)
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    if (child)
        grid->addWidget(child, 0, 0);
    // The overlay stays out of the grid and is placed by resizeEvent(), so it has no influence on
    // the size of the part.
    m_overlay = new AiBorderOverlay(this);
    m_overlay->hide();

    m_controller = new QVariantAnimation(this);
    // Running linearly from 0 to durationMs over the same number of milliseconds makes the
    // animated value the elapsed time itself.
    m_controller->setStartValue(0);
    m_controller->setEndValue(durationMs);
    m_controller->setDuration(durationMs);
    connect(m_controller, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_elapsed = v.toInt();
        onTick();
    });
    connect(m_controller, &QAbstractAnimation::finished, this, [this] {
        // Must be set before onTick(), which hides the overlay because of it.
        m_finished = true;
        m_rotation->stop();
        onTick();
    });

    m_rotation = new QVariantAnimation(this);
    m_rotation->setStartValue(0.0);
    m_rotation->setEndValue(1.0);
    m_rotation->setDuration(int(Constant::durationDouble.count()));
    m_rotation->setLoopCount(-1);
    connect(m_rotation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_turn = v.toReal();
        if (isBorderShown())
            m_overlay->update();
    });
}

qreal AnimatedAiBorder::borderWidthAt(int ms)
{
    // Phases 1000 : 1000 : 500 : 1000.
    if (ms < 1000 || ms >= durationMs)
        return 0;
    if (ms < 2000)
        return maxWidth * easeInOut((ms - 1000) / 1000.0);
    if (ms < 2500)
        return maxWidth;
    return maxWidth * (1 - easeInOut((ms - 2500) / 1000.0));
}

qreal AnimatedAiBorder::borderWidth() const
{
    return isBorderShown() ? borderWidthAt(m_elapsed) : 0;
}

void AnimatedAiBorder::showEvent(QShowEvent *)
{
    // Once per part: showing it again later (or rebuilding around it) does not replay.
    if (m_started)
        return;
    m_started = true;
    m_controller->start();
    m_rotation->start();
}

void AnimatedAiBorder::resizeEvent(QResizeEvent *)
{
    m_overlay->setGeometry(rect());
}

void AnimatedAiBorder::onTick()
{
    // Latches at the first tick at or after 800 ms, since ticks need not fall on that exact value.
    if (!m_shown && m_elapsed >= showAfterMs && !m_finished)
        m_shown = true;
    const bool visible = isBorderShown();
    if (m_overlay->isVisible() != visible)
        m_overlay->setVisible(visible);
    if (visible) {
        // Raised on each tick, so a sibling added or raised meanwhile cannot stay on top of the
        // border.
        m_overlay->raise();
        m_overlay->update();
    }
}
