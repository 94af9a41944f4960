/*
 * Shows short messages one at a time: SnackBar paints a message and reports the mouse drag, while
 * SnackBarHost keeps the queue, the animations and the geometry. A request goes through show() and
 * startNext(), stays while m_life runs, then goes out through leave() and finishCurrent(), which
 * starts the next waiting one. Timeout, swipe, replacement and hideCurrent() all end in leave().
 * layoutBar() computes the position from m_progress and m_drag, which the animations and the drag
 * change.
 */
#include "widget/snack_bar.h"

#include "widget/material.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSequentialAnimationGroup>
#include <QVariantAnimation>

SnackBar::SnackBar(const SnackBarRequest &request, QWidget *parent) : QWidget(parent), m_request(request)
{
    setObjectName(QStringLiteral("snackBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    m_label = Material::plainLabel(shownText(), Material::font(14, 600), textColor());
    m_label->setObjectName(QStringLiteral("snackBarText"));
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(m_label, 1);
    setCursor(Qt::OpenHandCursor);
}

QString SnackBar::shownText() const
{
    return m_request.shownText();
}

// A plain request ignores its type here, in textColor() and for the edge line in paintEvent().
QColor SnackBar::backgroundColor() const
{
    if (m_request.plain)
        return QColor::fromRgba(0xFF323232u);
    return m_request.type == AlertType::info ? QColor(Qt::white) : alertTypeColor(m_request.type);
}

QColor SnackBar::textColor() const
{
    if (m_request.plain)
        return QColor(Qt::white);
    // Info: the scheme's fixed primary colour; the scheme has none, so its primary.
    return m_request.type == AlertType::info ? Material::scheme().primary : QColor(Qt::white);
}

int SnackBar::heightForWidth(int width) const
{
    return Material::layoutHeightForWidth(layout(), width);
}

void SnackBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), backgroundColor());
    if (m_request.type == AlertType::info && !m_request.plain) {
        // A white bar on a light page needs an edge to stand out.
        p.fillRect(QRect(0, 0, width(), 1), Material::scheme().outlineVariant);
    }
}

void SnackBar::mousePressEvent(QMouseEvent *e)
{
    // Global coordinates, because the bar moves under the pointer as it is dragged and local ones
    // would shift with it.
    if (e->button() == Qt::LeftButton)
        m_pressAt = e->globalPosition();
}

void SnackBar::mouseMoveEvent(QMouseEvent *e)
{
    // Upward movement is clamped to 0: after a press at y 500, a pointer at 530 reports 30 and one
    // at 480 reports 0.
    if (m_pressAt)
        Q_EMIT dragged(std::max<qreal>(0, e->globalPosition().y() - m_pressAt->y()));
}

void SnackBar::mouseReleaseEvent(QMouseEvent *e)
{
    if (!m_pressAt)
        return;
    const qreal dy = std::max<qreal>(0, e->globalPosition().y() - m_pressAt->y());
    m_pressAt.reset();
    Q_EMIT released(dy);
}

SnackBarHost::SnackBarHost(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("snackBarHost"));
    QWidget::hide();
}

void SnackBarHost::placeIn(const QRect &area)
{
    m_area = area;
    layoutBar();
}

void SnackBarHost::show(const SnackBarRequest &request)
{
    if (request.queued) {
        m_pending.push_back(request);
        if (!m_current)
            startNext();
        return;
    }
    // The new request becomes the sole entry in the queue. With a bar on screen it starts from
    // finishCurrent(), once the exit animation has ended.
    m_pending.clear();
    m_pending.push_back(request);
    if (m_current)
        leave();
    else
        startNext();
}

void SnackBarHost::hideCurrent()
{
    m_pending.clear();
    if (m_current)
        leave();
}

void SnackBarHost::startNext()
{
    if (m_pending.empty())
        return;
    // Copied, since pop_front() destroys the element.
    const SnackBarRequest request = m_pending.front();
    m_pending.pop_front();
    auto *bar = new SnackBar(request, this);
    m_current = bar;
    m_progress = 0;
    m_drag = 0;
    m_leaving = false;
    connect(bar, &SnackBar::dragged, this, [this](qreal dy) {
        m_drag = dy;
        layoutBar();
    });
    connect(bar, &SnackBar::released, this, [this](qreal dy) {
        if (!m_current)
            return;
        // More than 30 % of the height dismisses the bar: at a height of 50, a drag of 16 does and
        // one of 15 springs back.
        if (dy > m_current->height() * 0.3) {
            leave();
        } else {
            m_drag = 0;
            layoutBar();
        }
    });

    // Parented to the bar, as m_exit is, so both animations are destroyed with it.
    m_life = new QSequentialAnimationGroup(bar);
    auto *enter = new QVariantAnimation;
    enter->setStartValue(0.0);
    enter->setEndValue(1.0);
    enter->setDuration(transitionMs);
    enter->setEasingCurve(QEasingCurve::OutCubic);
    connect(enter, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_progress = v.toReal();
        layoutBar();
    });
    m_life->addAnimation(enter);
    // The time on screen, as an animation of its own so that it follows the animation
    // clock (a pause animation would run on a separate wall-clock timer).
    auto *hold = new QVariantAnimation;
    hold->setStartValue(1.0);
    hold->setEndValue(1.0);
    hold->setDuration(request.displayMs > 0 ? request.displayMs : displayMs);
    m_life->addAnimation(hold);
    connect(m_life, &QAbstractAnimation::finished, this, [this] { leave(); });
    // Qualified because this class's show(request) hides the inherited show().
    QWidget::show();
    raise();
    bar->show();
    layoutBar();
    m_life->start();
    Q_EMIT barShown(bar);
}

void SnackBarHost::leave()
{
    // A second call during the exit is ignored, for example the release of a swipe after the time
    // has run out.
    if (!m_current || m_leaving)
        return;
    m_leaving = true;
    if (m_life)
        m_life->stop();
    // Starts from the current progress, so a bar caught while coming in turns back without a jump.
    // The duration shrinks with it: progress 0.4 gives 100 ms, and the floor of 0.2 keeps at least
    // 50 ms.
    m_exit = new QVariantAnimation(m_current);
    m_exit->setStartValue(m_progress);
    m_exit->setEndValue(0.0);
    m_exit->setDuration(int(transitionMs * std::max<qreal>(0.2, m_progress)));
    m_exit->setEasingCurve(QEasingCurve::InCubic);
    connect(m_exit, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_progress = v.toReal();
        layoutBar();
    });
    connect(m_exit, &QAbstractAnimation::finished, this, [this] { finishCurrent(); });
    m_exit->start();
}

// Runs inside the finished signal of an animation the bar owns, hence deleteLater(). The state is
// reset before barGone() so that its listeners see no current bar.
void SnackBarHost::finishCurrent()
{
    if (m_current) {
        m_current->hide();
        m_current->deleteLater();
    }
    m_current = nullptr;
    m_life = nullptr;
    m_exit = nullptr;
    m_leaving = false;
    m_progress = 0;
    QWidget::hide();
    Q_EMIT barGone();
    startNext();
}

void SnackBarHost::layoutBar()
{
    if (!m_current) {
        setGeometry(QRect(m_area.left(), m_area.bottom(), m_area.width(), 0));
        return;
    }
    const int h = m_current->heightForWidth(m_area.width());
    // QRect::bottom() is top + height - 1, hence the + 1: in an area 600 high from y 0, a bar 48
    // high gets y 552.
    setGeometry(QRect(m_area.left(), m_area.bottom() + 1 - h, m_area.width(), h));
    // Slides up from below the edge; the drag pushes it back down.
    const int offset = int(std::round(h * (1 - m_progress) + m_drag));
    // At height 48 and progress 0.25 the offset is 36. It is capped at the height, where the bar
    // lies wholly below the host's edge and is clipped.
    m_current->setGeometry(0, std::min(offset, h), m_area.width(), h);
}
