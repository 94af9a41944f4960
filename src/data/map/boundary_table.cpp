/*
 * Expands flat boundary constants into nested GeoJSON-like records. Three cursors, for ring
 * counts, position counts and coordinates, run forward through the whole source and are never
 * reset between records. Each nesting level consumes its share, so records, polygons and rings
 * must be read in exactly the stored order.
 */
#include "data/map/boundary_table.h"

#include <atomic>

namespace boundary {

namespace {

using Json = nlohmann::ordered_json;

// Atomic because different tables may have their first read on different threads.
std::atomic<int> builds{0};

// Advances the caller's cursor by two doubles per position: a ring of 5 positions consumes 10 and
// leaves the cursor at the next ring.
Json ring(const unsigned positions, const double *&coordinate)
{
    Json::array_t out;
    out.reserve(positions);
    for (unsigned i = 0; i < positions; ++i) {
        // Every position is a list of its own, the closing repeat included.
        Json::array_t position;
        position.reserve(2);
        position.emplace_back(coordinate[0]);
        position.emplace_back(coordinate[1]);
        coordinate += 2;
        out.emplace_back(std::move(position));
    }
    // Parentheses matter here: braces would choose the initializer-list constructor and wrap the
    // array in another one.
    return Json(std::move(out));
}

Json polygon(const unsigned rings, const unsigned *&positionsPerRing, const double *&coordinate)
{
    Json::array_t out;
    out.reserve(rings);
    for (unsigned i = 0; i < rings; ++i)
        out.push_back(ring(*positionsPerRing++, coordinate));
    return Json(std::move(out));
}

} // namespace

Json buildTable(const TableSource &source)
{
    // The counts must add up to the lengths of the arrays, since the cursors move by the counts
    // alone.
    const unsigned *ringsPerPolygon = source.ringsPerPolygon;
    const unsigned *positionsPerRing = source.positionsPerRing;
    const double *coordinate = source.coordinates;

    Json::array_t records;
    records.reserve(source.recordCount);
    for (std::size_t n = 0; n < source.recordCount; ++n) {
        const RecordSource &r = source.records[n];
        Json coordinates;
        if (r.multiPolygon) {
            Json::array_t polygons;
            polygons.reserve(r.polygonCount);
            for (unsigned p = 0; p < r.polygonCount; ++p)
                polygons.push_back(polygon(*ringsPerPolygon++, positionsPerRing, coordinate));
            coordinates = Json(std::move(polygons));
        } else {
            // A Polygon consumes one ring count and has one nesting level fewer than a
            // MultiPolygon; polygonCount is not read here.
            coordinates = polygon(*ringsPerPolygon++, positionsPerRing, coordinate);
        }
        Json geometry = Json::object();
        geometry["type"] = r.multiPolygon ? "MultiPolygon" : "Polygon";
        geometry["coordinates"] = std::move(coordinates);

        Json record = Json::object();
        record["id"] = r.id;
        record["code"] = r.code;
        record["name"] = r.name;
        record["type"] = r.type;
        record["parentId"] = r.parentId;
        record["parent"] = r.parent;
        record["geometry"] = std::move(geometry);
        records.push_back(std::move(record));
    }
    // Counted only once all records exist, so a build that throws is not included.
    ++builds;
    return Json(std::move(records));
}

int tablesBuilt()
{
    return builds.load();
}

} // namespace boundary
