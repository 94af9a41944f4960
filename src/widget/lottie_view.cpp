/*
 * Plays an animation by running a clock over its frame numbers. A new frame number asks for a
 * repaint, and painting renders that frame at the screen's pixel size or reuses the cached image.
 * Showing and hiding the widget starts, resumes and pauses the clock. If the asset can't be loaded
 * there is no clock, and only the background is painted.
 */
#include "widget/lottie_view.h"

#include "service/print.h"

#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

LottieView::LottieView(const QString &assetPath, Fit fit, bool repeat, QWidget *parent)
    : QWidget(parent), m_path(assetPath), m_fit(fit), m_repeat(repeat)
{
    m_animation = LottieAnimation::fromAsset(assetPath);
    if (!m_animation) {
        Print::debug(QStringLiteral("Animation not found or damaged: ") + assetPath);
        return;
    }
    m_clock = new QVariantAnimation(this);
    m_clock->setStartValue(0);
    m_clock->setEndValue(std::max(0, m_animation->frameCount() - 1));
    m_clock->setDuration(std::max(1, m_animation->durationMs()));
    // A loop count of -1 runs until stopped.
    m_clock->setLoopCount(repeat ? -1 : 1);
    connect(m_clock, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        if (v.toInt() != m_frame) {
            m_frame = v.toInt();
            update();
        }
    });
}

void LottieView::setBackground(const QColor &color)
{
    m_background = color;
    update();
}

QSize LottieView::sizeHint() const
{
    return m_animation ? m_animation->size() : QSize(0, 0);
}

void LottieView::showEvent(QShowEvent *)
{
    if (!m_clock)
        return;
    if (m_clock->state() == QAbstractAnimation::Paused)
        m_clock->resume();
    else if (m_clock->state() == QAbstractAnimation::Stopped && (m_repeat || m_frame == 0))
        m_clock->start();
}

void LottieView::hideEvent(QHideEvent *)
{
    if (m_clock && m_clock->state() == QAbstractAnimation::Running)
        m_clock->pause();
}

void LottieView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_background.isValid())
        p.fillRect(rect(), m_background);
    if (!m_animation || width() <= 0 || height() <= 0)
        return;
    const QSizeF canvas = m_animation->size();
    if (canvas.isEmpty())
        return;
    const qreal sx = width() / canvas.width(), sy = height() / canvas.height();
    // A 100x100 canvas in a 200x100 box has sx 2 and sy 1. Contain takes 1 and leaves 50 free on
    // the left and right; cover takes 2, draws 200x200 and loses 50 at the top and bottom.
    const qreal scale = m_fit == Fit::contain ? std::min(sx, sy) : std::max(sx, sy);
    const QSizeF drawn = canvas * scale;
    const qreal dpr = devicePixelRatioF();
    const QSize pixels(int(std::ceil(drawn.width() * dpr)), int(std::ceil(drawn.height() * dpr)));
    // Keyed by frame and device pixels, so a repaint for another reason, such as a new background,
    // renders nothing.
    if (m_cacheFrame != m_frame || m_cacheSize != pixels) {
        m_cache = m_animation->render(m_frame, pixels);
        m_cache.setDevicePixelRatio(dpr);
        m_cacheFrame = m_frame;
        m_cacheSize = pixels;
    }
    p.setClipRect(rect());
    p.drawImage(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), m_cache);
}
