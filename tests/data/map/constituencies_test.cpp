// The seat table follows the seats' numbers, codes and names exactly; its
// geometry is coarser than a full-detail delimitation map, so only rules that
// hold for any valid outline are checked here, not counts of rings or positions.
#include "boundary_test_support.h"
#include "data/map/constituencies.h"

#include <QString>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace boundary_test;

namespace {

// One district's run of seat numbers, with both ends included. Equal ends mean a single seat,
// which changes how its name is formed.
struct SeatDistrict {
    const char *name;
    int first;
    int last;
};

// The districts in seat order with their seats.
const SeatDistrict seatDistricts[] = {
    {"Panchagarh", 1, 2},        {"Thakurgaon", 3, 5},     {"Dinajpur", 6, 11},     {"Nilphamari", 12, 15},
    {"Lalmonirhat", 16, 18},     {"Rangpur", 19, 24},      {"Kurigram", 25, 28},    {"Gaibandha", 29, 33},
    {"Joypurhat", 34, 35},       {"Bogura", 36, 42},       {"Chapainawabganj", 43, 45}, {"Naogaon", 46, 51},
    {"Rajshahi", 52, 57},        {"Natore", 58, 61},       {"Sirajganj", 62, 67},   {"Pabna", 68, 72},
    {"Meherpur", 73, 74},        {"Kushtia", 75, 78},      {"Chuadangaa", 79, 80},  {"Jhenaidah", 81, 84},
    {"Jashore", 85, 90},         {"Magura", 91, 92},       {"Narail", 93, 94},      {"Bagerhat", 95, 97},
    {"Khulna", 98, 103},         {"Satkhira", 104, 107},   {"Barguna", 108, 109},   {"Patuakhali", 110, 113},
    {"Bhola", 114, 117},         {"Barishal", 118, 123},   {"Jhalokathi", 124, 125}, {"Pirojpur", 126, 128},
    {"Tangail", 129, 136},       {"Jamalpur", 137, 141},   {"Sherpur", 142, 144},   {"Mymensingh", 145, 155},
    {"Netrakona", 156, 160},     {"Kishoreganj", 161, 166}, {"Manikganj", 167, 169}, {"Munshiganj", 170, 172},
    {"Dhaka", 173, 192},         {"Gazipur", 193, 198},    {"Narsingdi", 199, 203}, {"Narayanganj", 204, 208},
    {"Rajbari", 209, 210},       {"Faridpur", 211, 214},   {"Gopalganj", 215, 217}, {"Madaripur", 218, 220},
    {"Shariatpur", 221, 223},    {"Sunamganj", 224, 228},  {"Sylhet", 229, 234},    {"Moulvibazar", 235, 238},
    {"Habiganj", 239, 242},      {"Brahmanbaria", 243, 248}, {"Cumilla", 249, 259}, {"Chandpur", 260, 264},
    {"Feni", 265, 267},          {"Noakhali", 268, 273},   {"Lakshmipur", 274, 277}, {"Chattogram", 278, 293},
    {"Coxs Bazar", 294, 297},    {"Khagrachari", 298, 298}, {"Rangamati", 299, 299}, {"Bandarban", 300, 300},
};

// District name, "-" and the seat's place in its district in two digits; a single seat goes by the district alone.
std::map<int, std::string> expectedNames()
{
    // The place in the district is seat - first + 1, padded to two digits: seat 54 in Rajshahi (52
    // to 57) gives 54 - 52 + 1 = 3, so "Rajshahi-03". Khagrachari runs from 298 to 298 and keeps
    // its bare name.
    std::map<int, std::string> out;
    for (const SeatDistrict &d : seatDistricts)
        for (int seat = d.first; seat <= d.last; ++seat)
            out[seat] = d.first == d.last ? std::string(d.name)
                                          : QStringLiteral("%1-%2")
                                                .arg(QLatin1String(d.name))
                                                .arg(seat - d.first + 1, 2, 10, QLatin1Char('0'))
                                                .toStdString();
    return out;
}

} // namespace

TEST(ConstituencyList, EverySeatOnceWithItsCodeAndName)
{
    const std::map<int, std::string> names = expectedNames();
    // A seat skipped between two ranges would leave fewer than 300 keys, so a slip in the expected
    // data stops the test before the table is judged by it.
    ASSERT_EQ(names.size(), 300u);
    // Points into the list's own records, so the checks below don't depend on the order of the
    // table.
    std::map<int, const Json *> bySeat;
    for (const Json &r : constituencyList())
        ASSERT_TRUE(bySeat.emplace(r["id"].get<int>(), &r).second) << r["id"];
    // Together with the lookups below, this shows that the ids are exactly the expected seats:
    // both maps have 300 keys, and each expected key is found.
    ASSERT_EQ(bySeat.size(), 300u);
    for (const auto &[seat, name] : names) {
        // Must come before bySeat[seat], which would insert a null pointer for a missing seat and
        // then dereference it.
        ASSERT_TRUE(bySeat.count(seat)) << seat;
        const Json &r = *bySeat[seat];
        EXPECT_EQ(r["name"], name) << seat;
        // The seat number is padded to three digits, so seat 92 becomes "BDCN092".
        EXPECT_EQ(r["code"], QStringLiteral("BDCN%1").arg(seat, 3, 10, QLatin1Char('0')).toStdString());
        EXPECT_EQ(r["type"], "constituency");
        EXPECT_EQ(r["parentId"], "");
        EXPECT_EQ(r["parent"], "");
    }
    // Spot checks against the rule above.
    EXPECT_EQ((*bySeat[1])["name"], "Panchagarh-01");
    // These values are written out by hand, so a mistake in expectedNames() cannot confirm itself.
    EXPECT_EQ((*bySeat[1])["code"], "BDCN001");
    EXPECT_EQ((*bySeat[54])["name"], "Rajshahi-03");
    EXPECT_EQ((*bySeat[92])["name"], "Magura-02");
    EXPECT_EQ((*bySeat[92])["code"], "BDCN092");
    // Last of the longest run: 192 - 173 + 1 = 20, a two-digit place that needs no padding.
    EXPECT_EQ((*bySeat[192])["name"], "Dhaka-20");
    EXPECT_EQ((*bySeat[298])["name"], "Khagrachari");
    EXPECT_EQ((*bySeat[299])["name"], "Rangamati");
    EXPECT_EQ((*bySeat[300])["name"], "Bandarban");
    EXPECT_EQ((*bySeat[300])["code"], "BDCN300");
}

// Guards lookups by name, which could otherwise reach only one of two seats with the same name.
TEST(ConstituencyList, NamesAreUnique)
{
    std::set<std::string> names;
    for (const Json &r : constituencyList())
        EXPECT_TRUE(names.insert(r["name"]).second) << r["name"];
}

TEST(ConstituencyList, GeometryKinds)
{
    // The smallest ring starts at the largest possible value, so the first ring read replaces it.
    std::size_t polygonRecords = 0, multiPolygonRecords = 0, smallestRing = SIZE_MAX;
    std::set<int> withHoles;
    for (const Json &r : constituencyList()) {
        const bool multi = r["geometry"]["type"] == "MultiPolygon";
        (multi ? multiPolygonRecords : polygonRecords)++;
        for (const Json *p : polygons(r)) {
            if (multi) {
                // Holes are therefore found only in records of kind Polygon, which is why the set
                // of seats with holes is filled in the other branch alone.
                EXPECT_EQ(p->size(), 1u) << r["name"] << ": a part of a MultiPolygon has one ring";
            }
            else if (p->size() > 1)
                withHoles.insert(r["id"].get<int>());
            for (const Json &ring : *p)
                smallestRing = std::min(smallestRing, ring.size());
        }
    }
    EXPECT_GT(polygonRecords, 0u);
    EXPECT_GT(multiPolygonRecords, 0u);
    // Equality says two things: no ring is shorter than a closed triangle, and at least one
    // triangle is present.
    EXPECT_EQ(smallestRing, 4u);
    // Rajshahi-03 surrounds the city seat: its Polygon has exactly one hole.
    EXPECT_TRUE(withHoles.count(54));
    for (const Json &r : constituencyList())
        if (r["id"] == 54) {
            // One outer ring plus one hole makes two rings. The first polygon is the only one, as
            // a seat enters the set above only when it is a Polygon.
            EXPECT_EQ(polygons(r).front()->size(), 2u);
        }
}
