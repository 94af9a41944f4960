// The alliance mark over the alliance shares of the result details: a green disc ringed
// by eleven stars, with a boat under sail in the middle.
#include "asset_gen.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

QPainterPath star(const QPointF &centre, qreal outer, qreal inner)
{
    QPainterPath path;
    for (int k = 0; k < 10; ++k) {
        const qreal r = k % 2 ? inner : outer;
        const qreal a = k * M_PI / 5 - M_PI / 2;
        const QPointF pt = centre + QPointF(std::cos(a) * r, std::sin(a) * r);
        k ? path.lineTo(pt) : path.moveTo(pt);
    }
    path.closeSubpath();
    return path;
}

void drawJotLogo(AssetContext &ctx)
{
    const int size = 256;
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(size / 2.0, size / 2.0);
    const QColor green(0x38, 0x8E, 0x3C);
    const QColor deep(0x1B, 0x5E, 0x20);

    p.setPen(Qt::NoPen);
    p.setBrush(deep);
    p.drawEllipse(c, 124, 124);
    p.setBrush(green);
    p.drawEllipse(c, 116, 116);
    p.setBrush(QColor(0xE8, 0xF5, 0xE9));
    p.drawEllipse(c, 78, 78);

    p.setBrush(QColor(0xFF, 0xD5, 0x4F));
    for (int i = 0; i < 11; ++i) {
        const qreal a = (i / 11.0) * 2 * M_PI - M_PI / 2;
        p.drawPath(star(c + QPointF(std::cos(a) * 97, std::sin(a) * 97), 13, 5.2));
    }

    // The boat, its sail and the water under it.
    p.setBrush(deep);
    QPainterPath hull;
    hull.moveTo(c + QPointF(-52, 14));
    hull.lineTo(c + QPointF(52, 14));
    hull.lineTo(c + QPointF(32, 40));
    hull.lineTo(c + QPointF(-32, 40));
    hull.closeSubpath();
    p.drawPath(hull);
    p.drawRect(QRectF(c.x() - 3, c.y() - 52, 6, 66));
    p.setBrush(green);
    QPainterPath sail;
    sail.moveTo(c + QPointF(-6, -50));
    sail.lineTo(c + QPointF(-6, 8));
    sail.lineTo(c + QPointF(-46, 8));
    sail.closeSubpath();
    p.drawPath(sail);
    QPainterPath jib;
    jib.moveTo(c + QPointF(6, -40));
    jib.lineTo(c + QPointF(6, 8));
    jib.lineTo(c + QPointF(36, 8));
    jib.closeSubpath();
    p.drawPath(jib);
    p.setPen(QPen(QColor(0x1E, 0x88, 0xE5), 5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    for (int row = 0; row < 2; ++row) {
        QPainterPath wave;
        const qreal y = c.y() + 52 + row * 11;
        wave.moveTo(c.x() - 44 + row * 10, y);
        for (int k = 0; k < 4; ++k)
            wave.quadTo(QPointF(c.x() - 33 + row * 10 + k * 20, y - 6), QPointF(c.x() - 24 + row * 10 + k * 20, y));
        p.drawPath(wave);
    }
    p.end();
    ctx.save(img, QStringLiteral("assets/jot-logo.png"));
}

const AssetRegistrar jotLogo("alliance mark", drawJotLogo);

} // namespace
