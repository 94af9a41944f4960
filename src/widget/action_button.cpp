/*
 * Draws a push button by hand and turns mouse and key input into one action. The flags in m_o
 * decide everything: the colour getters, the cursor, the spinner and the check in activate() read
 * them, so a setter changes m_o first and then refreshes what depends on it. Mouse and keyboard
 * input both end in activate(), which emits tapped() and then runs the stored callback. The
 * looping animation feeds m_spin, from which paintEvent() draws the arc while loading.
 */
#include "widget/action_button.h"

#include "service/print.h"
#include "theme/border_radius.h"
#include "theme/padding.h"
#include "widget/material.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {
constexpr int spinnerSize = 19;
constexpr int spinnerStroke = 3;
constexpr int inner = 16;

// Falls back to the plain surface colour when the scheme defines no lowest container colour.
QColor lowest()
{
    const ColorScheme &s = Material::scheme();
    return s.surfaceContainerLowest.isValid() ? s.surfaceContainerLowest : s.surface;
}

QFont labelFont()
{
    return Material::font(16, 700);
}
} // namespace

ActionButton::ActionButton(Options options, QWidget *parent) : QWidget(parent), m_o(std::move(options))
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_spinner = new QVariantAnimation(this);
    m_spinner->setStartValue(0.0);
    m_spinner->setEndValue(1.0);
    m_spinner->setDuration(1100);
    // A loop count of -1 repeats until stop(), which updateSpinner() calls once loading ends.
    m_spinner->setLoopCount(-1);
    connect(m_spinner, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_spin = v.toReal();
        update();
    });
    updateSpinner();
}

ActionButton::ActionButton(const QString &label, std::function<void()> onTap, QWidget *parent)
    : ActionButton(
          [&] {
              // The options are built in place so that this constructor can delegate to the main
              // one, which does all the setup.
              Options o;
              o.label = label;
              o.onTap = std::move(onTap);
              return o;
          }(),
          parent)
{
}

QMargins ActionButton::margin() const
{
    return m_o.margin.value_or(ThemePadding::p4);
}

void ActionButton::setLoading(bool loading)
{
    m_o.isLoading = loading;
    updateSpinner();
    update();
}

// Hides QWidget::setDisabled() and sets a flag of this class instead. Qt still counts the widget
// as enabled and delivers its focus and input events, so the refusal has to happen in activate().
void ActionButton::setDisabled(bool disabled)
{
    m_o.disabled = disabled;
    updateSpinner();
    update();
}

void ActionButton::setLabel(const QString &label)
{
    m_o.label = label;
    // The width hint depends on the label, so the parent layout must be told to ask again.
    updateGeometry();
    update();
}

// Brings the cursor and the animation in line with the flags. It needs m_spinner to exist, which
// is why the constructor calls it last.
void ActionButton::updateSpinner()
{
    setCursor(acceptsTaps() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (m_o.isLoading) {
        if (m_spinner->state() != QAbstractAnimation::Running)
            m_spinner->start();
    } else {
        m_spinner->stop();
    }
}

QColor ActionButton::backgroundColor() const
{
    const ColorScheme &s = Material::scheme();
    // Loading and disabled win over the outlined look here, and in the other two colour getters as
    // well.
    if (m_o.isLoading || m_o.disabled)
        return s.outlineVariant.isValid() ? s.outlineVariant : s.onBackground;
    if (m_o.outlined)
        return lowest();
    return s.primary;
}

QColor ActionButton::foregroundColor() const
{
    const ColorScheme &s = Material::scheme();
    if (m_o.isLoading || m_o.disabled)
        return lowest();
    if (m_o.textColor)
        return *m_o.textColor;
    return m_o.outlined ? s.primary : s.onPrimary;
}

QColor ActionButton::borderColor() const
{
    if (m_o.isLoading || m_o.disabled)
        return lowest();
    if (m_o.outlined || m_o.bordered)
        return m_o.borderColor.value_or(Material::scheme().primary);
    // Zero alpha tells paintEvent() to draw no border at all.
    return Qt::transparent;
}

QRect ActionButton::buttonRect() const
{
    return rect().marginsRemoved(margin());
}

QSize ActionButton::sizeHint() const
{
    const QFontMetrics fm(labelFont());
    const QMargins m = margin();
    // The taller of text and spinner sets the height, so switching to loading does not resize the
    // button.
    const int h = inner * 2 + std::max(fm.height(), spinnerSize);
    // The label is drawn inside the border's half-pixel inset: room for it, or a button at
    // its own size would cut its label short.
    return QSize(fm.horizontalAdvance(m_o.label) + 2 * inner + 2 + m.left() + m.right(), h + m.top() + m.bottom());
}

// May be narrower than the label, which paintEvent() then elides. With 16 on each side the least
// width is 32 + 19 + 32 = 83.
QSize ActionButton::minimumSizeHint() const
{
    const QMargins m = margin();
    return QSize(2 * inner + spinnerSize + m.left() + m.right(), sizeHint().height());
}

void ActionButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the centre of the 1-pixel border on pixel centres, so it comes out
    // sharp and stays inside the box.
    const QRectF box = QRectF(buttonRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal r = ThemeBorderRadius::r2;
    QPainterPath shape;
    shape.addRoundedRect(box, r, r);
    p.fillPath(shape, backgroundColor());
    if (acceptsTaps() && (m_hovered || m_pressed || m_keyboardFocus)) {
        // State layer in the content colour, as Material buttons do.
        p.fillPath(shape, Material::withAlpha(foregroundColor(), m_pressed ? 0.12 : 0.08));
    }
    const QColor border = borderColor();
    if (border.alpha() > 0) {
        p.setPen(QPen(border, 1));
        p.drawPath(shape);
    }
    if (m_o.isLoading) {
        const QRectF spin(box.center().x() - spinnerSize / 2.0, box.center().y() - spinnerSize / 2.0, spinnerSize,
                          spinnerSize);
        // A pen paints half its width to either side of the arc, so the arc is inset by 1.5 to
        // keep the stroke within the 19-pixel square.
        const QRectF arc = spin.adjusted(spinnerStroke / 2.0, spinnerStroke / 2.0, -spinnerStroke / 2.0,
                                         -spinnerStroke / 2.0);
        QPen pen(foregroundColor(), spinnerStroke);
        pen.setCapStyle(Qt::SquareCap);
        p.setPen(pen);
        // A sweeping arc that grows and shrinks while it turns.
        const qreal phase = m_spin;
        // The span goes from 40 degrees at phase 0 through 155 at 0.25 to 270 at 0.5, and back to
        // 40 at 1. The start makes two full turns per loop, so the jump from phase 1 to 0 does not
        // show.
        const qreal span = 40 + 230 * (phase < 0.5 ? phase * 2 : (1 - phase) * 2);
        const qreal start = -phase * 720;
        // Qt takes arc angles in sixteenths of a degree, and negative ones run clockwise.
        p.drawArc(arc, int(start * 16), int(-span * 16));
        return;
    }
    p.setPen(foregroundColor());
    p.setFont(labelFont());
    p.drawText(box.adjusted(inner, 0, -inner, 0), Qt::AlignCenter | Qt::TextSingleLine,
               p.fontMetrics().elidedText(m_o.label, Qt::ElideRight, int(box.width()) - 2 * inner));
}

void ActionButton::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    update();
}

void ActionButton::leaveEvent(QEvent *)
{
    m_hovered = false;
    // Forgetting the press here means that a release arriving afterwards activates nothing.
    m_pressed = false;
    update();
}

void ActionButton::mousePressEvent(QMouseEvent *e)
{
    // The margin belongs to the widget but not to the button, so a press there is passed on to the
    // parent.
    if (e->button() != Qt::LeftButton || !buttonRect().contains(e->position().toPoint())) {
        e->ignore();
        return;
    }
    m_pressed = true;
    update();
}

void ActionButton::mouseReleaseEvent(QMouseEvent *e)
{
    if (!m_pressed) {
        e->ignore();
        return;
    }
    m_pressed = false;
    update();
    // Letting go outside the box cancels the tap.
    if (buttonRect().contains(e->position().toPoint()))
        activate();
}

void ActionButton::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        activate();
        return;
    }
    QWidget::keyPressEvent(e);
}

void ActionButton::focusInEvent(QFocusEvent *e)
{
    // The focus look is for keyboard users; a click gives focus without it.
    m_keyboardFocus = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason;
    QWidget::focusInEvent(e);
    update();
}

void ActionButton::focusOutEvent(QFocusEvent *e)
{
    m_keyboardFocus = false;
    QWidget::focusOutEvent(e);
    update();
}

// The flags are checked once, before the signal: a slot that sets loading in answer to tapped()
// does not hold back the callback that follows.
void ActionButton::activate()
{
    if (!acceptsTaps())
        return;
    Q_EMIT tapped();
    if (!m_o.onTap)
        return;
    // An exception must not travel up into Qt's event handling, so it ends here as a log message.
    // Slots connected to tapped() run outside this guard.
    try {
        m_o.onTap();
    } catch (const std::exception &e) {
        Print::throttled(QStringLiteral("Button action failed: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        Print::throttled(QStringLiteral("Button action failed"));
    }
}
