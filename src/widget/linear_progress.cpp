/*
 * Draws an endless progress bar from a single looping clock. Each tick stores the phase, from 0 to
 * 1, and asks for a repaint; paintEvent derives both bars from that phase alone, so no other state
 * moves. Showing and hiding the widget resumes and pauses the clock.
 */
#include "widget/linear_progress.h"

#include "widget/material.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

// One bar's head and tail (fractions of the width) at a point of the cycle: the bar's
// head and tail each run across the track on their own curve and time window, so the
// bar grows, travels and shrinks.
QPair<qreal, qreal> segment(qreal t, qreal headStart, qreal headEnd, qreal tailStart, qreal tailEnd)
{
    static const QEasingCurve curve(QEasingCurve::InOutCubic);
    auto along = [&](qreal start, qreal end) {
        if (t <= start)
            return 0.0;
        if (t >= end)
            return 1.0;
        // Halfway through its window an edge is halfway across: at t = 0.21 in the window 0 to
        // 0.42 the progress is 0.5, and the curve gives 0.5 as well.
        return curve.valueForProgress((t - start) / (end - start));
    };
    return {along(tailStart, tailEnd), along(headStart, headEnd)};
}

} // namespace

LinearProgress::LinearProgress(QWidget *parent) : QWidget(parent)
{
    const ColorScheme &s = Material::scheme();
    m_track = s.primaryContainer;
    m_bar = s.primary;
    setFixedHeight(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_clock = new QVariantAnimation(this);
    m_clock->setStartValue(0.0);
    m_clock->setEndValue(1.0);
    m_clock->setDuration(cycleMs);
    // A loop count of -1 repeats the cycle until the clock is paused or stopped.
    m_clock->setLoopCount(-1);
    connect(m_clock, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_phase = v.toReal();
        update();
    });
}

void LinearProgress::setTrackColor(const QColor &color)
{
    m_track = color;
    update();
}

void LinearProgress::setBarColor(const QColor &color)
{
    m_bar = color;
    update();
}

bool LinearProgress::isRunning() const
{
    return m_clock->state() == QAbstractAnimation::Running;
}

void LinearProgress::showEvent(QShowEvent *)
{
    // A paused clock resumes, so the bars go on from where they were; start() is for the first
    // show.
    if (m_clock->state() == QAbstractAnimation::Paused)
        m_clock->resume();
    else if (m_clock->state() == QAbstractAnimation::Stopped)
        m_clock->start();
}

void LinearProgress::hideEvent(QHideEvent *)
{
    // Pausing, unlike stopping, keeps the position in the cycle.
    if (m_clock->state() == QAbstractAnimation::Running)
        m_clock->pause();
}

void LinearProgress::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = rect();
    const qreal radius = track.height() / 2;
    QPainterPath clip;
    clip.addRoundedRect(track, radius, radius);
    // The clip rounds the ends of the track and of any bar that touches them.
    p.setClipPath(clip);
    p.fillRect(track, m_track);
    // The two bars of the Material indeterminate animation.
    const QPair<qreal, qreal> bars[] = {segment(m_phase, 0.0, 0.42, 0.17, 0.62),
                                        segment(m_phase, 0.55, 0.92, 0.74, 1.0)};
    // segment() returns the tail first, and the names here must keep that order. At phase 0.21 on
    // a 200 px track the first bar reaches from under 1 px to 100 px.
    for (const auto &[tail, head] : bars) {
        // Before its window both edges of a bar are at 0 and after it both are at 1, so there is
        // nothing to draw.
        if (head <= tail)
            continue;
        p.fillRect(QRectF(track.left() + tail * track.width(), track.top(), (head - tail) * track.width(),
                          track.height()),
                   m_bar);
    }
}
