#pragma once

// A latitude/longitude box given by its south-west and north-east corners, the
// bounds type of the map views.
#include "model/lat_lng.h"

#include <cmath>

struct LatLngBounds {
    LatLng southWest;
    LatLng northEast;

    LatLng northWest() const { return {northEast.latitude, southWest.longitude}; }
    LatLng southEast() const { return {southWest.latitude, northEast.longitude}; }
    bool isFinite() const
    {
        return std::isfinite(southWest.latitude) && std::isfinite(southWest.longitude)
            && std::isfinite(northEast.latitude) && std::isfinite(northEast.longitude);
    }

    friend bool operator==(const LatLngBounds &, const LatLngBounds &) = default;
};
