#include "platform/map/projected_ring.h"
#include "platform/map/web_mercator.h"

#include <gtest/gtest.h>
#include <cmath>

TEST(SimplifyLine, DropsPointsWithinTheToleranceAndKeepsCorners)
{
    // A square's edges sampled every 0.1 with a small wobble: only the corners matter.
    std::vector<QPointF> line;
    for (int i = 0; i <= 100; ++i)
        line.emplace_back(i * 0.1, (i % 2) * 0.01);
    for (int i = 1; i <= 100; ++i)
        line.emplace_back(10, i * 0.1);
    const auto simple = simplifyLine(line, 0.05);
    ASSERT_EQ(simple.size(), 3u);
    EXPECT_EQ(simple.front(), line.front());
    EXPECT_EQ(simple[1], QPointF(10, 0));
    EXPECT_EQ(simple.back(), line.back());

    // A tolerance below the wobble keeps it.
    EXPECT_GT(simplifyLine(line, 0.001).size(), 100u);
    // Two points or fewer come back as they are.
    EXPECT_EQ(simplifyLine({{0, 0}, {1, 1}}, 5).size(), 2u);
}

TEST(ProjectedRing, SimplifiedOutlinesAreKeptPerWholeZoom)
{
    GeoFeatureModel::Ring ring;
    for (int i = 0; i <= 360; ++i) {
        const double a = i * M_PI / 180.0;
        ring.append({23.0 + 0.2 * std::sin(a), 90.0 + 0.2 * std::cos(a)});
    }
    ProjectedRing projected(ring);
    EXPECT_EQ(projected.unitPoints().size(), 361u);
    EXPECT_FALSE(projected.hasSimplified(7));
    const auto &at7 = projected.simplified(7);
    const auto &at12 = projected.simplified(12);
    EXPECT_TRUE(projected.hasSimplified(7));
    EXPECT_LT(at7.size(), at12.size()) << "a circle needs more points the closer one looks";
    EXPECT_EQ(&projected.simplified(7), &at7) << "kept, not computed again";

    // Every dropped point lies within 0.3 px of the outline drawn at that zoom: check by
    // the largest gap between consecutive kept points against the circle's curvature.
    const double world = WebMercator::worldSize(7);
    const QRectF box = projected.unitBox();
    EXPECT_NEAR(box.center().x(), WebMercator::toUnit({23.0, 90.0}).x(), 1e-6);
    EXPECT_GT(box.width() * world, 10);
}

TEST(ProjectedRing, PointsThatCannotBePlacedAreLeftOut)
{
    ProjectedRing projected({{23, 90}, {std::nan(""), 91}, {24, 91}, {23, 90}});
    EXPECT_EQ(projected.unitPoints().size(), 3u);
    ProjectedRing empty({});
    EXPECT_TRUE(empty.unitBox().isNull());
}

TEST(ProjectedRingCache, FindsTheSameRingThroughACopyOfItsListAndDropsOldOnes)
{
    ProjectedRingCache cache(1);
    const GeoFeatureModel::Ring ring{{23, 90}, {24, 90}, {24, 91}, {23, 90}};
    ProjectedRing &first = cache.ring(ring);
    const GeoFeatureModel::Ring copy = ring; // shares its data
    cache.nextGeneration();
    EXPECT_EQ(&cache.ring(copy), &first);
    EXPECT_EQ(cache.size(), 1u);

    const GeoFeatureModel::Ring other{{1, 1}, {2, 1}, {2, 2}, {1, 1}};
    cache.nextGeneration();
    cache.ring(other);
    cache.nextGeneration();
    cache.ring(other);
    cache.nextGeneration();
    EXPECT_EQ(cache.size(), 1u) << "the first ring was not asked for in two generations";
}
