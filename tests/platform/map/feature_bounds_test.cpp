/*
 * Checks the boxes put around map features and the hit tests built on them. calculateBounds joins
 * the points of its features into one box and widens it, while RingBox and FeatureBoxes use
 * unwidened boxes to spare the costly ring test. FeatureHitTest keeps such boxes between calls and
 * has to notice when it is asked about other rings. Coordinates are written latitude first.
 */
#include "platform/map/feature_bounds.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

GeoFeatureModel feature(QList<GeoFeatureModel::Ring> rings)
{
    return GeoFeatureModel(QStringLiteral("1"), QStringLiteral("Test"), QStringLiteral("ADM3"), std::nullopt,
                           std::move(rings));
}

// The ring is closed: its fifth point repeats the first.
GeoFeatureModel box(double south, double west, double north, double east)
{
    return feature({{{south, west}, {south, east}, {north, east}, {north, west}, {south, west}}});
}

// The edges go south, west, north, east. The tolerance is there because tenths are not exact in
// binary.
void expectBounds(const LatLngBounds &b, double s, double w, double n, double e)
{
    EXPECT_NEAR(b.southWest.latitude, s, 1e-9);
    EXPECT_NEAR(b.southWest.longitude, w, 1e-9);
    EXPECT_NEAR(b.northEast.latitude, n, 1e-9);
    EXPECT_NEAR(b.northEast.longitude, e, 1e-9);
}

} // namespace

TEST(CalculateBounds, WidensEachAxisByATenthOfItsSpan)
{
    // The latitude span of 1 adds 0.1 at both ends, the longitude span of 2 adds 0.2.
    expectBounds(calculateBounds({box(22.0, 90.0, 23.0, 92.0)}), 21.9, 89.8, 23.1, 92.2);
}

TEST(CalculateBounds, OneBoxAroundDistantFeaturesWidenedByTheJointSpan)
{
    // Joint span: latitude 20–26 (6), longitude 88–92 (4).
    expectBounds(calculateBounds({box(20, 88, 21, 89), box(25, 91, 26, 92)}), 19.4, 87.6, 26.6, 92.4);
}

TEST(CalculateBounds, EveryRingCountsHolesIncluded)
{
    // The second ring alone reaches 24 and 95, so the spans are 2 and 5 and the margins 0.2 and
    // 0.5. Leaving holes out would end the box near 23.1 and 91.1.
    const auto f = feature({{{22, 90}, {23, 90}, {23, 91}, {22, 90}}, {{24, 95}, {24, 95}}});
    expectBounds(calculateBounds({f}), 21.8, 89.5, 24.2, 95.5);
}

TEST(CalculateBounds, NotANumberLeavesItsOwnAxisAlone)
{
    // The point's longitude of 80 still counts although its latitude is not a number: the
    // longitude span is 12, which gives 78.8 to 93.2.
    const auto latNan = feature({{{22, 90}, {23, 92}, {notANumber, 80}}});
    expectBounds(calculateBounds({latNan}), 21.9, 78.8, 23.1, 93.2);
    const auto lngNan = feature({{{22, 90}, {23, 92}, {30, notANumber}}});
    expectBounds(calculateBounds({lngNan}), 21.2, 89.8, 30.8, 92.2);
}

TEST(CalculateBounds, CoincidentPointsGiveAZeroSizeBox)
{
    // A tenth of a zero span is zero, so the box stays a single point, yet it is finite and
    // differs from the result for no points.
    const auto b = calculateBounds({feature({{{22.5, 90.5}, {22.5, 90.5}}})});
    expectBounds(b, 22.5, 90.5, 22.5, 90.5);
    EXPECT_TRUE(b.isFinite());
}

TEST(CalculateBounds, NoPointGivesBoundsThatAreNotFinite)
{
    EXPECT_FALSE(calculateBounds({}).isFinite());
    EXPECT_FALSE(calculateBounds({feature({{}})}).isFinite());
}

TEST(FeatureBoxes, FirstContainingTestsOnlyRingsWhoseBoxMayHoldThePoint)
{
    const QList<GeoFeatureModel> features = {box(20, 88, 21, 89), box(22, 90, 23, 91), box(22.5, 90.5, 24, 92)};
    const FeatureBoxes boxes(features);
    int ringTests = 0;
    // It accepts whatever ring it is given, so the boxes alone decide the result and the counter
    // shows how many rings they let through.
    auto anyRing = [&](const LatLng &, const GeoFeatureModel::Ring &) {
        ++ringTests;
        return true;
    };
    EXPECT_EQ(boxes.firstContaining(features, {22.7, 90.7}, anyRing), 1); // earlier of two
    EXPECT_EQ(ringTests, 1);
    ringTests = 0;
    EXPECT_EQ(boxes.firstContaining(features, {23.5, 91.5}, anyRing), 2);
    EXPECT_EQ(ringTests, 1);
    ringTests = 0;
    EXPECT_EQ(boxes.firstContaining(features, {0, 0}, anyRing), -1);
    EXPECT_EQ(ringTests, 0);
}

TEST(FeatureBoxes, EdgesCountAndARingWithNotANumberIsAlwaysTested)
{
    EXPECT_TRUE(RingBox::of({{22, 90}, {23, 91}}).mayContain({23, 91}));
    EXPECT_FALSE(RingBox::of({}).mayContain({0, 0}));
    // Box edges cannot be relied on when a coordinate is not a number, so the ring is marked
    // unbounded and left to the exact test, even for a point far away.
    const RingBox odd = RingBox::of({{22, 90}, {notANumber, 91}, {23, 90.5}});
    EXPECT_TRUE(odd.unbounded);
    EXPECT_TRUE(odd.mayContain({50, 50}));
}

TEST(FeatureHitTest, AskedAboutOtherRingsItMakesTheirBoxesAgain)
{
    FeatureHitTest hits(RingRule::halfOpen);
    const QList<GeoFeatureModel> first = {box(20, 88, 21, 89), box(22, 90, 23, 91)};
    const QList<GeoFeatureModel> moved = {box(20, 88, 21, 89), box(24, 92, 25, 93)};
    EXPECT_EQ(hits.indexAt(first, {22.5, 90.5}), 1);
    // Same length, other rings: the boxes of the first list would rule the new square out.
    EXPECT_EQ(hits.indexAt(moved, {24.5, 92.5}), 1);
    EXPECT_EQ(hits.indexAt(moved, {22.5, 90.5}), -1);
    EXPECT_EQ(hits.indexAt({}, {24.5, 92.5}), -1);
    // Going back to the first list must work as well, after both the moved and the empty one.
    EXPECT_EQ(hits.indexAt(first, {20.5, 88.5}), 0);
}

TEST(FeatureHitTest, UnderTheNudgedRuleAPointWestOfTheRingIsStillTested)
{
    // Under the nudged rule the point west of this ring counts as inside: the edge from
    // (0, 5) is judged 0.00001° north of the point, the edge from (-1, 10) at its latitude.
    const GeoFeatureModel sliver = feature({{{0, 5}, {0.000005, 10}, {-1, 10}}});
    const LatLng west{0, 0};
    EXPECT_TRUE(isPointInPolygon(west, sliver.polygons().first(), RingRule::nudgedNorth));
    EXPECT_FALSE(isPointInPolygon(west, sliver.polygons().first(), RingRule::halfOpen));
    // The point's longitude is 0 and the ring's box starts at 5, so a plain box check would reject
    // what the nudged rule accepts. The shortcut must not change the answer of the exact test.
    EXPECT_EQ(FeatureHitTest(RingRule::nudgedNorth).indexAt({sliver}, west), 0);
    EXPECT_EQ(FeatureHitTest(RingRule::halfOpen).indexAt({sliver}, west), -1);
}
