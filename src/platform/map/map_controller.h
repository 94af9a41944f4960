#pragma once

// The camera of a map, kept apart from the view that shows it. A controller outlives
// every view bound to it: a view bound to a controller that already has a camera takes
// that camera up; only a controller without one takes the view's initial camera. The
// camera exists once a bound view has been laid out.
//
// Nothing here throws. Reading the camera before then gives none; the moves report
// whether they changed anything and report failure while there is no camera.
#include "model/lat_lng.h"
#include "platform/map/lat_lng_bounds.h"
#include "platform/map/map_camera.h"

#include <QMetaType>
#include <QObject>
#include <QPointF>
#include <optional>

// What a map publishes to the listeners of its controller.
struct MapEvent {
    enum class Kind {
        FirstLayout,  // the first layout of the first bound view: the camera now exists
        SizeChanged,  // a bound view changed size after that
        Move,         // the camera's centre or zoom changed
        Rotate,       // the camera's rotation changed
        Tap,          // a single tap on the map
    };
    enum class Source { Controller, Gesture };

    Kind kind = Kind::Move;
    Source source = Source::Controller;
    MapCamera camera;   // the camera after the event
    QPointF screenPoint; // Tap only
    LatLng point;        // Tap only
};
Q_DECLARE_METATYPE(MapEvent)

// The initial camera and zoom range a view brings.
struct MapViewLimits {
    LatLng initialCenter{23.7, 90.4};
    double initialZoom = 7;
    double initialRotation = 0;
    double minZoom = 6;
    double maxZoom = 16;
};

class MapController : public QObject
{
    Q_OBJECT
public:
    explicit MapController(QObject *parent = nullptr);

    std::optional<MapCamera> camera() const { return m_camera; }
    bool hasCamera() const { return m_camera.has_value(); }

    struct Change {
        bool ok = false;      // false: there is no camera
        bool moved = false;   // centre or zoom changed
        bool rotated = false; // rotation changed
    };

    // Sets centre and zoom (held in the view's range) at once; the rotation stays.
    Change move(const LatLng &center, double zoom, MapEvent::Source source = MapEvent::Source::Controller);
    // Moves as `move`, then sets the rotation: one call, no animation.
    Change moveAndRotate(const LatLng &center, double zoom, double rotation,
                         MapEvent::Source source = MapEvent::Source::Controller);
    Change rotate(double rotation, MapEvent::Source source = MapEvent::Source::Controller);
    // Replaces the whole camera but its size and limits (gestures).
    Change setCamera(const MapCamera &camera, MapEvent::Source source);

    // Computes the fit of `bounds` on the present camera; moves nothing. None without a
    // camera or for bounds that are not finite.
    std::optional<CameraFitResult> fit(const LatLngBounds &bounds, const CameraFitOptions &options = {}) const;

    // The view side. A view calls bindView when it is made, viewLaidOut at every layout
    // with its size, and unbindView when it goes; the latest bound view owns the size
    // and limits of the camera.
    void bindView(const void *view, const MapViewLimits &limits);
    void viewLaidOut(const void *view, const QSizeF &size);
    void unbindView(const void *view);
    // Reports a tap of the bound view.
    void reportTap(const QPointF &screenPoint, const LatLng &point);

Q_SIGNALS:
    void mapEvent(const MapEvent &event);

private:
    void publish(MapEvent::Kind kind, MapEvent::Source source);

    std::optional<MapCamera> m_camera;
    const void *m_view = nullptr;
    MapViewLimits m_limits;
};

// The default camera of both overview maps and the whole-country map.
namespace DefaultCamera {
inline constexpr LatLng center{23.7, 90.4};
inline constexpr double zoom = 7;
} // namespace DefaultCamera

// Fits the controller's camera to `bounds` (padding 50, zoom 6.5–15, fractional) and moves
// it there with rotation 0; when the fit or that move fails, moves it to the default
// camera (23.7, 90.4, zoom 7), rotation unchanged. Returns false only when that fallback
// failed too, which happens on a controller without a camera: nothing then moved.
bool fitCameraToBounds(MapController &controller, const LatLngBounds &bounds);
