/*
 * Checks how a geographic feature is written as JSON, above all the swap from latitude-first
 * points to longitude-first pairs and the difference between an absent and an empty parent name.
 */
#include "model/geo_feature_model.h"

#include <gtest/gtest.h>

using Json = nlohmann::ordered_json;

TEST(GeoFeatureModel, ToJsonWritesPointsBackAsLongitudeLatitude)
{
    // The point is latitude 23.7, longitude 90.4 and must be written as [90.4,23.7]. The last
    // check shows that the stored point keeps its own order.
    const GeoFeatureModel feature(QStringLiteral("7"), QStringLiteral("Dinajpur-02"), QStringLiteral("CONSTITUENCY"),
                                  std::nullopt, {{LatLng{23.7, 90.4}}});
    const Json json = feature.toJson();
    EXPECT_EQ(json.dump(), R"({"id":"7","name":"Dinajpur-02","adminLevel":"CONSTITUENCY","parentName":null,)"
                           R"("polygons":[[[90.4,23.7]]]})");
    EXPECT_EQ(feature.polygons().front().front(), (LatLng{23.7, 90.4}));
}

TEST(GeoFeatureModel, ToJsonKeepsRingsAndAPresentParent)
{
    // The first ring ends on its starting point, and that repeated point must be written too.
    const GeoFeatureModel feature(QStringLiteral("12"), QStringLiteral("Dhaka"), QStringLiteral("ADM2"),
                                  QStringLiteral("Dhaka"),
                                  {{LatLng{23.5, 90.0}, LatLng{24.0, 90.5}, LatLng{23.5, 90.0}}, {LatLng{1, 2}}});
    const Json json = feature.toJson();
    EXPECT_EQ(json["parentName"], "Dhaka");
    EXPECT_EQ(json["polygons"], Json::parse("[[[90.0,23.5],[90.5,24.0],[90.0,23.5]],[[2.0,1.0]]]"));

    // A null QString inside the optional still counts as present, so it is written as "" and not
    // as null.
    const GeoFeatureModel emptyParent(QStringLiteral("1"), QStringLiteral("Panchagarh-01"),
                                      QStringLiteral("CONSTITUENCY"), QString(), {});
    EXPECT_EQ(emptyParent.toJson()["parentName"], "");
    EXPECT_EQ(emptyParent.toJson()["polygons"], Json::array());
}

TEST(GeoFeatureModel, EmptyFeature)
{
    const GeoFeatureModel none;
    EXPECT_EQ(none.toJson().dump(), R"({"id":"","name":"","adminLevel":"","parentName":null,"polygons":[]})");
}
