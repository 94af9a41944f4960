#pragma once

// The camera of one map view: centre, fractional zoom and rotation, with the size of
// the view it looks through and that view's zoom limits. A pure value: every
// conversion between screen points and latitude/longitude goes through it.
//
// Rotation is in degrees, clockwise on screen (screen y grows downward).
#include "model/lat_lng.h"
#include "platform/map/lat_lng_bounds.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <optional>

struct MapCamera {
    LatLng center{23.7, 90.4};
    double zoom = 7;
    double rotation = 0;
    QSizeF size;
    double minZoom = 6;
    double maxZoom = 16;

    double clampZoom(double z) const;

    // Unit-square Web-Mercator coordinates to screen points, and back.
    QTransform unitToScreen() const;
    QTransform screenToUnit() const;

    QPointF latLngToScreen(const LatLng &point) const;
    LatLng screenToLatLng(const QPointF &screenPoint) const;

    // The unit-square rectangle that covers the whole view, rotation included.
    QRectF visibleUnitRect() const;

    // The same camera at zoom `newZoom` (held in the limits) with the map point under
    // `screenPoint` kept under it.
    MapCamera zoomedAbout(const QPointF &screenPoint, double newZoom) const;
    // The same camera with the map moved by `delta` screen pixels (a drag).
    MapCamera pannedBy(const QPointF &delta) const;

    friend bool operator==(const MapCamera &, const MapCamera &) = default;
};

// What a fit to bounds asks: room kept free along each edge of the view, the zoom
// range the fit may choose from, and whether the zoom is snapped to whole levels.
struct CameraFitOptions {
    double paddingLeft = 50;
    double paddingTop = 50;
    double paddingRight = 50;
    double paddingBottom = 50;
    double minZoom = 6.5;
    double maxZoom = 15;
    bool wholeZoomLevels = false;
};

struct CameraFitResult {
    LatLng center;
    double zoom = 0;
};

// The largest zoom at which `bounds`, projected, fits in the view less the padding at
// the camera's present rotation, held in [max(options.min, view min), min(options.max,
// view max)], and the projected middle of the bounds as centre. Moves nothing. No result
// for bounds that are not finite or a camera without a size.
std::optional<CameraFitResult> fitCamera(const MapCamera &camera, const LatLngBounds &bounds,
                                         const CameraFitOptions &options = {});

// Normalises an angle in degrees to (−180, 180].
double normaliseRotation(double degrees);
