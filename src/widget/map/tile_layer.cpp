/*
 * Keeps a map of tiles in step with the camera and draws them. A camera change first drops tiles
 * out of range, then gives up queued loads nobody waits for, then asks the source for the missing
 * ones. Replies come back to loaded(), which stores the image or marks the tile failed and emits
 * changed(). A generation number ties a reply to its request, so a late answer for a dropped tile
 * is ignored. Painting reads the same map, and a timer emits changed() while a tile is still
 * fading in.
 */
#include "widget/map/tile_layer.h"

#include "api/service_watch.h"
#include "config/settings.h"
#include "platform/map/web_mercator.h"
#include "service/map_cache.h"
#include "service/print.h"

#include <QPainter>
#include <QPointer>
#include <cmath>

TileLayer::TileLayer(QString urlTemplate, std::shared_ptr<CachedTileSource> source, QObject *parent)
    : MapTileLayer(parent), m_template(std::move(urlTemplate))
{
    setSource(std::move(source));
    m_clock.start();
    m_fadeTimer.setInterval(16);
    connect(&m_fadeTimer, &QTimer::timeout, this, [this] {
        bool fading = false;
        const qint64 now = m_clock.elapsed();
        for (const auto &[id, tile] : m_tiles)
            if (tile.state == State::Loaded && now - tile.loadedAtMs < fadeMs)
                fading = true;
        if (!fading)
            m_fadeTimer.stop();
        // Emitted on the stopping tick too, so the last frame shows full opacity: for a tile
        // loaded at 1000, a tick at 1096 draws 0.96 and the one at 1112 stops the timer but still
        // repaints.
        Q_EMIT changed();
    });
}

TileLayer::~TileLayer() = default;

void TileLayer::setSource(std::shared_ptr<CachedTileSource> source)
{
    // A null source is ignored and the present one stays. One passed to the constructor leaves
    // m_source null, which is why update() and retryFailed() check it.
    if (!source)
        return;
    // The old source may live on with another owner; still connected, its signal would go on
    // triggering retries here.
    if (m_source)
        disconnect(m_source.get(), nullptr, this, nullptr);
    m_source = std::move(source);
    connect(m_source.get(), &CachedTileSource::serverAnswersAgain, this, &TileLayer::retryFailed);
}

std::map<TileId, TileLayer::State> TileLayer::heldTiles() const
{
    std::map<TileId, State> out;
    for (const auto &[id, tile] : m_tiles)
        out.emplace(id, tile.state);
    return out;
}

int TileLayer::loadingCount() const
{
    int n = 0;
    for (const auto &[id, tile] : m_tiles)
        n += tile.state == State::Loading;
    return n;
}

void TileLayer::cameraChanged(const MapCamera &camera)
{
    update(camera, keepMarginOnMove);
}

void TileLayer::update(const MapCamera &camera, int keep)
{
    const auto level = TileGrid::levelFor(camera.zoom);
    // Returning here leaves the held tiles and m_camera as they were.
    if (!level || !m_source)
        return;
    m_camera = camera;
    const int z = *level;
    const QRect visible = TileGrid::tileRange(camera, z, 0);
    // With columns 10 to 13 visible and keep at 3, columns 7 to 16 stay.
    const QRect keepRange = visible.adjusted(-keep, -keep, keep, keep);
    const QRect loadRange = TileGrid::tileRange(camera, z, loadMargin);

    // Tiles of this level beyond the keep range go. Tiles of other levels stay under the
    // new ones only until every visible tile of this level has settled. A failed tile goes
    // once it leaves the loaded range: it is asked for again when it comes back.
    bool levelSettled = !visible.isEmpty();
    // A failed tile counts as settled, so one bad tile cannot hold the old level on screen. The
    // first tile missing or still loading ends both loops.
    for (int y = visible.top(); y <= visible.bottom() && levelSettled; ++y)
        for (int x = visible.left(); x <= visible.right() && levelSettled; ++x) {
            auto it = m_tiles.find({z, x, y});
            levelSettled = it != m_tiles.end() && it->second.state != State::Loading;
        }
    for (auto it = m_tiles.begin(); it != m_tiles.end();) {
        const TileId &id = it->first;
        // A failed tile of another level goes at once, having no image to cover the gap. A loaded
        // or loading one waits for levelSettled, and as loaded() drops nothing, it goes at the
        // next camera change after that.
        const bool drop = it->second.state == State::Failed ? id.z != z || !loadRange.contains(id.x, id.y)
                          : id.z == z                       ? !keepRange.contains(id.x, id.y)
                                                            : levelSettled;
        it = drop ? m_tiles.erase(it) : std::next(it);
    }
    // Waiting loads of tiles no longer held are given up.
    m_source->dropWaiting([this](const QString &address) {
        for (const auto &[id, tile] : m_tiles)
            if (tile.state == State::Loading && TileGrid::tileAddress(m_template, id) == address)
                return true;
        return false;
    });
    loadMissing(camera, z);
}

void TileLayer::loadMissing(const MapCamera &camera, int z)
{
    const QRect loadRange = TileGrid::tileRange(camera, z, loadMargin);
    for (const TileId &id : TileGrid::tilesNearestFirst(camera, z, loadRange)) {
        if (m_tiles.contains(id))
            continue; // loading, loaded, or failed and not to be asked again yet
        // Creates the entry in state Loading before the request goes out, so a reply finds it and
        // a later call does not ask twice.
        Tile &tile = m_tiles[id];
        // If a tile is dropped with generation 7 and asked for again as 12, the reply to 7 no
        // longer matches and is discarded.
        tile.generation = ++m_generation;
        const int generation = tile.generation;
        // The source is shared and may outlive the layer, so the reply checks that the layer still
        // exists.
        QPointer<TileLayer> self(this);
        m_source->load(TileGrid::tileAddress(m_template, id), [self, id, generation](QImage image) {
            if (self)
                self->loaded(id, generation, std::move(image));
        });
    }
}

void TileLayer::retryFailed()
{
    if (!m_camera || !m_source)
        return;
    const auto level = TileGrid::levelFor(m_camera->zoom);
    if (!level)
        return;
    // Erasing the failed entries makes them count as missing, which is what lets loadMissing() ask
    // again. With none erased there is nothing to report or load.
    if (std::erase_if(m_tiles, [](const auto &held) { return held.second.state == State::Failed; }) == 0)
        return;
    Print::throttled(QStringLiteral("Map tiles that failed are asked for again"));
    loadMissing(*m_camera, *level);
}

void TileLayer::loaded(const TileId &id, int generation, QImage image)
{
    auto it = m_tiles.find(id);
    if (it == m_tiles.end() || it->second.generation != generation)
        return; // dropped meanwhile
    Tile &tile = it->second;
    if (image.isNull()) {
        tile.state = State::Failed;
        // The service seen back (the tile server is often its neighbour, or the network
        // itself was away) asks again for what failed by then; one waiting retry a layer.
        ServiceWatch::retryWhenBack(this, [this] { retryFailed(); }, ServiceWatch::instance().backCount());
    } else {
        tile.state = State::Loaded;
        tile.image = std::move(image);
        tile.loadedAtMs = m_clock.elapsed();
        // Starting a running timer begins its interval anew, so tiles arriving in quick succession
        // could hold the ticks back.
        if (!m_fadeTimer.isActive())
            m_fadeTimer.start();
    }
    Q_EMIT changed();
}

void TileLayer::paint(QPainter &painter, const MapCamera &camera)
{
    const auto level = TileGrid::levelFor(camera.zoom);
    if (!level)
        return;
    const int z = *level;
    const QTransform toScreen = camera.unitToScreen();
    const qint64 now = m_clock.elapsed();
    const bool upright = camera.rotation == 0;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Other levels first, so the tiles of the present level lie on top.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto &[id, tile] : m_tiles) {
            // Pass 0 takes the other levels and pass 1 the present one; tiles without an image are
            // skipped in both.
            if ((id.z == z) != (pass == 1) || tile.state != State::Loaded)
                continue;
            // Level z cuts the unit square into 2^z tiles a side: tile x 1, y 3 of level 2 starts
            // at (0.25, 0.75) and is 0.25 wide.
            const double n = std::exp2(id.z);
            const QRectF unit(id.x / n, id.y / n, 1 / n, 1 / n);
            const double opacity = std::min(1.0, double(now - tile.loadedAtMs) / fadeMs);
            painter.setOpacity(std::max(0.0, opacity));
            if (upright) {
                // Whole-pixel edges: neighbours meet without a seam.
                const QRectF r = toScreen.mapRect(unit);
                // QRect's bottom-right corner is inclusive, hence the - 1: edges at 100.4 and
                // 356.4 fill pixels 100 to 355, and the next tile starts at 356.
                const QRect target(QPoint(qRound(r.left()), qRound(r.top())),
                                   QPoint(qRound(r.right()) - 1, qRound(r.bottom()) - 1));
                if (!target.intersects(QRect(QPoint(0, 0), camera.size.toSize())))
                    continue;
                painter.drawImage(target, tile.image);
            } else {
                painter.save();
                const QPointF topLeft = toScreen.map(unit.topLeft());
                const double edge = WebMercator::tileSize * TileGrid::scaleFor(camera.zoom, id.z);
                // Moving before rotating makes the tile turn about its own top-left corner.
                painter.translate(topLeft);
                painter.rotate(camera.rotation);
                // Rotated edges cannot be snapped to pixels, so the extra half pixel makes
                // neighbours overlap a little.
                painter.drawImage(QRectF(0, 0, edge + 0.5, edge + 0.5), tile.image);
                painter.restore();
            }
        }
    }
    painter.restore();
}

std::shared_ptr<CachedTileSource> mapStoreTileSource()
{
    return std::make_shared<CachedTileSource>(MapCache::mapStore());
}

std::shared_ptr<TileLayer> mapTileLayer(std::shared_ptr<CachedTileSource> source, const QString &packageName)
{
    // Must come before the return, which moves `source` away.
    offerTileUserAgent(source->headers, packageName);
    const QString base = Settings::isLoaded() ? Settings::instance().tileServerUrl : QString();
    return std::make_shared<TileLayer>(base + QStringLiteral("/{z}/{x}/{y}.png"), std::move(source));
}
