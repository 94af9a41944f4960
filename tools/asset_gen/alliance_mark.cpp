/*
 * Paints the mark from back to front, so later shapes cover earlier ones: two discs that leave a
 * ring 0.14 r wide, the tilted ballot with its tick, then the box and its slot. Every length is a
 * fraction of r, so the mark scales as a whole.
 */
#include "alliance_mark.h"

#include <QPainterPath>

void drawAllianceMark(QPainter &p, QPointF c, qreal r, const AllianceMarkColors &colors)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colors.ring);
    p.drawEllipse(c, r, r);
    p.setBrush(colors.field);
    p.drawEllipse(c, r * 0.86, r * 0.86);

    // The ballot, tilted, its lower edge already inside the box.
    p.save();
    p.translate(c + QPointF(0, -r * 0.14));
    p.rotate(-9);
    // An invalid edge colour leaves the NoPen set above in force, and the ballot is filled without
    // an outline.
    if (colors.ballotEdge.isValid())
        p.setPen(QPen(colors.ballotEdge, r * 0.045, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(colors.ballot);
    p.drawRect(QRectF(-r * 0.28, -r * 0.36, r * 0.56, r * 0.5));
    QPainterPath tick;
    tick.moveTo(-r * 0.14, -r * 0.13);
    tick.lineTo(-r * 0.03, -r * 0.02);
    tick.lineTo(r * 0.16, -r * 0.25);
    p.setPen(QPen(colors.tick, r * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
    p.restore();

    // The box and its slot.
    p.setPen(Qt::NoPen);
    p.setBrush(colors.box);
    p.drawRoundedRect(QRectF(c.x() - r * 0.5, c.y() + r * 0.04, r, r * 0.46), r * 0.07, r * 0.07);
    p.setBrush(colors.slot);
    p.drawRoundedRect(QRectF(c.x() - r * 0.32, c.y() + r * 0.11, r * 0.64, r * 0.06), r * 0.03, r * 0.03);
    p.restore();
}
