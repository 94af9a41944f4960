#pragma once

// The raster tile background every map view shares: OpenStreetMap-style tiles under
// the tile server setting, through a cached tile source.
//
// Level z is the whole number nearest to the camera's zoom (halves up) held to 0–19,
// and nothing is drawn when that number lies outside 0–20; tiles of level z are drawn
// scaled by 2^(zoom − z). The visible range plus one tile is loaded, nearest the centre
// first; tiles more than 2 tiles beyond the visible range (3 on camera moves) are
// dropped. A tile fades in over 100 ms; a failed one stays blank (the view's background
// shows). A failed tile is held only while it lies in the loaded range: a view that shows it
// again after it left asks for it again. Failed tiles still in that range are asked again
// once the tile server is seen answering (a later tile request of this layer's source got
// an answer) or the service is seen back (ServiceWatch); never on a timer.
#include "platform/map/tile_grid.h"
#include "platform/map/tile_source.h"
#include "widget/map/map_tile_layer.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <map>
#include <memory>
#include <optional>

class TileLayer : public MapTileLayer
{
    Q_OBJECT
public:
    static constexpr int loadMargin = 1;
    static constexpr int keepMargin = 2;
    static constexpr int keepMarginOnMove = 3;
    static constexpr int fadeMs = 100;

    // `urlTemplate`: the full address with {z}, {x} and {y}.
    TileLayer(QString urlTemplate, std::shared_ptr<CachedTileSource> source, QObject *parent = nullptr);
    ~TileLayer() override;

    // A source of a newer build: later loads go through it; the tiles held stay.
    void setSource(std::shared_ptr<CachedTileSource> source);
    CachedTileSource *source() const { return m_source.get(); }

    void paint(QPainter &painter, const MapCamera &camera) override;
    void cameraChanged(const MapCamera &camera) override;

    enum class State { Loading, Loaded, Failed };
    // The tiles held and their state (tests).
    std::map<TileId, State> heldTiles() const;
    int loadingCount() const;

private:
    struct Tile {
        State state = State::Loading;
        QImage image;
        qint64 loadedAtMs = 0;
        int generation = 0; // the load that a reply belongs to
    };
    void update(const MapCamera &camera, int keep);
    // Asks for the tiles of the loaded range that the layer does not hold.
    void loadMissing(const MapCamera &camera, int z);
    void loaded(const TileId &id, int generation, QImage image);
    // Asks again for the failed tiles of the present view.
    void retryFailed();

    QString m_template;
    std::shared_ptr<CachedTileSource> m_source;
    std::map<TileId, Tile> m_tiles;
    std::optional<MapCamera> m_camera; // the last one shown
    int m_generation = 0;
    QElapsedTimer m_clock;
    QTimer m_fadeTimer;
};

// The tile layer a map view puts at its bottom: the tile server setting's address with
// "/{z}/{x}/{y}.png", over `source`, whose "User-Agent" names `packageName` (see
// offerTileUserAgent).
std::shared_ptr<TileLayer> mapTileLayer(std::shared_ptr<CachedTileSource> source, const QString &packageName);
// A new source over the store "mapStore".
std::shared_ptr<CachedTileSource> mapStoreTileSource();
