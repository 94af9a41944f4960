#pragma once

// One polygon of a map's polygon layer: one ring with its fill and border. The ring is
// shared with the feature it came from (implicitly shared list), so the layer can keep
// its projected form across rebuilds.
#include "model/geo_feature_model.h"

#include <QColor>

struct MapPolygon {
    GeoFeatureModel::Ring points;
    QColor fillColor = Qt::transparent;
    QColor borderColor = Qt::transparent;
    double borderWidth = 0;
    bool roundCapsAndJoins = false;
};
