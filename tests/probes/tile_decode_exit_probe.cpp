// A program that ends while its tiles decode: it stores 256 tiles of one kind (a 512-pixel
// 16-bit PNG, "png16", or a JPEG, "jpeg"), loads them all through a tile source and returns
// from main as soon as every decode has been handed to the pool, so that its application
// object (a QGuiApplication, or a QCoreApplication with "core") goes while most of them still
// run or wait. Exit code 0 is a clean end; a crash at exit shows as a signal or a
// sanitizer's report.
//
//   velmora_tile_decode_exit_probe png16|jpeg [core]
#include "platform/map/tile_source.h"
#include "platform/tile_store.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

QByteArray tileBytes(const char *kind)
{
    // Gradients rather than a flat colour: every row filters and inflates for real.
    QImage picture(CachedTileSource::maxTileEdge, CachedTileSource::maxTileEdge, QImage::Format_RGBA64);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixelColor(x, y, QColor::fromRgba64(quint16(x * 128), quint16(y * 128), quint16((x ^ y) * 97), 0xFFFF - quint16(x * 64)));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const bool jpeg = std::strcmp(kind, "jpeg") == 0;
    QImageWriter writer(&buffer, jpeg ? "jpeg" : "png");
    if (!writer.write(jpeg ? picture.convertToFormat(QImage::Format_RGB32) : picture))
        return {};
    return bytes;
}

int run(const char *kind)
{
    // Decoded once here first, on this thread: what a decode uses of Qt (the shared pool its
    // picture is converted on, among others) is then made before the decode pool, as in the
    // program, whose map layers render on the shared pool from the start. Decodes left
    // running at exit crashed in about a third of such runs, and in none without this.
    const QByteArray bytes = tileBytes(kind);
    if (bytes.isEmpty() || CachedTileSource::decodeTile(bytes).isNull()) {
        std::fprintf(stderr, "no %s tile to decode\n", kind);
        return 2;
    }
    static QTemporaryDir root; // outlives the tile cache's thread, which ends at exit
    TileCacheEngine::initialise(root.filePath(QStringLiteral("fmtc")), 1'000'000);
    const TileStore store = TileCacheEngine::store(QStringLiteral("probe"));
    store.create();
    constexpr int tiles = 256;
    const auto address = [](int i) { return QStringLiteral("http://127.0.0.1:9/9/%1/200.png").arg(i); };
    for (int i = 0; i < tiles; ++i)
        store.write(address(i), bytes);
    TileCacheEngine::waitForIdle();

    CachedTileSource source(store);
    auto answered = std::make_shared<int>(0);
    for (int i = 0; i < tiles; ++i)
        source.load(address(i), [answered](const QImage &) { ++*answered; });
    // Every read answered and its answer handed over: each tile is now decoding or waiting
    // for a thread of the pool. The application object goes on return.
    TileCacheEngine::waitForIdle();
    QCoreApplication::processEvents();
    std::printf("ending with %d of %d tiles answered\n", *answered, tiles);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || (std::strcmp(argv[1], "png16") != 0 && std::strcmp(argv[1], "jpeg") != 0)) {
        std::fprintf(stderr, "usage: %s png16|jpeg [core]\n", argv[0]);
        return 2;
    }
    if (argc > 2 && std::strcmp(argv[2], "core") == 0) {
        QCoreApplication app(argc, argv);
        return run(argv[1]);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return run(argv[1]);
}
