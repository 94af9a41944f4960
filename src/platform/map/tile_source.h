#pragma once

// Where a map's raster tiles come from: a store of the tile cache first, the tile server
// only for a tile the store lacks; every fetched tile that is a tile is written to the
// store. A stored tile never expires. Each source has a client of its own that sends the
// source's header map ("User-Agent") and no credentials; at most a few requests are in
// flight, the rest wait their turn. A reply larger than maxTileBytes is cut off, and a
// picture larger than maxTileEdge is refused unread, as is any picture but a PNG or a JPEG
// and a JPEG of more than maxJpegScans scans: all fail as a missing tile and are never
// stored. A stored tile that does not decode is removed from the store and fetched again.
// Tiles decode on a small pool of their own (decodePool), never on the shared one; once the
// application object begins to go it takes no more work and waits for the decodes under
// way, whose answers are dropped. A failed tile is never remembered: the next load of its
// address asks again.
#include "platform/tile_store.h"

#include <QImage>
#include <QMap>
#include <QObject>
#include <QString>
#include <deque>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QThreadPool;

// The product names in the "User-Agent" of tile requests.
namespace TileProduct {
inline constexpr const char *map = "VelmoraMap";
inline constexpr const char *cache = "VelmoraTileCache";
} // namespace TileProduct

// Offers V = "<map> (<package>)" for the "User-Agent" of `headers`: with a package name
// it becomes "<map> + <cache> (<package>)" and replaces any value; without one it is set
// only when no value is there yet.
void offerTileUserAgent(QMap<QString, QString> &headers, const QString &packageName);

class CachedTileSource : public QObject
{
    Q_OBJECT
public:
    explicit CachedTileSource(TileStore store, QObject *parent = nullptr);
    ~CachedTileSource() override;

    QMap<QString, QString> headers;
    static constexpr int maxInFlight = 6;
    // A tile is 256 pixels square (512 on high-density servers); a body or a picture beyond
    // these is no tile: a few kilobytes can unpack into hundreds of megabytes.
    static constexpr qint64 maxTileBytes = 2 * 1024 * 1024;
    static constexpr int maxTileEdge = 512;
    // A progressive JPEG decodes the whole picture once per scan. Encoders write 6 (grey)
    // to 10 (colour) scans, optimisers a few more; 64 passes over a 512-pixel tile still
    // decode in milliseconds, where a body full of empty scans takes tens of seconds.
    static constexpr int maxJpegScans = 64;

    // The picture of a tile's bytes, ready to draw; a null image when the bytes are no PNG
    // or JPEG (told by their first bytes), a JPEG holds more than maxJpegScans scans, or the
    // picture is larger than maxTileEdge either way (judged from its header, before
    // anything is decoded). A PNG's pixel stream is inflated once, no further than its last
    // row; one that ends short of it, or holds a critical chunk libpng does not know, is
    // refused. Its text and every other ancillary chunk, wherever they lie, are dropped
    // unread. Any thread.
    static QImage decodeTile(const QByteArray &bytes);
    // The pool that decodes tiles: half the processors, at least two.
    static QThreadPool &decodePool();

    // Loads the tile at `address`: the decoded image, or a null image when it failed
    // (not stored, or stored but no tile, and no usable reply). `done` runs on this
    // object's thread unless this source is destroyed first or the application ends.
    void load(const QString &address, std::function<void(QImage)> done);
    // Drops the waiting loads whose address `keep` refuses (tiles no longer wanted).
    void dropWaiting(const std::function<bool(const QString &address)> &keep);
    int inFlight() const { return m_inFlight; }
    int waiting() const { return int(m_waiting.size()); }

Q_SIGNALS:
    // A tile request was answered after an earlier one got no answer (no connection, a
    // time-out, a gateway's 502, 503 or 504): the tile server is back, and tiles that
    // failed meanwhile may be asked again. Nothing is sent to find out.
    void serverAnswersAgain();

private:
    struct Pending {
        QString address;
        std::function<void(QImage)> done;
    };
    void startNext();
    void fetch(Pending pending);
    // Decodes on the pool; `fetched` bytes that decode are stored, stored ones that do not
    // are removed and fetched.
    void decode(const QString &address, QByteArray bytes, bool fetched, std::function<void(QImage)> done);

    TileStore m_store;
    QNetworkAccessManager *m_network = nullptr;
    std::deque<Pending> m_waiting;
    int m_inFlight = 0;
    bool m_serverSilent = false; // the last reply that told anything got no answer
};
