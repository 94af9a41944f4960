#include "platform/map/tile_source.h"

#include <QBuffer>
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
#include <zlib.h>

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

quint32 bigEndian32(const char *p)
{
    return quint32(quint8(p[0])) << 24 | quint32(quint8(p[1])) << 16 | quint32(quint8(p[2])) << 8 | quint8(p[3]);
}

// The bytes of filtered rows a PNG of this header decodes from: one filter byte and the
// packed pixels per row, per pass when interlaced; 0 when the header is no tile's.
qint64 pngRowBytes(const char *header)
{
    const quint32 width = bigEndian32(header);
    const quint32 height = bigEndian32(header + 4);
    const int depth = quint8(header[8]);
    const int colour = quint8(header[9]);
    const int interlace = quint8(header[12]);
    const int channels = colour == 0 ? 1 : colour == 2 ? 3 : colour == 3 ? 1 : colour == 4 ? 2 : colour == 6 ? 4 : 0;
    if (width < 1 || height < 1 || width > quint32(CachedTileSource::maxTileEdge)
        || height > quint32(CachedTileSource::maxTileEdge) || channels == 0 || depth < 1 || depth > 16
        || interlace > 1)
        return 0;
    const qint64 bits = qint64(channels) * depth;
    const auto pass = [bits](qint64 w, qint64 h) { return w > 0 && h > 0 ? h * (1 + (w * bits + 7) / 8) : 0; };
    if (interlace == 0)
        return pass(width, height);
    // Adam7: each pass takes every n-th pixel from an offset, across and down.
    static constexpr int startX[] = {0, 4, 0, 2, 0, 1, 0}, stepX[] = {8, 8, 4, 4, 2, 2, 1};
    static constexpr int startY[] = {0, 0, 4, 0, 2, 0, 1}, stepY[] = {8, 8, 8, 4, 4, 2, 2};
    qint64 total = 0;
    for (int i = 0; i < 7; ++i)
        total += pass((qint64(width) - startX[i] + stepX[i] - 1) / stepX[i],
                      (qint64(height) - startY[i] + stepY[i] - 1) / stepY[i]);
    return total;
}

// Whether decoding this PNG stays within a tile's work. Its pixel data may inflate to no
// more than its header's picture needs: the decoder inflates a stream to its end, and two
// megabytes of compressed zeros behind a tile are two gigabytes of work. Compressed text
// is refused, as the decoder inflates and keeps every such chunk (hundreds of megabytes
// each); a tile needs none. Inflating here costs no more than the decoder's own pass.
bool pngWorkFits(const QByteArray &bytes)
{
    const char *data = bytes.constData();
    const qint64 size = bytes.size();
    qint64 at = 8;
    if (size < at + 8 + 13 || bigEndian32(data + at) != 13 || std::memcmp(data + at + 4, "IHDR", 4) != 0)
        return false;
    const qint64 expected = pngRowBytes(data + at + 8);
    if (expected == 0)
        return false;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return false;
    char sink[16384];
    qint64 inflated = 0;
    bool fits = true;
    bool ended = false;
    while (fits && at + 8 <= size) {
        const qint64 length = bigEndian32(data + at);
        const char *type = data + at + 4;
        const char *body = data + at + 8;
        const qint64 present = std::min(length, size - at - 8);
        if (std::memcmp(type, "zTXt", 4) == 0 || std::memcmp(type, "iTXt", 4) == 0) {
            fits = false;
        } else if (std::memcmp(type, "IDAT", 4) == 0 && !ended) {
            zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(body));
            zs.avail_in = uInt(present);
            while (zs.avail_in > 0 && fits && !ended) {
                zs.next_out = reinterpret_cast<Bytef *>(sink);
                zs.avail_out = sizeof sink;
                const int rc = inflate(&zs, Z_NO_FLUSH);
                inflated += qint64(sizeof sink - zs.avail_out);
                ended = rc == Z_STREAM_END;
                fits = inflated <= expected && (rc == Z_OK || rc == Z_STREAM_END);
            }
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            break;
        }
        at += 12 + length;
    }
    inflateEnd(&zs);
    return fits;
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
    if (qstrcmp(format, "png") == 0 && !pngWorkFits(bytes))
        return {};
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
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied); // fast to draw
}

QThreadPool &CachedTileSource::decodePool()
{
    // Tiles decode apart from the shared pool, which renders the map layers, reads the
    // overview and searches: a burst of tiles waits here instead of holding those up. Half
    // the processors: a view of stored tiles fills in about 65 ms on eight, where two
    // threads take twice that. Its destructor, at exit, waits for the few tiles still decoding.
    static QThreadPool pool;
    static const bool ready = [] {
        pool.setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
        pool.setObjectName(QStringLiteral("tile-decode"));
        return true;
    }();
    (void)ready;
    return pool;
}

void CachedTileSource::decode(const QString &address, QByteArray bytes, bool store, std::function<void(QImage)> done)
{
    // Decoding runs on the thread pool; the answer comes back through this source.
    QPointer<CachedTileSource> self(this);
    TileStore target = m_store;
    (void)QtConcurrent::run(&decodePool(), [self, target, address, bytes = std::move(bytes), store, done = std::move(done)]() mutable {
        QImage image = decodeTile(bytes);
        if (image.isNull())
            Print::debug(QStringLiteral("tile ") + address + QStringLiteral(" is no tile"));
        else if (store)
            target.write(address, bytes);
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(), [done = std::move(done), image = std::move(image)] { done(image); }, Qt::QueuedConnection);
    });
}
