/*
 * Holds the one camera that views share and announces its changes through mapEvent. The first
 * layout of the bound view creates the camera; before that, moves and fits report failure. move
 * and rotate write the new values and publish, and the combined calls are built on them, so one
 * call can send two events. Listeners connected directly run inside the call, after the values
 * they are told of have been stored.
 */
#include "platform/map/map_controller.h"

#include <cmath>

MapController::MapController(QObject *parent) : QObject(parent)
{
    // Lets a queued connection store the event as a signal argument.
    qRegisterMetaType<MapEvent>("MapEvent");
}

MapController::Change MapController::move(const LatLng &center, double zoom, MapEvent::Source source)
{
    if (!m_camera)
        return {};
    // Checked before the comparison below: a NaN equals nothing, so it would be stored and
    // published as a move.
    if (!std::isfinite(center.latitude) || !std::isfinite(center.longitude) || !std::isfinite(zoom))
        return {};
    // Compared after clamping, so asking for zoom 20 while the camera stands at its limit of 16
    // with the same centre succeeds without an event.
    const double held = m_camera->clampZoom(zoom);
    Change change{.ok = true};
    if (m_camera->center == center && m_camera->zoom == held)
        return change;
    m_camera->center = center;
    m_camera->zoom = held;
    change.moved = true;
    publish(MapEvent::Kind::Move, source);
    return change;
}

MapController::Change MapController::rotate(double rotation, MapEvent::Source source)
{
    if (!m_camera || !std::isfinite(rotation))
        return {};
    Change change{.ok = true};
    // Normalised before the comparison: a turn to 360 on a camera at 0 changes nothing.
    const double r = normaliseRotation(rotation);
    if (m_camera->rotation == r)
        return change;
    m_camera->rotation = r;
    change.rotated = true;
    publish(MapEvent::Kind::Rotate, source);
    return change;
}

MapController::Change MapController::moveAndRotate(const LatLng &center, double zoom, double rotation,
                                                   MapEvent::Source source)
{
    // A refused move leaves the rotation alone, but a refused rotation does not undo the move. The
    // Move event goes out first and still carries the old rotation.
    const Change moved = move(center, zoom, source);
    if (!moved.ok)
        return moved;
    const Change rotated = rotate(rotation, source);
    return {.ok = rotated.ok, .moved = moved.moved, .rotated = rotated.rotated};
}

MapController::Change MapController::setCamera(const MapCamera &camera, MapEvent::Source source)
{
    if (!m_camera)
        return {};
    const Change moved = move(camera.center, camera.zoom, source);
    if (!moved.ok)
        return moved;
    const Change rotated = rotate(camera.rotation, source);
    return {.ok = true, .moved = moved.moved, .rotated = rotated.rotated};
}

std::optional<CameraFitResult> MapController::fit(const LatLngBounds &bounds, const CameraFitOptions &options) const
{
    if (!m_camera)
        return std::nullopt;
    return fitCamera(*m_camera, bounds, options);
}

// The newest view takes over from the one before. An existing camera keeps its centre and
// rotation, and its zoom is only brought into the new limits; no event is sent.
void MapController::bindView(const void *view, const MapViewLimits &limits)
{
    m_view = view;
    m_limits = limits;
    if (m_camera) {
        m_camera->minZoom = limits.minZoom;
        m_camera->maxZoom = limits.maxZoom;
        m_camera->zoom = m_camera->clampZoom(m_camera->zoom);
    }
}

void MapController::viewLaidOut(const void *view, const QSizeF &size)
{
    // Layouts still arriving from a view that has been replaced or unbound must not resize the
    // camera.
    if (view != m_view)
        return;
    if (!m_camera) {
        MapCamera camera;
        camera.center = m_limits.initialCenter;
        camera.minZoom = m_limits.minZoom;
        camera.maxZoom = m_limits.maxZoom;
        // The limits have to be set first, as clampZoom reads them from this camera.
        camera.zoom = camera.clampZoom(m_limits.initialZoom);
        camera.rotation = normaliseRotation(m_limits.initialRotation);
        camera.size = size;
        m_camera = camera;
        publish(MapEvent::Kind::FirstLayout, MapEvent::Source::Controller);
        return;
    }
    if (m_camera->size == size)
        return;
    m_camera->size = size;
    publish(MapEvent::Kind::SizeChanged, MapEvent::Source::Controller);
}

void MapController::unbindView(const void *view)
{
    // A replaced view may go after its successor was bound; the check keeps it from detaching that
    // one. The camera itself stays for the next view.
    if (view == m_view)
        m_view = nullptr;
}

void MapController::reportTap(const QPointF &screenPoint, const LatLng &point)
{
    if (!m_camera)
        return;
    MapEvent event{.kind = MapEvent::Kind::Tap, .source = MapEvent::Source::Gesture, .camera = *m_camera,
                   .screenPoint = screenPoint, .point = point};
    Q_EMIT mapEvent(event);
}

// Reads the camera without a check, so callers must have made sure that it exists.
void MapController::publish(MapEvent::Kind kind, MapEvent::Source source)
{
    MapEvent event{.kind = kind, .source = source, .camera = *m_camera};
    Q_EMIT mapEvent(event);
}

bool fitCameraToBounds(MapController &controller, const LatLngBounds &bounds)
{
    CameraFitOptions options; // padding 50, zoom 6.5–15, fractional
    if (const auto fitted = controller.fit(bounds, options)) {
        // ok is also true when the camera already stood at the fit, so an unchanged view does not
        // drop to the default.
        if (controller.moveAndRotate(fitted->center, fitted->zoom, 0).ok)
            return true;
    }
    return controller.move(DefaultCamera::center, DefaultCamera::zoom).ok;
}
