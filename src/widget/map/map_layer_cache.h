#pragma once

// The vector layers of a map view (polygons, then markers) drawn into an image on a worker
// thread, and that image drawn on screen. The image covers the view and a margin around
// it, so a pan, a hover or a frame of an animation draws one image instead of every
// polygon. It serves every camera of its zoom, rotation, size and pixel ratio whose view
// it covers; for any other camera it is drawn moved, scaled and turned to fit while the
// image for that camera is made, and the sharp one replaces it when it arrives.
//
// One render runs at a time. Each carries the generation of the layers it was asked for;
// one that comes back after the layers, the size or the pixel ratio changed is dropped,
// never drawn. A list that draws the same as the present one (the rebuild after a hover)
// changes nothing and renders nothing.
#include "platform/map/map_camera.h"
#include "widget/map/map_layers.h"

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <memory>
#include <optional>

class MapLayerCache : public QObject
{
    Q_OBJECT
public:
    // Room drawn around the view on each side, in logical pixels.
    static constexpr double marginPx = 256;
    // A new image is asked for once the view comes this close to the edge of the present one.
    static constexpr double edgePx = 64;

    explicit MapLayerCache(QObject *parent = nullptr);
    ~MapLayerCache() override;

    void setPolygons(QList<MapPolygon> polygons);
    void setMarkers(QList<MapMarker> markers);
    const QList<MapPolygon> &polygons() const { return m_polygons; }
    const QList<MapMarker> &markers() const { return m_markers; }

    // Asks for an image for `camera` unless the present one serves it (or one is on its way).
    void request(const MapCamera &camera, qreal dpr);
    // Makes the image for `camera` now, on this thread (screenshots and tests).
    void renderNow(const MapCamera &camera, qreal dpr);
    // Draws the image for `camera`, moved and scaled to it as needed; nothing before the first.
    void paint(QPainter &painter, const MapCamera &camera) const;

    // Whether the image is sharp for `camera`: the present layers, zoom, rotation, size and
    // pixel ratio, with the view inside it.
    bool serves(const MapCamera &camera, qreal dpr) const;
    bool hasImage() const { return !m_image.isNull(); }
    bool renderRunning() const { return m_running.has_value(); }
    // Blocks until the running render is back and taken in or dropped (tests, tools).
    void waitForRender();

    // What the render of the present image drew, and how many renders came back too late.
    int lastDrawnCount() const { return m_lastDrawn; }
    int droppedRenders() const { return m_dropped; }

Q_SIGNALS:
    // A new image is ready: the view repaints.
    void imageChanged();

private:
    struct Layers;
    struct Job {
        quint64 generation = 0;
        MapCamera camera; // the image's own camera: the view's, grown by the margin
        qreal dpr = 1;
    };
    struct Result {
        QImage image;
        int drawn = 0;
    };

    static Result render(const std::shared_ptr<Layers> &layers, const QList<MapPolygon> &polygons,
                         const QList<MapMarker> &markers, quint64 generation, const MapCamera &camera, qreal dpr);
    static MapCamera imageCamera(const MapCamera &view);
    void start(const MapCamera &camera, qreal dpr);
    void landed();
    void take(const Job &job, Result result);
    void changed();

    std::shared_ptr<Layers> m_layers;
    QList<MapPolygon> m_polygons;
    QList<MapMarker> m_markers;
    quint64 m_generation = 1;

    QImage m_image;
    Job m_imageJob;
    int m_lastDrawn = 0;
    int m_dropped = 0;

    std::optional<Job> m_running;
    QFutureWatcher<Result> m_watcher;
    std::optional<std::pair<MapCamera, qreal>> m_wanted; // the last camera asked for
};
