/*
 * Draws the polygons and markers of a map. Setting a list of polygons looks up their projected
 * rings and marks the border mesh and its colours as stale; the next paint chooses them again,
 * then draws fills, thin borders and wide borders in that order. Markers with a key are drawn once
 * into a picture and reused. Painting writes to buffers, caches and counters of the layer, so one
 * layer must not be painted on two threads at once. The two comparison functions tell whether a
 * new list would draw the same as the old one.
 */
#include "widget/map/map_layers.h"

#include "platform/map/web_mercator.h"

#include <QPainter>
#include <QSet>
#include <QtMath>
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
    // Only the choice is dropped. Meshes made earlier stay in m_meshes, so a list that comes back
    // finds its own again.
    m_meshChosen = false;
    m_coloursKnown = false;
}

// Returns the mesh for the present list, which is at the front of m_meshes once chosen. The others
// follow in order of last use.
BorderMesh &PolygonLayer::mesh()
{
    if (m_meshChosen)
        return m_meshes.front()->mesh;
    // A mesh is recognised by the addresses of its point arrays, in list order. A list with the
    // same arrays but other colours or widths therefore reuses it.
    std::vector<const void *> keys;
    keys.reserve(m_polygons.size());
    for (const MapPolygon &polygon : std::as_const(m_polygons))
        keys.push_back(polygon.points.constData());
    auto found = std::find_if(m_meshes.begin(), m_meshes.end(), [&](const auto &m) { return m->keys == keys; });
    if (found != m_meshes.end()) {
        // Moves the found mesh to the front and keeps the order of the rest: A B C D with C found
        // becomes C A B D.
        std::rotate(m_meshes.begin(), found, found + 1);
    } else {
        auto made = std::make_unique<Mesh>();
        std::vector<const std::vector<QPointF> *> rings;
        rings.reserve(m_rings.size());
        for (qsizetype i = 0; i < m_polygons.size(); ++i) {
            // Holding a share of the points keeps their arrays alive. Otherwise a freed address
            // could be given to another array and match the wrong mesh.
            made->rings.append(m_polygons[i].points);
            rings.push_back(&m_rings[std::size_t(i)]->unitPoints());
        }
        made->keys = std::move(keys);
        made->mesh = BorderMesh(rings);
        // A few lists are kept: the maps switch between the levels of one data set.
        constexpr std::size_t kept = 4;
        // The last one is the least recently used. It goes before the insertion, so there are
        // never more than four.
        if (m_meshes.size() >= kept)
            m_meshes.pop_back();
        m_meshes.insert(m_meshes.begin(), std::move(made));
    }
    m_meshChosen = true;
    return m_meshes.front()->mesh;
}

namespace {

// Touching edges count, and so do boxes without width or height, such as that of a border running
// straight along an axis.
bool overlaps(const QRectF &a, const QRectF &b)
{
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
}

// Thin borders are drawn once per arc with a pen of width 1, whatever their exact width. A width
// of 0 or a fully transparent colour means no border.
bool thinBorder(const MapPolygon &polygon)
{
    return polygon.borderWidth > 0 && polygon.borderWidth < PolygonLayer::wideBorderPx
        && polygon.borderColor.alpha() > 0;
}

bool wideBorder(const MapPolygon &polygon)
{
    return polygon.borderWidth >= PolygonLayer::wideBorderPx && polygon.borderColor.alpha() > 0;
}

} // namespace

// Gives each arc an index into m_colours, or -1 when no polygon along it has a thin border. It
// depends on the chosen mesh, so both are renewed after a new list.
void PolygonLayer::borderColours()
{
    if (m_coloursKnown)
        return;
    const BorderMesh &m = mesh();
    m_colours.clear();
    m_arcColour.assign(std::size_t(m.arcCount()), -1);
    for (int a = 0; a < m.arcCount(); ++a) {
        // The last polygon along the arc is painted last, so its border is the one seen.
        const auto &rings = m.arc(a).rings;
        // If polygons 2 and 5 share the arc, 5 is asked first; when 5 has no thin border, the
        // colour of 2 is used.
        for (auto r = rings.rbegin(); r != rings.rend(); ++r) {
            const MapPolygon &polygon = m_polygons[*r];
            if (!thinBorder(polygon))
                continue;
            auto known = std::find(m_colours.begin(), m_colours.end(), polygon.borderColor);
            // Inserting may move the colours in memory, so the iterator is taken anew before the
            // index is computed from it.
            if (known == m_colours.end())
                known = m_colours.insert(known, polygon.borderColor);
            m_arcColour[std::size_t(a)] = int(known - m_colours.begin());
            break;
        }
    }
    m_coloursKnown = true;
}

// Draws in three passes, so that no fill covers a neighbour's border. A border shared by two
// polygons is stroked once in the thin pass, while wide borders are stroked polygon by polygon,
// later ones on top.
void PolygonLayer::paint(QPainter &painter, const MapCamera &camera)
{
    m_lastDrawn = 0;
    m_lastPoints = 0;
    m_lastArcs = 0;
    if (m_polygons.isEmpty() || !camera.size.isValid())
        return;
    BorderMesh &borders = mesh();
    borderColours();

    // Outlines are simplified for the next whole level up, so the error on screen stays
    // within the tolerance.
    const int level = std::clamp(int(std::ceil(camera.zoom - 1e-9)), 0, 24);
    // Starts at 1 because the thin pen is that wide.
    double widest = 1;
    for (const MapPolygon &polygon : std::as_const(m_polygons))
        widest = std::max(widest, polygon.borderWidth);
    const double world = WebMercator::worldSize(camera.zoom);
    // Pixels become map units by dividing by the world's width in pixels: with a widest border of
    // 3 and a world of 1024, the margin is 5/1024.
    const double marginUnit = (widest + 2.0) / world;
    const QRectF visible = camera.visibleUnitRect().adjusted(-marginUnit, -marginUnit, marginUnit, marginUnit);

    const QTransform t = camera.unitToScreen();
    const double m11 = t.m11(), m12 = t.m12(), m21 = t.m21(), m22 = t.m22(), dx = t.dx(), dy = t.dy();
    const QRectF viewRect(QPointF(0, 0), camera.size);
    // Cutting a shape creates new edges along this rectangle, and a wide border is stroked along
    // them too. With a widest border of 6 they lie 10 pixels outside the view and the stroke
    // reaches back only 3, so they stay unseen.
    const QRectF clipRect = viewRect.adjusted(-widest - 4, -widest - 4, widest + 4, widest + 4);
    // Shapes much larger than the view are cut to it: the rasteriser then works on
    // coordinates near the screen, however far in the map is zoomed.
    const double hugeW = camera.size.width() * 4, hugeH = camera.size.height() * 4;

    // The points to screen; false when the shape is huge (and so worth cutting).
    auto toScreen = [&](const QPointF *points, std::size_t count, QPolygonF &out) {
        out.resize(qsizetype(count));
        QPointF *o = out.data();
        double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
        for (std::size_t i = 0; i < count; ++i) {
            const double x = m11 * points[i].x() + m21 * points[i].y() + dx;
            const double y = m12 * points[i].x() + m22 * points[i].y() + dy;
            *o++ = QPointF(x, y);
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
        return maxX - minX <= hugeW && maxY - minY <= hugeH;
    };
    // The polygon's outline on screen, cut to the view when huge; null when nothing is left.
    auto shapeOf = [&](qsizetype i) -> const QPolygonF * {
        // The result points to m_screen or m_clipped, which the next call overwrites, so it must
        // be drawn before another shape is asked for.
        borders.outline(int(i), level, simplifyTolerancePx, m_unit);
        if (m_unit.size() < 2)
            return nullptr;
        if (toScreen(m_unit.data(), m_unit.size(), m_screen))
            return &m_screen;
        clipPolygonToRect(m_screen, clipRect, m_clipped);
        return m_clipped.size() < 3 ? nullptr : &m_clipped;
    };
    // A cheap test on the ring's box, made before any outline is put together. m_rings runs
    // parallel to m_polygons, so one index serves both.
    auto inView = [&](qsizetype i) {
        const ProjectedRing &ring = *m_rings[std::size_t(i)];
        return !ring.unitPoints().empty() && overlaps(ring.unitBox(), visible);
    };

    painter.save();
    // With antialiasing, two neighbouring fills would each blend with what lies beneath along
    // their common edge, and a faint seam would show.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    for (qsizetype i = 0; i < m_polygons.size(); ++i) {
        if (!inView(i))
            continue;
        const MapPolygon &polygon = m_polygons[i];
        // A polygon with a transparent fill builds no outline here but still counts as drawn; one
        // whose outline comes back null does not.
        if (polygon.fillColor.alpha() > 0) {
            const QPolygonF *shape = shapeOf(i);
            if (!shape)
                continue;
            painter.setBrush(polygon.fillColor);
            painter.drawPolygon(*shape);
            m_lastPoints += int(shape->size());
        }
        ++m_lastDrawn;
    }

    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    // The same level and tolerance as for the fills, so the borders follow the simplified edges of
    // the fills.
    const auto &arcs = borders.simplified(level, simplifyTolerancePx);
    QPen thin;
    thin.setWidthF(1);
    // A cosmetic pen keeps its width under any scaling the painter already has.
    thin.setCosmetic(true);
    thin.setCapStyle(Qt::FlatCap);
    thin.setJoinStyle(Qt::BevelJoin);
    int penColour = -1;
    for (int a = 0; a < borders.arcCount(); ++a) {
        const int colour = m_arcColour[std::size_t(a)];
        if (colour < 0 || !overlaps(borders.arc(a).box, visible))
            continue;
        const std::vector<QPointF> &points = arcs[std::size_t(a)];
        if (points.size() < 2)
            continue;
        // The pen is set only when the colour index changes; the initial -1 makes the first drawn
        // arc set it.
        if (colour != penColour) {
            thin.setColor(m_colours[std::size_t(colour)]);
            painter.setPen(thin);
            penColour = colour;
        }
        if (toScreen(points.data(), points.size(), m_screen)) {
            painter.drawPolyline(m_screen);
        } else {
            // Only the runs of segments that come near the view.
            qsizetype from = -1;
            // k goes one past the last point, where `near` is false, so a run still open at the
            // end is drawn too. A run found at k = 3 and 4 starts at point 2 and ends at k = 5,
            // giving the three points 2, 3 and 4.
            for (qsizetype k = 1; k <= m_screen.size(); ++k) {
                const bool near = k < m_screen.size()
                               && QRectF(m_screen[k - 1], m_screen[k]).normalized().intersects(clipRect);
                if (near && from < 0)
                    from = k - 1;
                if (!near && from >= 0) {
                    painter.drawPolyline(m_screen.constData() + from, int(k - from));
                    from = -1;
                }
            }
        }
        ++m_lastArcs;
        m_lastPoints += int(points.size());
    }

    QPen wide;
    wide.setStyle(Qt::SolidLine);
    // The brush is still off from the thin pass, so drawPolygon strokes the closed outline and
    // leaves the fills visible.
    for (qsizetype i = 0; i < m_polygons.size(); ++i) {
        const MapPolygon &polygon = m_polygons[i];
        if (!wideBorder(polygon) || !inView(i))
            continue;
        const QPolygonF *shape = shapeOf(i);
        if (!shape)
            continue;
        wide.setColor(polygon.borderColor);
        wide.setWidthF(polygon.borderWidth);
        // Round joins cost an arc at every vertex; below 2.5 px they look the same as
        // bevelled ones.
        const bool round = polygon.roundCapsAndJoins && polygon.borderWidth >= 2.5;
        // A rounded border below that width gets flat caps and bevelled joins; one that is not
        // rounded keeps mitred corners at every width.
        wide.setCapStyle(round ? Qt::RoundCap : Qt::FlatCap);
        wide.setJoinStyle(round ? Qt::RoundJoin : (polygon.roundCapsAndJoins ? Qt::BevelJoin : Qt::MiterJoin));
        painter.setPen(wide);
        painter.drawPolygon(*shape);
        m_lastPoints += int(shape->size());
    }
    painter.restore();
}

// Points are compared by the address of their array, not by value, which keeps this cheap for long
// outlines. Equal points in separate arrays count as different, which costs a new render but never
// leaves an old picture standing.
bool samePolygons(const QList<MapPolygon> &a, const QList<MapPolygon> &b)
{
    if (a.size() != b.size())
        return false;
    if (a.constData() == b.constData())
        return true;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const MapPolygon &x = a[i], &y = b[i];
        if (x.points.constData() != y.points.constData() || x.points.size() != y.points.size()
            || x.fillColor != y.fillColor || x.borderColor != y.borderColor || x.borderWidth != y.borderWidth
            || x.roundCapsAndJoins != y.roundCapsAndJoins)
            return false;
    }
    return true;
}

// The paint callback can't be compared, so the key stands for what it draws: a marker that is to
// look different needs a different key. A marker without a key makes the lists differ, even when a
// list is compared with itself.
bool sameMarkers(const QList<MapMarker> &a, const QList<MapMarker> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const MapMarker &x = a[i], &y = b[i];
        if (x.key.isEmpty() || x.key != y.key || !(x.point == y.point) || x.size != y.size)
            return false;
    }
    return true;
}

void MarkerLayer::setMarkers(QList<MapMarker> markers)
{
    m_markers = std::move(markers);
    QSet<QString> keys;
    for (const MapMarker &marker : std::as_const(m_markers))
        if (!marker.key.isEmpty())
            keys.insert(marker.key);
    for (auto it = m_pictures.begin(); it != m_pictures.end();) {
        // The part before the first separator is the marker's key, so a key must not contain that
        // character. Pictures of a key still in use stay, whatever size or pixel ratio they were
        // made for.
        if (keys.contains(it.key().section(QLatin1Char('\x1f'), 0, 0)))
            ++it;
        else
            it = m_pictures.erase(it);
    }
}

// The reference points into m_pictures, so use it before the pictures change again.
const QImage &MarkerLayer::picture(const MapMarker &marker, qreal dpr)
{
    // Key "a" at 24 by 32 and ratio 2 gives "a", the separator and "24x32@2", for an image of 48
    // by 64 pixels. Another size or ratio gets a picture of its own.
    const QString id = marker.key + QLatin1Char('\x1f') + QString::number(marker.size.width()) + QLatin1Char('x')
                       + QString::number(marker.size.height()) + QLatin1Char('@') + QString::number(dpr);
    auto it = m_pictures.find(id);
    if (it != m_pictures.end())
        return *it;
    QImage image(QSize(qCeil(marker.size.width() * dpr), qCeil(marker.size.height() * dpr)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        // Puts the origin in the middle, so the callback gets the same centred box as when it
        // paints straight onto the map.
        p.translate(marker.size.width() / 2.0, marker.size.height() / 2.0);
        marker.paint(p, QRectF(QPointF(-marker.size.width() / 2.0, -marker.size.height() / 2.0), marker.size));
    }
    ++m_picturesDrawn;
    return *m_pictures.insert(id, std::move(image));
}

void MarkerLayer::paint(QPainter &painter, const MapCamera &camera)
{
    if (m_markers.isEmpty() || !camera.size.isValid())
        return;
    const QRectF viewRect(QPointF(0, 0), camera.size);
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    painter.save();
    // A turned picture is resampled; upright ones keep their pixels.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, camera.rotation != 0);
    for (const MapMarker &marker : std::as_const(m_markers)) {
        if (!marker.paint)
            continue;
        const QPointF at = camera.latLngToScreen(marker.point);
        // Half the diagonal is the farthest a corner can be from the middle at any rotation: 25
        // for a marker of 30 by 40.
        const double reach = std::hypot(marker.size.width(), marker.size.height()) / 2.0;
        if (!viewRect.adjusted(-reach, -reach, reach, reach).contains(at))
            continue;
        const QRectF box(QPointF(-marker.size.width() / 2.0, -marker.size.height() / 2.0), marker.size);
        painter.save();
        // The marker's middle sits on its map point and the marker turns around it with the
        // camera.
        painter.translate(at);
        painter.rotate(camera.rotation);
        // Without a key nothing can be looked up again, so the callback runs at every paint.
        if (marker.key.isEmpty())
            marker.paint(painter, box);
        else
            painter.drawImage(box.topLeft(), picture(marker, dpr));
        painter.restore();
    }
    painter.restore();
}

// Cuts the polygon by one side of the rectangle after another, each pass working on the result of
// the one before. A concave shape that falls into several parts stays one polygon, its parts
// joined by edges along the rectangle. The result is empty when nothing lies inside.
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
    // Called only when p and q lie on different sides of the edge, so their coordinates differ and
    // the divisor is not zero. For a left edge at 0, p.x = -10 and q.x = 30 give t = 10/40 = 0.25.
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
            // For the first point this is the last one, which closes the outline.
            const QPointF &prev = a[(i + n - 1) % n];
            const bool curIn = inside(cur, e), prevIn = inside(prev, e);
            // Entering adds the crossing and then the point, staying inside adds the point,
            // leaving adds the crossing alone, and staying outside adds nothing. The crossing has
            // to come first on entry to keep the points in order.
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
