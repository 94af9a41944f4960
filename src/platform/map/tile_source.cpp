#include "platform/map/tile_source.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QtConcurrent>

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

QImage CachedTileSource::decodeTile(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const auto fits = [](const QSize &size) {
        return size.width() >= 1 && size.height() >= 1 && size.width() <= maxTileEdge && size.height() <= maxTileEdge;
    };
    // The size from the header alone; a format that cannot tell it unread is refused too.
    if (!fits(reader.size()))
        return {};
    QImage image;
    if (!reader.read(&image) || !fits(image.size()))
        return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied); // fast to draw
}

void CachedTileSource::decode(const QString &address, QByteArray bytes, bool store, std::function<void(QImage)> done)
{
    // Decoding runs on the thread pool; the answer comes back through this source.
    QPointer<CachedTileSource> self(this);
    TileStore target = m_store;
    (void)QtConcurrent::run([self, target, address, bytes = std::move(bytes), store, done = std::move(done)]() mutable {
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
