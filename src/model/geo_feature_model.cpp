/*
 * Builds a boundary feature from values moved into it and writes it out as JSON, turning each
 * stored point back to the longitude-first order of the boundary data.
 */
#include "model/geo_feature_model.h"

#include <utility>

GeoFeatureModel::GeoFeatureModel(QString id, QString name, QString adminLevel, std::optional<QString> parentName,
                                 QList<Ring> polygons)
    : m_id(std::move(id)),
      m_name(std::move(name)),
      m_adminLevel(std::move(adminLevel)),
      m_parentName(std::move(parentName)),
      m_polygons(std::move(polygons))
{
}

nlohmann::ordered_json GeoFeatureModel::toJson() const
{
    using Json = nlohmann::ordered_json;
    Json rings = Json::array();
    for (const Ring &ring : m_polygons) {
        Json points = Json::array();
        for (const LatLng &p : ring)
            points.push_back(Json::array({p.longitude, p.latitude}));
        rings.push_back(std::move(points));
    }
    Json out = Json::object();
    out["id"] = m_id.toStdString();
    out["name"] = m_name.toStdString();
    out["adminLevel"] = m_adminLevel.toStdString();
    // Both branches are wrapped in Json because the conditional operator needs one common type; an
    // absent parent writes null, an empty one "".
    out["parentName"] = m_parentName ? Json(m_parentName->toStdString()) : Json(nullptr);
    out["polygons"] = std::move(rings);
    return out;
}
