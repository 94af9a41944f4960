#include "widget/map/map_layer_cache.h"

#include "platform/map/web_mercator.h"

#include <QPainter>
#include <QtConcurrent>
#include <cmath>
#include <mutex>

// What the worker draws with: the layers keep their projected rings, meshes and marker
// pictures from one render to the next. The lock keeps a render on this thread (renderNow)
// from meeting one on the worker.
struct MapLayerCache::Layers {
    std::mutex mutex;
    PolygonLayer polygons;
    MarkerLayer markers;
    quint64 applied = 0;
};

MapLayerCache::MapLayerCache(QObject *parent) : QObject(parent), m_layers(std::make_shared<Layers>())
{
    connect(&m_watcher, &QFutureWatcher<Result>::finished, this, &MapLayerCache::landed);
}

MapLayerCache::~MapLayerCache()
{
    // The render holds its own share of the layers, but it may still be drawing text:
    // let it end before the application can go.
    m_watcher.waitForFinished();
}

void MapLayerCache::setPolygons(QList<MapPolygon> polygons)
{
    if (samePolygons(polygons, m_polygons))
        return;
    m_polygons = std::move(polygons);
    changed();
}

void MapLayerCache::setMarkers(QList<MapMarker> markers)
{
    if (sameMarkers(markers, m_markers))
        return;
    m_markers = std::move(markers);
    changed();
}

void MapLayerCache::changed()
{
    ++m_generation;
    if (m_wanted)
        request(m_wanted->first, m_wanted->second);
}

MapCamera MapLayerCache::imageCamera(const MapCamera &view)
{
    MapCamera camera = view;
    camera.size = view.size + QSizeF(2 * marginPx, 2 * marginPx);
    return camera;
}

bool MapLayerCache::serves(const MapCamera &camera, qreal dpr) const
{
    if (m_image.isNull() || m_imageJob.generation != m_generation || m_imageJob.dpr != dpr)
        return false;
    const MapCamera &own = m_imageJob.camera;
    if (own.zoom != camera.zoom || own.rotation != camera.rotation || own.size != imageCamera(camera).size)
        return false;
    // Where the view's middle lies in the image, from the image's middle.
    const QPointF middle(own.size.width() / 2.0, own.size.height() / 2.0);
    const QPointF d = own.unitToScreen().map(WebMercator::toUnit(camera.center)) - middle;
    const double room = marginPx - edgePx;
    return std::abs(d.x()) <= room && std::abs(d.y()) <= room;
}

void MapLayerCache::request(const MapCamera &camera, qreal dpr)
{
    m_wanted = {camera, dpr};
    if (!camera.size.isValid() || camera.size.isEmpty() || serves(camera, dpr) || m_running)
        return; // a running render is followed by the next one when it lands
    start(camera, dpr);
}

void MapLayerCache::start(const MapCamera &camera, qreal dpr)
{
    Job job{m_generation, imageCamera(camera), dpr};
    m_running = job;
    m_watcher.setFuture(QtConcurrent::run(&MapLayerCache::render, m_layers, m_polygons, m_markers, job.generation,
                                          job.camera, job.dpr));
}

MapLayerCache::Result MapLayerCache::render(const std::shared_ptr<Layers> &layers, const QList<MapPolygon> &polygons,
                                            const QList<MapMarker> &markers, quint64 generation,
                                            const MapCamera &camera, qreal dpr)
{
    std::lock_guard lock(layers->mutex);
    if (layers->applied != generation) {
        layers->polygons.setPolygons(polygons);
        layers->markers.setMarkers(markers);
        layers->applied = generation;
    }
    Result result;
    const QSize pixels(qCeil(camera.size.width() * dpr), qCeil(camera.size.height() * dpr));
    result.image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    result.image.setDevicePixelRatio(dpr);
    result.image.fill(Qt::transparent);
    {
        QPainter painter(&result.image);
        layers->polygons.paint(painter, camera);
        layers->markers.paint(painter, camera);
    }
    result.drawn = layers->polygons.lastDrawnCount();
    return result;
}

void MapLayerCache::landed()
{
    if (!m_running)
        return; // already taken in by waitForRender
    const Job job = *m_running;
    m_running.reset();
    Result result = m_watcher.result();
    // Made for layers, a size or a pixel ratio that have changed since: never shown. One for
    // another zoom or place of the same layers is still the best there is until the next.
    const bool superseded = job.generation != m_generation
                         || (m_wanted
                             && (m_wanted->second != job.dpr || imageCamera(m_wanted->first).size != job.camera.size));
    if (superseded)
        ++m_dropped;
    else
        take(job, std::move(result));
    if (m_wanted && !serves(m_wanted->first, m_wanted->second))
        start(m_wanted->first, m_wanted->second);
}

void MapLayerCache::waitForRender()
{
    while (m_running) {
        m_watcher.waitForFinished();
        landed();
    }
}

void MapLayerCache::renderNow(const MapCamera &camera, qreal dpr)
{
    m_wanted = {camera, dpr};
    if (m_running) {
        // Whatever comes back is older than what is drawn here: let it go.
        m_watcher.waitForFinished();
        m_running.reset();
        ++m_dropped;
    }
    if (!camera.size.isValid() || camera.size.isEmpty())
        return;
    const Job job{m_generation, imageCamera(camera), dpr};
    take(job, render(m_layers, m_polygons, m_markers, job.generation, job.camera, job.dpr));
}

void MapLayerCache::take(const Job &job, Result result)
{
    m_image = std::move(result.image);
    m_imageJob = job;
    m_lastDrawn = result.drawn;
    Q_EMIT imageChanged();
}

void MapLayerCache::paint(QPainter &painter, const MapCamera &camera) const
{
    if (m_image.isNull())
        return;
    // Image pixels to view pixels: back to the map through the image's camera, then forward.
    const QTransform t = m_imageJob.camera.screenToUnit() * camera.unitToScreen();
    constexpr double eps = 1e-9;
    if (std::abs(t.m11() - 1) < eps && std::abs(t.m22() - 1) < eps && std::abs(t.m12()) < eps
        && std::abs(t.m21()) < eps) {
        // Only moved: put it on whole device pixels, which keeps it sharp and is a plain copy.
        const qreal dpr = m_image.devicePixelRatio();
        const QPointF at(std::round(t.dx() * dpr) / dpr, std::round(t.dy() * dpr) / dpr);
        painter.drawImage(at, m_image);
        return;
    }
    painter.save();
    painter.setTransform(t, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QPointF(0, 0), m_image);
    painter.restore();
}
