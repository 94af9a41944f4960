#include "widget/map/map_layers.h"

#include "platform/map/web_mercator.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

void PolygonLayer::setPolygons(QList<MapPolygon> polygons)
{
    m_polygons = std::move(polygons);
    m_cache.nextGeneration();
    m_rings.clear();
    m_rings.reserve(m_polygons.size());
    for (const MapPolygon &polygon : std::as_const(m_polygons))
        m_rings.push_back(&m_cache.ring(polygon.points));
}

namespace {

bool overlaps(const QRectF &a, const QRectF &b)
{
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
}

} // namespace

void PolygonLayer::paint(QPainter &painter, const MapCamera &camera)
{
    m_lastDrawn = 0;
    m_lastPoints = 0;
    if (m_polygons.isEmpty() || !camera.size.isValid())
        return;

    // Outlines are simplified for the next whole level up, so the error on screen stays
    // within the tolerance.
    const int level = std::clamp(int(std::ceil(camera.zoom - 1e-9)), 0, 24);
    double widest = 0;
    for (const MapPolygon &polygon : std::as_const(m_polygons))
        widest = std::max(widest, polygon.borderWidth);
    const double world = WebMercator::worldSize(camera.zoom);
    const double marginUnit = (widest + 2.0) / world;
    const QRectF visible = camera.visibleUnitRect().adjusted(-marginUnit, -marginUnit, marginUnit, marginUnit);

    const QTransform t = camera.unitToScreen();
    const double m11 = t.m11(), m12 = t.m12(), m21 = t.m21(), m22 = t.m22(), dx = t.dx(), dy = t.dy();
    const QRectF viewRect(QPointF(0, 0), camera.size);
    const QRectF clipRect = viewRect.adjusted(-widest - 4, -widest - 4, widest + 4, widest + 4);
    // Rings much larger than the view are cut to it: the rasteriser then works on
    // coordinates near the screen, however far in the map is zoomed.
    const double hugeW = camera.size.width() * 4, hugeH = camera.size.height() * 4;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen pen;
    pen.setStyle(Qt::SolidLine);
    for (qsizetype i = 0; i < m_polygons.size(); ++i) {
        ProjectedRing &ring = *m_rings[std::size_t(i)];
        if (ring.unitPoints().empty() || !overlaps(ring.unitBox(), visible))
            continue;
        const MapPolygon &polygon = m_polygons[i];
        const std::vector<QPointF> &points = ring.simplified(level, simplifyTolerancePx);
        if (points.size() < 2)
            continue;
        m_screen.resize(qsizetype(points.size()));
        QPointF *out = m_screen.data();
        double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
        for (const QPointF &u : points) {
            const double x = m11 * u.x() + m21 * u.y() + dx;
            const double y = m12 * u.x() + m22 * u.y() + dy;
            *out++ = QPointF(x, y);
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
        const QPolygonF *shape = &m_screen;
        if (maxX - minX > hugeW || maxY - minY > hugeH) {
            clipPolygonToRect(m_screen, clipRect, m_clipped);
            if (m_clipped.size() < 3)
                continue;
            shape = &m_clipped;
        }

        painter.setBrush(polygon.fillColor.alpha() > 0 ? QBrush(polygon.fillColor) : QBrush(Qt::NoBrush));
        if (polygon.borderWidth > 0 && polygon.borderColor.alpha() > 0) {
            pen.setColor(polygon.borderColor);
            pen.setWidthF(polygon.borderWidth);
            pen.setCapStyle(polygon.roundCapsAndJoins ? Qt::RoundCap : Qt::FlatCap);
            pen.setJoinStyle(polygon.roundCapsAndJoins ? Qt::RoundJoin : Qt::MiterJoin);
            painter.setPen(pen);
        } else {
            painter.setPen(Qt::NoPen);
        }
        painter.drawPolygon(*shape);
        ++m_lastDrawn;
        m_lastPoints += int(shape->size());
    }
    painter.restore();
}

void MarkerLayer::paint(QPainter &painter, const MapCamera &camera) const
{
    if (m_markers.isEmpty() || !camera.size.isValid())
        return;
    const QRectF viewRect(QPointF(0, 0), camera.size);
    painter.save();
    for (const MapMarker &marker : m_markers) {
        if (!marker.paint)
            continue;
        const QPointF at = camera.latLngToScreen(marker.point);
        const double reach = std::hypot(marker.size.width(), marker.size.height()) / 2.0;
        if (!viewRect.adjusted(-reach, -reach, reach, reach).contains(at))
            continue;
        painter.save();
        painter.translate(at);
        painter.rotate(camera.rotation);
        marker.paint(painter, QRectF(QPointF(-marker.size.width() / 2.0, -marker.size.height() / 2.0), marker.size));
        painter.restore();
    }
    painter.restore();
}

void clipPolygonToRect(const QPolygonF &polygon, const QRectF &rect, QPolygonF &out)
{
    QPolygonF a = polygon;
    QPolygonF b;
    enum Edge { Left, Right, Top, Bottom };
    auto inside = [&](const QPointF &p, Edge e) {
        switch (e) {
        case Left: return p.x() >= rect.left();
        case Right: return p.x() <= rect.right();
        case Top: return p.y() >= rect.top();
        case Bottom: return p.y() <= rect.bottom();
        }
        return true;
    };
    auto cross = [&](const QPointF &p, const QPointF &q, Edge e) {
        double t = 0;
        switch (e) {
        case Left: t = (rect.left() - p.x()) / (q.x() - p.x()); break;
        case Right: t = (rect.right() - p.x()) / (q.x() - p.x()); break;
        case Top: t = (rect.top() - p.y()) / (q.y() - p.y()); break;
        case Bottom: t = (rect.bottom() - p.y()) / (q.y() - p.y()); break;
        }
        return p + (q - p) * t;
    };
    for (Edge e : {Left, Right, Top, Bottom}) {
        b.clear();
        const qsizetype n = a.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QPointF &cur = a[i];
            const QPointF &prev = a[(i + n - 1) % n];
            const bool curIn = inside(cur, e), prevIn = inside(prev, e);
            if (curIn) {
                if (!prevIn)
                    b.append(cross(prev, cur, e));
                b.append(cur);
            } else if (prevIn) {
                b.append(cross(prev, cur, e));
            }
        }
        a.swap(b);
        if (a.isEmpty())
            break;
    }
    out = a;
}
