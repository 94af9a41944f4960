/*
 * Paints one party's name, logo and vote count as a single rounded block. The constructor works
 * out all texts, the logo path and the highlight state once, so painting only reads them and a
 * changed result needs a new block. sizeHint() and paintEvent() stack the same paddings, font
 * heights and logo height, and must be changed together or the content no longer fits the fixed
 * height.
 */
#include "widget/result/result_block.h"

#include "provider/result_display.h"
#include "service/local_function.h"
#include "theme/border_radius.h"
#include "widget/material.h"
#include "widget/result/party_logo.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

constexpr int padTop = 8;
constexpr int padBottom = 8;
constexpr int gap = 4;

QFont labelFont()
{
    return Material::font(12, 400);
}

QFont countFont()
{
    return Material::font(13, 700);
}

} // namespace

ResultBlock::ResultBlock(const QString &name, const ResultModel &result, std::optional<qint64> othersVotes,
                         std::optional<double> width, QWidget *parent)
    : QWidget(parent), m_name(name), m_width(width)
{
    m_others = name == result_display::othersLabel();
    m_label = name.toUpper();
    m_count = result_display::countText(result_display::blockShownCount(name, result, othersVotes));
    m_highlighted = result_display::isBlockHighlighted(name, result);
    if (!m_others)
        m_logo = getPartyImage(name.toUpper());
    if (m_highlighted)
        m_partyColor = getPartyColor(name);
    // The corners outside the rounded shape are never painted, so the parent has to show through
    // there.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    if (width) {
        setFixedWidth(int(std::lround(*width)));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    } else {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // The height is fixed from the fonts at construction: 8 + 4 + 48 + 4 + 8 = 72 plus both line
    // heights, so lines of 15 and 16 give 103.
    setFixedHeight(sizeHint().height());
}

// m_partyColor is set only for highlighted blocks, so it must not be read without that test.
QColor ResultBlock::fillColor() const
{
    if (m_highlighted)
        return m_partyColor;
    const ColorScheme &s = Material::scheme();
    return s.surfaceContainerLow.isValid() ? s.surfaceContainerLow : s.surface;
}

QColor ResultBlock::labelColor() const
{
    return m_highlighted ? QColor(Qt::white) : Material::scheme().primary;
}

QColor ResultBlock::countColor() const
{
    return m_highlighted ? QColor(Qt::white) : Material::scheme().onSurface;
}

QSize ResultBlock::sizeHint() const
{
    const int h = padTop + QFontMetrics(labelFont()).height() + gap + logoHeight + gap +
                  QFontMetrics(countFont()).height() + padBottom;
    const int w = m_width ? int(std::lround(*m_width)) : 80;
    return QSize(w, h);
}

QSize ResultBlock::minimumSizeHint() const
{
    return QSize(m_width ? int(std::lround(*m_width)) : 48, sizeHint().height());
}

void ResultBlock::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const ColorScheme &s = Material::scheme();
    // The half-pixel inset centres the 1 px outline on the edge pixels; without it half the line
    // would fall outside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, ThemeBorderRadius::r2, ThemeBorderRadius::r2);
    p.fillPath(path, fillColor());
    QColor outline = s.outlineVariant.isValid() ? s.outlineVariant : QColor(0xC4, 0xC6, 0xD0);
    if (m_highlighted)
        outline = m_partyColor.darker(115);
    p.setPen(QPen(outline, 1));
    p.drawPath(path);

    const QFontMetrics lm(labelFont());
    const QFontMetrics cm(countFont());
    int y = padTop;
    p.setFont(labelFont());
    p.setPen(labelColor());
    const QRect labelBox(2, y, width() - 4, lm.height());
    p.drawText(labelBox, Qt::AlignCenter, lm.elidedText(m_label, Qt::ElideRight, labelBox.width()));
    y += lm.height() + gap;

    const QRect picture(0, y, width(), logoHeight);
    if (m_others) {
        p.setFont(Material::iconFont(32));
        p.setPen(m_highlighted ? QColor(Qt::white) : s.onSurfaceVariant);
        p.drawText(picture, Qt::AlignCenter, QStringLiteral("chevron_right"));
    } else {
        // Leaves 4 px on either side in a narrow block: a width of 48 gives a logo of 40, while 56
        // and above give the full 48.
        const int side = std::min(logoHeight, width() - 8);
        const QPixmap logo = PartyLogo::pixmap(m_logo, side, devicePixelRatioF());
        if (!logo.isNull()) {
            const QSizeF shown = logo.deviceIndependentSize();
            // QRect::center() rounds down from the last pixel, hence the + 1: a width of 80 gives
            // 39, and 40 is the true middle.
            const QRectF target(picture.center().x() + 1 - shown.width() / 2.0,
                                picture.center().y() + 1 - shown.height() / 2.0, shown.width(), shown.height());
            // The logos are square badges: show them round, with a white rim on a coloured block.
            QPainterPath clip;
            clip.addEllipse(target);
            if (m_highlighted) {
                p.setPen(Qt::NoPen);
                p.setBrush(Qt::white);
                p.drawEllipse(target.adjusted(-2, -2, 2, 2));
            }
            p.save();
            p.setClipPath(clip);
            // The target is in logical pixels but the source rectangle is in the pixmap's own
            // device pixels, hence size() here and the device-independent size above.
            p.drawPixmap(target, logo, QRectF(QPointF(0, 0), logo.size()));
            // Lifts the round clip, which would otherwise cut away the count drawn below the logo.
            p.restore();
        }
    }
    y += logoHeight + gap;

    p.setFont(countFont());
    // The white rim leaves the pen at Qt::NoPen, so the count would not appear without a new one.
    p.setPen(countColor());
    const QRect countBox(2, y, width() - 4, cm.height());
    p.drawText(countBox, Qt::AlignCenter, cm.elidedText(m_count, Qt::ElideRight, countBox.width()));
}
