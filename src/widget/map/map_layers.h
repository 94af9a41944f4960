#pragma once

// The vector layers of a map view, painted into the view's cached layer image: polygons
// (one ring each) and markers (boxes centred on a point that turn with the map). Both keep
// what they can between frames: the polygon layer its projected rings, the border mesh of
// its rings and, per whole zoom level, the simplified arcs; the marker layer each marker's
// picture.
//
// Polygons are filled in list order (a later one over an earlier one), then every thin
// border (narrower than 2 px) is drawn once as a 1-px line along each arc of the mesh, in
// the colour of the last polygon that runs along it, then the wide borders in list order.
// Fills are not antialiased: neighbours share their outlines exactly, so every pixel goes
// to one of them and no background shows between them; the antialiased border lies over
// the steps.
#include "model/lat_lng.h"
#include "platform/map/border_mesh.h"
#include "platform/map/map_camera.h"
#include "platform/map/map_polygon.h"
#include "platform/map/projected_ring.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPolygonF>
#include <QSizeF>
#include <functional>
#include <memory>
#include <vector>

class QPainter;

class PolygonLayer
{
public:
    static constexpr double simplifyTolerancePx = 0.3;
    // Borders at least this wide are drawn at their width, per polygon.
    static constexpr double wideBorderPx = 2.0;

    // A new polygon list: rings already seen keep their projected form, a list of the same
    // rings keeps its mesh.
    void setPolygons(QList<MapPolygon> polygons);
    const QList<MapPolygon> &polygons() const { return m_polygons; }

    void paint(QPainter &painter, const MapCamera &camera);

    // What the last paint drew (tests and benchmarks).
    int lastDrawnCount() const { return m_lastDrawn; }
    int lastDrawnPoints() const { return m_lastPoints; }
    int lastDrawnArcs() const { return m_lastArcs; }

private:
    struct Mesh {
        QList<GeoFeatureModel::Ring> rings; // keeps the point lists (and so the keys) alive
        std::vector<const void *> keys;
        BorderMesh mesh;
    };
    BorderMesh &mesh();
    void borderColours();

    QList<MapPolygon> m_polygons;
    std::vector<ProjectedRing *> m_rings;
    ProjectedRingCache m_cache;
    std::vector<std::unique_ptr<Mesh>> m_meshes; // most recently used first
    bool m_meshChosen = false;
    std::vector<int> m_arcColour; // index into m_colours, -1 for no thin border
    std::vector<QColor> m_colours;
    bool m_coloursKnown = false;
    std::vector<QPointF> m_unit;
    QPolygonF m_screen;
    QPolygonF m_clipped;
    int m_lastDrawn = 0;
    int m_lastPoints = 0;
    int m_lastArcs = 0;
};

struct MapMarker {
    LatLng point;
    QSizeF size{100, 25};
    // Names what `paint` draws: markers with the same key, size and paint look the same,
    // so the layer draws the picture once and reuses it. Empty: drawn anew every time.
    QString key;
    // Paints the marker into `box`, which is centred on the origin of the painter (the
    // marker's point), already turned with the map.
    std::function<void(QPainter &, const QRectF &box)> paint;
};

class MarkerLayer
{
public:
    // Pictures of keys no longer in the list are let go.
    void setMarkers(QList<MapMarker> markers);
    const QList<MapMarker> &markers() const { return m_markers; }
    void paint(QPainter &painter, const MapCamera &camera);

    // Marker pictures drawn so far (tests).
    int picturesDrawn() const { return m_picturesDrawn; }

private:
    const QImage &picture(const MapMarker &marker, qreal dpr);

    QList<MapMarker> m_markers;
    QHash<QString, QImage> m_pictures; // by key, size and pixel ratio
    int m_picturesDrawn = 0;
};

// Whether two lists draw the same: the same rings (the same point lists), colours, widths
// and joins in the same order.
bool samePolygons(const QList<MapPolygon> &a, const QList<MapPolygon> &b);
// Whether two lists draw the same as far as can be told: the same points, sizes and keys,
// none without a key.
bool sameMarkers(const QList<MapMarker> &a, const QList<MapMarker> &b);

// Sutherland–Hodgman clip of a closed polygon to an axis-parallel rectangle.
void clipPolygonToRect(const QPolygonF &polygon, const QRectF &rect, QPolygonF &out);
