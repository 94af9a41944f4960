// One frame of a map's vector layer at 1280×800: the 300 seats and the 544 upazilas,
// filled at α 0.7 with 1.5-px blue borders, at zoom 7 (everything in view) and zoom 10
// over Dhaka (most rings culled). "Cold" makes the layer anew each time (projection and
// simplification included); "warm" draws again with both kept, as while panning.
#include "service/loader/map_data_loader.h"
#include "widget/map/map_layers.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

QList<MapPolygon> polygonsOf(const QList<GeoFeatureModel> &features)
{
    QList<MapPolygon> out;
    for (const GeoFeatureModel &f : features)
        for (const auto &ring : f.polygons())
            out.append({.points = ring, .fillColor = QColor(21, 101, 192, 178), .borderColor = QColor(0xFF1565C0),
                        .borderWidth = 1.5, .roundCapsAndJoins = true});
    return out;
}

const QList<MapPolygon> &seats()
{
    static const QList<MapPolygon> polygons = polygonsOf(MapDataLoader::loadConstituencies());
    return polygons;
}

const QList<MapPolygon> &upazilas()
{
    static const QList<MapPolygon> polygons = polygonsOf(MapDataLoader::loadUpazilas());
    return polygons;
}

MapCamera cameraAt(double zoom)
{
    MapCamera camera;
    camera.center = zoom < 8 ? LatLng{23.7, 90.4} : LatLng{23.78, 90.40};
    camera.zoom = zoom;
    camera.size = QSizeF(1280, 800);
    return camera;
}

void frame(benchmark::State &state, const QList<MapPolygon> &(*source)(), double zoom, bool warm)
{
    const QList<MapPolygon> &polygons = source();
    const MapCamera camera = cameraAt(zoom);
    QImage image(1280, 800, QImage::Format_ARGB32_Premultiplied);
    PolygonLayer kept;
    kept.setPolygons(polygons);
    if (warm) {
        QPainter painter(&image);
        kept.paint(painter, camera);
    }
    std::size_t positions = 0;
    for (const MapPolygon &p : polygons)
        positions += std::size_t(p.points.size());
    int drawn = 0;
    for (auto _ : state) {
        image.fill(Qt::transparent);
        if (warm) {
            QPainter painter(&image);
            kept.paint(painter, camera);
            drawn = kept.lastDrawnCount();
        } else {
            PolygonLayer fresh;
            fresh.setPolygons(polygons);
            QPainter painter(&image);
            fresh.paint(painter, camera);
            drawn = fresh.lastDrawnCount();
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["positions"] = double(positions);
    state.counters["drawn"] = drawn;
}

} // namespace

BENCHMARK_CAPTURE(frame, MapFrame_seats_z7_cold, seats, 7.0, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, MapFrame_seats_z7_warm, seats, 7.0, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, MapFrame_seats_z10_cold, seats, 10.0, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, MapFrame_seats_z10_warm, seats, 10.0, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, MapFrame_upazilas_z7_cold, upazilas, 7.0, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, MapFrame_upazilas_z7_warm, upazilas, 7.0, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, MapFrame_upazilas_z10_cold, upazilas, 10.0, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, MapFrame_upazilas_z10_warm, upazilas, 10.0, true)->Unit(benchmark::kMillisecond);
