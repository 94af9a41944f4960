#pragma once

// Our slippy-map view: a camera held by a MapController, a tile background, a polygon
// layer and a marker layer, corner overlays and the usual gestures.
//
// Drawing: the vector layers are rendered into a cached image on a worker thread (see
// MapLayerCache), never in the paint handler. A pan, a hover or a frame of an animation
// draws that image; after a change of zoom, rotation or layers the last image is drawn
// scaled to the camera until the new one arrives. Tiles are painted live beneath it.
//
// Gestures: drag to pan (with a short fling), the wheel zooms about the pointer, a
// double-click zooms in one level about the pointer (held and dragged it zooms on), the
// arrow keys pan, moving the pointer with Ctrl held rotates, and pinches where the
// platform delivers them. A single tap reaches the tap callback once, after the
// double-click interval, never after a drag; a pointer move with no button pressed
// reaches the hover callback.
#include "model/lat_lng.h"
#include "platform/map/map_controller.h"
#include "widget/map/map_layer_cache.h"
#include "widget/map/map_layers.h"

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QMargins>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class Debounce;
class MapTileLayer;
class QGestureEvent;
class QVariantAnimation;

struct MapOptions {
    MapViewLimits limits; // initial camera 23.7, 90.4, zoom 7, rotation 0; zoom 6–16
    QColor backgroundColor = QColor::fromRgba(0xFFE0E0E0);
    // Tap: the screen point and the map point under it (rotation included).
    std::function<void(const QPointF &screenPoint, const LatLng &point)> onTap;
    // Pointer movement with no button pressed: the map point under the pointer.
    std::function<void(const LatLng &point)> onHover;
    bool interactive = true;
};

class MapView : public QWidget
{
    Q_OBJECT
public:
    MapView(MapController *controller, MapOptions options = {}, QWidget *parent = nullptr);
    ~MapView() override;

    MapController *controller() const { return m_controller; }

    // New settings (callbacks included) keep the camera.
    void setOptions(MapOptions options);
    const MapOptions &options() const { return m_options; }

    void setTileLayer(std::shared_ptr<MapTileLayer> layer);
    MapTileLayer *tileLayer() const { return m_tiles.get(); }
    // A list that draws the same as the present one changes nothing.
    void setPolygons(QList<MapPolygon> polygons);
    void setMarkers(QList<MapMarker> markers);
    const QList<MapPolygon> &polygons() const { return m_layers.polygons(); }
    const MapLayerCache &layerCache() const { return m_layers; }

    // The click cursor (pointing hand) while set, else the arrow.
    void setClickCursor(bool click);

    // Lays `overlay` (made a child of the view) over the map, aligned as asked, `margin`
    // pixels from the edges, at its size hint. A card takes the clicks, wheel and hover
    // over its box; one whose size hint is empty takes no space and lets events through.
    // Later overlays lie above earlier ones.
    void addOverlay(QWidget *overlay, Qt::Alignment alignment, int margin = 8);
    // The same with a margin of its own for each edge (a card whose shadow needs more
    // room below it than above).
    void addOverlay(QWidget *overlay, Qt::Alignment alignment, QMargins margins);

    // The credit of the tile server along the bottom edge; empty for none. Defaults to
    // the setting `tileCredit`.
    void setCredit(const QString &credit);
    QString credit() const { return m_credit; }

    // Renders the layer image now, on this thread (screenshots and tests).
    void renderNow();
    // Whether the layer image is sharp for the present camera and layers.
    bool frameIsCurrent() const;
    // Waits for the render under way, if any, and takes it in (tests and tools).
    void waitForFrame();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Overlay {
        QPointer<QWidget> widget;
        Qt::Alignment alignment;
        QMargins margins;
    };

    void onMapEvent(const MapEvent &event);
    void requestFrame();
    void placeOverlays();
    void zoomAbout(const QPointF &screenPoint, double newZoom);
    void panBy(const QPointF &delta);
    void rotateBy(double degrees);
    void startFling(const QPointF &velocity);
    void stopFling();
    void deliverTap();
    bool handleGesture(QGestureEvent *event);
    QRectF creditRect(const QFontMetricsF &metrics) const;
    std::optional<MapCamera> camera() const;

    QPointer<MapController> m_controller;
    MapOptions m_options;
    std::shared_ptr<MapTileLayer> m_tiles;
    MapLayerCache m_layers;
    QList<Overlay> m_overlays;
    QString m_credit;

    // Gesture state.
    bool m_pressed = false;
    bool m_dragging = false;
    bool m_doubleClickHeld = false;
    bool m_doubleClickDragging = false;
    bool m_suppressTap = false;
    QPointF m_pressPos;
    QPointF m_lastPos;
    double m_doubleClickStartZoom = 0;
    struct Sample {
        qint64 ms;
        QPointF pos;
    };
    QList<Sample> m_samples;
    QElapsedTimer m_clock;
    std::unique_ptr<Debounce> m_tapWait;
    QPointF m_tapPos;
    QVariantAnimation *m_fling = nullptr;
    QPointF m_flingDistance;
    double m_flingDone = 0;
    bool m_rotating = false;
    QPointF m_rotateLast;
};
