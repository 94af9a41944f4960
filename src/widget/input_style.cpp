/*
 * Gives input controls one way to reach the scheme, fonts and colours, by forwarding to Material,
 * and builds their flat icon buttons. FieldBox paints the background of a field from a fill and an
 * outline, and its setters repaint only when the value differs.
 */
#include "widget/input_style.h"

#include "widget/material.h"

#include <QPainter>
#include <QPainterPath>

namespace InputStyle {

const ColorScheme &activeScheme()
{
    return Material::scheme();
}

QFont textFont(int pixelSize, QFont::Weight weight)
{
    return Material::font(pixelSize, int(weight));
}

QFont iconFont(int pixelSize)
{
    return Material::iconFont(pixelSize);
}

QColor withAlpha(QColor color, double alpha)
{
    return Material::withAlpha(color, alpha);
}

QToolButton *iconButton(char16_t glyph, int pixelSize, const QColor &color, int pad, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setText(QString(QChar(glyph)));
    b->setFont(iconFont(pixelSize));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    // Clicking the button leaves the keyboard focus where it was, for example in the editor beside
    // it.
    b->setFocusPolicy(Qt::NoFocus);
    // A 20 px glyph with a pad of 8 gives a 36 px square; the corner radius of side / 2 = 18 makes
    // its hover background a circle.
    const int side = pixelSize + 2 * pad;
    b->setFixedSize(side, side);
    b->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: %1px; padding: 0; color: %2; "
                                    "background: transparent; }"
                                    "QToolButton:hover { background: rgba(0, 0, 0, 0.06); }"
                                    "QToolButton:pressed { background: rgba(0, 0, 0, 0.12); }")
                         .arg(side / 2)
                         .arg(color.name(QColor::HexArgb)));
    return b;
}

} // namespace InputStyle

FieldBox::FieldBox(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground, false);
}

void FieldBox::setFill(const QColor &fill)
{
    if (fill == m_fill)
        return;
    m_fill = fill;
    update();
}

void FieldBox::setOutline(const FieldOutline &outline)
{
    if (outline.width == m_outline.width && outline.color == m_outline.color)
        return;
    m_outline = outline;
    update();
}

void FieldBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = m_outline.width;
    // A pen is centred on its path, so the box shrinks by half the width on each side; without
    // this the outer half of the outline would be cut off. A width of 2 insets it by 1.
    const QRectF r = QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
    const double radius = ThemeInputDecoration::radius;
    p.setBrush(m_fill);
    // Qt draws a pen of width 0 as a one-pixel line, so no outline needs NoPen.
    p.setPen(w > 0 ? QPen(m_outline.color, w) : Qt::NoPen);
    p.drawRoundedRect(r, radius, radius);
}
