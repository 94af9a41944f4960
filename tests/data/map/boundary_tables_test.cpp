// Rules every one of the four built-in boundary tables keeps, whatever the
// detail of its data: the record form the loader reads, closed rings inside
// Bangladesh, unique ids, and one build per run at the first read.
#include "boundary_test_support.h"
#include "data/map/boundary_table.h"
#include "data/map/constituencies.h"
#include "data/map/districts.h"
#include "data/map/divisions.h"
#include "data/map/upazilas.h"

#include <gtest/gtest.h>
#include <set>

using namespace boundary_test;

namespace {

// What differs between the tables; the parameterised tests take everything else as common to all
// four.
struct TableCase {
    const char *label;
    const Json &(*table)();
    const char *typeWord;
    std::size_t records;
    long long firstId;
};

// GoogleTest finds this overload through the argument's namespace and prints the label in place of
// the raw bytes of the struct.
void PrintTo(const TableCase &c, std::ostream *os)
{
    *os << c.label;
}

// The order matters: the ring direction suite takes the first three entries by position, so a
// table without that promise belongs after them. The entries hold functions, so listing them here
// builds no table.
const TableCase tableCases[] = {
    {"divisions", divisionList, "division", 8, 0},
    {"districts", districtList, "district", 64, 0},
    {"upazilas", upazilaList, "upazila", 544, 0},
    {"constituencies", constituencyList, "constituency", 300, 1},
};

class BoundaryTable : public ::testing::TestWithParam<TableCase>
{
};

// Divisions, districts and upazilas promise the direction of their rings.
class BoundaryTableRingDirection : public BoundaryTable
{
};

} // namespace

TEST(BoundaryTables, NoTableIsBuiltBeforeItsFirstReadAndEachOnlyOnce)
{
    // The counter covers the whole process, so the steps below mean something only when it starts
    // at zero.
    if (boundary::tablesBuilt() != 0)
        GTEST_SKIP() << "another test in this process read a table first (ctest runs each test alone)";
    // The address is kept to show that a second read returns the same object and not an equal
    // copy.
    const Json *first = &divisionList();
    EXPECT_EQ(boundary::tablesBuilt(), 1);
    EXPECT_EQ(&divisionList(), first);
    EXPECT_EQ(boundary::tablesBuilt(), 1);
    districtList();
    upazilaList();
    constituencyList();
    constituencyList();
    // Five reads in all besides the repeated one of divisions, but four different tables, so the
    // repeat of constituencies must not raise the count.
    EXPECT_EQ(boundary::tablesBuilt(), 4);
}

TEST_P(BoundaryTable, RecordsHaveTheSevenKeysInOrderAndTheirKinds)
{
    const TableCase &c = GetParam();
    const Json &table = c.table();
    ASSERT_TRUE(table.is_array());
    ASSERT_EQ(table.size(), c.records);
    const std::vector<std::string> keys{"id", "code", "name", "type", "parentId", "parent", "geometry"};
    for (const Json &r : table) {
        std::vector<std::string> got;
        for (auto it = r.begin(); it != r.end(); ++it)
            got.push_back(it.key());
        // Json here keeps insertion order, so this compares order as well as names. It is fatal
        // because the lookups below go through a const record, where [] requires the key to exist.
        ASSERT_EQ(got, keys) << r.at("name");
        EXPECT_TRUE(r["id"].is_number_integer());
        for (const char *k : {"code", "name", "type", "parentId", "parent"})
            EXPECT_TRUE(r[k].is_string()) << k;
        EXPECT_EQ(r["type"], c.typeWord);
        const Json &g = r["geometry"];
        ASSERT_EQ(g.size(), 2u);
        EXPECT_EQ(g.begin().key(), "type");
        EXPECT_EQ(std::next(g.begin()).key(), "coordinates");
        EXPECT_TRUE(g["type"] == "Polygon" || g["type"] == "MultiPolygon") << r["name"];
    }
}

TEST_P(BoundaryTable, IdsAreEachNumberOnce)
{
    const TableCase &c = GetParam();
    std::set<long long> ids;
    for (const Json &r : c.table())
        ids.insert(r["id"].get<long long>());
    ASSERT_EQ(ids.size(), c.records);
    EXPECT_EQ(*ids.begin(), c.firstId);
    // With the count of distinct ids and the lowest id already checked, the highest one rules out
    // gaps: 300 seats from 1 must end at 1 + 300 - 1 = 300, and 8 divisions from 0 at 7.
    EXPECT_EQ(*ids.rbegin(), c.firstId + static_cast<long long>(c.records) - 1);
}

TEST_P(BoundaryTable, RingsAreClosedListsOfAtLeastFourRealPositionsInsideBangladesh)
{
    const TableCase &c = GetParam();
    for (const Json &r : c.table()) {
        const auto ps = polygons(r);
        ASSERT_FALSE(ps.empty()) << r["name"];
        // A single part has to be written as a Polygon.
        if (r["geometry"]["type"] == "MultiPolygon") {
            EXPECT_GE(ps.size(), 2u) << r["name"];
        }
        for (const Json *p : ps) {
            ASSERT_TRUE(p->is_array() && !p->empty()) << r["name"];
            for (const Json &ring : *p) {
                // Four positions are a triangle whose first corner is repeated at the end.
                ASSERT_GE(ring.size(), 4u) << r["name"];
                EXPECT_EQ(ring.front(), ring.back()) << r["name"];
                for (const Json &pos : ring) {
                    ASSERT_EQ(pos.size(), 2u) << r["name"];
                    // A whole number written without a decimal point parses as an integer and
                    // fails here, even though it could be read as a double.
                    ASSERT_TRUE(pos[0].is_number_float() && pos[1].is_number_float()) << r["name"];
                    const double lon = pos[0].get<double>(), lat = pos[1].get<double>();
                    // Longitude comes first. A swapped pair such as 23.8, 90.4 fails, because the
                    // two ranges don't overlap.
                    EXPECT_TRUE(lon > 88 && lon < 93 && lat > 20 && lat < 27) << r["name"] << " " << pos;
                }
            }
        }
    }
}

TEST_P(BoundaryTableRingDirection, OuterRingsRunClockwiseAndHolesTheOtherWay)
{
    const TableCase &c = GetParam();
    for (const Json &r : c.table())
        for (const Json *p : polygons(r))
            for (std::size_t i = 0; i < p->size(); ++i) {
                // The sign gives the direction: the square (0,0), (0,1), (1,1), (1,0), (0,0) runs
                // clockwise and yields -1. A ring of zero area fails in either role.
                const double area = signedArea((*p)[i]);
                if (i == 0) {
                    EXPECT_LT(area, 0) << r["name"] << " outer ring";
                }
                else
                    EXPECT_GT(area, 0) << r["name"] << " hole " << i;
            }
}

// The label becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
const auto caseName = [](const auto &info) { return std::string(info.param.label); };
INSTANTIATE_TEST_SUITE_P(AllTables, BoundaryTable, ::testing::ValuesIn(tableCases), caseName);
// Tests of the base fixture don't run again here; this suite has only the direction test.
// Constituencies, the fourth entry, are left out.
INSTANTIATE_TEST_SUITE_P(AdministrativeTables, BoundaryTableRingDirection,
                         ::testing::ValuesIn(std::begin(tableCases), std::begin(tableCases) + 3), caseName);
