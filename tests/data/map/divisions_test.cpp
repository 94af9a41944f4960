/*
 * Compares the division table with expected figures kept here. The first test walks the table and
 * divisionRows in step, so both need the same order, and counts districts by joining the district
 * table on the division's name. The second looks inside the geometry at ring counts, ring sizes
 * and areas, and the third adds up the whole table. The figures hang together: a change to one
 * division's geometry also touches its row, the totals and, for a MultiPolygon, the listed ring
 * sizes.
 */
#include "boundary_test_support.h"
#include "data/map/districts.h"
#include "data/map/divisions.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace boundary_test;

namespace {

// The box edges are degrees rounded to six decimals. The district count has no field in the
// division record and is checked against the district table.
struct DivisionRow {
    int id;
    const char *code;
    const char *name;
    const char *type;
    std::size_t polygons;
    std::size_t positions;
    double west, east, south, north;
    int districts;
};

const DivisionRow divisionRows[] = {
    {0, "BD10", "Barisal", "MultiPolygon", 16, 184, 89.857821, 91.000914, 21.797730, 23.069900, 6},
    {1, "BD20", "Chittagong", "MultiPolygon", 11, 251, 90.538686, 92.680257, 20.782257, 24.265199, 11},
    {2, "BD30", "Dhaka", "Polygon", 1, 140, 89.298754, 91.241205, 22.856494, 24.787874, 13},
    {3, "BD40", "Khulna", "MultiPolygon", 28, 390, 88.572761, 89.958052, 21.695941, 24.193875, 10},
    {4, "BD45", "Mymensingh", "Polygon", 1, 84, 89.647835, 91.240877, 24.245749, 25.426468, 4},
    {5, "BD50", "Rajshahi", "Polygon", 1, 91, 88.008628, 89.819843, 23.808109, 25.269782, 8},
    {6, "BD55", "Rangpur", "Polygon", 1, 117, 88.085783, 89.882416, 25.040400, 26.633261, 8},
    {7, "BD60", "Sylhet", "Polygon", 1, 85, 90.929589, 92.491909, 23.983299, 25.201136, 4},
};

// 21.7977304 becomes 21.797730. Dividing the rounded whole number by 1e6 gives the same double as
// the six-decimal literal, so further digits in the data don't upset the comparison.
double round6(double v)
{
    return std::round(v * 1e6) / 1e6;
}

} // namespace

TEST(DivisionList, RecordsMatchTheTableRowByRow)
{
    const Json &table = divisionList();
    // Has to stop the test: the loop reads divisionRows at the table's index, and a longer table
    // would run past its end.
    ASSERT_EQ(table.size(), std::size(divisionRows));
    std::map<std::string, int> districtsPerDivision;
    for (const Json &d : districtList())
        ++districtsPerDivision[d["parent"].get<std::string>()];
    for (std::size_t i = 0; i < table.size(); ++i) {
        const DivisionRow &row = divisionRows[i];
        const Json &r = table[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(r["id"], row.id);
        EXPECT_EQ(r["code"], row.code);
        EXPECT_EQ(r["name"], row.name);
        EXPECT_EQ(r["parentId"], "BD");
        EXPECT_EQ(r["parent"], "Bangladesh");
        EXPECT_EQ(r["geometry"]["type"], row.type);
        EXPECT_EQ(polygons(r).size(), row.polygons);
        EXPECT_EQ(positions(r), row.positions);
        const Extent e = extent(r);
        EXPECT_DOUBLE_EQ(round6(e.west), row.west);
        EXPECT_DOUBLE_EQ(round6(e.east), row.east);
        EXPECT_DOUBLE_EQ(round6(e.south), row.south);
        EXPECT_DOUBLE_EQ(round6(e.north), row.north);
        EXPECT_EQ(districtsPerDivision[row.name], row.districts);
    }
}

TEST(DivisionList, EveryPolygonIsOneRingAndTheMainBodyComesLast)
{
    // Ring sizes in stored order. They add up to the positions in divisionRows, 251 for
    // Chittagong, 182 of them in its last ring.
    const std::map<std::string, std::vector<std::size_t>> multiPolygons{
        {"Barisal", {5, 6, 7, 12, 11, 8, 5, 8, 4, 5, 4, 25, 10, 5, 7, 62}},
        {"Chittagong", {7, 6, 6, 12, 4, 5, 10, 7, 7, 5, 182}},
        {"Khulna", {5, 5, 6, 9, 4, 6, 11, 6, 9, 8, 11, 12, 10, 9, 6, 5, 14, 21, 7, 14, 13, 9, 17, 12, 5, 11, 5, 140}},
    };
    for (const Json &r : divisionList()) {
        std::vector<std::size_t> sizes;
        double largest = 0;
        std::size_t largestAt = 0;
        const auto ps = polygons(r);
        for (std::size_t i = 0; i < ps.size(); ++i) {
            ASSERT_EQ(ps[i]->size(), 1u) << r["name"];
            sizes.push_back((*ps[i])[0].size());
            // The sign of the area depends on which way the ring runs, so it is dropped before
            // comparing.
            if (std::abs(signedArea((*ps[i])[0])) > largest) {
                largest = std::abs(signedArea((*ps[i])[0]));
                largestAt = i;
            }
        }
        EXPECT_EQ(largestAt, ps.size() - 1) << r["name"];
        const auto it = multiPolygons.find(r["name"].get<std::string>());
        if (it != multiPolygons.end()) {
            EXPECT_EQ(sizes, it->second) << r["name"];
        }
    }
}

TEST(DivisionList, TotalsAndSharedBorders)
{
    std::size_t polygonCount = 0, positionCount = 0;
    std::set<std::pair<double, double>> distinct;
    for (const Json &r : divisionList()) {
        polygonCount += polygons(r).size();
        positionCount += positions(r);
        for (const Json *ring : rings(r))
            for (const Json &p : *ring)
                distinct.emplace(p[0].get<double>(), p[1].get<double>());
    }
    // 16 + 11 + 28 from the three MultiPolygon divisions and one from each of the other five.
    EXPECT_EQ(polygonCount, 60u);
    EXPECT_EQ(positionCount, 1342u);
    // Neighbouring divisions share their border positions exactly.
    EXPECT_EQ(distinct.size(), 1076u);
}
