#pragma once

// The alliance mark as all of our art draws it: a ballot box with a ticked ballot going
// into it, inside a roundel. It borrows no party's election symbol, so no worker or
// voter can read it as a rival's mark.
#include <QColor>
#include <QPainter>
#include <QPointF>

struct AllianceMarkColors {
    QColor ring;
    QColor field;
    QColor box;
    QColor slot;
    QColor ballot;
    QColor ballotEdge; // invalid: no edge
    QColor tick;
};

// Draws the mark centred on `c`, `r` being the roundel's radius.
void drawAllianceMark(QPainter &p, QPointF c, qreal r, const AllianceMarkColors &colors);
