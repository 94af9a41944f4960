/*
 * Paints and operates a strip of text tabs whose selection lives in a TabController. Clicks and
 * arrow keys on the strip call setIndex(); the indexChanged signal comes back to the strip, which
 * slides the indicator and repaints. The strip keeps no selected index of its own, so a change
 * made elsewhere through the controller looks the same. TabRow puts the strip into a horizontal
 * scroll area with a divider beneath. The controller must not be null and must outlive the row.
 */
#include "widget/tab_row.h"

#include "widget/material.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>

namespace {

QFont labelFont(bool selected)
{
    return Material::font(14, selected ? 700 : 500);
}

} // namespace

// A length below 1 becomes 1, so the starting index 0 is valid.
TabController::TabController(int length, QObject *parent) : QObject(parent), m_length(std::max(1, length)) {}

// Stores the index before sending the signal, so a listener that reads index() gets the new value,
// and one that sets the same index again ends there instead of looping.
void TabController::setIndex(int index)
{
    if (index < 0 || index >= m_length || index == m_index)
        return;
    m_index = index;
    Q_EMIT indexChanged(index);
}

TabRow::TabRow(const QStringList &tabs, TabController *controller, QWidget *parent)
    : QWidget(parent), m_tabs(tabs), m_controller(controller)
{
    setObjectName(QStringLiteral("tabRow"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_area = new QScrollArea;
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip keeps its own width instead of being fitted to the viewport, so the alignment can
    // centre it when it is narrower and the area can scroll when it is wider.
    m_area->setWidgetResizable(false);
    m_area->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_area->viewport()->setAutoFillBackground(false);
    m_area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    Material::styleScrollBars(m_area);
    m_strip = new TabStrip(tabs, controller);
    m_strip->resize(m_strip->sizeHint());
    m_area->setWidget(m_strip);
    m_area->setFixedHeight(TabStrip::tabHeight);
    column->addWidget(m_area);
    // The divider under the whole row.
    auto *divider = new QWidget;
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette p = divider->palette();
    const ColorScheme &s = Material::scheme();
    p.setColor(QPalette::Window, s.outlineVariant.isValid() ? s.outlineVariant : QColor(0xE0, 0xE0, 0xE0));
    divider->setPalette(p);
    column->addWidget(divider);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The mapping includes the scroll position, so the result shifts as the strip scrolls and may lie
// outside the row.
QRect TabRow::tabRect(int index) const
{
    const QRect r = m_strip->tabRect(index);
    return QRect(m_strip->mapTo(this, r.topLeft()), r.size());
}

TabStrip::TabStrip(const QStringList &tabs, TabController *controller, QWidget *parent)
    : QWidget(parent), m_tabs(tabs), m_controller(controller), m_slide(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("tabStrip"));
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events come only while a button is held, and there would be no hover
    // tint.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    // The first position is set directly, so the line does not slide when the row appears.
    m_indicator = indicatorFor(controller->index());
    m_slide->setDuration(indicatorMs);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_indicator = v.toRectF();
        update();
    });
    connect(controller, &TabController::indexChanged, this, &TabStrip::onIndexChanged);
}

// For a bold label 50 pixels wide: 50 + 2 * 16 = 82.
int TabStrip::tabWidth(int index) const
{
    // Room for the bold label, so that the selected tab does not grow.
    return QFontMetrics(labelFont(true)).horizontalAdvance(m_tabs.value(index)) + 2 * tabPadding;
}

// Tabs lie edge to edge, so x is the sum of the widths before: after tabs of 82 and 60, index 2
// starts at 142. An index out of range gives a null rectangle.
QRect TabStrip::tabRect(int index) const
{
    if (index < 0 || index >= m_tabs.size())
        return {};
    int x = 0;
    for (int i = 0; i < index; ++i)
        x += tabWidth(i);
    return QRect(x, 0, tabWidth(index), tabHeight);
}

int TabStrip::tabAt(const QPoint &pos) const
{
    for (int i = 0; i < m_tabs.size(); ++i)
        if (tabRect(i).contains(pos))
            return i;
    return -1;
}

QSize TabStrip::sizeHint() const
{
    int w = 0;
    for (int i = 0; i < m_tabs.size(); ++i)
        w += tabWidth(i);
    return QSize(w, tabHeight);
}

// Centred under the label and as wide as its bold form. QRect::center() rounds down, hence the +
// 1: a tab at x 0 of width 82 has its centre at 40, so a 50-pixel label gives 41 - 25 = 16,
// exactly the left padding.
QRectF TabStrip::indicatorFor(int index) const
{
    const QRect tab = tabRect(index);
    const int label = QFontMetrics(labelFont(true)).horizontalAdvance(m_tabs.value(index));
    return QRectF(tab.center().x() + 1 - label / 2.0, tabHeight - indicatorHeight, label, indicatorHeight);
}

// Starts from where the line is now, so a change during a slide continues from there. The labels
// switch at once, as paintEvent() reads the controller's index.
void TabStrip::onIndexChanged(int index)
{
    m_slide->stop();
    m_slide->setStartValue(m_indicator);
    m_slide->setEndValue(indicatorFor(index));
    m_slide->start();
    update();
}

void TabStrip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const ColorScheme &s = Material::scheme();
    const int selected = m_controller->index();
    for (int i = 0; i < m_tabs.size(); ++i) {
        const QRect r = tabRect(i);
        if (i == m_hovered || i == m_pressed) {
            p.fillRect(r, Material::withAlpha(s.primary, i == m_pressed ? 0.10 : 0.05));
        }
        // The ring is for keyboard use; m_keyboardFocus tells it apart from focus gained by a
        // click.
        if (m_keyboardFocus && hasFocus() && i == selected) {
            p.setPen(QPen(Material::withAlpha(s.primary, 0.6), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(r).adjusted(3, 5, -3, -7), 6, 6);
        }
        const bool on = i == selected;
        p.setFont(labelFont(on));
        p.setPen(on ? s.primary : Material::withAlpha(s.onSurface, 0.5));
        p.drawText(r.adjusted(0, 0, 0, -indicatorHeight), Qt::AlignCenter, m_tabs[i]);
    }
    QPainterPath bar;
    // Twice the indicator's height and clipped to the upper half, so that only the top corners
    // look round.
    bar.addRoundedRect(m_indicator.adjusted(0, 0, 0, indicatorHeight), indicatorHeight, indicatorHeight);
    p.setClipRect(QRectF(0, tabHeight - indicatorHeight, width(), indicatorHeight));
    p.fillPath(bar, s.primary);
}

void TabStrip::mouseMoveEvent(QMouseEvent *e)
{
    const int now = tabAt(e->position().toPoint());
    if (now != m_hovered) {
        m_hovered = now;
        update();
    }
}

void TabStrip::leaveEvent(QEvent *)
{
    m_hovered = -1;
    update();
}

void TabStrip::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    m_keyboardFocus = false;
    m_pressed = tabAt(e->position().toPoint());
    update();
}

void TabStrip::mouseReleaseEvent(QMouseEvent *e)
{
    // Saved before the reset, because a tab is selected only when press and release hit the same
    // one; sliding off cancels.
    const int pressed = m_pressed;
    m_pressed = -1;
    update();
    if (e->button() == Qt::LeftButton && pressed >= 0 && tabAt(e->position().toPoint()) == pressed)
        m_controller->setIndex(pressed);
}

// At either end the step falls outside the range and setIndex() ignores it. Other keys go to the
// base class, so a parent can still handle them.
void TabStrip::keyPressEvent(QKeyEvent *e)
{
    const int i = m_controller->index();
    switch (e->key()) {
    case Qt::Key_Left:
        m_keyboardFocus = true;
        m_controller->setIndex(i - 1);
        return;
    case Qt::Key_Right:
        m_keyboardFocus = true;
        m_controller->setIndex(i + 1);
        return;
    default:
        QWidget::keyPressEvent(e);
    }
}

void TabStrip::focusInEvent(QFocusEvent *e)
{
    m_keyboardFocus = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason;
    update();
}

void TabStrip::focusOutEvent(QFocusEvent *)
{
    m_keyboardFocus = false;
    update();
}
