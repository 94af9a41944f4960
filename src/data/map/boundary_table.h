#pragma once

// The four boundary tables are compiled in as compact constants (see
// tools/boundary_gen): record attributes, the ring count of every polygon,
// the position count of every ring and one flat array of coordinates, all in
// document order. buildTable() turns such a source into the record form the
// loader reads: a list of ordered maps with the keys "id", "code", "name",
// "type", "parentId", "parent", "geometry", and a geometry map of "type" and
// "coordinates" in GeoJSON nesting with [longitude, latitude] positions.
#include <cstddef>
#include <nlohmann/json.hpp>

namespace boundary {

struct RecordSource {
    long long id;
    const char *code;
    const char *name;
    const char *type;
    const char *parentId;
    const char *parent;
    bool multiPolygon; // else a Polygon, whose polygonCount is 1
    unsigned polygonCount;
};

struct TableSource {
    const RecordSource *records;
    std::size_t recordCount;
    const unsigned *ringsPerPolygon;
    std::size_t polygonCount;
    const unsigned *positionsPerRing;
    std::size_t ringCount;
    const double *coordinates; // longitude, latitude, longitude, latitude, ...
    std::size_t coordinateCount;
};

// Generated at build time from the boundary data folder.
const TableSource &divisionSource();
const TableSource &districtSource();
const TableSource &upazilaSource();
const TableSource &constituencySource();

// A new table from a source. The tables themselves (divisionList() and the
// others) call this once, at their first read.
nlohmann::ordered_json buildTable(const TableSource &source);

// How many tables have been built in this run (a table read twice counts once).
int tablesBuilt();

} // namespace boundary
