/*
 * Converts JSON boundary records into map features. The four public loaders each pair one table
 * with a level label and hand both to _parseMapData, which checks a record, gathers its rings
 * through _latLngRing and appends a feature. Errors travel as JsonError, thrown by fail; those
 * about coordinates are caught on the way up so that the record's position can be put in front of
 * them. The first bad record ends the call, and the features gathered so far are dropped.
 */
#include "service/loader/map_data_loader.h"

#include "data/map/constituencies.h"
#include "data/map/districts.h"
#include "data/map/divisions.h"
#include "data/map/upazilas.h"
#include "model/json_read.h"

#include <string>

namespace {

using Json = nlohmann::ordered_json;

[[noreturn]] void fail(const std::string &what)
{
    throw JsonError(what);
}

// The record's "id" in text form: an integer as its decimal digits, a text unchanged.
QString idText(const Json &record)
{
    // A missing id and a null one both give a null QString, not an error.
    const auto it = record.find("id");
    if (it == record.end() || it->is_null())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    // Any other JSON type is accepted too and comes out as its JSON text.
    return QString::fromStdString(it->dump());
}

} // namespace

QList<GeoFeatureModel> MapDataLoader::loadDivisions()
{
    return _parseMapData(divisionList(), QStringLiteral("ADM1"));
}

QList<GeoFeatureModel> MapDataLoader::loadDistricts()
{
    return _parseMapData(districtList(), QStringLiteral("ADM2"));
}

QList<GeoFeatureModel> MapDataLoader::loadUpazilas()
{
    return _parseMapData(upazilaList(), QStringLiteral("ADM3"));
}

QList<GeoFeatureModel> MapDataLoader::loadConstituencies()
{
    return _parseMapData(constituencyList(), QStringLiteral("CONSTITUENCY"));
}

QList<GeoFeatureModel> MapDataLoader::_parseMapData(const Json &records, const QString &adminLevel)
{
    if (!records.is_array())
        fail("boundary table is not a list of records");
    QList<GeoFeatureModel> features;
    features.reserve(qsizetype(records.size()));
    std::size_t index = 0;
    for (const Json &record : records) {
        // Built before the checks so that each message can name the record. Counting starts at 0,
        // so the third record reports "boundary record 2: ".
        const std::string where = "boundary record " + std::to_string(index++) + ": ";
        if (!record.is_object())
            fail(where + "not a map");

        const auto geometry = record.find("geometry");
        if (geometry == record.end() || !geometry->is_object())
            fail(where + "\"geometry\" must be a map");
        const auto name = record.find("name");
        if (name == record.end() || !name->is_string())
            fail(where + "\"name\" must be a text");
        // Stays empty for a missing or null parent, which keeps "no parent" distinct from a parent
        // that is an empty text.
        std::optional<QString> parent;
        if (const auto it = record.find("parent"); it != record.end() && !it->is_null()) {
            if (!it->is_string())
                fail(where + "\"parent\" must be a text");
            parent = QString::fromStdString(it->get<std::string>());
        }
        const QString id = idText(record);

        QList<GeoFeatureModel::Ring> rings;
        const auto type = geometry->find("type");
        // Comparing a JSON value of another type with a text is simply false, so a "type" that is
        // a number, say, throws nothing here.
        const bool polygon = type != geometry->end() && *type == "Polygon";
        const bool multiPolygon = type != geometry->end() && *type == "MultiPolygon";
        // Any other geometry gives a feature without rings; its coordinates are not looked at.
        if (polygon || multiPolygon) {
            const auto coordinates = geometry->find("coordinates");
            if (coordinates == geometry->end() || !coordinates->is_array())
                fail(where + "\"coordinates\" must be a list");
            try {
                // A Polygon holds one list of rings, a MultiPolygon a list of such lists, which is
                // flattened: parts with 1 and 2 rings give 3 rings in order, with no mark of where
                // a part ends.
                if (polygon) {
                    rings.reserve(qsizetype(coordinates->size()));
                    for (const Json &ring : *coordinates)
                        rings.append(_latLngRing(ring));
                } else {
                    for (const Json &part : *coordinates) {
                        if (!part.is_array())
                            fail("a polygon must be a list of rings");
                        for (const Json &ring : part)
                            rings.append(_latLngRing(ring));
                    }
                }
            } catch (const JsonError &e) {
                // The ring checks do not know which record they are in, so the prefix is added
                // here, as in "boundary record 2: a latitude must be a number".
                fail(where + e.what());
            }
        }
        features.append(GeoFeatureModel(id, QString::fromStdString(name->get<std::string>()), adminLevel,
                                        std::move(parent), std::move(rings)));
    }
    return features;
}

GeoFeatureModel::Ring MapDataLoader::_latLngRing(const Json &ring)
{
    if (!ring.is_array())
        fail("a ring must be a list of positions");
    GeoFeatureModel::Ring points;
    points.reserve(qsizetype(ring.size()));
    for (const Json &position : ring) {
        if (!position.is_array())
            fail("a position must be a list");
        // Must come before the element accesses below: indexing a const JSON array past its end is
        // undefined behaviour, not an exception. Further elements, such as an altitude, are
        // ignored.
        if (position.size() < 2)
            fail("a position needs a longitude and a latitude");
        // Latitude (element 1) is read before longitude (element 0).
        const Json &latitude = position[1];
        if (!latitude.is_number())
            fail("a latitude must be a number");
        const Json &longitude = position[0];
        if (!longitude.is_number())
            fail("a longitude must be a number");
        // Swaps the order: the position [90.4, 23.8] becomes LatLng{23.8, 90.4}. Whole numbers
        // pass the checks too and are converted to double.
        points.append(LatLng{latitude.get<double>(), longitude.get<double>()});
    }
    return points;
}
