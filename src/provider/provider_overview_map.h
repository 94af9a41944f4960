#pragma once

// The observable state of the overview map (its level, camera, map controllers, lists and breadcrumb).
// Registered at the root at start-up and created at its first read; its content comes with its own
// feature.
#include "platform/map/lat_lng_bounds.h"
#include "platform/map/map_controller.h"
#include "provider/provider_base.h"

class ProviderOverviewMap : public ProviderBase
{
    Q_OBJECT
public:
    ProviderOverviewMap() = default;

    // The cameras of the area-wise and the seat-wise map; made with the state object and
    // kept for its whole life, so a map view made again takes its camera up.
    MapController areaMapController;
    MapController constituencyMapController;

    // Fits the area-wise camera to `bounds` and turns it north up; when that fails, moves
    // it to the default camera. Returns false when even that move failed (the map has
    // not been laid out yet): nothing moved, and the caller logs it.
    bool moveToBounds(const LatLngBounds &bounds);
};
