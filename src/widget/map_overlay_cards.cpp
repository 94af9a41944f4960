/*
 * Builds the white cards, the zoom pill and the small painted parts that lie over a map. Margins,
 * boxes and painting take their shadow from softShadow(), so the room left around a box matches
 * the shadow painted there. Tap targets hold an action that tapped() runs, and the zoom buttons
 * add their own hover painting to that.
 */
#include "widget/map_overlay_cards.h"

#include "widget/material.h"

#include <QLabel>
#include <QPainterPath>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace MapOverlay {

std::vector<BoxShadow> softShadow()
{
    return {BoxShadow{QColor(0, 0, 0, 26), QPointF(0, 2), 8, 0}};
}

Card *whiteCard(qreal radius)
{
    // Created without a parent: the caller has to place it in a widget or layout, which then owns
    // it.
    auto *card = new Card;
    card->setBackground(Qt::white);
    card->setRadius(radius);
    card->setShadows(softShadow());
    return card;
}

QMargins overlayMargins()
{
    // The soft shadow needs 5 left and right, 3 above and 7 below, so the margins come to 3, 5, 3
    // and 1 (left, top, right, bottom).
    return overlayMargins(Material::shadowRoom(softShadow()));
}

QMargins overlayMargins(const QMargins &shadowRoom)
{
    constexpr int gap = 8;
    return QMargins(gap, gap, gap, gap) - shadowRoom;
}

QRectF boxWithin(const QRect &rect)
{
    return QRectF(rect).marginsRemoved(Material::shadowRoom(softShadow()));
}

QPainterPath paintWhiteBox(QPainter &painter, const QRectF &box, qreal radius)
{
    // The shadow goes first because the box has to cover its middle.
    Material::paintShadows(painter, box, radius, softShadow());
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    painter.fillPath(path, Qt::white);
    return path;
}

Card *seatNameCard(QLabel *&name, int verticalPadding, int spacing)
{
    Card *card = whiteCard(12);
    auto *column = new QVBoxLayout(card);
    // The card already keeps its layout inside the box: only the padding is ours.
    column->setContentsMargins(16, verticalPadding, 16, verticalPadding);
    column->setSpacing(spacing);
    // Starts empty; the caller fills it through `name`. The card owns the label, so the pointer is
    // good only as long as the card lives.
    name = Material::plainLabel(QString(), Material::font(16, 700), QColor::fromRgba(0xFF0061FFu));
    name->setObjectName(QStringLiteral("seatName"));
    column->addWidget(name);
    column->addWidget(
        Material::plainLabel(QStringLiteral("Constituency"), Material::font(12), QColor::fromRgba(0xFF757575u)));
    return card;
}

ActionTarget::ActionTarget(std::function<void()> action, QWidget *parent)
    : HoverTapWidget(parent), m_action(std::move(action))
{
}

void ActionTarget::tapped()
{
    // Calling an empty std::function throws, so a target without an action ignores the tap.
    if (m_action)
        m_action();
}

ZoomButton::ZoomButton(QString icon, End end, std::function<void()> action)
    : ActionTarget(std::move(action)), m_icon(std::move(icon)), m_end(end)
{
    setFixedSize(38, 38);
    setCursor(Qt::PointingHandCursor);
}

void ZoomButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (hovered()) {
        // Round on the pill's end, square where the two buttons meet.
        const qreal r = 20;
        // Widened to 40, the box gets a half-circle end at radius 20. It also runs 20 past the
        // side where the buttons meet, so the clip below cuts the other two round corners off.
        const QRectF box = QRectF(rect()).adjusted(-1, m_end == End::Top ? 0 : -r, 1, m_end == End::Top ? r : 0);
        QPainterPath path;
        path.addRoundedRect(box, r, r);
        p.setRenderHint(QPainter::Antialiasing);
        p.setClipRect(rect());
        p.fillPath(path, QColor(0, 0, 0, 14));
    }
    p.setPen(QColor::fromRgba(0xFF455A64u));
    p.setFont(Material::iconFont(18));
    p.drawText(rect(), Qt::AlignCenter, m_icon);
}

ZoomButtons addZoomButtons(QWidget *host, std::function<void()> zoomIn, std::function<void()> zoomOut)
{
    const QMargins room = Material::shadowRoom(softShadow());
    auto *column = new QVBoxLayout(host);
    // The extra pixel on both sides makes the 38-wide buttons sit in a 40-wide pill. With the
    // shadow room the host needs 50 by 87: 5 + 40 + 5 across and 3 + 38 + 1 + 38 + 7 down.
    column->setContentsMargins(room.left() + 1, room.top(), room.right() + 1, room.bottom());
    column->setSpacing(1); // the divider line
    auto *plus = new ZoomButton(QStringLiteral("add"), ZoomButton::End::Top, std::move(zoomIn));
    plus->setObjectName(QStringLiteral("zoomIn"));
    auto *minus = new ZoomButton(QStringLiteral("remove"), ZoomButton::End::Bottom, std::move(zoomOut));
    minus->setObjectName(QStringLiteral("zoomOut"));
    column->addWidget(plus);
    column->addWidget(minus);
    return {plus, minus};
}

Swatch::Swatch(QColor colour, qreal radius, QWidget *parent) : QWidget(parent), m_colour(colour), m_radius(radius)
{
    setObjectName(QStringLiteral("swatch"));
    setFixedSize(12, 12);
}

void Swatch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_colour);
    // Held to half the width, 6 here, so a larger radius still gives a disc.
    const qreal r = std::min(m_radius, width() / 2.0);
    p.drawRoundedRect(QRectF(rect()), r, r);
}

} // namespace MapOverlay
