#pragma once

// The background of a map view: something that paints raster tiles for a camera and
// says when more of them have arrived.
#include "platform/map/map_camera.h"

#include <QObject>

class QPainter;

class MapTileLayer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Paints what it holds for `camera`; asks for what it lacks.
    virtual void paint(QPainter &painter, const MapCamera &camera) = 0;
    // The camera moved or the view changed size; a tap is no such event.
    virtual void cameraChanged(const MapCamera &camera) { Q_UNUSED(camera); }

Q_SIGNALS:
    // Tiles arrived or faded further in: the view paints again.
    void changed();
};
