// Tiles from a server that sends what no tile server should: pictures far larger than a
// tile (a few kilobytes unpacking into hundreds of megabytes) and bodies without end.
#include "platform/map/tile_source.h"
#include "service/map_cache.h"
#include "support/message_log.h"
#include "support/png_bytes.h"
#include "support/progressive_jpeg.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QSemaphore>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <httplib.h>
#include <png.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <thread>

namespace {

QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(VELMORA_FIXTURES "/tiles/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A GIF of one pixel on a logical screen of 8000 by 4000: its decoder allocates the
// screen, 122 MB, for a 35-byte body.
QByteArray gifOfAWideScreen()
{
    QFile file(QStringLiteral(VELMORA_FIXTURES "/crashes/tile_image/gif_screen_8000x4000_frame_1x1.gif"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray encoded(const QImage &image, const char *format, bool progressive = false)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(image)) << format;
    return buffer.data();
}

QImage aTile(QImage::Format format)
{
    QImage image(256, 256, format);
    image.fill(Qt::darkGreen);
    return image;
}

// A server of fixed bodies by path, each sent as image/png.
class BodyServer
{
public:
    explicit BodyServer(std::map<std::string, std::string> bodies) : m_bodies(std::move(bodies))
    {
        m_server.Get(".*", [this](const httplib::Request &req, httplib::Response &res) {
            ++m_requests;
            const auto it = m_bodies.find(req.path);
            if (it == m_bodies.end()) {
                res.status = 404;
                return;
            }
            res.set_content(it->second, "image/png");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~BodyServer()
    {
        m_server.stop();
        m_thread.join();
    }
    QString address(const char *path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path); }
    int requests() const { return m_requests; }

private:
    std::map<std::string, std::string> m_bodies;
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::atomic<int> m_requests{0};
};

// A picture with every kind of pixel a tile may hold: colour gradients, and alpha from
// clear to opaque across it.
QImage aColourfulPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba((x * 37 + y * 11) & 0xFF, (x * 5 + y * 53) & 0xFF, (x * y * 7) & 0xFF,
                                       (x * 255) / std::max(1, width - 1)));
    return image;
}

// A PNG written by libpng itself: RGBA from an RGBA8888 picture, else a palette (with its
// alphas) from an Indexed8 one; Adam7-interlaced when asked (Qt writes no interlaced PNG).
QByteArray libpngWritten(const QImage &image, bool interlaced)
{
    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng did not write the picture";
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t size) {
            static_cast<QByteArray *>(png_get_io_ptr(p))->append(reinterpret_cast<const char *>(data), qsizetype(size));
        },
        nullptr);
    const bool palette = image.format() == QImage::Format_Indexed8;
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8,
                 palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGBA,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colours;
    std::vector<png_byte> alphas;
    if (palette) {
        for (const QRgb c : image.colorTable()) {
            colours.push_back({png_byte(qRed(c)), png_byte(qGreen(c)), png_byte(qBlue(c))});
            alphas.push_back(png_byte(qAlpha(c)));
        }
        png_set_PLTE(png, info, colours.data(), int(colours.size()));
        png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
    }
    std::vector<png_bytep> rows;
    for (int y = 0; y < image.height(); ++y)
        rows.push_back(const_cast<png_bytep>(image.constScanLine(y)));
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

class TileSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MapCache::resetForTests();
        MapCache::initMapCache();
    }
    void TearDown() override
    {
        TileCacheEngine::waitForIdle();
        MapCache::resetForTests();
    }

    QImage load(CachedTileSource &source, const QString &address)
    {
        auto result = std::make_shared<std::optional<QImage>>();
        source.load(address, [result](QImage image) { *result = std::move(image); });
        EXPECT_TRUE(waitUntil([result] { return result->has_value(); }));
        return result->value_or(QImage());
    }

    std::optional<QByteArray> stored(const QString &address)
    {
        TileCacheEngine::waitForIdle();
        auto result = std::make_shared<std::optional<std::optional<QByteArray>>>();
        QObject context;
        MapCache::mapStore().read(address, &context, [result](std::optional<QByteArray> bytes) { *result = bytes; });
        EXPECT_TRUE(waitUntil([result] { return result->has_value(); }));
        return result->value_or(std::nullopt);
    }

    TestEnv env;
};

} // namespace

TEST(TileDecode, OnlyPicturesOfATilesSizeAreDecoded)
{
    const QByteArray bomb = fixture("bomb_5600x5600_one_bit.png");
    const QByteArray largest = fixture("largest_tile_512x512.png");
    ASSERT_EQ(bomb.size(), 3884);
    const int repeatsToLimit = CachedTileSource::maxJpegScans - progressive_jpeg::scans(progressive_jpeg::withRepeatedScan(64, 0));
    const QByteArray atTheLimit = progressive_jpeg::withRepeatedScan(64, repeatsToLimit);
    ASSERT_EQ(progressive_jpeg::scans(atTheLimit), CachedTileSource::maxJpegScans);
    const struct {
        const char *what;
        QByteArray bytes;
        QSize size; // empty: refused
    } cases[] = {
        {"the largest tile", largest, {512, 512}},
        {"a picture 5600 pixels square in 3,884 bytes", bomb, {}},
        {"one pixel beyond a tile", fixture("beyond_a_tile_513x1.png"), {}},
        {"text", QByteArray("<html>Too many requests</html>"), {}},
        {"nothing", QByteArray(), {}},
        {"a header without its picture", largest.left(40), {}},
        {"a picture cut in half", largest.left(largest.size() / 2), {}},
        {"a JPEG tile", encoded(aTile(QImage::Format_RGB32), "jpeg"), {256, 256}},
        {"a progressive JPEG tile", encoded(aTile(QImage::Format_RGB32), "jpeg", true), {256, 256}},
        {"a grey progressive JPEG tile", encoded(aTile(QImage::Format_Grayscale8), "jpeg", true), {256, 256}},
        {"a progressive JPEG at the scan limit", atTheLimit, {64, 64}},
        {"a progressive JPEG one scan beyond the limit", progressive_jpeg::withRepeatedScan(64, repeatsToLimit + 1), {}},
        {"a tile of 20,000 scans of a few bytes each", progressive_jpeg::withRepeatedScan(512, 20'000), {}},
        {"a GIF of one pixel on a screen of 8000 by 4000", gifOfAWideScreen(), {}},
        {"a GIF of one pixel", QByteArray::fromHex("47494638396101000100800000000000ffffff21f904010000000"
                                                   "02c00000000010001000002024401003b"), {}},
        {"a BMP tile", encoded(aTile(QImage::Format_RGB32), "bmp"), {}},
        {"a PNG body behind a JPEG start", QByteArray("\xFF\xD8\xFF", 3) + largest, {}},
        {"a grey PNG tile", png_bytes::greyRunningOn(512, 0), {512, 512}},
        {"an interlaced PNG of one bit a pixel", fixture("interlaced_grey_1bit_7x5.png"), {7, 5}},
        {"an interlaced PNG of grey and alpha", fixture("interlaced_grey_alpha_9x9.png"), {9, 9}},
        {"a PNG with plain text", png_bytes::greyRunningOn(8, 0, png_bytes::chunk("tEXt", "Software\0renderer")), {8, 8}},
        {"a PNG whose pixels run on for 64 MB in 64 KB", png_bytes::greyRunningOn(512, 64 << 20), {}},
        {"a PNG with compressed text",
         png_bytes::greyRunningOn(8, 0, png_bytes::chunk("zTXt", QByteArray("Comment\0\0", 9) + qCompress(QByteArray(1000, 'a')).mid(4))), {8, 8}},
        {"a PNG with a critical chunk libpng does not know", png_bytes::greyRunningOn(8, 0, png_bytes::chunk("VLMa", "1")), {}},
    };
    // No decoder may ask for more than a tile's worth: 512 x 512 at up to 8 bytes a pixel.
    const int allocationLimit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(2);
    MessageLog log;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        log.lines.clear();
        const QImage image = CachedTileSource::decodeTile(c.bytes);
        EXPECT_FALSE(log.mentions("allocation limit"));
        if (c.size.isEmpty()) {
            EXPECT_TRUE(image.isNull());
        } else {
            EXPECT_EQ(image.size(), c.size);
            EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
        }
    }
    QImageReader::setAllocationLimit(allocationLimit);
}

// Tiles decode to the colours Qt's own reader finds in them, whatever the PNG's kind, bit
// depth or interlacing, premultiplied and ready to draw.
TEST(TileDecode, EveryKindOfPngDecodesToTheColoursQtReads)
{
    const QImage colourful = aColourfulPicture(61, 37);
    const QImage palette = colourful.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    const struct {
        const char *what;
        QByteArray bytes;
        int tolerance; // 16-bit channels round to 8 bits either way
    } cases[] = {
        {"RGBA", encoded(colourful, "png"), 0},
        {"opaque RGB", encoded(colourful.convertToFormat(QImage::Format_RGB32), "png"), 0},
        {"a palette with alphas", encoded(palette, "png"), 0},
        {"an opaque palette", encoded(colourful.convertToFormat(QImage::Format_RGB32)
                                          .convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither), "png"), 0},
        {"one bit", encoded(colourful.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither), "png"), 0},
        {"grey", encoded(colourful.convertToFormat(QImage::Format_Grayscale8), "png"), 0},
        {"16-bit grey", encoded(colourful.convertToFormat(QImage::Format_Grayscale16), "png"), 1},
        {"16-bit RGBA", encoded(colourful.convertToFormat(QImage::Format_RGBA64), "png"), 1},
        {"the sample tile", fixture("largest_tile_512x512.png"), 0},
        {"interlaced RGBA", libpngWritten(colourful.convertToFormat(QImage::Format_RGBA8888), true), 0},
        {"interlaced palette", libpngWritten(palette, true), 0},
        {"interlaced, one pixel", libpngWritten(aColourfulPicture(1, 1).convertToFormat(QImage::Format_RGBA8888), true), 0},
        {"interlaced, one row", libpngWritten(aColourfulPicture(13, 1).convertToFormat(QImage::Format_RGBA8888), true), 0},
        {"interlaced, one column", libpngWritten(aColourfulPicture(1, 11).convertToFormat(QImage::Format_RGBA8888), true), 0},
        {"palette written by libpng", libpngWritten(palette, false), 0},
        {"interlaced grey of one bit", fixture("interlaced_grey_1bit_7x5.png"), 0},
        {"interlaced grey and alpha", fixture("interlaced_grey_alpha_9x9.png"), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QImage expected = QImage::fromData(c.bytes, "png").convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_FALSE(expected.isNull());
        const QImage image = CachedTileSource::decodeTile(c.bytes);
        ASSERT_EQ(image.size(), expected.size());
        ASSERT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
        int worst = 0;
        QPoint at;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb a = image.pixel(x, y), b = expected.pixel(x, y);
                const int diff = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                           std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                if (diff > worst)
                    worst = diff, at = QPoint(x, y);
            }
        EXPECT_LE(worst, c.tolerance) << "at " << at.x() << "," << at.y();
    }
}

// Renderers write their name, a licence or a comment into their tiles, compressed or not,
// before or after the picture: every such chunk is dropped unread and the tile decodes as Qt
// decodes it.
TEST(TileDecode, TextAndOtherAncillaryChunksAnywhereAreDroppedUnread)
{
    const QByteArray compressed = qCompress(QByteArray("Map data (c) contributors, ODbL. ").repeated(40)).mid(4);
    const QByteArray zText = png_bytes::chunk("zTXt", QByteArray("Comment\0\0", 9) + compressed);
    const QByteArray iTextCompressed = png_bytes::chunk("iTXt", QByteArray("Copyright\0\1\0en\0\0", 16) + compressed);
    const QByteArray iTextPlain = png_bytes::chunk("iTXt", QByteArray("Software\0\0\0bn\0\0", 15) + "ভেলমোরা renderer");
    const QByteArray text = png_bytes::chunk("tEXt", QByteArray("Software\0renderer", 17));
    const QByteArray time = png_bytes::chunk("tIME", QByteArray("\x07\xea\x01\x02\x03\x04\x05", 7));
    const QByteArray ours = png_bytes::chunk("vlMa", "private"); // ancillary, of no known kind
    const QByteArray rgba = encoded(aColourfulPicture(61, 37), "png");
    const QByteArray palette = encoded(aColourfulPicture(61, 37).convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither), "png");
    const struct {
        const char *what;
        QByteArray png, before, after;
    } cases[] = {
        {"zTXt before the picture", rgba, zText, {}},
        {"zTXt after the picture", rgba, {}, zText},
        {"compressed iTXt before the picture", rgba, iTextCompressed, {}},
        {"compressed iTXt after the picture", rgba, {}, iTextCompressed},
        {"plain iTXt before and after the picture", rgba, iTextPlain, iTextPlain},
        {"tEXt after the picture", rgba, {}, text},
        {"every kind of text on both sides", rgba, text + zText + iTextCompressed, iTextPlain + zText + text},
        {"a time and a chunk of no known kind", rgba, ours + time, ours},
        {"zTXt around a palette picture", palette, zText, zText},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray bytes = png_bytes::withChunks(c.png, c.before, c.after);
        ASSERT_GT(bytes.size(), c.png.size());
        const QImage expected = QImage::fromData(bytes, "png").convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_FALSE(expected.isNull());
        const QImage image = CachedTileSource::decodeTile(bytes);
        EXPECT_TRUE(image == expected) // same size, format and pixels
            << (image.isNull() ? "refused" : "decoded otherwise than Qt's reader");
    }
}

// A tile that is no tile is drawn missing and never stored, whether it is too large a
// picture or too long a body; a good tile beside them is shown and stored.
TEST_F(TileSourceTest, ATileThatIsNoTileIsMissingAndNeverStored)
{
    BodyServer server({{"/bomb.png", fixture("bomb_5600x5600_one_bit.png").toStdString()},
                       {"/endless.png", std::string(CachedTileSource::maxTileBytes + 1, '\x89')},
                       {"/screen.png", gifOfAWideScreen().toStdString()},
                       {"/scans.png", progressive_jpeg::withRepeatedScan(512, 5'000).toStdString()},
                       {"/tile.png", fixture("largest_tile_512x512.png").toStdString()}});
    CachedTileSource source(MapCache::mapStore());
    for (const char *path : {"/bomb.png", "/endless.png", "/screen.png", "/scans.png"}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(load(source, server.address(path)).isNull());
        EXPECT_FALSE(stored(server.address(path)));
    }
    EXPECT_EQ(load(source, server.address("/tile.png")).size(), QSize(512, 512));
    EXPECT_TRUE(stored(server.address("/tile.png")));
}

// What an earlier version (or a damaged write) stored that is no tile is removed from the
// store and asked of the server again: shown and stored when the server sends a tile, drawn
// missing (and asked once, not again and again) when it sends none or no tile either.
TEST_F(TileSourceTest, AStoredTileThatIsNoTileIsRemovedAndFetchedAgain)
{
    const QByteArray tile = fixture("largest_tile_512x512.png");
    const QByteArray bomb = fixture("bomb_5600x5600_one_bit.png");
    const struct {
        const char *what;
        const char *path;
        QByteArray stored;
        QByteArray sent; // by the server at `path`; none: a 404
    } cases[] = {
        {"a PNG bomb", "/7/96/55.png", bomb, tile},
        {"a GIF of a wide screen", "/7/96/56.png", gifOfAWideScreen(), tile},
        {"a JPEG of 5,000 scans", "/7/96/57.png", progressive_jpeg::withRepeatedScan(512, 5'000), tile},
        {"a tile cut in half", "/7/96/58.png", tile.left(tile.size() / 2), tile},
        {"a gateway's page", "/7/96/59.png", QByteArray("<html>502 Bad Gateway</html>"), tile},
        {"junk the server no longer has", "/7/96/60.png", QByteArray("<html>"), {}},
        {"a bomb the server still sends", "/7/96/61.png", bomb, bomb},
    };
    std::map<std::string, std::string> bodies;
    for (const auto &c : cases)
        if (!c.sent.isEmpty())
            bodies[c.path] = c.sent.toStdString();
    BodyServer server(bodies);
    CachedTileSource source(MapCache::mapStore());
    int requests = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString address = server.address(c.path);
        MapCache::mapStore().write(address, c.stored);
        TileCacheEngine::waitForIdle();
        const QImage image = load(source, address);
        EXPECT_EQ(server.requests(), ++requests);
        if (c.sent == tile) {
            EXPECT_EQ(image.size(), QSize(512, 512));
            EXPECT_EQ(stored(address), tile);
        } else {
            EXPECT_TRUE(image.isNull());
            EXPECT_FALSE(stored(address)); // the junk is gone all the same
        }
    }
}

// Tiles decode while every thread of the shared pool (map layers, the overview, searches)
// is busy, and hold none of them.
TEST_F(TileSourceTest, TilesDecodeWithoutTheSharedPool)
{
    QThreadPool &shared = *QThreadPool::globalInstance();
    QSemaphore release;
    for (int i = 0; i < shared.maxThreadCount(); ++i)
        shared.start([&release] { release.acquire(); });
    BodyServer server({});
    const QString address = server.address("/7/96/55.png");
    MapCache::mapStore().write(address, fixture("largest_tile_512x512.png"));
    TileCacheEngine::waitForIdle();
    CachedTileSource source(MapCache::mapStore());
    auto result = std::make_shared<std::optional<QImage>>();
    source.load(address, [result](QImage image) { *result = std::move(image); });
    const bool loaded = waitUntil([result] { return result->has_value(); }, 5000);
    release.release(shared.maxThreadCount());
    shared.waitForDone();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(result->value().size(), QSize(512, 512));
}

// A program that returns from main while its tiles decode ends cleanly, whatever it decodes
// and whichever application object it has: the pool takes no more work once that object
// begins to go and waits for the decodes under way. A PNG's decode left running then crashed
// the process in about a third of the runs, so each kind runs several times.
TEST(TileDecodeAtExit, AProgramThatEndsMidDecodeEndsCleanly)
{
    const QString probe = QStringLiteral(VELMORA_BUILD_DIR "/tests/velmora_tile_decode_exit_probe");
    const struct {
        const char *what;
        QStringList arguments;
    } cases[] = {
        {"16-bit PNGs, a GUI application", {QStringLiteral("png16")}},
        {"JPEGs, a GUI application", {QStringLiteral("jpeg")}},
        {"16-bit PNGs, a core application", {QStringLiteral("png16"), QStringLiteral("core")}},
    };
    constexpr int runs = 8;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (int run = 0; run < runs; ++run) {
            QProcess process;
            process.setProcessChannelMode(QProcess::MergedChannels);
            process.start(probe, c.arguments);
            ASSERT_TRUE(process.waitForStarted(10'000)) << probe.toStdString();
            // A bound on a hang, not a measure: a run takes a fraction of a second.
            if (!process.waitForFinished(60'000)) {
                process.kill();
                process.waitForFinished();
                ADD_FAILURE() << "run " << run << " did not end";
                continue;
            }
            const std::string out = process.readAll().toStdString();
            EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "run " << run << ":\n" << out;
            EXPECT_EQ(process.exitCode(), 0) << "run " << run << ":\n" << out;
        }
    }
}
