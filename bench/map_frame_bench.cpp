// Map drawing at 1366×768: the 300 seats and the 544 upazilas, filled at α 0.7 with blue
// borders.
//
// MapFrame_*: what one frame costs the UI thread once the layer image is made: the image
// drawn at its own camera, a pan within the image, a hover (the rebuild hands the view an
// equal polygon list), a zoom step (the image drawn scaled while the sharp one is made).
//
// MapRender_*: the render of all polygons at the view's size, at zoom 7 (everything in view)
// and zoom 10 over Dhaka (most rings culled). "Cold" makes the layer anew each time
// (projection, border mesh and simplification included); "warm" draws again with them kept.
// "_cacheImage": the image the worker makes for the cache, the view and its margin.
#include "service/loader/map_data_loader.h"
#include "widget/map/map_layer_cache.h"
#include "widget/map/map_layers.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

const QSize viewSize(1366, 768);

QList<MapPolygon> polygonsOf(const QList<GeoFeatureModel> &features)
{
    QList<MapPolygon> out;
    for (const GeoFeatureModel &f : features)
        for (const auto &ring : f.polygons())
            out.append({.points = ring, .fillColor = QColor(21, 101, 192, 178), .borderColor = QColor(0xFF1565C0),
                        .borderWidth = 1.5, .roundCapsAndJoins = true});
    return out;
}

const QList<GeoFeatureModel> &seatFeatures()
{
    static const QList<GeoFeatureModel> features = MapDataLoader::loadConstituencies();
    return features;
}

const QList<GeoFeatureModel> &upazilaFeatures()
{
    static const QList<GeoFeatureModel> features = MapDataLoader::loadUpazilas();
    return features;
}

MapCamera cameraAt(double zoom, double margin = 0)
{
    MapCamera camera;
    camera.center = zoom < 8 ? LatLng{23.7, 90.4} : LatLng{23.78, 90.40};
    camera.zoom = zoom;
    camera.size = QSizeF(viewSize) + QSizeF(2 * margin, 2 * margin);
    return camera;
}

// `margin`: the cache's own image, which reaches this far beyond the view on each side.
void render(benchmark::State &state, const QList<GeoFeatureModel> &(*source)(), double zoom, bool warm,
            double margin = 0)
{
    const QList<MapPolygon> polygons = polygonsOf(source());
    const MapCamera camera = cameraAt(zoom, margin);
    QImage image(camera.size.toSize(), QImage::Format_ARGB32_Premultiplied);
    PolygonLayer kept;
    kept.setPolygons(polygons);
    if (warm) {
        QPainter painter(&image);
        kept.paint(painter, camera);
    }
    std::size_t positions = 0;
    for (const MapPolygon &p : polygons)
        positions += std::size_t(p.points.size());
    int drawn = 0, arcs = 0;
    for (auto _ : state) {
        image.fill(Qt::transparent);
        if (warm) {
            QPainter painter(&image);
            kept.paint(painter, camera);
            drawn = kept.lastDrawnCount();
            arcs = kept.lastDrawnArcs();
        } else {
            PolygonLayer fresh;
            fresh.setPolygons(polygons);
            QPainter painter(&image);
            fresh.paint(painter, camera);
            drawn = fresh.lastDrawnCount();
            arcs = fresh.lastDrawnArcs();
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["positions"] = double(positions);
    state.counters["drawn"] = drawn;
    state.counters["arcs"] = arcs;
}

enum class Step { Still, Pan, Hover, ZoomStep };

// One frame as the view paints it: background, then the layer image, after what the step
// asks of the cache.
void frame(benchmark::State &state, const QList<GeoFeatureModel> &(*source)(), Step step)
{
    MapLayerCache cache;
    cache.setPolygons(polygonsOf(source()));
    const MapCamera start = cameraAt(7);
    cache.renderNow(start, 1.0);
    QImage screen(viewSize, QImage::Format_ARGB32_Premultiplied);
    MapCamera camera = start;
    int i = 0;
    for (auto _ : state) {
        switch (step) {
        case Step::Still:
            break;
        case Step::Pan:
            // A drag back and forth, 3 px a frame, within the image's margin.
            camera = start.pannedBy(QPointF(3.0 * ((i % 80) < 40 ? i % 40 : 40 - i % 40), 0));
            break;
        case Step::Hover:
            // The rebuild after the hover flag turned: the same polygons, made anew.
            cache.setPolygons(polygonsOf(source()));
            cache.setMarkers({});
            break;
        case Step::ZoomStep:
            // Zoom steps about a point off the middle, each drawn from the z7 image scaled.
            camera = start.zoomedAbout(QPointF(500, 300), i % 2 ? 7.25 : 7.5);
            break;
        }
        ++i;
        cache.request(camera, 1.0);
        screen.fill(QColor::fromRgba(0xFFE0E0E0));
        QPainter painter(&screen);
        cache.paint(painter, camera);
        painter.end();
        benchmark::DoNotOptimize(screen.constBits());
    }
    cache.waitForRender();
    state.counters["renders_dropped"] = cache.droppedRenders();
}

} // namespace

BENCHMARK_CAPTURE(frame, MapFrame_seats_cached, seatFeatures, Step::Still)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, MapFrame_upazilas_cached, upazilaFeatures, Step::Still)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, MapFrame_seats_pan, seatFeatures, Step::Pan)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, MapFrame_upazilas_pan, upazilaFeatures, Step::Pan)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, MapFrame_seats_hover, seatFeatures, Step::Hover)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, MapFrame_upazilas_hover, upazilaFeatures, Step::Hover)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, MapFrame_seats_zoomStep, seatFeatures, Step::ZoomStep)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, MapFrame_upazilas_zoomStep, upazilaFeatures, Step::ZoomStep)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(render, MapRender_seats_z7_cold, seatFeatures, 7.0, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render, MapRender_seats_z7_warm, seatFeatures, 7.0, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render, MapRender_seats_z10_cold, seatFeatures, 10.0, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render, MapRender_seats_z10_warm, seatFeatures, 10.0, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render, MapRender_upazilas_z7_cold, upazilaFeatures, 7.0, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render, MapRender_upazilas_z7_warm, upazilaFeatures, 7.0, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render, MapRender_upazilas_z10_cold, upazilaFeatures, 10.0, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render, MapRender_upazilas_z10_warm, upazilaFeatures, 10.0, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render, MapRender_seats_z10_warm_cacheImage, seatFeatures, 10.0, true, MapLayerCache::marginPx)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render, MapRender_upazilas_z10_warm_cacheImage, upazilaFeatures, 10.0, true,
                  MapLayerCache::marginPx)
    ->Unit(benchmark::kMillisecond);
