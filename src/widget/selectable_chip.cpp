/*
 * Draws choice chips by hand and arranges them in a titled group over a list of JSON records. A
 * chip only reports a tap; it does not select itself. The group passes the tapped record to the
 * caller's callback, and the highlight moves when the caller hands back a selection through
 * setSelected. That selection is matched to the chips by label text, and each chip then blends
 * between its plain and selected look through one animated value.
 */
#include "widget/selectable_chip.h"

#include "constant/constant.h"
#include "service/print.h"
#include "theme/color.h"
#include "theme/padding.h"
#include "widget/flow_layout.h"
#include "widget/material.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
constexpr int chipHeight = 32;
constexpr int avatarRadius = 12;
constexpr int chipRadius = 8;
// Room around the chip for its elevation shadow (8 at the most).
const QMargins chipRoom(4, 2, 4, 6);

// Blends each channel in a straight line, alpha included: t of 0 gives a, 1 gives b, and 0.5 the
// midpoint.
QColor mix(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}
} // namespace

ChoiceChip::ChoiceChip(const QString &label, QWidget *parent) : QWidget(parent), m_label(label)
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // Tab focus only, so a mouse click does not move the keyboard focus to the chip.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(QString());
    m_anim = new QVariantAnimation(this);
    m_anim->setDuration(int(Constant::durationHalf.count()));
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    // Painting reads only this value, so each animation step just stores it and asks for a
    // repaint.
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_look = v.toReal();
        update();
    });
}

QString ChoiceChip::avatarLetter() const
{
    // Must come first, since reading character 0 of an empty string is not allowed.
    if (m_label.isEmpty())
        return {};
    // A character outside the basic plane, such as an emoji, takes two UTF-16 units; taking only
    // one would leave half a character.
    const int n = m_label.at(0).isHighSurrogate() && m_label.size() > 1 ? 2 : 1;
    return m_label.left(n).toUpper();
}

// The selected flag changes at once, while the look follows over the animation or jumps when
// animate is false. A call with the current state returns early, so repeated updates do not
// restart a running animation.
void ChoiceChip::setSelected(bool selected, bool animate)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    m_anim->stop();
    if (!animate) {
        m_look = selected ? 1.0 : 0.0;
        update();
        return;
    }
    // Starts from the look as it stands, not from 0 or 1. A chip deselected when 0.6 of the way in
    // fades from 0.6 to 0 without a jump.
    m_anim->setStartValue(m_look);
    m_anim->setEndValue(selected ? 1.0 : 0.0);
    m_anim->start();
}

QSize ChoiceChip::sizeHint() const
{
    const QFontMetrics fm(Material::font(14, 500));
    // From left to right: inset 4, avatar 24, gap 8, label, end space 12. A label 60 wide gives a
    // chip of 108, and a widget of 116 by 40 with the shadow room. The paint code repeats these
    // numbers and the label font, so change them together or the text gets cut.
    const int w = 4 + 2 * avatarRadius + 8 + fm.horizontalAdvance(m_label) + 12;
    return QSize(w + chipRoom.left() + chipRoom.right(), chipHeight + chipRoom.top() + chipRoom.bottom());
}

QRectF ChoiceChip::chipRect() const
{
    return QRectF(rect()).marginsRemoved(QMarginsF(chipRoom));
}

void ChoiceChip::paintEvent(QPaintEvent *)
{
    const ColorScheme &s = Material::scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF chip = chipRect();
    const qreal t = m_look;
    // A light lift: elevation 1 plain, 3 selected (rows of chips get busy with more).
    Material::paintShadows(p, chip, chipRadius, Material::elevation(1 + 2 * t));
    const QColor plainBg = s.surfaceContainerLow;
    const QColor selectedBg = s.primaryContainer.isValid() ? s.primaryContainer : s.primary;
    QPainterPath shape;
    shape.addRoundedRect(chip, chipRadius, chipRadius);
    p.fillPath(shape, mix(plainBg, selectedBg, t));
    // Hover and keyboard focus share the lighter shade; a press takes the darker one and wins over
    // both.
    if (m_hovered || m_pressed || (hasFocus() && m_keyboardFocus))
        p.fillPath(shape, QColor(0, 0, 0, m_pressed ? 26 : 15));

    // Avatar.
    const QRectF avatar(chip.left() + 4, chip.center().y() - avatarRadius, 2 * avatarRadius, 2 * avatarRadius);
    p.setPen(Qt::NoPen);
    p.setBrush(mix(QColor::fromRgba(0xFFE0E0E0u), ThemeColor::mainColor(), t));
    p.drawEllipse(avatar);
    QColor plainLetter(Qt::black);
    plainLetter.setAlphaF(0.87f);
    p.setPen(mix(plainLetter, s.onPrimary, t));
    p.setFont(Material::font(12, 500));
    p.drawText(avatar, Qt::AlignCenter, avatarLetter());

    // Label.
    p.setPen(mix(s.onSurfaceVariant, s.onPrimaryContainer, t));
    p.setFont(Material::font(14, 500));
    const QRectF text(avatar.right() + 8, chip.top(), chip.right() - avatar.right() - 8 - 12, chip.height());
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, m_label);
}

void ChoiceChip::focusInEvent(QFocusEvent *e)
{
    // Focus that arrives for another reason, such as the window becoming active again, does not
    // show the focus shade.
    m_keyboardFocus = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason;
    QWidget::focusInEvent(e);
    update();
}

void ChoiceChip::focusOutEvent(QFocusEvent *e)
{
    m_keyboardFocus = false;
    QWidget::focusOutEvent(e);
    update();
}

void ChoiceChip::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    update();
}

void ChoiceChip::leaveEvent(QEvent *)
{
    m_hovered = false;
    // Also drops a pending press, so a release that comes later no longer counts as a tap.
    m_pressed = false;
    update();
}

void ChoiceChip::mousePressEvent(QMouseEvent *e)
{
    // A press on the shadow room, or with another button, is ignored so that the parent widget can
    // handle it.
    if (e->button() == Qt::LeftButton && chipRect().contains(e->position())) {
        m_pressed = true;
        update();
        return;
    }
    e->ignore();
}

void ChoiceChip::mouseReleaseEvent(QMouseEvent *e)
{
    if (!m_pressed) {
        e->ignore();
        return;
    }
    // The press is cleared before the position test, so letting go outside the chip cancels the
    // tap and still removes the pressed shade.
    m_pressed = false;
    update();
    if (chipRect().contains(e->position()))
        Q_EMIT tapped();
}

void ChoiceChip::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        Q_EMIT tapped();
        return;
    }
    QWidget::keyPressEvent(e);
}

SelectableChip::SelectableChip(const QString &title, bool visible, std::vector<Record> items, const QString &labelKey,
                               std::optional<Record> selected, std::function<void(const Record &)> onSelect,
                               QWidget *parent)
    : QWidget(parent), m_items(std::move(items)), m_labelKey(labelKey), m_selected(std::move(selected)),
      m_onSelect(std::move(onSelect))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Body and title stay null in this case and there are no chips, which is why setShown checks
    // the body first.
    if (m_items.empty())
        return; // nothing at all, whatever `visible` says

    m_body = new QWidget(this);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_title = Material::plainLabel(title, Material::font(14), Material::scheme().onSurface);
    m_title->setWordWrap(true);
    m_title->setContentsMargins(16, 16, 16, 8);
    column->addWidget(m_title);

    auto *chipsHost = new QWidget(m_body);
    // The chips' own shadow room stands in for part of the 8 gaps and the side space.
    auto *flow = new FlowLayout(8 - chipRoom.left() - chipRoom.right(), 8 - chipRoom.top() - chipRoom.bottom(), chipsHost);
    flow->setContentsMargins(16 - chipRoom.left(), 0, 16 - chipRoom.right(), std::max(0, 4 - chipRoom.bottom()));
    for (size_t i = 0; i < m_items.size(); ++i) {
        const auto label = labelOf(m_items[i]);
        if (!label) {
            Print::debug(QStringLiteral("SelectableChip: a record without a text under ") + m_labelKey);
            continue;
        }
        auto *chip = new ChoiceChip(*label, chipsHost);
        // The name carries the record's index, not the chip's position: if record 1 has no text,
        // the chips are chip_0 and chip_2.
        chip->setObjectName(QStringLiteral("chip_%1").arg(i));
        // An index is enough because the record list does not change after construction.
        const size_t index = i;
        connect(chip, &ChoiceChip::tapped, this, [this, index] {
            if (!m_onSelect)
                return;
            // Qt does not support exceptions leaving a slot, so a failing callback is logged here
            // and the group stays usable.
            try {
                m_onSelect(m_items[index]);
            } catch (const std::exception &e) {
                Print::throttled(QStringLiteral("Chip action failed: ") + QString::fromUtf8(e.what()));
            }
        });
        flow->addWidget(chip);
        m_chips.append(chip);
        m_chipItems.push_back(i);
    }
    column->addWidget(chipsHost);
    outer->addWidget(m_body);
    m_body->setVisible(visible);
    // The first selection is applied without animation, so the group opens in its final look.
    applySelection(false);
}

// Gives nothing when the record is not an object, lacks the key or holds something other than a
// string there. An empty string still counts as a label.
std::optional<QString> SelectableChip::labelOf(const Record &record) const
{
    if (!record.is_object())
        return std::nullopt;
    const auto it = record.find(m_labelKey.toStdString());
    if (it == record.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

void SelectableChip::setSelected(std::optional<Record> selected)
{
    m_selected = std::move(selected);
    applySelection();
}

void SelectableChip::setShown(bool visible)
{
    if (m_body)
        m_body->setVisible(visible);
}

// Compares labels, not whole records, so a selected record still matches when its other fields
// differ, and chips with equal labels light up together. With no selection, or one without a text,
// all chips are cleared.
void SelectableChip::applySelection(bool animate)
{
    const std::optional<QString> selectedLabel = m_selected ? labelOf(*m_selected) : std::nullopt;
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setSelected(selectedLabel && *selectedLabel == m_chips[i]->label(), animate);
}
