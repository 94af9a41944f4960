/*
 * Pins the district table to known values and to its links with the division table. A hand-kept
 * row for each district gives the expected codes, names, parents, counts and bounds, and the
 * records are compared with these rows by index. The other tests check what single rows can't
 * show: sort order, unique codes, agreement with the divisions, and totals over the whole
 * geometry. Several numbers depend on the exact detail of the outlines, so simplifying or
 * replacing the geometry means updating the rows and the totals together.
 */
#include "boundary_test_support.h"
#include "data/map/districts.h"
#include "data/map/divisions.h"
#include "service/local_function.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace boundary_test;

namespace {

// The expected content of one record, in the order of its checks. The geometry is reduced to
// counts and bounds, which reveal a lost part or a shifted outline without repeating the
// coordinates.
struct DistrictRow {
    int id;
    const char *code;
    const char *name;
    const char *parentId;
    const char *parent;
    // The kind of the geometry, not the record's own "type" key, which is the same word for the
    // whole table.
    const char *type;
    std::size_t polygons;
    // Counts the closing position of a ring too, so a triangle adds 4 and not 3.
    std::size_t positions;
    // Bounds rounded outward to three decimals.
    double west, east, south, north;
};

// Must stay in the order of the table, since row i is compared with record i. The ids equal the
// indexes, so a district inserted in the middle would renumber those after it.
const DistrictRow districtRows[] = {
    {0, "BD4001", "Bagerhat", "BD40", "Khulna", "MultiPolygon", 15, 482, 89.530, 89.965, 21.713, 22.984},
    {1, "BD2003", "Bandarban", "BD20", "Chittagong", "Polygon", 1, 199, 92.060, 92.681, 21.184, 22.356},
    {2, "BD1004", "Barguna", "BD10", "Barisal", "MultiPolygon", 2, 173, 89.889, 90.366, 21.860, 22.486},
    {3, "BD1006", "Barisal", "BD10", "Barisal", "MultiPolygon", 17, 291, 90.018, 90.689, 22.453, 23.070},
    {4, "BD1009", "Bhola", "BD10", "Barisal", "MultiPolygon", 37, 360, 90.525, 91.024, 21.855, 22.845},
    {5, "BD5010", "Bogra", "BD50", "Rajshahi", "Polygon", 1, 158, 88.963, 89.731, 24.544, 25.123},
    {6, "BD2012", "Brahamanbaria", "BD20", "Chittagong", "Polygon", 1, 143, 90.722, 91.329, 23.646, 24.267},
    {7, "BD2013", "Chandpur", "BD20", "Chittagong", "MultiPolygon", 7, 141, 90.538, 91.029, 22.984, 23.503},
    {8, "BD2015", "Chittagong", "BD20", "Chittagong", "MultiPolygon", 7, 271, 91.311, 92.213, 21.858, 22.989},
    {9, "BD4018", "Chuadanga", "BD40", "Khulna", "Polygon", 1, 90, 88.638, 89.018, 23.370, 23.840},
    {10, "BD2019", "Comilla", "BD20", "Chittagong", "Polygon", 1, 144, 90.629, 91.372, 23.047, 23.796},
    {11, "BD2022", "Cox's Bazar", "BD20", "Chittagong", "MultiPolygon", 3, 192, 91.829, 92.343, 20.746, 21.925},
    {12, "BD3026", "Dhaka", "BD30", "Dhaka", "Polygon", 1, 132, 90.007, 90.502, 23.522, 24.041},
    {13, "BD5527", "Dinajpur", "BD55", "Rangpur", "Polygon", 1, 185, 88.383, 89.300, 25.222, 26.059},
    {14, "BD3029", "Faridpur", "BD30", "Dhaka", "Polygon", 1, 136, 89.489, 90.183, 23.210, 23.722},
    {15, "BD2030", "Feni", "BD20", "Chittagong", "MultiPolygon", 4, 125, 91.247, 91.577, 22.757, 23.286},
    {16, "BD5532", "Gaibandha", "BD55", "Rangpur", "Polygon", 1, 123, 89.183, 89.757, 25.037, 25.649},
    {17, "BD3033", "Gazipur", "BD30", "Dhaka", "Polygon", 1, 106, 90.146, 90.700, 23.846, 24.340},
    {18, "BD3035", "Gopalganj", "BD30", "Dhaka", "Polygon", 1, 121, 89.672, 90.137, 22.853, 23.358},
    {19, "BD6036", "Habiganj", "BD60", "Sylhet", "Polygon", 1, 157, 91.152, 91.668, 23.975, 24.696},
    {20, "BD4539", "Jamalpur", "BD45", "Mymensingh", "Polygon", 1, 150, 89.640, 90.196, 24.566, 25.429},
    {21, "BD4041", "Jessore", "BD40", "Khulna", "Polygon", 1, 176, 88.854, 89.563, 22.795, 23.374},
    {22, "BD1042", "Jhalokati", "BD10", "Barisal", "Polygon", 1, 82, 90.019, 90.384, 22.336, 22.787},
    {23, "BD4044", "Jhenaidah", "BD40", "Khulna", "Polygon", 1, 147, 88.696, 89.376, 23.218, 23.771},
    {24, "BD5038", "Joypurhat", "BD50", "Rajshahi", "Polygon", 1, 93, 88.921, 89.281, 24.856, 25.277},
    {25, "BD2046", "Khagrachhari", "BD20", "Chittagong", "Polygon", 1, 136, 91.713, 92.182, 22.688, 23.735},
    {26, "BD4047", "Khulna", "BD40", "Khulna", "MultiPolygon", 16, 475, 89.234, 89.752, 21.696, 23.010},
    {27, "BD3048", "Kishoreganj", "BD30", "Dhaka", "Polygon", 1, 155, 90.574, 91.255, 24.030, 24.643},
    {28, "BD5549", "Kurigram", "BD55", "Rangpur", "MultiPolygon", 2, 175, 89.459, 89.888, 25.373, 26.231},
    {29, "BD4050", "Kushtia", "BD40", "Khulna", "Polygon", 1, 134, 88.697, 89.361, 23.692, 24.194},
    {30, "BD2051", "Lakshmipur", "BD20", "Chittagong", "MultiPolygon", 6, 114, 90.643, 91.018, 22.497, 23.174},
    {31, "BD5552", "Lalmonirhat", "BD55", "Rangpur", "MultiPolygon", 4, 163, 88.911, 89.561, 25.786, 26.455},
    {32, "BD3054", "Madaripur", "BD30", "Dhaka", "Polygon", 1, 114, 89.936, 90.354, 22.966, 23.499},
    {33, "BD4055", "Magura", "BD40", "Khulna", "Polygon", 1, 80, 89.245, 89.622, 23.257, 23.682},
    {34, "BD3056", "Manikganj", "BD30", "Dhaka", "Polygon", 1, 102, 89.684, 90.255, 23.634, 24.036},
    {35, "BD6058", "Maulvibazar", "BD60", "Sylhet", "Polygon", 1, 150, 91.602, 92.296, 24.136, 24.837},
    {36, "BD4057", "Meherpur", "BD40", "Khulna", "Polygon", 1, 71, 88.558, 88.883, 23.602, 23.977},
    {37, "BD3059", "Munshiganj", "BD30", "Dhaka", "Polygon", 1, 75, 90.158, 90.712, 23.379, 23.674},
    {38, "BD4561", "Mymensingh", "BD45", "Mymensingh", "Polygon", 1, 209, 90.075, 90.820, 24.245, 25.199},
    {39, "BD5064", "Naogaon", "BD50", "Rajshahi", "Polygon", 1, 204, 88.395, 89.151, 24.533, 25.212},
    {40, "BD4065", "Narail", "BD40", "Khulna", "Polygon", 1, 102, 89.378, 89.807, 22.941, 23.322},
    {41, "BD3067", "Narayanganj", "BD30", "Dhaka", "Polygon", 1, 75, 90.428, 90.742, 23.534, 23.895},
    {42, "BD3068", "Narsingdi", "BD30", "Dhaka", "Polygon", 1, 99, 90.560, 90.986, 23.762, 24.252},
    {43, "BD5069", "Natore", "BD50", "Rajshahi", "Polygon", 1, 133, 88.846, 89.340, 24.101, 24.686},
    {44, "BD5070", "Nawabganj", "BD50", "Rajshahi", "Polygon", 1, 128, 88.008, 88.510, 24.416, 24.967},
    {45, "BD4572", "Netrakona", "BD45", "Mymensingh", "Polygon", 1, 183, 90.494, 91.242, 24.575, 25.189},
    {46, "BD5573", "Nilphamari", "BD55", "Rangpur", "Polygon", 1, 106, 88.734, 89.142, 25.734, 26.311},
    {47, "BD2075", "Noakhali", "BD20", "Chittagong", "MultiPolygon", 16, 271, 90.886, 91.425, 22.025, 23.134},
    {48, "BD5076", "Pabna", "BD50", "Rajshahi", "Polygon", 1, 116, 88.998, 89.733, 23.808, 24.354},
    {49, "BD5577", "Panchagarh", "BD55", "Rangpur", "Polygon", 1, 137, 88.321, 88.798, 26.007, 26.634},
    {50, "BD1078", "Patuakhali", "BD10", "Barisal", "MultiPolygon", 22, 346, 90.082, 90.663, 21.797, 22.593},
    {51, "BD1079", "Pirojpur", "BD10", "Barisal", "MultiPolygon", 2, 133, 89.857, 90.184, 22.158, 22.872},
    {52, "BD3082", "Rajbari", "BD30", "Dhaka", "Polygon", 1, 85, 89.298, 89.865, 23.570, 23.911},
    {53, "BD5081", "Rajshahi", "BD50", "Rajshahi", "Polygon", 1, 138, 88.291, 88.964, 24.111, 24.719},
    {54, "BD2084", "Rangamati", "BD20", "Chittagong", "Polygon", 1, 237, 91.925, 92.632, 21.851, 23.740},
    {55, "BD5585", "Rangpur", "BD55", "Rangpur", "Polygon", 1, 125, 88.930, 89.536, 25.299, 25.965},
    {56, "BD4087", "Satkhira", "BD40", "Khulna", "MultiPolygon", 11, 444, 88.898, 89.360, 21.652, 22.947},
    {57, "BD3086", "Shariatpur", "BD30", "Dhaka", "MultiPolygon", 2, 84, 90.221, 90.608, 23.007, 23.452},
    {58, "BD4589", "Sherpur", "BD45", "Mymensingh", "Polygon", 1, 78, 89.879, 90.287, 24.881, 25.304},
    {59, "BD5088", "Sirajganj", "BD50", "Rajshahi", "Polygon", 1, 141, 89.247, 89.825, 24.013, 24.784},
    {60, "BD6090", "Sunamganj", "BD60", "Sylhet", "Polygon", 1, 182, 90.929, 91.734, 24.568, 25.208},
    {61, "BD6091", "Sylhet", "BD60", "Sylhet", "Polygon", 1, 164, 91.637, 92.497, 24.593, 25.188},
    {62, "BD3093", "Tangail", "BD30", "Dhaka", "Polygon", 1, 150, 89.742, 90.301, 23.965, 24.788},
    {63, "BD5594", "Thakurgaon", "BD55", "Rangpur", "Polygon", 1, 118, 88.085, 88.646, 25.669, 26.205},
};

} // namespace

TEST(DistrictList, RecordsMatchTheTableRowByRow)
{
    const Json &table = districtList();
    // Fatal, because the loop runs over the table and would read past the end of the rows if the
    // table were longer.
    ASSERT_EQ(table.size(), std::size(districtRows));
    for (std::size_t i = 0; i < table.size(); ++i) {
        const DistrictRow &row = districtRows[i];
        const Json &r = table[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(r["id"], row.id);
        EXPECT_EQ(r["code"], row.code);
        EXPECT_EQ(r["name"], row.name);
        EXPECT_EQ(r["parentId"], row.parentId);
        EXPECT_EQ(r["parent"], row.parent);
        EXPECT_EQ(r["geometry"]["type"], row.type);
        EXPECT_EQ(polygons(r).size(), row.polygons);
        EXPECT_EQ(positions(r), row.positions);
        const Extent e = extent(r);
        // West and south go down and east and north go up, so the rounded box still encloses the
        // outline. A west edge of 89.5304 becomes floor(89530.4) / 1000 = 89.530, and an east edge
        // of 89.9646 becomes ceil(89964.6) / 1000 = 89.965. The tolerance only absorbs
        // floating-point error.
        EXPECT_NEAR(std::floor(e.west * 1000) / 1000, row.west, 1e-9);
        EXPECT_NEAR(std::ceil(e.east * 1000) / 1000, row.east, 1e-9);
        EXPECT_NEAR(std::floor(e.south * 1000) / 1000, row.south, 1e-9);
        EXPECT_NEAR(std::ceil(e.north * 1000) / 1000, row.north, 1e-9);
    }
}

TEST(DistrictList, SortedByNameWithUniqueNamesAndCodes)
{
    const Json &table = districtList();
    std::set<std::string> names, districtDigits;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::string name = table[i]["name"], code = table[i]["code"];
        names.insert(name);
        // The last two digits, "01" in "BD4001", identify a district across the whole country and
        // not just within its division. That is why they are collected without the division's
        // part.
        districtDigits.insert(code.substr(4));
        ASSERT_EQ(code.size(), 6u);
        if (i > 0) {
            // Compares bytes, so upper case sorts before lower case and the order follows no
            // locale. Being strict, it also rejects two equal neighbours. The first record has no
            // predecessor and is skipped.
            EXPECT_LT(table[i - 1]["name"].get<std::string>(), name);
        }
        // The names pass through the area-name normalisation unchanged, so the
        // overview map's second match cannot merge two of them.
        EXPECT_EQ(normalizeAreaName(QString::fromStdString(name)).toStdString(), name);
    }
    EXPECT_EQ(names.size(), 64u);
    // The digits alone must give 64 different values. Two districts of different divisions ending
    // in the same pair would have different full codes and still fail here.
    EXPECT_EQ(districtDigits.size(), 64u);
}

TEST(DistrictList, EveryDistrictBelongsToExactlyOneDivision)
{
    // Keyed by name because a district gives its parent twice, as a name and as a code, and the
    // two must lead to the same division.
    std::map<std::string, std::string> divisionCodeByName;
    for (const Json &d : divisionList())
        divisionCodeByName[d["name"]] = d["code"];
    for (const Json &r : districtList()) {
        const std::string code = r["code"];
        // The first four characters of a district's code are its division's code: "BD4001" belongs
        // to "BD40".
        EXPECT_EQ(r["parentId"], code.substr(0, 4)) << r["name"];
        const auto it = divisionCodeByName.find(r["parent"]);
        // Fatal, since the next check dereferences the iterator.
        ASSERT_NE(it, divisionCodeByName.end()) << r["name"];
        EXPECT_EQ(it->second, r["parentId"]) << r["name"];
    }
    // Names are shared across the two levels: "Dhaka" is both a division and a district within it.
    // Code that looks up an area by name alone therefore has to know which level it means.
    std::set<std::string> ownDivisionName;
    for (const Json &r : districtList())
        if (r["name"] == r["parent"])
            ownDivisionName.insert(r["name"]);
    EXPECT_EQ(ownDivisionName, (std::set<std::string>{"Barisal", "Chittagong", "Dhaka", "Khulna", "Mymensingh",
                                                      "Rajshahi", "Rangpur", "Sylhet"}));
}

// Describes how the parts of a district are arranged, for code that must pick its main outline.
// Position in the list is no dependable guide: the largest part is usually last, but not in two
// districts.
TEST(DistrictList, PolygonsAreSingleRingsWithTheLargestUsuallyLast)
{
    std::size_t polygonCount = 0, positionCount = 0, multi = 0, largestLast = 0;
    // Counts triangles by district. Only districts that have one get an entry, so the comparison
    // at the end also shows that the others have none.
    std::map<std::string, int> fourPositionRings;
    // Exact pairs of doubles: two positions merge only if both coordinates are equal to the last
    // bit.
    std::set<std::pair<double, double>> distinct;
    for (const Json &r : districtList()) {
        const auto ps = polygons(r);
        polygonCount += ps.size();
        positionCount += positions(r);
        // Starts again for each district, because sizes are compared only within one.
        std::size_t largestAt = 0;
        double largest = 0;
        for (std::size_t i = 0; i < ps.size(); ++i) {
            // No district has a hole, so the single ring read below is the whole polygon.
            ASSERT_EQ(ps[i]->size(), 1u) << r["name"];
            const Json &ring = (*ps[i])[0];
            if (ring.size() == 4)
                ++fourPositionRings[r["name"]];
            // The sign of the area only tells the direction of the ring, so sizes are compared
            // without it. The areas are in square degrees, good for ranking the parts of one
            // district but not as land area. On a tie the earlier part stays.
            if (std::abs(signedArea(ring)) > largest) {
                largest = std::abs(signedArea(ring));
                largestAt = i;
            }
            // Stops before the last position, which repeats the first.
            for (std::size_t k = 0; k + 1 < ring.size(); ++k)
                distinct.emplace(ring[k][0].get<double>(), ring[k][1].get<double>());
        }
        // A district with one polygon has its largest part both first and last, so it would say
        // nothing about the arrangement.
        if (ps.size() > 1) {
            ++multi;
            if (largestAt == ps.size() - 1)
                ++largestLast;
            EXPECT_NE(largestAt, 0u) << r["name"] << ": the first polygon is a small outlying part";
        }
        if (r["name"] == "Bhola") {
            // Bhola has 37 polygons, so the last index is 36 and its largest part is the last but
            // one.
            EXPECT_EQ(largestAt, 35u);
        }
        if (r["name"] == "Patuakhali") {
            // Patuakhali has 22 polygons, with 21 as the last index, so two smaller parts follow
            // the largest.
            EXPECT_EQ(largestAt, 19u);
        }
    }
    EXPECT_EQ(multi, 17u);
    // The 17 districts with several parts, less Bhola and Patuakhali.
    EXPECT_EQ(largestLast, 15u);
    // The 47 districts with one polygon plus the 173 parts of the other 17.
    EXPECT_EQ(polygonCount, 220u);
    EXPECT_EQ(positionCount, 10509u);
    // Leaving out one closing position for each of the 220 rings, 10509 - 220 = 10289 positions
    // remain, of which 6849 differ. The rest are exact repeats, so rounding or simplifying
    // districts separately could change this number even where the outlines look the same.
    EXPECT_EQ(distinct.size(), 6849u);
    EXPECT_EQ(fourPositionRings, (std::map<std::string, int>{{"Bhola", 5}, {"Noakhali", 3}, {"Patuakhali", 3},
                                                             {"Lakshmipur", 2}, {"Bagerhat", 1}, {"Barguna", 1},
                                                             {"Barisal", 1}, {"Chittagong", 1}, {"Pirojpur", 1}}));
}

// Compares one ring in full, since counts and rounded bounds would miss a small change in a
// coordinate. It is the one triangle counted for Bagerhat above.
TEST(DistrictList, BagerhatStartsWithItsTriangle)
{
    const Json *bagerhat = byName(districtList(), "Bagerhat");
    // The lookup gives null for an unknown name, so this has to stop the test before the pointer
    // is used.
    ASSERT_TRUE(bagerhat);
    const Json expected = Json::parse("[[89.84021305100003, 21.827843220000034], [89.85325494300008, 21.817528250000066],"
                                      " [89.84092322300006, 21.810728005000044], [89.84021305100003, 21.827843220000034]]");
    // The first ring of the first polygon. Both sides hold doubles and are compared without
    // tolerance, so the digits must not be shortened on either side.
    EXPECT_EQ(*rings(*bagerhat).front(), expected);
}
