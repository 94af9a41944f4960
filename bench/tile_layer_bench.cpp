// A 1280×800 view at the default camera whose tiles all lie in the tile store: from the
// camera being set to every tile drawn (store reads on the cache thread, decoding on the
// pool, one paint).
#include "platform/map/tile_grid.h"
#include "platform/paths.h"
#include "platform/tile_store.h"
#include "tile_sample.h"
#include "widget/map/tile_layer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void TileLayerFromStore(benchmark::State &state)
{
    QTemporaryDir root;
    TileCacheEngine::initialise(root.filePath(QStringLiteral("fmtc")), 10'000'000);
    const TileStore store = TileCacheEngine::store(QStringLiteral("benchStore"));
    store.create();
    const QString urlTemplate = QStringLiteral("http://127.0.0.1:9/tiles/{z}/{x}/{y}.png"); // never asked
    MapCamera camera{.center = {23.7, 90.4}, .zoom = 7, .size = {1280, 800}};
    for (const TileId &t : TileGrid::tilesNearestFirst(camera, 7, TileGrid::tileRange(camera, 7, 1)))
        store.write(TileGrid::tileAddress(urlTemplate, t), QByteArray::fromStdString(*tile_sample::tilePng(t.z, t.x, t.y)));
    TileCacheEngine::waitForIdle();

    QImage frame(1280, 800, QImage::Format_ARGB32_Premultiplied);
    int tiles = 0;
    for (auto _ : state) {
        TileLayer layer(urlTemplate, std::make_shared<CachedTileSource>(store));
        layer.cameraChanged(camera);
        while (layer.loadingCount() > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 1);
        QPainter painter(&frame);
        layer.paint(painter, camera);
        tiles = int(layer.heldTiles().size());
    }
    state.counters["tiles"] = tiles;
    TileCacheEngine::resetForTests();
}

} // namespace

BENCHMARK(TileLayerFromStore)->Unit(benchmark::kMillisecond);

namespace {

QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// A one-bit picture 5600 pixels square in a few kilobytes: decoded and made ready to
// draw it took 2.4 s and 125 MB; its header alone now refuses it.
static void BM_TileDecodeRefusesABomb(benchmark::State &state)
{
    QImage mono(5600, 5600, QImage::Format_Mono);
    mono.fill(0);
    const QByteArray bomb = pngOf(mono);
    for (auto _ : state)
        benchmark::DoNotOptimize(CachedTileSource::decodeTile(bomb));
    state.SetLabel(std::to_string(bomb.size()) + " bytes");
}
BENCHMARK(BM_TileDecodeRefusesABomb)->Unit(benchmark::kMicrosecond);

static void BM_TileDecodeOneTile(benchmark::State &state)
{
    const QByteArray tile = QByteArray::fromStdString(*tile_sample::tilePng(7, 96, 55));
    for (auto _ : state)
        benchmark::DoNotOptimize(CachedTileSource::decodeTile(tile));
}
BENCHMARK(BM_TileDecodeOneTile)->Unit(benchmark::kMicrosecond);
