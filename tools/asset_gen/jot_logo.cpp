// The alliance mark over the alliance shares of the result details, in green.
#include "alliance_mark.h"
#include "asset_gen.h"

#include <QPainter>

namespace {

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

    // The centre is 128 from each side, so a radius of 124 leaves 4 clear pixels around the ring.
    drawAllianceMark(p, c, 124,
                     {.ring = deep,
                      .field = green,
                      .box = Qt::white,
                      .slot = deep,
                      .ballot = QColor(0xE8, 0xF5, 0xE9),
                      .ballotEdge = QColor(),
                      .tick = deep});
    // The painter has to let go of the image before it is saved.
    p.end();
    ctx.save(img, QStringLiteral("assets/jot-logo.png"));
}

// Static start-up only puts the function on the generator list; main calls it later.
const AssetRegistrar jotLogo("alliance mark", drawJotLogo);

} // namespace
