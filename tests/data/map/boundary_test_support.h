#pragma once

// Walking the rings of boundary records in the tests of the four tables.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace boundary_test {

using Json = nlohmann::ordered_json;

// The polygons of a record's geometry: one for a Polygon, every one of a MultiPolygon.
inline std::vector<const Json *> polygons(const Json &record)
{
    const Json &geometry = record.at("geometry");
    std::vector<const Json *> out;
    if (geometry.at("type") == "Polygon")
        out.push_back(&geometry.at("coordinates"));
    else
        for (const Json &p : geometry.at("coordinates"))
            out.push_back(&p);
    return out;
}

inline std::vector<const Json *> rings(const Json &record)
{
    std::vector<const Json *> out;
    for (const Json *p : polygons(record))
        for (const Json &r : *p)
            out.push_back(&r);
    return out;
}

inline std::size_t positions(const Json &record)
{
    std::size_t n = 0;
    for (const Json *r : rings(record))
        n += r->size();
    return n;
}

// Shoelace area with longitude as x and latitude as y: negative for a clockwise ring.
inline double signedArea(const Json &ring)
{
    double sum = 0;
    for (std::size_t i = 0; i + 1 < ring.size(); ++i)
        sum += ring[i][0].get<double>() * ring[i + 1][1].get<double>() -
               ring[i + 1][0].get<double>() * ring[i][1].get<double>();
    return sum / 2;
}

struct Extent {
    double west = 1e9, east = -1e9, south = 1e9, north = -1e9;
};

inline Extent extent(const Json &record)
{
    Extent e;
    for (const Json *r : rings(record))
        for (const Json &p : *r) {
            const double lon = p[0].get<double>(), lat = p[1].get<double>();
            e.west = std::min(e.west, lon);
            e.east = std::max(e.east, lon);
            e.south = std::min(e.south, lat);
            e.north = std::max(e.north, lat);
        }
    return e;
}

inline const Json *byName(const Json &table, const std::string &name)
{
    for (const Json &r : table)
        if (r.at("name") == name)
            return &r;
    return nullptr;
}

} // namespace boundary_test
