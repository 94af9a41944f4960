/*
 * Checks the upazila table from several sides: its order against a fixture file, the structure of
 * its codes, its links to the district table, its names and its geometry. Districts are joined by
 * name and then confirmed by code, while borders are compared with the district and division
 * tables by exact position. The tests share no state and read the tables through the same
 * accessors. Many expected figures follow from one another, so a change in the data usually
 * touches several tests at once.
 */
#include "boundary_test_support.h"
#include "data/map/districts.h"
#include "data/map/divisions.h"
#include "data/map/upazilas.h"

#include <QFile>
#include <QTextStream>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace boundary_test;

namespace {

using Position = std::pair<double, double>;

// Positions are compared as exact doubles, without tolerance. A ring's repeated closing position
// and a border stored by two neighbours therefore count once, and the rings of holes are included.
std::set<Position> distinctPositions(const Json &table)
{
    std::set<Position> out;
    for (const Json &r : table)
        for (const Json *ring : rings(r))
            for (const Json &p : *ring)
                out.emplace(p[0].get<double>(), p[1].get<double>());
    return out;
}

double round3(double v)
{
    return std::round(v * 1000) / 1000;
}

} // namespace

TEST(UpazilaList, CodesAndNamesInTableOrder)
{
    QFile file(VELMORA_FIXTURES "/boundaries/upazilas_in_table_order.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&file);
    const Json &table = upazilaList();
    ASSERT_EQ(table.size(), 544u);
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Reading past the end gives an empty line, which splits into one field, so a fixture that
        // is too short stops here. One that is too long is caught by the atEnd check after the
        // loop.
        const QStringList row = in.readLine().split('\t');
        ASSERT_EQ(row.size(), 2);
        // The id is the row's place in the table, counted from 0.
        EXPECT_EQ(table[i]["id"], i);
        EXPECT_EQ(table[i]["code"], row[0].toStdString()) << i;
        EXPECT_EQ(table[i]["name"], row[1].toStdString()) << i;
    }
    EXPECT_TRUE(in.atEnd());
}

TEST(UpazilaList, SortedByNameThenCodeInCharacterOrder)
{
    const Json &table = upazilaList();
    for (std::size_t i = 1; i < table.size(); ++i) {
        // The code decides between rows of the same name. Because the comparison is strict, two
        // rows with the same name and code would fail as well.
        const auto a = std::make_pair(table[i - 1]["name"].get<std::string>(), table[i - 1]["code"].get<std::string>());
        const auto b = std::make_pair(table[i]["name"].get<std::string>(), table[i]["code"].get<std::string>());
        EXPECT_LT(a, b) << i;
    }
    // Since ids are row numbers, comparing two ids tells which row stands first. The pairs below
    // are cases where a space, a hyphen or the end of the shorter name decides, and where an
    // ordering that skips punctuation could differ.
    const auto idOf = [&](const char *code) {
        for (const Json &r : table)
            if (r["code"] == code)
                return r["id"].get<int>();
        return -1;
    };
    EXPECT_LT(idOf("BD302696"), idOf("BD302695")); // "Uttar Khan" before "Uttara"
    EXPECT_LT(idOf("BD302680"), idOf("BD501088")); // "Sher-e-bangla Nagar" before "Sherpur"
    EXPECT_LT(idOf("BD107947"), idOf("BD208425")); // "Kawkhali" before "Kawkhali (Betbunia)"
}

TEST(UpazilaList, CodesNestInsideTheirDistricts)
{
    const std::set<std::string> divisionDigits{"10", "20", "30", "40", "45", "50", "55", "60"};
    std::set<std::string> codes;
    std::map<std::string, std::set<std::string>> upazilaDigits;
    for (const Json &r : upazilaList()) {
        const std::string code = r["code"];
        // These three checks stop the test because the slicing and std::stoi below rely on the
        // form "BD" plus six digits. BD302696 splits into division 30, district BD3026 and upazila
        // digits 96.
        ASSERT_EQ(code.size(), 8u);
        ASSERT_EQ(code.substr(0, 2), "BD");
        ASSERT_EQ(code.find_first_not_of("0123456789", 2), std::string::npos) << code;
        EXPECT_TRUE(codes.insert(code).second) << code;
        EXPECT_TRUE(divisionDigits.count(code.substr(2, 2))) << code;
        EXPECT_EQ(r["parentId"], code.substr(0, 6)) << code;
        const int digits = std::stoi(code.substr(6));
        // The bounds are the range the table's last two digits keep to; 00, 01 and 97 to 99 do not
        // occur.
        EXPECT_TRUE(digits >= 2 && digits <= 96) << code;
        EXPECT_TRUE(upazilaDigits[code.substr(0, 6)].insert(code.substr(6)).second) << code;
    }
}

TEST(UpazilaList, EveryUpazilaBelongsToExactlyOneDistrict)
{
    // Collects a list of codes per name, so that two districts of the same name would show up as a
    // list of two instead of overwriting each other.
    std::map<std::string, std::vector<std::string>> districtCodesByName;
    for (const Json &d : districtList())
        districtCodesByName[d["name"]].push_back(d["code"]);
    std::map<std::string, int> upazilasPerDistrict;
    std::set<std::pair<std::string, std::string>> parentAndName;
    for (const Json &r : upazilaList()) {
        const auto it = districtCodesByName.find(r["parent"]);
        // Must stop the test, as the next lines dereference the iterator.
        ASSERT_NE(it, districtCodesByName.end()) << r["name"];
        ASSERT_EQ(it->second.size(), 1u);
        EXPECT_EQ(it->second.front(), r["parentId"]) << r["name"];
        EXPECT_NE(r["name"], r["parent"]) << "no upazila bears its own district's name";
        ++upazilasPerDistrict[r["parent"]];
        // A name may occur in several districts, but district and name together identify one
        // upazila.
        EXPECT_TRUE(parentAndName.emplace(r["parent"], r["name"]).second) << r["name"];
    }
    // Counts the districts that have at least one upazila. It comes before the lookups with []
    // further down, which would add a missing district, and it ensures the map isn't empty when
    // fewest and most are dereferenced.
    ASSERT_EQ(upazilasPerDistrict.size(), 64u);
    const auto [fewest, most] = std::minmax_element(upazilasPerDistrict.begin(), upazilasPerDistrict.end(),
                                                    [](auto &a, auto &b) { return a.second < b.second; });
    // Checked without a name because several districts tie at 3, Meherpur and Narail among them.
    EXPECT_EQ(fewest->second, 3);
    EXPECT_EQ(most->first, "Dhaka");
    EXPECT_EQ(most->second, 46);
    EXPECT_EQ(upazilasPerDistrict["Meherpur"], 3);
    EXPECT_EQ(upazilasPerDistrict["Narail"], 3);
}

TEST(UpazilaList, NamesSharedBetweenDistricts)
{
    std::map<std::string, std::vector<std::string>> parents;
    for (const Json &r : upazilaList())
        parents[r["name"]].push_back(r["parent"]);
    // The 13 shared names below account for the difference from 544 rows: Kaliganj occurs three
    // extra times, Daulatpur and Kotwali twice each and the other ten once each, 17 in total, and
    // 544 - 17 = 527.
    EXPECT_EQ(parents.size(), 527u);
    std::map<std::string, std::vector<std::string>> shared;
    for (const auto &[name, ps] : parents)
        if (ps.size() > 1)
            shared[name] = ps;
    // In table order, that is by code.
    const std::map<std::string, std::vector<std::string>> expected{
        {"Kaliganj", {"Gazipur", "Jhenaidah", "Satkhira", "Lalmonirhat"}},
        {"Daulatpur", {"Manikganj", "Khulna", "Kushtia"}},
        {"Kotwali", {"Chittagong", "Dhaka", "Jessore"}},
        {"Companiganj", {"Noakhali", "Sylhet"}},
        {"Durgapur", {"Netrakona", "Rajshahi"}},
        {"Kachua", {"Chandpur", "Bagerhat"}},
        {"Lohagara", {"Chittagong", "Narail"}},
        {"Mirpur", {"Dhaka", "Kushtia"}},
        {"Mohammadpur", {"Dhaka", "Magura"}},
        {"Nawabganj", {"Dhaka", "Dinajpur"}},
        {"Pirganj", {"Rangpur", "Thakurgaon"}},
        {"Shibganj", {"Bogra", "Nawabganj"}},
        {"Sreepur", {"Gazipur", "Magura"}},
    };
    EXPECT_EQ(shared, expected);

    std::set<std::string> districtNames;
    for (const Json &d : districtList())
        districtNames.insert(d["name"]);
    // A multimap, because Nawabganj names an upazila in two districts. Entries with equal keys
    // keep their insertion order and are compared in it, so Dhaka has to come before Dinajpur
    // here.
    std::multimap<std::string, std::string> namedAfterADistrict;
    for (const Json &r : upazilaList())
        if (districtNames.count(r["name"]))
            namedAfterADistrict.emplace(r["name"], r["parent"]);
    EXPECT_EQ(namedAfterADistrict, (std::multimap<std::string, std::string>{{"Faridpur", "Pabna"},
                                                                           {"Kishoreganj", "Nilphamari"},
                                                                           {"Nawabganj", "Dhaka"},
                                                                           {"Nawabganj", "Dinajpur"},
                                                                           {"Sherpur", "Bogra"}}));
}

TEST(UpazilaList, GeometryFigures)
{
    const Json &table = upazilaList();
    std::size_t polygonCount = 0, ringCount = 0, positionCount = 0, multi = 0;
    // The minimums start at the largest value and the maximums at 0, so the first ring and record
    // replace them.
    std::size_t smallestRing = SIZE_MAX, largestRing = 0, smallestRecord = SIZE_MAX, largestRecord = 0;
    std::vector<std::pair<std::string, std::size_t>> multiPolygons;
    std::set<std::string> largestFirst, withHoles;
    for (const Json &r : table) {
        const auto ps = polygons(r);
        polygonCount += ps.size();
        const std::size_t n = positions(r);
        positionCount += n;
        smallestRecord = std::min(smallestRecord, n);
        largestRecord = std::max(largestRecord, n);
        for (const Json *ring : rings(r)) {
            ++ringCount;
            smallestRing = std::min(smallestRing, ring->size());
            largestRing = std::max(largestRing, ring->size());
        }
        // A polygon's first ring is its outline and further rings are holes.
        for (const Json *p : ps)
            if (p->size() > 1)
                withHoles.insert(r["name"]);
        if (r["geometry"]["type"] == "MultiPolygon") {
            ++multi;
            multiPolygons.emplace_back(r["code"], ps.size());
            // Finds the polygon with the largest outline, ignoring the direction of the ring.
            // Holes are not subtracted, and on a tie the earlier polygon wins.
            std::size_t at = 0;
            double largest = 0;
            for (std::size_t i = 0; i < ps.size(); ++i)
                if (std::abs(signedArea((*ps[i])[0])) > largest) {
                    largest = std::abs(signedArea((*ps[i])[0]));
                    at = i;
                }
            if (at == 0)
                largestFirst.insert(r["name"]);
        }
    }
    EXPECT_EQ(multi, 47u);
    EXPECT_EQ(table.size() - multi, 497u);
    // The 497 single polygons and the 270 listed per record in expected below make 767. The one
    // ring more in the next check is the hole in Paba.
    EXPECT_EQ(polygonCount, 767u);
    EXPECT_EQ(ringCount, 768u);
    EXPECT_EQ(positionCount, 32572u);
    // Four positions are the least a closed ring can have: three corners and the first one again.
    EXPECT_EQ(smallestRing, 4u);
    EXPECT_EQ(largestRing, 133u);
    EXPECT_EQ(smallestRecord, 4u);
    EXPECT_EQ(largestRecord, 432u);
    EXPECT_EQ(withHoles, std::set<std::string>{"Paba"});
    EXPECT_EQ(largestFirst, (std::set<std::string>{"Aditmari", "Bhedarganj", "Phulbari"}));
    // Follows the table, which is sorted by name, so the codes look unordered. The comparison
    // depends on this order.
    const std::vector<std::pair<std::string, std::size_t>> expected{
        {"BD555202", 2}, {"BD100409", 2},  {"BD201504", 3}, {"BD100607", 3},  {"BD201508", 4}, {"BD100651", 7},
        {"BD107838", 4}, {"BD308614", 4},  {"BD100918", 10}, {"BD554906", 3}, {"BD201512", 2}, {"BD100921", 6},
        {"BD201322", 5}, {"BD100925", 15}, {"BD207521", 4}, {"BD107852", 6},  {"BD100929", 4}, {"BD107857", 17},
        {"BD308636", 2}, {"BD201347", 8},  {"BD207536", 12}, {"BD100636", 11}, {"BD107866", 4}, {"BD404753", 17},
        {"BD205143", 7}, {"BD100954", 4},  {"BD202249", 2}, {"BD100965", 12}, {"BD107958", 2}, {"BD201376", 2},
        {"BD201379", 2}, {"BD100662", 12}, {"BD400158", 12}, {"BD100669", 2}, {"BD308665", 2}, {"BD555270", 5},
        {"BD100485", 3}, {"BD554918", 2},  {"BD205173", 2}, {"BD201578", 5},  {"BD400177", 7}, {"BD201582", 2},
        {"BD408786", 11}, {"BD203094", 5}, {"BD207585", 4}, {"BD100991", 8},  {"BD202290", 2},
    };
    EXPECT_EQ(multiPolygons, expected);

    const Json *mongla = byName(table, "Mongla");
    ASSERT_TRUE(mongla);
    EXPECT_EQ(positions(*mongla), largestRecord);
    EXPECT_EQ(polygons(*mongla).size(), 12u);
}

TEST(UpazilaList, PabaHoleBoundsTheFourCityUpazilas)
{
    const Json *paba = byName(upazilaList(), "Paba");
    ASSERT_TRUE(paba);
    EXPECT_EQ((*paba)["code"], "BD508172");
    EXPECT_EQ((*paba)["parent"], "Rajshahi");
    const auto ps = polygons(*paba);
    ASSERT_EQ(ps.size(), 1u);
    ASSERT_EQ(ps[0]->size(), 2u);
    EXPECT_EQ((*ps[0])[0].size(), 65u);
    EXPECT_EQ((*ps[0])[1].size(), 23u);
    std::set<Position> city;
    for (const char *name : {"Boalia", "Matihar", "Rajpara", "Shah Makhdum"}) {
        const Json *r = byName(upazilaList(), name);
        ASSERT_TRUE(r) << name;
        for (const Json *ring : rings(*r))
            for (const Json &p : *ring)
                city.emplace(p[0].get<double>(), p[1].get<double>());
    }
    // Works in one direction: each position of the hole has to lie exactly on a ring of the four
    // upazilas, which may have further positions, such as those on the borders between them.
    for (const Json &p : (*ps[0])[1])
        EXPECT_TRUE(city.count({p[0].get<double>(), p[1].get<double>()})) << p;
}

TEST(UpazilaList, KotwaliOfDhakaIsATriangle)
{
    for (const Json &r : upazilaList()) {
        // Searched by code because three upazilas are named Kotwali.
        if (r["code"] != "BD302640")
            continue;
        EXPECT_EQ(r["name"], "Kotwali");
        EXPECT_EQ(r["geometry"]["type"], "Polygon");
        const Json expected = Json::array({Json::array({90.41152922200007, 23.713517876000026}),
                                           Json::array({90.41186598300004, 23.703543543000023}),
                                           Json::array({90.40204430800009, 23.70968369800005}),
                                           Json::array({90.41152922200007, 23.713517876000026})});
        EXPECT_EQ(r["geometry"]["coordinates"], Json::array({expected}));
        // Leaves the test once the record is checked, so the FAIL after the loop is reached when
        // no row has this code.
        return;
    }
    FAIL() << "BD302640 missing";
}

TEST(UpazilaList, CoarserTablesAreDrawnOnTheSamePositions)
{
    const std::set<Position> upazila = distinctPositions(upazilaList());
    EXPECT_EQ(upazila.size(), 17828u);
    // Counts how many positions of a coarser table also occur, as exactly equal doubles, among
    // those of the upazilas.
    const auto shared = [&](const std::set<Position> &other) {
        return std::count_if(other.begin(), other.end(), [&](const Position &p) { return upazila.count(p) > 0; });
    };
    EXPECT_EQ(shared(distinctPositions(districtList())), 6456);
    // Nearly, but not quite, the whole table: the division test counts 1076 distinct positions, so
    // 68 have no equal here.
    EXPECT_EQ(shared(distinctPositions(divisionList())), 1008);

    // Pairs compare by longitude first, so the smallest and largest give the west and east edges.
    // Latitude needs its own pass below.
    const auto [west, east] = std::minmax_element(upazila.begin(), upazila.end());
    EXPECT_DOUBLE_EQ(round3(west->first), 88.009);
    EXPECT_DOUBLE_EQ(round3(east->first), 92.680);
    // Starting from 90 and 0 works because the latitudes lie between them, north of the equator.
    double south = 90, north = 0;
    for (const Position &p : upazila) {
        south = std::min(south, p.second);
        north = std::max(north, p.second);
    }
    EXPECT_DOUBLE_EQ(round3(south), 20.619);
    EXPECT_DOUBLE_EQ(round3(north), 26.635);
}
