#pragma once

#include "model/geo_feature_model.h"

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>

// Turns the built-in boundary tables into polygon features for the maps.
// Every call parses its table again and returns new features that belong to
// the caller; only the tables are built once (at the first call that reads
// them) and shared. Everything runs synchronously on the calling thread.
//
// A malformed record makes the whole call throw JsonError and return nothing;
// the built-in tables hold none (the build checks them).
class MapDataLoader
{
public:
    MapDataLoader() = delete;

    // 8 divisions, level "ADM1", parent "Bangladesh".
    static QList<GeoFeatureModel> loadDivisions();
    // 64 districts, level "ADM2", parent the division's name.
    static QList<GeoFeatureModel> loadDistricts();
    // 544 upazilas, level "ADM3", parent the district's name.
    static QList<GeoFeatureModel> loadUpazilas();
    // 300 seats, level "CONSTITUENCY", ids "1" to "300", parent empty text.
    static QList<GeoFeatureModel> loadConstituencies();

private:
    friend class MapDataLoaderTest;

    // One feature per record, in the records' order, each with adminLevel. Reads only
    // "id", "name", "parent" and "geometry" of a record.
    static QList<GeoFeatureModel> _parseMapData(const nlohmann::ordered_json &records, const QString &adminLevel);
    // [longitude, latitude] positions to points, one per position, closing one included.
    static GeoFeatureModel::Ring _latLngRing(const nlohmann::ordered_json &ring);
};
