/*
 * Implements a drum-like picker column and combines three of them into a year, month and day
 * picker. In a column, m_index is the chosen entry while m_position is the fractional row drawn in
 * the middle, which the animation or a drag moves. User input ends in turnTo, which emits turned
 * when the index changes. DateWheel passes that to its model, and sync then refills all three
 * columns from the model and emits dateChanged. Refilling goes through setItems, which does not
 * emit turned, so the cycle ends there.
 */
#include "widget/date_wheel.h"

#include "widget/input_style.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {
// Sets the preferred height and also the step of Page Up and Page Down.
constexpr int kVisibleRows = 5;
// Movement up to this distance still counts as a tap, so a slightly shaky click does not become a
// drag.
constexpr double kDragThreshold = 4;
} // namespace

// ------------------------------------------------------------------ one wheel

WheelColumn::WheelColumn(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // The column paints no background, which lets the band drawn by DateWheel show behind the
    // text.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_motion = new QVariantAnimation(this);
    m_motion->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_motion, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_position = v.toDouble();
        update();
    });
}

QSize WheelColumn::sizeHint() const
{
    const QFontMetrics fm(InputStyle::textFont(18));
    int widest = 0;
    for (const QString &s : m_items)
        widest = std::max(widest, fm.horizontalAdvance(s));
    // Text is drawn 4 in from each side, so 16 of the 24 remain for the larger, bolder middle row.
    return {widest + 24, rowHeight * kVisibleRows};
}

QSize WheelColumn::minimumSizeHint() const
{
    return {sizeHint().width(), rowHeight * 3};
}

void WheelColumn::setItems(const QStringList &items, int current)
{
    m_items = items;
    // An index of -1, as indexOf gives for a missing entry, becomes 0.
    m_index = m_items.isEmpty() ? 0 : std::clamp(current, 0, int(m_items.size()) - 1);
    if (m_motion->state() == QAbstractAnimation::Running && !m_dragging) {
        // Keep turning towards the (possibly moved) entry.
        animateTo(m_index);
    } else if (!m_dragging) {
        // At rest the wheel jumps to the entry. During a drag the position is left alone, so a
        // refill does not pull the wheel from under the pointer.
        m_position = m_index;
    }
    updateGeometry();
    update();
}

void WheelColumn::turnTo(int index, bool animate)
{
    if (m_items.isEmpty())
        return;
    index = std::clamp(index, 0, int(m_items.size()) - 1);
    const bool changed = index != m_index;
    m_index = index;
    // The motion must start before turned is emitted: the handler comes back through setItems,
    // which would snap to the entry if no animation were running. A hidden column skips the
    // animation.
    if (animate && isVisible())
        animateTo(index);
    else {
        m_motion->stop();
        m_position = index;
        update();
    }
    if (changed)
        Q_EMIT turned(index);
}

void WheelColumn::animateTo(double position)
{
    m_motion->stop();
    // Takes 60 ms per row within limits: one row gets 120, three rows 180, six rows 320.
    m_motion->setDuration(int(std::clamp(std::abs(position - m_position) * 60.0, 120.0, 320.0)));
    m_motion->setStartValue(m_position);
    m_motion->setEndValue(position);
    m_motion->start();
}

void WheelColumn::paintEvent(QPaintEvent *)
{
    const ColorScheme &scheme = InputStyle::activeScheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double mid = height() / 2.0;
    // One spare row on both ends covers partly visible rows. At position 10 in a column five rows
    // high, rows 6 to 14 are considered.
    const int first = int(std::floor(m_position - mid / rowHeight)) - 1;
    const int last = int(std::ceil(m_position + mid / rowHeight)) + 1;
    for (int i = std::max(0, first); i <= std::min(int(m_items.size()) - 1, last); ++i) {
        const double offset = i - m_position; // rows from the middle
        // A drum seen from the front: rows shrink and fade as they turn away.
        const double angle = std::clamp(offset * 0.32, -M_PI / 2, M_PI / 2);
        // Dividing by 0.32 makes rows near the middle almost one row height apart: offset 1 lands
        // 0.98 rows away, offset 2 only 1.87.
        const double y = mid + std::sin(angle) * rowHeight / 0.32;
        const double scaleY = std::cos(angle);
        // Rows turned nearly edge-on are too flat to read. Offset 5 reaches the clamped quarter
        // turn, where the scale is about 0.
        if (scaleY < 0.05)
            continue;
        const bool centre = std::abs(offset) < 0.5;
        QFont f = InputStyle::textFont(centre ? 19 : 18, centre ? QFont::DemiBold : QFont::Normal);
        p.setFont(f);
        QColor c = centre ? scheme.onSurface : scheme.onSurfaceVariant;
        // Fades with the turn and is gone before the wheel's edge cuts the row.
        const double edge = std::clamp((mid - std::abs(y - mid)) / (rowHeight * 0.75), 0.0, 1.0);
        c.setAlphaF(float(std::clamp(1.0 - std::abs(offset) * 0.28, 0.15, 1.0) * edge));
        p.setPen(c);
        p.save();
        p.translate(0, y);
        p.scale(1.0, scaleY);
        p.drawText(QRectF(4, -rowHeight / 2.0, width() - 8, rowHeight), Qt::AlignCenter, m_items[i]);
        p.restore();
    }
    if (hasFocus() && m_keyboardFocus) {
        QColor ring = scheme.primary;
        ring.setAlphaF(0.5f);
        p.setPen(QPen(ring, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(2, mid - rowHeight / 2.0 + 2, width() - 4, rowHeight - 4), 6, 6);
    }
}

void WheelColumn::wheelEvent(QWheelEvent *event)
{
    m_wheelRest += event->angleDelta().y();
    // Small touchpad deltas add up until a full notch of 120. Three deltas of 50 give one step and
    // leave 30; a positive delta moves to earlier entries.
    const int steps = m_wheelRest / 120;
    if (steps != 0) {
        m_wheelRest -= steps * 120;
        turnTo(m_index - steps);
    }
    event->accept();
}

void WheelColumn::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Stopping mid-turn keeps m_position where it is, so the wheel is caught and dragged from that
    // point.
    m_motion->stop();
    m_dragging = true;
    m_moved = false;
    m_pressY = event->position().y();
    m_pressPosition = m_position;
    setFocus(Qt::MouseFocusReason);
}

void WheelColumn::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging || m_items.isEmpty())
        return;
    const double dy = event->position().y() - m_pressY;
    if (std::abs(dy) > kDragThreshold)
        m_moved = true;
    if (m_moved) {
        // Dragging down lowers the position. The ends give way by 0.4 of a row, little enough to
        // still round to the first or last entry.
        m_position = std::clamp(m_pressPosition - dy / rowHeight, -0.4, m_items.size() - 0.6);
        update();
    }
}

void WheelColumn::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    if (m_moved) {
        turnTo(int(std::lround(std::clamp(m_position, 0.0, double(m_items.size() - 1)))));
        // Reads m_index afresh, because handlers of turned may have refilled the column and moved
        // it.
        animateTo(m_index);
    } else {
        // A tap on a row above or below the middle turns it into the middle.
        const double rows = (event->position().y() - height() / 2.0) / rowHeight;
        // A tap 1.2 row heights below the middle rounds to 1 and picks the next entry; one on the
        // middle row settles a wheel caught mid-turn.
        turnTo(m_index + int(std::lround(rows)));
    }
}

void WheelColumn::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        turnTo(m_index - 1);
        break;
    case Qt::Key_Down:
        turnTo(m_index + 1);
        break;
    case Qt::Key_PageUp:
        turnTo(m_index - kVisibleRows);
        break;
    case Qt::Key_PageDown:
        turnTo(m_index + kVisibleRows);
        break;
    case Qt::Key_Home:
        turnTo(0);
        break;
    case Qt::Key_End:
        turnTo(int(m_items.size()) - 1);
        break;
    default:
        // Other keys go to the base class, which ignores them so that a parent can react, for
        // instance to Escape.
        QWidget::keyPressEvent(event);
    }
}

void WheelColumn::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // Remembers whether focus came by Tab, since paintEvent draws the ring just for that case.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    update();
}

void WheelColumn::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

// ------------------------------------------------------------------ three wheels

DateWheel::DateWheel(const QDate &minimum, const QDate &initial, const QDate &maximum, QWidget *parent)
    : QWidget(parent)
    , m_model(minimum, initial, maximum)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(0);
    m_year = new WheelColumn(this);
    m_year->setObjectName(QStringLiteral("yearWheel"));
    m_month = new WheelColumn(this);
    m_month->setObjectName(QStringLiteral("monthWheel"));
    m_day = new WheelColumn(this);
    m_day->setObjectName(QStringLiteral("dayWheel"));
    row->addWidget(m_year, 2);
    row->addWidget(m_month, 3);
    row->addWidget(m_day, 3);

    connect(m_year, &WheelColumn::turned, this, [this](int i) {
        // The fallback keeps the current year if the index lies outside the model's list.
        m_model.setYear(m_model.years().value(i, m_model.date().year()));
        sync();
    });
    connect(m_month, &WheelColumn::turned, this, [this](int i) {
        m_model.setMonth(m_model.months().value(i, m_model.date().month()));
        sync();
    });
    connect(m_day, &WheelColumn::turned, this, [this](int i) {
        m_model.setDay(m_model.days().value(i, m_model.date().day()));
        sync();
    });
    // Fills the columns for the first time; the dateChanged emitted here comes before a caller can
    // connect to it.
    sync();
}

void DateWheel::sync()
{
    const QDate d = m_model.date();
    QStringList years, months, days;
    // The lists are read again after each change, because an index means a value only within the
    // list it came from.
    const QList<int> ys = m_model.years(), ms = m_model.months(), ds = m_model.days();
    for (int y : ys)
        years << DateWheelModel::yearText(y);
    for (int m : ms)
        months << DateWheelModel::monthText(m);
    for (int day : ds)
        days << DateWheelModel::dayText(QDate(d.year(), d.month(), day));
    m_year->setItems(years, int(ys.indexOf(d.year())));
    m_month->setItems(months, int(ms.indexOf(d.month())));
    m_day->setItems(days, int(ds.indexOf(d.day())));
    Q_EMIT dateChanged(d);
}

void DateWheel::paintEvent(QPaintEvent *)
{
    // The band behind the middle row of all three wheels.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme &scheme = InputStyle::activeScheme();
    const double mid = height() / 2.0;
    // Uses the same middle and row height as the columns, which fill the full height because the
    // layout has no vertical margins.
    const QRectF band(8, mid - WheelColumn::rowHeight / 2.0, width() - 16, WheelColumn::rowHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(scheme.surfaceContainerHigh.isValid() ? scheme.surfaceContainerHigh : scheme.surface);
    p.drawRoundedRect(band, 8, 8);
}
