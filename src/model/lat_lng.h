#pragma once

#include <QtGlobal>

// A geographic point as the map views take it: latitude and longitude in
// decimal degrees, latitude first (the boundary data writes them the other way
// round, [longitude, latitude]).
struct LatLng {
    double latitude = 0;
    double longitude = 0;

    friend bool operator==(const LatLng &, const LatLng &) = default;
};
Q_DECLARE_TYPEINFO(LatLng, Q_PRIMITIVE_TYPE);
