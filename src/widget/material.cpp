/*
 * Turns the colour scheme and the app's fonts into the look of the widgets and paints box shadows
 * in software. A shadow is a white rounded shape, blurred and cached as a mask, then tinted and
 * drawn beneath its box; shadowRoom() works out from the same blur how much space to leave for it.
 * Card keeps that space as its contents margins, so its layout, painted box and shadow agree. The
 * mask cache is one static without a lock, so shadows must be painted from one thread.
 */
#include "widget/material.h"

#include "platform/assets.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>
#include <QCache>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <cmath>

namespace Material {

const ColorScheme &scheme()
{
    return AppTheme::light();
}

QFont font(int pixelSize, int weight)
{
    QFont f(Assets::bengaliFamily());
    f.setPixelSize(pixelSize);
    // A weight outside the range is held to its nearer end: 950 becomes 900.
    f.setWeight(QFont::Weight(std::clamp(weight, 100, 900)));
    return f;
}

QFont iconFont(int pixelSize)
{
    QFont f(Assets::iconFamily());
    f.setPixelSize(pixelSize);
    // Keeps Qt from taking glyphs the icon font lacks from some other font.
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

void installAppStyle()
{
    const ColorScheme &s = scheme();
    QApplication::setFont(font(14));
    // Starting from the palette in force keeps the roles not set below. Setting a role without a
    // group covers active, inactive and disabled widgets alike.
    QPalette p = QApplication::palette();
    p.setColor(QPalette::Window, s.surface);
    p.setColor(QPalette::WindowText, s.onSurface);
    p.setColor(QPalette::Base, s.surfaceContainerLowest);
    p.setColor(QPalette::AlternateBase, s.surfaceContainerLow);
    p.setColor(QPalette::Text, s.onSurface);
    p.setColor(QPalette::Button, s.surfaceContainerLow);
    p.setColor(QPalette::ButtonText, s.primary);
    p.setColor(QPalette::Highlight, s.primary);
    p.setColor(QPalette::HighlightedText, s.onPrimary);
    p.setColor(QPalette::ToolTipBase, s.inverseSurface);
    p.setColor(QPalette::ToolTipText, s.onInverseSurface);
    p.setColor(QPalette::PlaceholderText, s.onSurfaceVariant);
    p.setColor(QPalette::Link, s.primary);
    QApplication::setPalette(p);
}

QLabel *plainLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    setTextColor(label, color);
    return label;
}

void setTextColor(QWidget *widget, const QColor &color)
{
    // Changes a copy of the widget's own palette, so its other roles stay. Labels draw with
    // WindowText, text views with Text; setting both serves either kind.
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    widget->setPalette(p);
}

QColor withAlpha(QColor color, double alpha)
{
    // Scales the alpha the colour already has: 0.5 applied to a half-transparent colour gives
    // 0.25.
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0) * color.alphaF()));
    return color;
}

void styleScrollBars(QAbstractScrollArea *area)
{
    const ColorScheme &s = scheme();
    const QString handle = withAlpha(s.onSurfaceVariant, 0.35).name(QColor::HexArgb);
    const QString hover = withAlpha(s.onSurfaceVariant, 0.55).name(QColor::HexArgb);
    // The 2px margins leave a handle 4px thick in the 8px bar, and the minimum length keeps it
    // easy to grab when the content is long.
    const QString sheet = QStringLiteral(
        "QScrollBar:horizontal { height: 8px; background: transparent; margin: 0; }"
        "QScrollBar:vertical { width: 8px; background: transparent; margin: 0; }"
        "QScrollBar::handle { background: %1; border-radius: 4px; }"
        "QScrollBar::handle:hover { background: %2; }"
        "QScrollBar::handle:horizontal { min-width: 32px; margin: 2px 0; }"
        "QScrollBar::handle:vertical { min-height: 32px; margin: 0 2px; }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
                              .arg(handle, hover);
    area->horizontalScrollBar()->setStyleSheet(sheet);
    area->verticalScrollBar()->setStyleSheet(sheet);
}

int layoutHeightForWidth(const QLayout *layout, int width)
{
    if (!layout)
        return 0;
    // A layout whose height does not depend on its width, or that reports a negative height, falls
    // back to its size hint.
    const int h = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : -1;
    return h >= 0 ? h : layout->totalSizeHint().height();
}

namespace {

// Flutter's relation between a blur radius and the Gaussian's sigma.
double sigmaFor(double blurRadius)
{
    // A blur radius of 8 gives a sigma of about 5.12. Zero stays zero, without the 0.5, so that
    // blurAlpha() leaves the shape sharp.
    return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0;
}

// Three box blurs approximate a Gaussian; on the alpha channel of a single-colour image.
void blurAlpha(QImage &img, double sigma)
{
    if (sigma <= 0)
        return;
    const int w = img.width(), h = img.height();
    const int passes = 3;
    // Picks the box width whose three passes together spread about as far as the Gaussian. Sigma
    // 5.12 gives 10, so r is 5 and the window really used is 2 * 5 + 1 = 11 wide.
    const int box = std::max(1, int(std::lround(std::sqrt(12.0 * sigma * sigma / passes + 1))));
    const int r = box / 2;
    std::vector<int> a(size_t(w) * h), tmp(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < w; ++x)
            a[size_t(y) * w + x] = qAlpha(line[x]);
    }
    auto pass = [&](std::vector<int> &src, std::vector<int> &dst, bool horizontal) {
        const int n = horizontal ? w : h, lines = horizontal ? h : w;
        const int div = 2 * r + 1;
        for (int l = 0; l < lines; ++l) {
            auto at = [&](int i) -> int & {
                i = std::clamp(i, 0, n - 1);
                return horizontal ? src[size_t(l) * w + i] : src[size_t(i) * w + l];
            };
            int sum = 0;
            for (int i = -r; i <= r; ++i)
                sum += (i < 0 || i >= n) ? 0 : at(i);
            for (int i = 0; i < n; ++i) {
                (horizontal ? dst[size_t(l) * w + i] : dst[size_t(i) * w + l]) = sum / div;
                const int out = i - r, in = i + r + 1;
                if (out >= 0)
                    sum -= at(out);
                if (in < n)
                    sum += at(in);
            }
        }
    };
    // A round goes across into tmp and then down back into a, so the result ends up in a.
    for (int i = 0; i < passes; ++i) {
        pass(a, tmp, true);
        pass(tmp, a, false);
    }
    for (int y = 0; y < h; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int al = std::clamp(a[size_t(y) * w + x], 0, 255);
            // The image format is premultiplied: white at this alpha has to be stored with its
            // channels scaled down to it.
            line[x] = qPremultiply(qRgba(255, 255, 255, al));
        }
    }
}

// The blurred shape as an alpha mask, cached by size, radius and blur.
QImage shadowMask(QSize size, qreal radius, double sigma, int pad)
{
    // Holds up to 64 masks, as insert() counts each as 1; beyond that the least recently used are
    // deleted. Colour is not part of the key, since the mask is white and gets tinted later.
    static QCache<QString, QImage> cache(64);
    const QString key = QStringLiteral("%1x%2/%3/%4/%5").arg(size.width()).arg(size.height()).arg(radius).arg(sigma).arg(pad);
    if (QImage *hit = cache.object(key))
        return *hit;
    QImage img(size + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        // The inner scope ends the painter before blurAlpha() works on the pixels directly.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(pad, pad, size.width(), size.height()), radius, radius);
    }
    blurAlpha(img, sigma);
    // The cache owns this copy and may delete it at a later insert, so callers get an image by
    // value, which shares the pixels cheaply.
    cache.insert(key, new QImage(img));
    return img;
}

} // namespace

void paintShadows(QPainter &painter, const QRectF &box, qreal radius, const std::vector<BoxShadow> &shadows)
{
    for (const BoxShadow &s : shadows) {
        if (s.color.alpha() == 0)
            continue;
        const double sigma = sigmaFor(s.blurRadius);
        // Three sigmas hold practically the whole blur: sigma 5.12 gives a pad of 16. That is more
        // than shadowRoom() reserves, so the faint outer part can be cut at the widget's edge.
        const int pad = int(std::ceil(sigma * 3));
        const QRectF r = box.adjusted(-s.spreadRadius, -s.spreadRadius, s.spreadRadius, s.spreadRadius).translated(s.offset);
        // Whole pixels let boxes of nearly the same size share a cached mask, and the minimum of 1
        // keeps an empty box from giving an empty image.
        const QSize size(std::max(1, int(std::round(r.width()))), std::max(1, int(std::round(r.height()))));
        QImage mask = shadowMask(size, radius + s.spreadRadius, sigma, pad);
        // Tint the mask.
        QImage tinted(mask.size(), QImage::Format_ARGB32_Premultiplied);
        tinted.fill(Qt::transparent);
        {
            QPainter tp(&tinted);
            tp.drawImage(0, 0, mask);
            // SourceIn keeps the fill in proportion to the mask's alpha: a colour of alpha 26 over
            // a mask value of 128 ends near 13.
            tp.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tp.fillRect(tinted.rect(), s.color);
        }
        // The mask carries its pad on all sides, so it starts that much earlier for the shape to
        // land on r.
        painter.drawImage(QPointF(r.left() - pad, r.top() - pad), tinted);
    }
}

QMargins shadowRoom(const std::vector<BoxShadow> &shadows)
{
    // Enough that the cut-off edge is below 2 % of the shadow's own opacity.
    int l = 0, t = 0, r = 0, b = 0;
    for (const BoxShadow &s : shadows) {
        // The offset takes from one side and adds to the other. Blur 8 at offset (0, 2) reaches
        // 4.35, which rounds up to 5 left and right, 3 above and 7 below. Several shadows share
        // the largest need per side.
        const double reach = sigmaFor(s.blurRadius) * 0.85 + s.spreadRadius;
        l = std::max(l, int(std::ceil(reach - s.offset.x())));
        r = std::max(r, int(std::ceil(reach + s.offset.x())));
        t = std::max(t, int(std::ceil(reach - s.offset.y())));
        b = std::max(b, int(std::ceil(reach + s.offset.y())));
    }
    return QMargins(std::max(l, 0), std::max(t, 0), std::max(r, 0), std::max(b, 0));
}

std::vector<BoxShadow> elevation(double level)
{
    if (level <= 0)
        return {};
    QColor c = scheme().shadow.isValid() ? scheme().shadow : QColor(Qt::black);
    // Level 3 gives alpha 0.165, an offset of 1 and a blur of 2.7. The alpha stops growing at
    // 0.28, a little below level 11.
    c.setAlphaF(float(std::min(0.28, 0.12 + level * 0.015)));
    return {BoxShadow{c, QPointF(0, std::max(1.0, level / 3.0)), level * 0.9, 0}};
}

} // namespace Material

ElidedLabel::ElidedLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
    : QWidget(parent), m_text(text), m_color(color)
{
    setFont(font);
    // Ignored makes layouts disregard the width hint, so a long text does not widen its
    // surroundings; the height stays at one line.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString &text)
{
    m_text = text;
    // The size hint depends on the text, so layouts have to be told as well as the painting.
    updateGeometry();
    update();
}

QString ElidedLabel::shownText() const
{
    // Line breaks would make a second line: they show as blanks.
    QString oneLine = m_text;
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Worked out from the present width at each call, so a resize needs no extra step.
    return fontMetrics().elidedText(oneLine, Qt::ElideRight, width());
}

QSize ElidedLabel::sizeHint() const
{
    return QSize(fontMetrics().horizontalAdvance(m_text), fontMetrics().height());
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Zero width lets a layout squeeze the label below its text, which is then elided.
    return QSize(0, fontMetrics().height());
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(m_color);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shownText());
}

Card::Card(QWidget *parent) : QWidget(parent) {}

void Card::setBackground(const QColor &color)
{
    m_background = color;
    update();
}

void Card::setBorder(const QColor &color, qreal width)
{
    m_border = color;
    m_borderWidth = width;
    update();
}

void Card::setRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void Card::setShadows(std::vector<BoxShadow> shadows)
{
    m_shadows = std::move(shadows);
    // Reads the member, because the parameter has just been moved from.
    m_room = Material::shadowRoom(m_shadows);
    // The layout sits in the contents rectangle, which is the box.
    setContentsMargins(m_room);
    update();
}

QRectF Card::boxRect() const
{
    return QRectF(rect()).marginsRemoved(QMarginsF(m_room));
}

void Card::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = boxRect();
    Material::paintShadows(p, box, m_radius, m_shadows);
    QPainterPath path;
    // A pen stroke lies half on either side of its path. Moving the path in by half the width, 0.5
    // for a border of 1, keeps the border inside the box.
    const qreal inset = m_borderWidth > 0 ? m_borderWidth / 2 : 0;
    path.addRoundedRect(box.adjusted(inset, inset, -inset, -inset), m_radius, m_radius);
    // A card with no background set fills nothing, so its shadow shows through the box.
    p.fillPath(path, m_background.isValid() ? m_background : Qt::transparent);
    if (m_borderWidth > 0 && m_border.isValid() && m_border.alpha() > 0) {
        p.setPen(QPen(m_border, m_borderWidth));
        p.drawPath(path);
    }
}
