#include "platform/map/tile_source.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>
#include <algorithm>
#include <cstring>
#include <csetjmp>
#include <png.h>

#include "api/service_watch.h"
#include "platform/ui_answer.h"
#include "service/print.h"

void offerTileUserAgent(QMap<QString, QString> &headers, const QString &packageName)
{
    const QString key = QStringLiteral("User-Agent");
    const QString mapProduct = QLatin1String(TileProduct::map);
    if (!packageName.isEmpty()) {
        headers.insert(key, mapProduct + QStringLiteral(" + ") + QLatin1String(TileProduct::cache) + QStringLiteral(" (")
                                + packageName + QLatin1Char(')'));
    } else if (!headers.contains(key)) {
        headers.insert(key, mapProduct + QStringLiteral(" ()"));
    }
}

CachedTileSource::CachedTileSource(TileStore store, QObject *parent)
    : QObject(parent), m_store(std::move(store)), m_network(new QNetworkAccessManager(this))
{
    // Tiles are plain GETs; following a redirect to another host is the server's call.
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

CachedTileSource::~CachedTileSource() = default;

void CachedTileSource::load(const QString &address, std::function<void(QImage)> done)
{
    if (!TileCacheEngine::isRunning() || !m_store.isValid()) {
        // The network is never used without the store.
        Print::debug(QStringLiteral("tile ") + address + QStringLiteral(" not loaded: the tile cache is not running"));
        QMetaObject::invokeMethod(this, [done = std::move(done)] { done(QImage()); }, Qt::QueuedConnection);
        return;
    }
    m_store.read(address, this, [this, address, done = std::move(done)](std::optional<QByteArray> bytes) mutable {
        if (bytes && !bytes->isEmpty()) {
            decode(address, std::move(*bytes), false, std::move(done));
            return;
        }
        m_waiting.push_back({address, std::move(done)});
        startNext();
    });
}

void CachedTileSource::dropWaiting(const std::function<bool(const QString &)> &keep)
{
    std::deque<Pending> kept;
    for (Pending &p : m_waiting) {
        if (keep(p.address))
            kept.push_back(std::move(p));
        else
            p.done(QImage()); // given up: the layer no longer holds it
    }
    m_waiting.swap(kept);
}

void CachedTileSource::startNext()
{
    while (m_inFlight < maxInFlight && !m_waiting.empty()) {
        Pending next = std::move(m_waiting.front());
        m_waiting.pop_front();
        fetch(std::move(next));
    }
}

void CachedTileSource::fetch(Pending pending)
{
    QNetworkRequest request{QUrl(pending.address)};
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    request.setTransferTimeout(30'000);
    ++m_inFlight;
    QNetworkReply *reply = m_network->get(request);
    // Cut off a reply larger than any tile, announced or not.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > maxTileBytes || total > maxTileBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, address = pending.address, done = std::move(pending.done)]() mutable {
                reply->deleteLater();
                --m_inFlight;
                const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                if (reply->error() != QNetworkReply::NoError || status != 200 || reply->bytesAvailable() > maxTileBytes) {
                    Print::debug(QStringLiteral("tile ") + address + QStringLiteral(" failed: ") + QString::number(status)
                                 + QLatin1Char(' ') + reply->errorString());
                    done(QImage());
                } else {
                    decode(address, reply->readAll(), true, std::move(done));
                }
                startNext();
                // Any status of the server's own (a 404 too) is an answer; none, or a
                // gateway's word for a server behind it, is not.
                const bool answered = !ServiceWatch::isNoAnswer(status);
                const bool back = answered && m_serverSilent;
                m_serverSilent = !answered;
                if (back)
                    Q_EMIT serverAnswersAgain();
            });
}

namespace {

// The formats tile servers send, known by their first bytes, never by what a reply says
// of itself: a reader left to guess would hand a GIF (whose decoder allocates its whole
// logical screen, whatever its frame) or any other format Qt happens to read.
const char *tileFormat(const QByteArray &bytes)
{
    if (bytes.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)))
        return "png";
    if (bytes.startsWith(QByteArray("\xFF\xD8\xFF", 3)))
        return "jpeg";
    return nullptr;
}

// A count of start-of-scan markers never below the scans libjpeg will decode from `bytes`:
// every marker it reads is 0xFF followed by the code, so counting each 0xFF 0xDA pair over
// the whole body, wherever it stands, counts every scan the decoder can meet.
int jpegScansAtMost(const QByteArray &bytes)
{
    int scans = 0;
    const char *p = bytes.constData();
    const char *end = p + bytes.size();
    while ((p = static_cast<const char *>(std::memchr(p, 0xFF, size_t(end - p)))) && end - p >= 2) {
        if (quint8(p[1]) == 0xDA)
            ++scans;
        ++p;
    }
    return scans;
}

// One PNG decode: libpng's progressive reader fills `image` row by row, straight in the
// layout it is drawn from. Everything a longjmp out of libpng may skip is plain data; the
// picture lives in the caller's frame.
struct PngRead {
    QImage image;
    // Palette pictures decode to their indices here, looked up in `colours` at the end.
    QByteArray indices;
    QRgb colours[256] = {};
    bool palette = false;
    bool opaque = true;
    bool interlaced = false;
    uchar *rows = nullptr; // where libpng's rows go: the picture's pixels or the indices
    qsizetype stride = 0;
    quint32 width = 0;
    quint32 height = 0;
    qint64 rowsExpected = 0;
    qint64 rowsSeen = 0;
};

[[noreturn]] void pngFailed(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// What follows the last row must be clean: the end of the pixel stream and closing chunks.
// libpng warns of a stream that still inflates beyond the picture (having inflated no more
// than a row of it), of data behind its end and of IDATs after it: the decode stops there.
void pngWarned(png_structp png, png_const_charp)
{
    const auto *read = static_cast<const PngRead *>(png_get_progressive_ptr(png));
    if (read && read->rowsExpected > 0 && read->rowsSeen == read->rowsExpected)
        png_error(png, "data beyond the picture");
}

// Every chunk but the picture's own (IHDR, PLTE, tRNS, IDAT, IEND) comes here, wherever it
// lies, and is dropped unread: text (tEXt, zTXt, iTXt) like any other ancillary chunk. libpng
// hands such a chunk over as the bytes it holds, never inflated, and those bytes are within
// the chunk limit, so a few kilobytes of compressed text cost no more than their reading;
// a renderer's comment or licence line is no reason to leave a tile blank. A critical chunk
// libpng does not know is no picture it can draw.
int pngOtherChunk(png_structp, png_unknown_chunkp chunk)
{
    const bool critical = (chunk->name[0] & 0x20) == 0;
    return critical ? -1 : 1;
}

// Adam7: each pass takes every n-th pixel from an offset, across and down.
constexpr int adamStartX[] = {0, 4, 0, 2, 0, 1, 0}, adamStepX[] = {8, 8, 4, 4, 2, 2, 1};
constexpr int adamStartY[] = {0, 0, 4, 0, 2, 0, 1}, adamStepY[] = {8, 8, 8, 4, 4, 2, 2};

qint64 passExtent(qint64 size, int start, int step)
{
    return size > start ? (size - start + step - 1) / step : 0;
}

void pngHeader(png_structp png, png_infop info)
{
    auto &read = *static_cast<PngRead *>(png_get_progressive_ptr(png));
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    if (width < 1 || height < 1 || width > png_uint_32(CachedTileSource::maxTileEdge)
        || height > png_uint_32(CachedTileSource::maxTileEdge))
        png_error(png, "no tile's size");
    read.width = width;
    read.height = height;
    read.interlaced = interlace != PNG_INTERLACE_NONE;
    read.palette = colour == PNG_COLOR_TYPE_PALETTE;
    qsizetype rowBytes = qsizetype(width) * 4;
    if (read.palette) {
        // One byte an index, turned into premultiplied colours in one pass at the end:
        // cheaper than libpng's expansion to RGBA, its byte swaps and a premultiplying pass.
        png_set_packing(png);
        png_colorp entries = nullptr;
        int count = 0;
        png_bytep alphas = nullptr;
        int alphaCount = 0;
        png_get_PLTE(png, info, &entries, &count);
        if (png_get_valid(png, info, PNG_INFO_tRNS))
            png_get_tRNS(png, info, &alphas, &alphaCount, nullptr);
        for (int i = 0; i < count && i < 256; ++i) {
            const int alpha = i < alphaCount ? alphas[i] : 255;
            read.colours[i] = qPremultiply(qRgba(entries[i].red, entries[i].green, entries[i].blue, alpha));
        }
        rowBytes = width;
    } else {
        // Four bytes a pixel in the order of a 32-bit ARGB word in memory.
        read.opaque = (colour & PNG_COLOR_MASK_ALPHA) == 0 && !png_get_valid(png, info, PNG_INFO_tRNS);
        png_set_expand(png); // grey below 8 bits to 8, tRNS to alpha
#ifdef PNG_READ_SCALE_16_TO_8_SUPPORTED
        png_set_scale_16(png);
#else
        png_set_strip_16(png);
#endif
        if ((colour & PNG_COLOR_MASK_COLOR) == 0)
            png_set_gray_to_rgb(png);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        png_set_bgr(png);
        if (read.opaque)
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
#else
        if (read.opaque)
            png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
        else
            png_set_swap_alpha(png);
#endif
    }
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != png_size_t(rowBytes) || passes != (read.interlaced ? 7 : 1))
        png_error(png, "unexpected row layout");
    if (read.interlaced) {
        for (int p = 0; p < 7; ++p)
            if (passExtent(width, adamStartX[p], adamStepX[p]) > 0)
                read.rowsExpected += passExtent(height, adamStartY[p], adamStepY[p]);
    } else {
        read.rowsExpected = height;
    }
    // An opaque picture is premultiplied as it stands (every alpha 255).
    read.image = QImage(int(width), int(height),
                        read.opaque ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32);
    if (read.image.isNull())
        png_error(png, "no memory for the picture");
    if (read.palette) {
        read.indices = QByteArray(qsizetype(width) * height, Qt::Uninitialized);
        read.rows = reinterpret_cast<uchar *>(read.indices.data());
        read.stride = width;
    } else {
        read.rows = read.image.bits();
        read.stride = read.image.bytesPerLine();
    }
}

void pngRow(png_structp png, png_bytep row, png_uint_32 y, int pass)
{
    auto &read = *static_cast<PngRead *>(png_get_progressive_ptr(png));
    if (!row || y >= read.height || pass < 0 || pass > 6)
        return;
    png_progressive_combine_row(png, read.rows + qsizetype(y) * read.stride, row);
    // Rows a pass does not hold come with a copy of a neighbour when interlaced: only a
    // pass's own rows count towards the picture being whole.
    if (!read.interlaced || int(y % adamStepY[pass]) == adamStartY[pass])
        ++read.rowsSeen;
}

// Decodes a PNG into `read`; false when libpng refused it, it ended before its last row or
// its pixel stream ran on beyond it.
// No C++ object lives in this frame: libpng's errors longjmp back to it.
bool readPng(const QByteArray &bytes, PngRead &read)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFailed, pngWarned);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // A tile is 512 pixels square at most, refused from its header beyond that; no chunk
    // may hold more than a tile's body.
    png_set_user_limits(png, CachedTileSource::maxTileEdge, CachedTileSource::maxTileEdge);
    png_set_chunk_malloc_max(png, CachedTileSource::maxTileBytes);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_read_user_chunk_fn(png, nullptr, pngOtherChunk);
    png_set_progressive_read_fn(png, &read, pngHeader, pngRow, nullptr);
    // In slices: libpng checks a chunk's CRC over what it is handed before inflating it,
    // and a stream that runs on is stopped within a slice of its last row.
    constexpr qsizetype slice = 64 * 1024;
    auto *data = reinterpret_cast<png_bytep>(const_cast<char *>(bytes.constData()));
    for (qsizetype at = 0; at < bytes.size(); at += slice)
        png_process_data(png, info, data + at, size_t(std::min(slice, bytes.size() - at)));
    png_destroy_read_struct(&png, &info, nullptr);
    return read.rowsExpected > 0 && read.rowsSeen == read.rowsExpected;
}

// The picture of a PNG tile in one pass: its pixel stream is inflated once, by libpng, and
// no more than a row beyond its picture, where libpng stops and warns: two megabytes of
// compressed zeros behind a tile would be two gigabytes of work. Anything libpng refuses,
// a stream that ends early or runs on is no tile.
QImage decodePng(const QByteArray &bytes)
{
    PngRead read;
    if (!readPng(bytes, read))
        return {};
    QImage image = std::move(read.image);
    if (read.palette) {
        const uchar *index = reinterpret_cast<const uchar *>(read.indices.constData());
        for (quint32 y = 0; y < read.height; ++y) {
            auto *out = reinterpret_cast<QRgb *>(image.scanLine(int(y)));
            for (quint32 x = 0; x < read.width; ++x)
                out[x] = read.colours[*index++];
        }
    } else if (!read.opaque) {
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    }
    return image;
}

} // namespace

QImage CachedTileSource::decodeTile(const QByteArray &bytes)
{
    const char *format = tileFormat(bytes);
    if (!format)
        return {};
    // Each scan of a progressive JPEG is a pass over the whole picture: a few bytes each,
    // a body of two megabytes holds enough of them to keep a decoder busy for half a minute.
    if (qstrcmp(format, "jpeg") == 0 && jpegScansAtMost(bytes) > maxJpegScans)
        return {};
    if (qstrcmp(format, "png") == 0)
        return decodePng(bytes);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    const auto fits = [](const QSize &size) {
        return size.width() >= 1 && size.height() >= 1 && size.width() <= maxTileEdge && size.height() <= maxTileEdge;
    };
    // The size from the header alone, read by the same decoder from the same bytes: what it
    // allocates follows from it, at most one tile at eight bytes a pixel.
    if (!fits(reader.size()))
        return {};
    QImage image;
    if (!reader.read(&image) || !fits(image.size()))
        return {};
    // Fast to draw; converted where it lies when the decoder gave 32-bit pixels.
    return std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QThreadPool &CachedTileSource::decodePool()
{
    // Tiles decode apart from the shared pool, which renders the map layers, reads the
    // overview and searches: a burst of tiles waits here instead of holding those up. Half
    // the processors: a 1366x768 view of 48 stored tiles (bench TileViewFill, 8 cores shared
    // with other builds; medians of 5-7 repetitions, the range over three runs) filled in
    // 55-78 ms on one thread, 47-69 on two, 36-65 on three, 39-60 on four and 26-76 on five
    // to eight, where more threads were no longer told from the noise; its floor stopped
    // gaining at three. The rest of the cores stay with the UI thread, the tile cache's
    // thread and the shared pool.
    static QThreadPool pool;
    static const bool ready = [] {
        pool.setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
        pool.setObjectName(QStringLiteral("tile-decode"));
        return true;
    }();
    (void)ready;
    return pool;
}

namespace {

// Decodes run only while the application object they answer through is there. A decode
// left running into the application's destructor, or into the static destructors after
// it, meets Qt half taken down: the picture of a PNG with alpha, premultiplied on Qt's
// shared pool, started that pool's threads again after the application object had gone and
// crashed the process at exit in about a third of such runs. So decodes start only while
// UiAnswer's answers are open; once the application object has begun to go the pool drops
// the decodes not yet started and waits for those under way, whose answers are dropped.
bool startDecode(std::function<void()> work)
{
    static const bool drained = [] {
        UiAnswer::atClose([] {
            QThreadPool &pool = CachedTileSource::decodePool();
            pool.clear();
            pool.waitForDone();
        });
        return true;
    }();
    (void)drained;
    // Started under UiAnswer's lock: the drain either sees this decode in the pool or
    // came before it.
    return UiAnswer::startWhileOpen(
        [&work] { (void)QtConcurrent::run(&CachedTileSource::decodePool(), std::move(work)); });
}

} // namespace

void CachedTileSource::decode(const QString &address, QByteArray bytes, bool fetched, std::function<void(QImage)> done)
{
    const QPointer<QObject> asker(this);
    TileStore target = m_store;
    const bool started = startDecode([this, asker, target, address, bytes = std::move(bytes), fetched,
                                      done = std::move(done)]() mutable {
        QImage image = decodeTile(bytes);
        if (!image.isNull()) {
            if (fetched)
                target.write(address, bytes);
        } else if (fetched) {
            Print::debug(QStringLiteral("tile ") + address + QStringLiteral(" is no tile"));
        } else {
            // Stored by an earlier run, or by a version that stored what it could not draw:
            // removed before the fetch is sent, so the fetched tile's write comes after it.
            Print::debug(QStringLiteral("stored tile ") + address + QStringLiteral(" is no tile: removed, asked again"));
            target.remove(address);
        }
        // The source lives on the UI thread and may go while this runs: `this` is used only
        // there, once UiAnswer has seen it is still there.
        UiAnswer::post(asker, [this, address, fetched, done = std::move(done), image = std::move(image)]() mutable {
            if (image.isNull() && !fetched) {
                m_waiting.push_back({address, std::move(done)});
                startNext();
                return;
            }
            done(std::move(image));
        });
    });
    if (!started)
        Print::debug(QStringLiteral("tile ") + address + QStringLiteral(" not decoded: the application is ending"));
}
