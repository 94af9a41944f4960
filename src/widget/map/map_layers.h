#pragma once

// The vector layers of a map view, painted into the view's off-screen frame: polygons
// (one ring each, in list order, fill then border) and markers (boxes centred on a
// point that turn with the map). Both keep what they can between frames: the polygon
// layer its projected rings and, per whole zoom level, their simplified outlines.
#include "model/lat_lng.h"
#include "platform/map/map_camera.h"
#include "platform/map/map_polygon.h"
#include "platform/map/projected_ring.h"

#include <QList>
#include <QPolygonF>
#include <QSizeF>
#include <functional>
#include <vector>

class QPainter;

class PolygonLayer
{
public:
    static constexpr double simplifyTolerancePx = 0.3;

    // A new polygon list: rings already seen keep their projected form.
    void setPolygons(QList<MapPolygon> polygons);
    const QList<MapPolygon> &polygons() const { return m_polygons; }

    void paint(QPainter &painter, const MapCamera &camera);

    // What the last paint drew (tests and benchmarks).
    int lastDrawnCount() const { return m_lastDrawn; }
    int lastDrawnPoints() const { return m_lastPoints; }

private:
    QList<MapPolygon> m_polygons;
    std::vector<ProjectedRing *> m_rings;
    ProjectedRingCache m_cache;
    QPolygonF m_screen;
    QPolygonF m_clipped;
    int m_lastDrawn = 0;
    int m_lastPoints = 0;
};

struct MapMarker {
    LatLng point;
    QSizeF size{100, 25};
    // Paints the marker into `box`, which is centred on the origin of the painter (the
    // marker's point), already turned with the map.
    std::function<void(QPainter &, const QRectF &box)> paint;
};

class MarkerLayer
{
public:
    void setMarkers(QList<MapMarker> markers) { m_markers = std::move(markers); }
    const QList<MapMarker> &markers() const { return m_markers; }
    void paint(QPainter &painter, const MapCamera &camera) const;

private:
    QList<MapMarker> m_markers;
};

// Sutherland–Hodgman clip of a closed polygon to an axis-parallel rectangle.
void clipPolygonToRect(const QPolygonF &polygon, const QRectF &rect, QPolygonF &out);
