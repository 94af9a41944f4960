// The one-colour app icon "assets/logo/icon.png" (the navigation rail tints it): the
// logo's ballot box with a card going in, as a silhouette on a transparent ground.
#include "asset_gen.h"

#include <QPainter>
#include <QPainterPath>

namespace {

void drawAppIcon(AssetContext &ctx)
{
    const int size = 256;
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // The box, with its slot cut out.
    QPainterPath box;
    box.addRoundedRect(QRectF(28, 124, 200, 112), 18, 18);
    QPainterPath slot;
    slot.addRoundedRect(QRectF(72, 138, 112, 14), 7, 7);
    p.drawPath(box.subtracted(slot));
    // The card, tilted, with a tick cut out of it.
    p.save();
    p.translate(128, 88);
    p.rotate(-8);
    QPainterPath card;
    card.addRoundedRect(QRectF(-62, -76, 124, 104), 12, 12);
    QPainterPathStroker stroker;
    stroker.setWidth(16);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    QPainterPath tick;
    tick.moveTo(-32, -26);
    tick.lineTo(-8, -2);
    tick.lineTo(36, -50);
    p.drawPath(card.subtracted(stroker.createStroke(tick)));
    p.restore();
    p.end();
    ctx.save(img, QStringLiteral("assets/logo/icon.png"));
}

const AssetRegistrar appIcon("app icon", drawAppIcon);

} // namespace
