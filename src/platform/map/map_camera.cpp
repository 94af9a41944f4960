/*
 * Converts between latitude/longitude, the unit square and screen pixels, and derives new cameras
 * from a present one. Point conversions, panning and zooming go through unitToScreen or its
 * inverse screenToUnit, and the methods that change something return an altered copy. fitCamera
 * works from the other end: it measures the projected bounds against the padded view to find a
 * zoom, then shifts the centre to allow for uneven padding.
 */
#include "platform/map/map_camera.h"

#include "platform/map/web_mercator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// Needs minZoom <= maxZoom, since std::clamp is undefined for a reversed pair.
double MapCamera::clampZoom(double z) const
{
    return std::clamp(z, minZoom, maxZoom);
}

QTransform MapCamera::unitToScreen() const
{
    const QPointF c = WebMercator::toUnit(center);
    const double scale = WebMercator::worldSize(zoom);
    // QTransform applies the last added step first: a point is taken relative to the centre,
    // scaled to pixels, turned, and then moved to the middle of the view.
    QTransform t;
    t.translate(size.width() / 2.0, size.height() / 2.0);
    t.rotate(rotation);
    t.scale(scale, scale);
    t.translate(-c.x(), -c.y());
    return t;
}

QTransform MapCamera::screenToUnit() const
{
    // Built directly rather than by inverting, which keeps the round trip exact enough
    // at high zoom.
    const QPointF c = WebMercator::toUnit(center);
    const double scale = WebMercator::worldSize(zoom);
    QTransform t;
    // The steps of unitToScreen undone in reverse order; a change to one method needs its mirror
    // in the other.
    t.translate(c.x(), c.y());
    t.scale(1.0 / scale, 1.0 / scale);
    t.rotate(-rotation);
    t.translate(-size.width() / 2.0, -size.height() / 2.0);
    return t;
}

QPointF MapCamera::latLngToScreen(const LatLng &point) const
{
    return unitToScreen().map(WebMercator::toUnit(point));
}

LatLng MapCamera::screenToLatLng(const QPointF &screenPoint) const
{
    return WebMercator::fromUnit(screenToUnit().map(screenPoint));
}

QRectF MapCamera::visibleUnitRect() const
{
    // mapRect gives the upright box around the turned view, so a rotated map yields more than is
    // seen: a square view at 45 degrees gives twice its area.
    return screenToUnit().mapRect(QRectF(QPointF(0, 0), size));
}

MapCamera MapCamera::zoomedAbout(const QPointF &screenPoint, double newZoom) const
{
    MapCamera next = *this;
    next.zoom = clampZoom(newZoom);
    // At a zoom limit the copy stays equal to this camera; a trip through the projection and back
    // could alter the last digits of the centre.
    if (next.zoom == zoom)
        return next;
    // Keep the unit point under the pointer where it is: the offset from the view's
    // middle scales with the zoom change.
    const QPointF anchor = screenToUnit().map(screenPoint);
    const QPointF c = WebMercator::toUnit(center);
    // Going from zoom 7 to 8 gives 0.5: the centre ends up half as far from the anchor in unit
    // coordinates, which is the same distance in pixels.
    const double factor = std::exp2(zoom - next.zoom);
    next.center = WebMercator::fromUnit(anchor + (c - anchor) * factor);
    return next;
}

MapCamera MapCamera::pannedBy(const QPointF &delta) const
{
    MapCamera next = *this;
    const QPointF middle(size.width() / 2.0, size.height() / 2.0);
    // The sign is reversed because the map follows the pointer: a drag of 100 pixels to the right
    // brings the point 100 pixels left of the middle into the middle.
    next.center = screenToLatLng(middle - delta);
    return next;
}

std::optional<CameraFitResult> fitCamera(const MapCamera &camera, const LatLngBounds &bounds,
                                         const CameraFitOptions &options)
{
    if (!bounds.isFinite() || !camera.size.isValid())
        return std::nullopt;
    const double minZoom = std::max(options.minZoom, camera.minZoom);
    const double maxZoom = std::min(options.maxZoom, camera.maxZoom);

    const QPointF nw = WebMercator::toUnit(bounds.northWest());
    const QPointF se = WebMercator::toUnit(bounds.southEast());
    double boundsWidth = std::abs(se.x() - nw.x());
    double boundsHeight = std::abs(se.y() - nw.y());
    // Takes the upright box around the turned bounds. At 90 degrees width and height swap; at 30
    // degrees a 2 by 1 box needs about 2.23 by 1.87.
    if (camera.rotation != 0.0) {
        const double rad = camera.rotation * std::numbers::pi / 180.0;
        const double cosA = std::abs(std::cos(rad));
        const double sinA = std::abs(std::sin(rad));
        const double w = boundsWidth * cosA + boundsHeight * sinA;
        const double h = boundsHeight * cosA + boundsWidth * sinA;
        boundsWidth = w;
        boundsHeight = h;
    }
    const double roomX = std::max(0.0, camera.size.width() - options.paddingLeft - options.paddingRight);
    const double roomY = std::max(0.0, camera.size.height() - options.paddingTop - options.paddingBottom);
    // Zero-size bounds give an infinite scale, which the limits then hold.
    const double scale = std::min(roomX / (boundsWidth * WebMercator::tileSize),
                                  roomY / (boundsHeight * WebMercator::tileSize));
    // Zero room over zero-size bounds is 0/0, hence the NaN case. Otherwise a scale of 100 gives
    // zoom 6.64, floored to 6 for whole levels because rounding up would push the bounds into the
    // padding.
    double zoom = std::isnan(scale) ? maxZoom : std::log2(scale);
    if (options.wholeZoomLevels)
        zoom = std::floor(zoom);
    // With minZoom applied last, it wins when the two zoom ranges do not overlap, a case
    // std::clamp does not allow.
    zoom = std::max(minZoom, std::min(maxZoom, zoom));
    if (!std::isfinite(zoom))
        return std::nullopt;

    // The middle of the projected box, shifted by half the difference of opposite
    // paddings (in the rotated frame when the map is turned).
    QPointF middle = (nw + se) / 2.0;
    const double world = WebMercator::worldSize(zoom);
    // With 100 on the right and 0 on the left the centre moves 50 pixels right, so the bounds
    // appear 50 pixels left of the view's middle.
    QPointF paddingOffset((options.paddingRight - options.paddingLeft) / 2.0,
                          (options.paddingBottom - options.paddingTop) / 2.0);
    if (!paddingOffset.isNull()) {
        QTransform turn;
        // The padding is given along the screen's axes, so it is turned back to the map's axes
        // before being added to a unit point.
        turn.rotate(-camera.rotation);
        middle += turn.map(paddingOffset) / world;
    }
    const LatLng center = WebMercator::fromUnit(middle);
    if (!std::isfinite(center.latitude) || !std::isfinite(center.longitude))
        return std::nullopt;
    return CameraFitResult{center, zoom};
}

double normaliseRotation(double degrees)
{
    // fmod keeps the sign and leaves a value between -360 and 360, so one correction is enough:
    // 270 becomes -90, and -180 becomes 180.
    double r = std::fmod(degrees, 360.0);
    if (r <= -180.0)
        r += 360.0;
    else if (r > 180.0)
        r -= 360.0;
    return r;
}
