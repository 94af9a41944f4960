/*
 * Turns mouse, wheel, key and pinch input into camera changes, and paints background, tiles,
 * vector layers and credit for the camera in force. The view stores no camera: the gesture helpers
 * read camera(), work out the next one and pass it to the controller, whose mapEvent returns
 * through onMapEvent to inform the tile layer, request a layer image and schedule a repaint.
 * Press, move, double-click and release share a set of flags that decide whether a left-button
 * sequence is a tap, a drag or a double-click zoom. Overlay cards are placed separately, on
 * resize, on show and whenever a card's own layout or visibility changes.
 */
#include "widget/map/map_view.h"

#include "config/settings.h"
#include "platform/delay.h"
#include "platform/map/web_mercator.h"
#include "widget/map/map_tile_layer.h"

#include <QApplication>
#include <QGestureEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <cmath>
#include <numbers>

namespace {

// A delta of 120 gives half a level; finer wheels send smaller deltas and zoom in proportion, so
// 30 gives 0.125.
constexpr double wheelZoomPerNotch = 0.5;   // zoom levels per wheel notch (120 units)
constexpr double dragZoomPixelsPerLevel = 120.0; // double-click-and-drag
constexpr double keyPanPixels = 80.0;
constexpr int flingDurationMs = 450;
constexpr double flingMinSpeed = 300.0;   // px/s
constexpr double flingMaxDistance = 600.0; // px

} // namespace

MapView::MapView(MapController *controller, MapOptions options, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_options(std::move(options))
{
    // Without tracking Qt sends moves only while a button is down, and both hover and Ctrl
    // rotation live on moves without one.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt then leaves the old pixels in place, so paintEvent has to cover the whole rectangle
    // itself, which its first fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_AcceptTouchEvents);
    grabGesture(Qt::PinchGesture);
    setCursor(Qt::ArrowCursor);
    // The drag samples take their times from this clock, so it must run before the first press.
    m_clock.start();

    if (Settings::isLoaded())
        m_credit = Settings::instance().tileCredit;

    connect(&m_layers, &MapLayerCache::imageChanged, this, qOverload<>(&QWidget::update));

    m_tapWait = std::make_unique<Debounce>(std::chrono::milliseconds(QApplication::doubleClickInterval()),
                                           [this] { deliverTap(); }, this);

    // A view without a controller is allowed: camera() then stays empty, only the background and
    // the credit are painted, and gestures move nothing.
    if (m_controller) {
        m_controller->bindView(this, m_options.limits);
        connect(m_controller, &MapController::mapEvent, this, &MapView::onMapEvent);
    }
}

// Defined here because the header only forward-declares Debounce, and destroying the unique_ptr
// needs the complete type.
MapView::~MapView()
{
    // A QPointer, so this is null when the controller was destroyed before the view.
    if (m_controller)
        m_controller->unbindView(this);
}

void MapView::setOptions(MapOptions options)
{
    m_options = std::move(options);
    // Binding again hands over the new limits. The mapEvent connection from the constructor still
    // stands and must not be made twice, or onMapEvent would run twice per event.
    if (m_controller)
        m_controller->bindView(this, m_options.limits);
    update();
}

void MapView::setTileLayer(std::shared_ptr<MapTileLayer> layer)
{
    // The old layer can outlive this call through other owners of the shared pointer; left
    // connected, it would go on repainting this view.
    if (m_tiles)
        disconnect(m_tiles.get(), nullptr, this, nullptr);
    m_tiles = std::move(layer);
    if (m_tiles) {
        connect(m_tiles.get(), &MapTileLayer::changed, this, qOverload<>(&QWidget::update));
        // cameraChanged otherwise comes only with the next camera event, so a layer set on a
        // resting map is told the camera at once.
        if (const auto cam = camera())
            m_tiles->cameraChanged(*cam);
    }
    update();
}

void MapView::setPolygons(QList<MapPolygon> polygons)
{
    m_layers.setPolygons(std::move(polygons));
    // There is no update() here: the repaint follows from the cache's imageChanged signal,
    // connected in the constructor.
    requestFrame();
}

void MapView::setMarkers(QList<MapMarker> markers)
{
    m_layers.setMarkers(std::move(markers));
    requestFrame();
}

void MapView::setClickCursor(bool click)
{
    setCursor(click ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void MapView::addOverlay(QWidget *overlay, Qt::Alignment alignment, int margin)
{
    addOverlay(overlay, alignment, QMargins(margin, margin, margin, margin));
}

void MapView::addOverlay(QWidget *overlay, Qt::Alignment alignment, QMargins margins)
{
    overlay->setParent(this);
    // The card's own box keeps pointer events from the map beneath it.
    overlay->setAttribute(Qt::WA_NoMousePropagation);
    overlay->setMouseTracking(true);
    overlay->installEventFilter(this);
    // The entry must be in the list before show(), because eventFilter looks the card up there
    // when its Show event arrives. show() itself is needed since setParent() hides a widget.
    m_overlays.append({overlay, alignment, margins});
    overlay->show();
    overlay->raise();
    placeOverlays();
}

void MapView::setCredit(const QString &credit)
{
    m_credit = credit;
    update();
}

std::optional<MapCamera> MapView::camera() const
{
    if (!m_controller)
        return std::nullopt;
    return m_controller->camera();
}

bool MapView::frameIsCurrent() const
{
    const auto cam = camera();
    return cam && m_layers.serves(*cam, devicePixelRatioF());
}

void MapView::requestFrame()
{
    const auto cam = camera();
    // A view not yet laid out has no area to render; showEvent asks again once it has a size.
    if (cam && width() > 0 && height() > 0)
        m_layers.request(*cam, devicePixelRatioF());
}

void MapView::renderNow()
{
    const auto cam = camera();
    if (!cam || width() <= 0 || height() <= 0)
        return;
    m_layers.renderNow(*cam, devicePixelRatioF());
    update();
}

void MapView::waitForFrame()
{
    m_layers.waitForRender();
}

void MapView::onMapEvent(const MapEvent &event)
{
    switch (event.kind) {
    case MapEvent::Kind::Tap:
        return; // a tap moves nothing
    case MapEvent::Kind::FirstLayout:
    case MapEvent::Kind::SizeChanged:
    case MapEvent::Kind::Move:
    case MapEvent::Kind::Rotate:
        if (m_tiles)
            m_tiles->cameraChanged(event.camera);
        requestFrame();
        update();
        return;
    }
}

QRectF MapView::creditRect(const QFontMetricsF &metrics) const
{
    // The 12 extra pixels leave 6 on either side of the text. In a view 400 wide and 300 high,
    // text 88 wide and 14 high gives a band 100 by 16 at x 150, y 284. A card whose top is at 260
    // and which meets that band moves the band's bottom to 258.
    const double w = std::min(double(width()), metrics.horizontalAdvance(m_credit) + 12.0);
    const double h = metrics.height() + 2.0;
    QRectF band((width() - w) / 2.0, height() - h, w, h);
    // Never beneath a card: lift the credit above any that it would meet.
    for (const Overlay &overlay : m_overlays) {
        // Cards that are gone, hidden or collapsed to an empty rectangle by placeOverlays do not
        // push the credit up.
        if (!overlay.widget || !overlay.widget->isVisible() || overlay.widget->geometry().isEmpty())
            continue;
        const QRectF box = overlay.widget->geometry();
        if (box.intersects(band))
            band.moveBottom(box.top() - 2);
    }
    return band;
}

void MapView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_options.backgroundColor);
    const auto cam = camera();
    if (cam) {
        if (m_tiles)
            m_tiles->paint(painter, *cam);
        m_layers.paint(painter, *cam);
        // A new pixel ratio (the window moved to another screen) wants a new image too.
        m_layers.request(*cam, devicePixelRatioF());
    }
    if (!m_credit.isEmpty()) {
        QFont font = painter.font();
        // Three quarters of the widget's size, at least 6 pt: 10 pt gives 7.5. A font set in
        // pixels reports a point size of -1, and the lower bound turns that into 6 as well.
        font.setPointSizeF(std::max(6.0, font.pointSizeF() * 0.75));
        painter.setFont(font);
        const QFontMetricsF metrics(font);
        const QRectF band = creditRect(metrics);
        painter.fillRect(band, QColor(255, 255, 255, 180));
        painter.setPen(QColor(0x33, 0x33, 0x33));
        painter.drawText(band, Qt::AlignCenter, metrics.elidedText(m_credit, Qt::ElideRight, band.width() - 4));
    }
}

void MapView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
    // Sizes a hidden view goes through are not reported; showEvent reports the one it ends up
    // with.
    if (m_controller && isVisible())
        m_controller->viewLaidOut(this, QSizeF(size()));
}

void MapView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_controller) {
        // A view shown later (a tab brought back) takes the camera up where it was.
        m_controller->bindView(this, m_options.limits);
        m_controller->viewLaidOut(this, QSizeF(size()));
    }
    placeOverlays();
    requestFrame();
}

void MapView::placeOverlays()
{
    const QRect area = rect();
    for (const Overlay &overlay : std::as_const(m_overlays)) {
        QWidget *w = overlay.widget;
        if (!w)
            continue;
        const QMargins &margins = overlay.margins;
        // The width a card may take between its side margins, never negative. With a view 300 wide
        // and margins of 8 it is 284, so a card hinting 320 is narrowed to 284 and, aligned right,
        // starts at 300 - 8 - 284 = 8.
        const int room = std::max(0, area.width() - margins.left() - margins.right());
        QSize hint = w->sizeHint().expandedTo(w->minimumSizeHint()).expandedTo(w->minimumSize());
        if (!hint.isValid() || hint.isEmpty()) {
            w->setGeometry(QRect()); // an empty card takes no room and no events
            continue;
        }
        int width = std::min(hint.width(), room);
        int height = hint.height();
        // The height is asked for only after the width has been cut to the room, since wrapped
        // text in a narrowed card needs more lines than its size hint allows for.
        if (w->hasHeightForWidth())
            height = w->heightForWidth(width);
        else if (w->layout() && w->layout()->hasHeightForWidth())
            height = w->layout()->totalHeightForWidth(width);
        height = std::min(height, std::max(0, area.height() - margins.top() - margins.bottom()));
        int x = margins.left();
        // Left and top are the fallback when no other flag is set. Centring uses the full area, so
        // there the margins limit the size but do not shift the position.
        if (overlay.alignment & Qt::AlignRight)
            x = area.width() - margins.right() - width;
        else if (overlay.alignment & Qt::AlignHCenter)
            x = (area.width() - width) / 2;
        int y = margins.top();
        if (overlay.alignment & Qt::AlignBottom)
            y = area.height() - margins.bottom() - height;
        else if (overlay.alignment & Qt::AlignVCenter)
            y = (area.height() - height) / 2;
        w->setGeometry(x, y, width, height);
    }
}

bool MapView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        for (const Overlay &overlay : std::as_const(m_overlays)) {
            if (overlay.widget == watched) {
                // Put off to the next turn of the event loop, so that the card has handled this
                // event and its size hint is up to date. The event itself is not swallowed. With
                // the view as context, the call is dropped if the view dies first.
                QTimer::singleShot(0, this, &MapView::placeOverlays);
                break;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ------------------------------------------------------------------ gestures

void MapView::zoomAbout(const QPointF &screenPoint, double newZoom)
{
    const auto cam = camera();
    if (!cam)
        return;
    const MapCamera next = cam->zoomedAbout(screenPoint, newZoom);
    // No null check is needed: camera() has a value only when m_controller is set. The same holds
    // in panBy, rotateBy and deliverTap.
    m_controller->move(next.center, next.zoom, MapEvent::Source::Gesture);
}

void MapView::panBy(const QPointF &delta)
{
    // The delta is how far the map content moves on screen, not the camera: a positive x shifts
    // the map right.
    const auto cam = camera();
    if (!cam)
        return;
    const MapCamera next = cam->pannedBy(delta);
    m_controller->move(next.center, next.zoom, MapEvent::Source::Gesture);
}

void MapView::rotateBy(double degrees)
{
    const auto cam = camera();
    if (!cam)
        return;
    m_controller->rotate(cam->rotation + degrees, MapEvent::Source::Gesture);
}

void MapView::stopFling()
{
    if (m_fling) {
        m_fling->stop();
        m_fling->deleteLater();
        m_fling = nullptr;
    }
}

void MapView::startFling(const QPointF &velocity)
{
    stopFling();
    // OutCubic starts at three times its average speed, so dividing by 3 makes the fling set off
    // at the pointer's own speed. At 1000 px/s it covers 1000 * 0.45 / 3 = 150 px. From 4000 px/s
    // on, the 600 px cap holds and only the direction is kept.
    QPointF distance = velocity * (flingDurationMs / 1000.0) / 3.0;
    const double length = std::hypot(distance.x(), distance.y());
    if (length > flingMaxDistance)
        distance *= flingMaxDistance / length;
    m_flingDistance = distance;
    m_flingDone = 0;
    m_fling = new QVariantAnimation(this);
    m_fling->setStartValue(0.0);
    m_fling->setEndValue(1.0);
    m_fling->setDuration(flingDurationMs);
    m_fling->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_fling, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const double v = value.toDouble();
        // The animation gives the fraction covered so far while panBy wants a step, so only the
        // part since the last value is panned. The steps add up to m_flingDistance.
        panBy(m_flingDistance * (v - m_flingDone));
        m_flingDone = v;
    });
    QVariantAnimation *fling = m_fling;
    connect(fling, &QVariantAnimation::finished, this, [this, fling] {
        // Only the animation that is still current may clear the pointer. It is released with
        // deleteLater() because this runs inside its own signal.
        if (m_fling == fling) {
            m_fling->deleteLater();
            m_fling = nullptr;
        }
    });
    m_fling->start();
}

void MapView::deliverTap()
{
    const auto cam = camera();
    if (!cam)
        return;
    const LatLng point = cam->screenToLatLng(m_tapPos);
    // The controller hears of the tap before the callback does.
    m_controller->reportTap(m_tapPos, point);
    if (m_options.onTap)
        m_options.onTap(m_tapPos, point);
}

void MapView::mousePressEvent(QMouseEvent *event)
{
    if (!m_options.interactive || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Pressing on a map that is still gliding catches it.
    stopFling();
    setFocus(Qt::MouseFocusReason);
    m_pressed = true;
    m_dragging = false;
    m_pressPos = m_lastPos = event->position();
    // The press is the first sample, so even a drag of a single move has two points to measure a
    // speed from.
    m_samples = {{m_clock.elapsed(), m_pressPos}};
    event->accept();
}

void MapView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!m_options.interactive || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The first click's tap is dropped: a double-click is no tap.
    m_tapWait->cancel();
    // Normally m_doubleClickHeld makes the release end quietly. Without a camera that flag stays
    // unset, and this one keeps the release from counting as a tap.
    m_suppressTap = true;
    // Qt sends this event in place of the second press, so the press state has to be set here as
    // well.
    m_pressed = true;
    m_dragging = false;
    m_pressPos = m_lastPos = event->position();
    if (const auto cam = camera()) {
        zoomAbout(event->position(), cam->zoom + 1.0);
        // Read back from the controller, so that a following drag continues from the zoom really
        // in force rather than from the one requested.
        if (const auto after = camera())
            m_doubleClickStartZoom = after->zoom;
        m_doubleClickHeld = true;
        m_doubleClickDragging = false;
    }
    event->accept();
}

void MapView::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    if (!(event->buttons() & Qt::LeftButton)) {
        if (m_options.interactive && (event->modifiers() & Qt::ControlModifier)) {
            // Rotation follows the pointer's angle about the middle of the view.
            const QPointF middle(width() / 2.0, height() / 2.0);
            if (m_rotating) {
                const QPointF a = m_rotateLast - middle, b = pos - middle;
                // Close to the middle a tiny movement swings the angle widely, so steps that start
                // or end within 4 px of it turn nothing. Elsewhere, going from 100 px right of the
                // middle to 100 px below it turns the map by 90 degrees.
                if (std::hypot(a.x(), a.y()) > 4 && std::hypot(b.x(), b.y()) > 4) {
                    const double delta = std::atan2(b.y(), b.x()) - std::atan2(a.y(), a.x());
                    rotateBy(delta * 180.0 / std::numbers::pi);
                }
            }
            // The first move with Ctrl held only records where the pointer is; turning starts with
            // the second.
            m_rotating = true;
            m_rotateLast = pos;
        } else {
            m_rotating = false;
        }
        if (m_options.onHover) {
            if (const auto cam = camera())
                m_options.onHover(cam->screenToLatLng(pos));
        }
        return;
    }
    if (!m_pressed || !m_options.interactive)
        return;
    const QPointF fromPress = pos - m_pressPos;
    const bool beyondThreshold = std::hypot(fromPress.x(), fromPress.y()) >= QApplication::startDragDistance();
    if (m_doubleClickHeld) {
        // Once set, the flag stays until release, so coming back near the press point still zooms
        // instead of freezing.
        if (beyondThreshold)
            m_doubleClickDragging = true;
        if (m_doubleClickDragging) {
            // Down zooms in, up zooms out, about the point that was double-clicked.
            const double zoom = m_doubleClickStartZoom + (pos.y() - m_pressPos.y()) / dragZoomPixelsPerLevel;
            zoomAbout(m_pressPos, zoom);
        }
        m_lastPos = pos;
        return;
    }
    if (!m_dragging && beyondThreshold) {
        m_dragging = true;
        // A tap from an earlier click may still be waiting out the double-click interval; starting
        // a drag drops it.
        m_tapWait->cancel();
    }
    if (m_dragging) {
        // m_lastPos also follows moves below the threshold, so the map does not jump when the drag
        // sets in: with a threshold of 10, moves to 6 and then 11 px pan by 5.
        panBy(pos - m_lastPos);
        m_samples.append({m_clock.elapsed(), pos});
        // Keeps about the last 100 ms, and at least two samples, so the fling reflects the end of
        // the drag. With samples at 0, 50, 90 and 160 ms the first two go, leaving a span of 70.
        while (m_samples.size() > 2 && m_samples.back().ms - m_samples.front().ms > 100)
            m_samples.removeFirst();
    }
    m_lastPos = pos;
}

void MapView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) {
        event->ignore();
        return;
    }
    m_pressed = false;
    if (m_doubleClickHeld) {
        m_doubleClickHeld = false;
        m_doubleClickDragging = false;
        m_suppressTap = false;
        return;
    }
    if (m_dragging) {
        m_dragging = false;
        const qint64 now = m_clock.elapsed();
        // A pointer that rested for 60 ms or more before the release means the map was put down,
        // not thrown.
        if (m_samples.size() >= 2 && now - m_samples.back().ms < 60) {
            const Sample &first = m_samples.front();
            const Sample &last = m_samples.back();
            // At least 1 ms, since two samples can carry the same time and would divide by zero.
            // 80 px in 100 ms gives 800 px/s, enough for a fling.
            const double seconds = std::max(1, int(last.ms - first.ms)) / 1000.0;
            const QPointF velocity = (last.pos - first.pos) / seconds;
            if (std::hypot(velocity.x(), velocity.y()) >= flingMinSpeed)
                startFling(velocity);
        }
        return;
    }
    if (m_suppressTap) {
        m_suppressTap = false;
        return;
    }
    m_tapPos = event->position();
    // The tap is held back until the double-click interval has passed, as a second click may still
    // turn it into a zoom.
    m_tapWait->restart();
}

void MapView::wheelEvent(QWheelEvent *event)
{
    if (!m_options.interactive) {
        event->ignore();
        return;
    }
    const auto cam = camera();
    const int delta = event->angleDelta().y();
    // A purely sideways scroll is consumed here without zooming, and without stopping a running
    // fling.
    if (!cam || delta == 0) {
        event->accept();
        return;
    }
    stopFling();
    zoomAbout(event->position(), cam->zoom + wheelZoomPerNotch * delta / 120.0);
    event->accept();
}

void MapView::keyPressEvent(QKeyEvent *event)
{
    if (!m_options.interactive) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    // Keys move the view, so the map content goes the other way: Left shifts it 80 px to the
    // right.
    case Qt::Key_Left: panBy({keyPanPixels, 0}); break;
    case Qt::Key_Right: panBy({-keyPanPixels, 0}); break;
    case Qt::Key_Up: panBy({0, keyPanPixels}); break;
    case Qt::Key_Down: panBy({0, -keyPanPixels}); break;
    // Other keys go on to the base class, so shortcuts and parents still see them.
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

bool MapView::handleGesture(QGestureEvent *event)
{
    auto *pinch = static_cast<QPinchGesture *>(event->gesture(Qt::PinchGesture));
    if (!pinch)
        return false;
    const auto cam = camera();
    if (cam && m_options.interactive) {
        const QPointF at = mapFromGlobal(pinch->centerPoint());
        // The factor is relative to the previous step, and its base-2 logarithm is the change in
        // levels: 2 gives +1, 0.5 gives -1. Zero has no logarithm, hence the check.
        if (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged && pinch->scaleFactor() > 0)
            zoomAbout(at, cam->zoom + std::log2(pinch->scaleFactor()));
        // One event can carry several changes. Each helper reads the camera afresh, so rotation
        // and pan build on the zoom just applied.
        if (pinch->changeFlags() & QPinchGesture::RotationAngleChanged)
            rotateBy(pinch->rotationAngle() - pinch->lastRotationAngle());
        if (pinch->changeFlags() & QPinchGesture::CenterPointChanged)
            panBy(pinch->centerPoint() - pinch->lastCenterPoint());
    }
    // Accepted even when the view is not interactive, so the pinch ends here without effect.
    event->accept(pinch);
    return true;
}

bool MapView::event(QEvent *event)
{
    if (event->type() == QEvent::Gesture)
        return handleGesture(static_cast<QGestureEvent *>(event));
    if (event->type() == QEvent::NativeGesture && m_options.interactive) {
        auto *native = static_cast<QNativeGestureEvent *>(event);
        const auto cam = camera();
        if (cam && native->gestureType() == Qt::ZoomNativeGesture) {
            // The value is the relative growth of this step: 1.0 doubles the scale and adds one
            // level, 0 adds nothing.
            zoomAbout(native->position(), cam->zoom + std::log2(1.0 + native->value()));
            return true;
        }
        if (cam && native->gestureType() == Qt::RotateNativeGesture) {
            rotateBy(native->value());
            return true;
        }
    }
    if (event->type() == QEvent::Leave)
        m_rotating = false;
    return QWidget::event(event);
}
