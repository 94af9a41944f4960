// A 1280×800 view at the default camera whose tiles all lie in the tile store: from the
// camera being set to every tile drawn (store reads on the cache thread, decoding on the
// pool, one paint).
#include "platform/map/tile_grid.h"
#include "platform/paths.h"
#include "platform/tile_store.h"
#include "support/png_bytes.h"
#include "tile_sample.h"
#include "widget/map/tile_layer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <vector>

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

// A tile whose pixel stream runs on for 2 GB behind its picture, in the 2 MB a body may
// hold: decoded to the stream's end it is seconds of inflating; refused a row past the
// picture.
static void BM_TileDecodeRefusesARunOnStream(benchmark::State &state)
{
    const QByteArray bomb = png_bytes::greyRunningOn(512, 2000LL << 20);
    for (auto _ : state)
        if (!CachedTileSource::decodeTile(bomb).isNull())
            state.SkipWithError("decoded");
    state.SetLabel(std::to_string(bomb.size()) + " bytes");
}
BENCHMARK(BM_TileDecodeRefusesARunOnStream)->Unit(benchmark::kMicrosecond);

// Compressed text of 200 MB in 200 KB before the picture and as much after it: dropped
// unread, so the picture decodes in about the time of a 512-pixel grey tile, where
// inflating the text would be 400 MB of work.
static void BM_TileDecodeDropsCompressedText(benchmark::State &state)
{
    const QByteArray text = png_bytes::chunk("zTXt", QByteArray("Comment\0\0", 9) + qCompress(QByteArray(200 << 20, 'a'), 9).mid(4));
    const QByteArray bomb = png_bytes::withChunks(png_bytes::greyRunningOn(512, 0), text, text);
    for (auto _ : state)
        if (CachedTileSource::decodeTile(bomb).isNull())
            state.SkipWithError("not decoded");
    state.SetLabel(std::to_string(bomb.size()) + " bytes");
}
BENCHMARK(BM_TileDecodeDropsCompressedText)->Unit(benchmark::kMicrosecond);

static void BM_TileDecodeOneTile(benchmark::State &state)
{
    const QByteArray tile = QByteArray::fromStdString(*tile_sample::tilePng(7, 96, 55));
    for (auto _ : state)
        benchmark::DoNotOptimize(CachedTileSource::decodeTile(tile));
}
BENCHMARK(BM_TileDecodeOneTile)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- decode against bare Qt
// A tile's decode (checks, decode, the premultiplied picture drawn from) against
// QImage::loadFromData of the same bytes, the bare decode. Kinds: the local service's
// tile (RGBA), the same picture as a 256-colour palette (as most OpenStreetMap servers
// send), as opaque RGB, and as a JPEG.
namespace {

enum TileKind { RgbaPng, PalettePng, RgbPng, Jpeg };

QByteArray tileOfKind(int kind)
{
    const QByteArray png = QByteArray::fromStdString(*tile_sample::tilePng(7, 96, 55));
    if (kind == RgbaPng)
        return png;
    QImage picture = QImage::fromData(png, "PNG");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (kind == PalettePng)
        picture.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither).save(&buffer, "PNG");
    else if (kind == RgbPng)
        picture.convertToFormat(QImage::Format_RGB32).save(&buffer, "PNG");
    else
        picture.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", 90);
    return bytes;
}

const char *kindName(int kind)
{
    static const char *names[] = {"rgba png", "palette png", "rgb png", "jpeg"};
    return names[kind];
}

void TileDecode(benchmark::State &state)
{
    const QByteArray tile = tileOfKind(int(state.range(0)));
    for (auto _ : state) {
        const QImage image = CachedTileSource::decodeTile(tile);
        if (image.isNull())
            state.SkipWithError("not decoded");
        benchmark::DoNotOptimize(image);
    }
    state.SetLabel(std::string(kindName(int(state.range(0)))) + ", " + std::to_string(tile.size()) + " bytes");
}

void TileDecodeFloor(benchmark::State &state)
{
    const QByteArray tile = tileOfKind(int(state.range(0)));
    const char *format = state.range(0) == Jpeg ? "JPEG" : "PNG";
    for (auto _ : state) {
        QImage image;
        if (!image.loadFromData(tile, format))
            state.SkipWithError("not decoded");
        benchmark::DoNotOptimize(image);
    }
    state.SetLabel(std::string(kindName(int(state.range(0)))) + ", " + std::to_string(tile.size()) + " bytes");
}

} // namespace

BENCHMARK(TileDecode)->DenseRange(RgbaPng, Jpeg)->Unit(benchmark::kMicrosecond);
BENCHMARK(TileDecodeFloor)->DenseRange(RgbaPng, Jpeg)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- a view filled from the store
// A 1366×768 view at the default camera whose tiles (the visible ones and one more on every
// side) all lie in the tile store: from the camera being set to every tile decoded, with the
// decode pool at state.range(0) threads. Its floor reads the same tiles from the same store
// file with the same statement on a connection of its own, one after another as the engine
// does, and decodes each with QImage::loadFromData on as many threads, keeping the pictures
// until the last is in, as a view holds its tiles.
namespace {

struct StoredView {
    QTemporaryDir root;
    TileStore store;
    QString urlTemplate = QStringLiteral("http://127.0.0.1:9/tiles/{z}/{x}/{y}.png"); // never asked
    MapCamera camera{.center = {23.7, 90.4}, .zoom = 7, .size = {1366, 768}};
    std::vector<QString> addresses;

    StoredView()
    {
        TileCacheEngine::initialise(root.filePath(QStringLiteral("fmtc")), 10'000'000);
        store = TileCacheEngine::store(QStringLiteral("benchStore"));
        store.create();
        const QRect range = TileGrid::tileRange(camera, 7, TileLayer::loadMargin);
        for (const TileId &t : TileGrid::tilesNearestFirst(camera, 7, range)) {
            addresses.push_back(TileGrid::tileAddress(urlTemplate, t));
            store.write(addresses.back(), QByteArray::fromStdString(*tile_sample::tilePng(t.z, t.x, t.y)));
        }
        TileCacheEngine::waitForIdle();
    }
    ~StoredView() { TileCacheEngine::resetForTests(); }
};

void TileViewFill(benchmark::State &state)
{
    StoredView view;
    QThreadPool &pool = CachedTileSource::decodePool();
    const int threads = pool.maxThreadCount();
    pool.setMaxThreadCount(int(state.range(0)));
    int tiles = 0;
    for (auto _ : state) {
        TileLayer layer(view.urlTemplate, std::make_shared<CachedTileSource>(view.store));
        layer.cameraChanged(view.camera);
        while (layer.loadingCount() > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 1);
        tiles = 0;
        for (const auto &[id, tileState] : layer.heldTiles())
            tiles += tileState == TileLayer::State::Loaded;
    }
    pool.setMaxThreadCount(threads);
    state.counters["tiles"] = tiles;
    if (tiles != int(view.addresses.size()))
        state.SkipWithError("not every tile loaded");
}

void TileViewFillFloor(benchmark::State &state)
{
    StoredView view;
    const QByteArray file = QDir(view.store.directory()).filePath(QStringLiteral("tiles.sqlite")).toUtf8();
    sqlite3 *db = nullptr;
    sqlite3_stmt *read = nullptr;
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(db, "SELECT bytes FROM tiles WHERE address = ?1", -1, &read, nullptr) != SQLITE_OK) {
        state.SkipWithError("the store does not open");
        sqlite3_close(db);
        return;
    }
    QThreadPool pool;
    pool.setMaxThreadCount(int(state.range(0)));
    int decoded = 0;
    for (auto _ : state) {
        // A view holds all its pictures at once, as the layer does.
        std::vector<QImage> pictures(view.addresses.size());
        for (size_t i = 0; i < view.addresses.size(); ++i) {
            const QByteArray key = view.addresses[i].toUtf8();
            sqlite3_reset(read);
            sqlite3_bind_text(read, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(read) != SQLITE_ROW)
                continue;
            QByteArray bytes(static_cast<const char *>(sqlite3_column_blob(read, 0)), sqlite3_column_bytes(read, 0));
            pool.start([bytes = std::move(bytes), picture = &pictures[i]] { picture->loadFromData(bytes, "PNG"); });
        }
        sqlite3_reset(read);
        pool.waitForDone();
        decoded = int(std::count_if(pictures.begin(), pictures.end(), [](const QImage &p) { return !p.isNull(); }));
    }
    sqlite3_finalize(read);
    sqlite3_close(db);
    state.counters["tiles"] = decoded;
    if (decoded != int(view.addresses.size()))
        state.SkipWithError("not every tile decoded");
}

} // namespace

BENCHMARK(TileViewFill)->DenseRange(1, 8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TileViewFillFloor)->DenseRange(1, 8)->Unit(benchmark::kMillisecond)->UseRealTime();
