#pragma once

#include "model/lat_lng.h"

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// One boundary feature as the maps draw, hit-test and label it: a division
// ("ADM1"), district ("ADM2"), upazila ("ADM3") or parliamentary seat
// ("CONSTITUENCY"). Set once by the constructor and never changed.
//
// polygons holds every ring of the boundary in document order, each with its
// closing point (last == first). Outer rings and holes are alike: nothing tells
// which ring is a hole or which rings formed one polygon.
class GeoFeatureModel
{
public:
    using Ring = QList<LatLng>;

    // The empty feature: no id, name or level, no parent, no rings.
    GeoFeatureModel() = default;
    GeoFeatureModel(QString id, QString name, QString adminLevel, std::optional<QString> parentName,
                    QList<Ring> polygons);

    const QString &id() const { return m_id; }
    const QString &name() const { return m_name; }
    const QString &adminLevel() const { return m_adminLevel; }
    // The enclosing area's name; absent when the record had none (seats give empty text).
    const std::optional<QString> &parentName() const { return m_parentName; }
    const QList<Ring> &polygons() const { return m_polygons; }

    // {"id", "name", "adminLevel", "parentName" (null when absent), "polygons"}, the
    // points written back as [longitude, latitude].
    nlohmann::ordered_json toJson() const;

private:
    QString m_id;
    QString m_name;
    QString m_adminLevel;
    std::optional<QString> m_parentName;
    QList<Ring> m_polygons;
};
