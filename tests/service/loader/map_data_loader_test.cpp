/*
 * Checks how JSON boundary records turn into lists of GeoFeatureModel, first on the four built-in
 * tables and then on small hand-made records. The parameterized tests walk a table and the loaded
 * list side by side, so the table itself supplies the expected values; the plain tests after them
 * pin fixed names, positions and totals. The fixture tests start from one valid record, change a
 * few fields and pass the result to the parser, which shows the effect of a single field.
 * Positions are longitude first in the JSON and latitude first in LatLng, a swap that both groups
 * check.
 */
#include "service/loader/map_data_loader.h"

#include "data/map/constituencies.h"
#include "data/map/districts.h"
#include "data/map/divisions.h"
#include "data/map/upazilas.h"
#include "model/json_read.h"

#include <QSet>
#include <gtest/gtest.h>
#include <map>

using Json = nlohmann::ordered_json;

// Fixture for the parser tests. Its static helpers wrap the two underscore-named functions of
// MapDataLoader, so the test bodies don't name them directly.
class MapDataLoaderTest : public ::testing::Test
{
protected:
    // The level is an argument because it does not come from the record: the default ADM3 matches
    // the upazila sample below, and a test can pass another one.
    static QList<GeoFeatureModel> parse(const Json &records, const QString &level = QStringLiteral("ADM3"))
    {
        return MapDataLoader::_parseMapData(records, level);
    }
    static GeoFeatureModel::Ring ring(const Json &positions) { return MapDataLoader::_latLngRing(positions); }

    // A record with the given fields on top of a valid triangle.
    static Json record(const Json &overrides)
    {
        // The sample ring has four positions for three corners, since the first position is
        // repeated to close it. Tests that override nothing rely on the name "Sample" and the
        // parent "Parent".
        Json r = Json::parse(R"({"id": 3, "code": "BD000003", "name": "Sample", "type": "upazila",
            "parentId": "BD0000", "parent": "Parent", "geometry": {"type": "Polygon",
            "coordinates": [[[90.0, 23.0], [90.1, 23.0], [90.0, 23.1], [90.0, 23.0]]]}})");
        // Overrides replace whole top-level members, so a new "geometry" drops the sample's type
        // and coordinates together. The text "<absent>" removes the member, while a null value is
        // stored as null; this lets the tests tell a missing field from a null one.
        for (auto it = overrides.begin(); it != overrides.end(); ++it) {
            if (it.value().is_string() && it.value() == "<absent>")
                r.erase(it.key());
            else
                r[it.key()] = it.value();
        }
        return r;
    }

    // Parses a list of exactly one record. The call to front() needs that one feature to be there;
    // a record the parser rejects throws before front() is reached.
    static GeoFeatureModel one(const Json &overrides) { return parse(Json::array({record(overrides)})).front(); }
};

namespace {

// Adds up the points of the rings in all features, closing points included. The optional ring
// total is assigned, not added to, so one variable can serve several calls in a row.
std::size_t pointCount(const QList<GeoFeatureModel> &features, std::size_t *rings = nullptr)
{
    std::size_t points = 0, ringCount = 0;
    for (const GeoFeatureModel &f : features)
        for (const auto &r : f.polygons()) {
            ++ringCount;
            points += std::size_t(r.size());
        }
    if (rings)
        *rings = ringCount;
    return points;
}

// The pointer leads into the caller's list, so that list must outlive it and stay unchanged. An
// unknown id gives nullptr, which callers have to test before use.
const GeoFeatureModel *byId(const QList<GeoFeatureModel> &features, const QString &id)
{
    for (const GeoFeatureModel &f : features)
        if (f.id() == id)
            return &f;
    return nullptr;
}

// One built-in table with what is expected of it. It holds function pointers instead of loaded
// data, so nothing is parsed while the static array is set up, and a test can call the loader more
// than once.
struct LevelCase {
    const char *label;
    QList<GeoFeatureModel> (*load)();
    const Json &(*table)();
    const char *level;
    std::size_t count;
};

const LevelCase levelCases[] = {
    {"divisions", MapDataLoader::loadDivisions, divisionList, "ADM1", 8},
    {"districts", MapDataLoader::loadDistricts, districtList, "ADM2", 64},
    {"upazilas", MapDataLoader::loadUpazilas, upazilaList, "ADM3", 544},
    {"constituencies", MapDataLoader::loadConstituencies, constituencyList, "CONSTITUENCY", 300},
};

// GoogleTest finds this function through the namespace of its argument, so it must stay in the
// same namespace as LevelCase. Without it a failure would show the parameter as raw bytes.
void PrintTo(const LevelCase &c, std::ostream *os)
{
    *os << c.label;
}

// Needs no members: the tests get their table through GetParam().
class MapDataLoaderLevel : public ::testing::TestWithParam<LevelCase>
{
};

} // namespace

// ---------------------------------------------------------------- the four built-in tables

TEST_P(MapDataLoaderLevel, OneFeaturePerRecordInTableOrderWithEveryPointSwapped)
{
    const LevelCase &c = GetParam();
    const QList<GeoFeatureModel> features = c.load();
    const Json &table = c.table();
    // An ASSERT, because the loop below indexes the list up to c.count and must not run on a
    // shorter one.
    ASSERT_EQ(std::size_t(features.size()), c.count);
    for (std::size_t i = 0; i < c.count; ++i) {
        const GeoFeatureModel &f = features[qsizetype(i)];
        const Json &r = table[i];
        SCOPED_TRACE(r["name"].get<std::string>());
        // The table stores the id as a number, and the feature holds its plain decimal text: 7
        // becomes "7", without leading zeros.
        EXPECT_EQ(f.id(), QString::number(r["id"].get<int>()));
        EXPECT_EQ(f.name().toStdString(), r["name"]);
        EXPECT_EQ(f.adminLevel(), QLatin1String(c.level));
        // The parent is optional and is dereferenced on the next line, so the test has to stop
        // here if it is missing.
        ASSERT_TRUE(f.parentName());
        EXPECT_EQ(f.parentName()->toStdString(), r["parent"]);

        // Flattens the record's rings in document order. A Polygon has one level of nesting above
        // its rings and a MultiPolygon has two. The pointers refer into the table, so the
        // coordinates are not copied.
        std::vector<const Json *> rings;
        const Json &g = r["geometry"];
        // Anything that is not a Polygon is walked as a MultiPolygon, so a table record of a third
        // type would need its own branch here.
        if (g["type"] == "Polygon")
            for (const Json &ring : g["coordinates"])
                rings.push_back(&ring);
        else
            for (const Json &polygon : g["coordinates"])
                for (const Json &ring : polygon)
                    rings.push_back(&ring);
        // The sizes must agree before the loop uses one index for both lists. The feature does not
        // record which polygon a ring came from; only the order ties the two together.
        ASSERT_EQ(std::size_t(f.polygons().size()), rings.size());
        for (std::size_t k = 0; k < rings.size(); ++k) {
            const GeoFeatureModel::Ring &points = f.polygons()[qsizetype(k)];
            ASSERT_EQ(std::size_t(points.size()), rings[k]->size());
            // Index 1 of the JSON position is compared with the latitude and index 0 with the
            // longitude.
            for (std::size_t p = 0; p < rings[k]->size(); ++p) {
                // Bit for bit: neither rounded nor clamped.
                ASSERT_EQ(points[qsizetype(p)].latitude, (*rings[k])[p][1].get<double>());
                ASSERT_EQ(points[qsizetype(p)].longitude, (*rings[k])[p][0].get<double>());
            }
            EXPECT_EQ(points.front(), points.back()) << "the closing point is kept";
            // The limits form a box around Bangladesh. It also catches a swapped pair without
            // using the table: a latitude of 90 fails the test against 27.
            for (const LatLng &p : points)
                ASSERT_TRUE(p.latitude > 20 && p.latitude < 27 && p.longitude > 88 && p.longitude < 93);
        }
    }
}

TEST_P(MapDataLoaderLevel, TwoCallsGiveEqualButSeparateFeatures)
{
    const LevelCase &c = GetParam();
    // Not const, because this list is cleared further down to show that the other one is
    // unaffected.
    QList<GeoFeatureModel> first = c.load();
    const QList<GeoFeatureModel> second = c.load();
    ASSERT_EQ(first.size(), second.size());
    for (qsizetype i = 0; i < first.size(); ++i) {
        // Compares the content through the JSON form, whereas the checks below compare memory
        // addresses.
        EXPECT_EQ(first[i].toJson(), second[i].toJson());
        // Nothing is cached between calls: the rings are built anew, not shared.
        EXPECT_NE(first[i].polygons().constData(), second[i].polygons().constData());
        // Qt lists share their storage when copied, so two separate outer lists could still hold
        // the same ring data. That is why the inner ring is checked as well as the outer list.
        EXPECT_NE(first[i].polygons().front().constData(), second[i].polygons().front().constData());
    }
    // What one caller does with its list reaches neither another caller nor the table.
    const Json before = second.front().toJson();
    first.clear();
    EXPECT_EQ(second.front().toJson(), before);
    EXPECT_EQ(c.load().front().toJson(), before);
}

// The label becomes the last part of the test name, so a new case needs a label that is unique and
// made of letters, digits or underscores only.
INSTANTIATE_TEST_SUITE_P(AllLevels, MapDataLoaderLevel, ::testing::ValuesIn(levelCases),
                         [](const auto &info) { return std::string(info.param.label); });

TEST(MapDataLoader, RingAndPointTotals)
{
    // Overwritten by each pointCount call, so the ring check must directly follow the call it
    // belongs to.
    std::size_t rings = 0;
    EXPECT_EQ(pointCount(MapDataLoader::loadDivisions(), &rings), 1342u);
    EXPECT_EQ(rings, 60u);
    EXPECT_EQ(pointCount(MapDataLoader::loadDistricts(), &rings), 10509u);
    EXPECT_EQ(rings, 220u);
    EXPECT_EQ(pointCount(MapDataLoader::loadUpazilas(), &rings), 32572u);
    EXPECT_EQ(rings, 768u);
}

TEST(MapDataLoader, DivisionFeatures)
{
    // The fixed indexes below rest on the name order checked first: 0 is Barisal, 1 Chittagong, 2
    // Dhaka and 3 Khulna.
    const QList<GeoFeatureModel> divisions = MapDataLoader::loadDivisions();
    QStringList names;
    for (const GeoFeatureModel &d : divisions) {
        names << d.name();
        // Compares an optional with a text, so a missing parent fails here without being
        // dereferenced.
        EXPECT_EQ(d.parentName(), QStringLiteral("Bangladesh"));
    }
    EXPECT_EQ(names, (QStringList{"Barisal", "Chittagong", "Dhaka", "Khulna", "Mymensingh", "Rajshahi", "Rangpur",
                                  "Sylhet"}));
    EXPECT_EQ(divisions[2].polygons().size(), 1); // Dhaka, a Polygon
    EXPECT_EQ(divisions[0].polygons().size(), 16);
    EXPECT_EQ(divisions[0].polygons().back().size(), 62); // Barisal's main body comes last
    EXPECT_EQ(divisions[1].polygons().size(), 11);
    EXPECT_EQ(divisions[3].polygons().size(), 28);
}

TEST(MapDataLoader, DistrictFeatures)
{
    const QList<GeoFeatureModel> districts = MapDataLoader::loadDistricts();
    EXPECT_EQ(districts.front().id(), "0");
    EXPECT_EQ(districts.front().name(), "Bagerhat");
    // With 64 districts and ids counted from 0, the last id is 63. For districts, unlike
    // constituencies, the id equals the position in the list.
    EXPECT_EQ(districts.back().id(), "63");
    EXPECT_EQ(districts.back().name(), "Thakurgaon");
    EXPECT_EQ(districts[56].name(), "Satkhira");
    EXPECT_EQ(districts[57].name(), "Shariatpur");
    EXPECT_EQ(districts[1].name(), "Bandarban");
    EXPECT_EQ(districts[1].polygons().size(), 1);
    EXPECT_EQ(districts[1].polygons().front().size(), 199);
    EXPECT_EQ(districts[2].polygons().size(), 2);  // Barguna
    EXPECT_EQ(districts[4].polygons().size(), 37); // Bhola
    // Bagerhat's first ring, a triangle, keeps its four points.
    const GeoFeatureModel::Ring &triangle = districts.front().polygons().front();
    // Three corners plus the closing point make four; a loader that dropped the repeated point
    // would give three.
    ASSERT_EQ(triangle.size(), 4);
    EXPECT_EQ(triangle.front(), (LatLng{21.827843220000034, 89.84021305100003}));
    EXPECT_EQ(triangle.back(), triangle.front());

    // Every district's parent is exactly one division's name.
    std::map<QString, int> divisions;
    // Counts how often a name occurs instead of collecting a set. The lookup below then yields 0
    // for an unknown parent, as operator[] inserts a zero, and 2 for an ambiguous one; only 1
    // passes.
    for (const GeoFeatureModel &d : MapDataLoader::loadDivisions())
        ++divisions[d.name()];
    for (const GeoFeatureModel &d : districts) {
        ASSERT_TRUE(d.parentName());
        EXPECT_EQ(divisions[*d.parentName()], 1) << d.name().toStdString();
    }
}

TEST(MapDataLoader, UpazilaFeatures)
{
    const QList<GeoFeatureModel> upazilas = MapDataLoader::loadUpazilas();
    ASSERT_EQ(upazilas.size(), 544);
    EXPECT_EQ(upazilas.front().id(), "0");
    EXPECT_EQ(upazilas.front().name(), "Abhaynagar");
    EXPECT_EQ(upazilas.front().parentName(), QStringLiteral("Jessore"));
    EXPECT_EQ(upazilas.back().id(), "543");
    EXPECT_EQ(upazilas.back().name(), "Zianagar");
    EXPECT_EQ(upazilas.back().parentName(), QStringLiteral("Pirojpur"));

    // Four upazilas share one name and sit at positions 246 to 249, so only the parent tells them
    // apart. Code that looks up an upazila by name alone can't distinguish them.
    const QStringList kaliganjParents{"Gazipur", "Jhenaidah", "Satkhira", "Lalmonirhat"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(upazilas[246 + i].name(), "Kaliganj");
        EXPECT_EQ(upazilas[246 + i].parentName(), kaliganjParents[i]);
    }
    // The neighbours on both sides have other names, which fixes the run of equal names at exactly
    // four in this part of the list.
    EXPECT_NE(upazilas[245].name(), "Kaliganj");
    EXPECT_NE(upazilas[250].name(), "Kaliganj");
    // The space in "Uttar Khan" sorts before the last letter of "Uttara", which gives this order.
    EXPECT_EQ(upazilas[538].name(), "Uttar Khan");
    EXPECT_EQ(upazilas[539].name(), "Uttara");

    // Every upazila's parent is exactly one district's name.
    std::map<QString, int> districts;
    // Same counting as for the districts: exactly 1 means that the parent name exists and is
    // unambiguous.
    for (const GeoFeatureModel &d : MapDataLoader::loadDistricts())
        ++districts[d.name()];
    for (const GeoFeatureModel &u : upazilas) {
        ASSERT_TRUE(u.parentName());
        EXPECT_EQ(districts[*u.parentName()], 1) << u.name().toStdString();
    }

    // Paba: the outer ring, then the hole as an ordinary ring.
    const GeoFeatureModel *paba = nullptr;
    // The pointer stays null if no name matches, hence the ASSERT before it is used. It refers
    // into the list, which lives until the end of the test.
    for (const GeoFeatureModel &u : upazilas)
        if (u.name() == "Paba")
            paba = &u;
    ASSERT_TRUE(paba);
    ASSERT_EQ(paba->polygons().size(), 2);
    EXPECT_EQ(paba->polygons()[0].size(), 65);
    EXPECT_EQ(paba->polygons()[1].size(), 23);

    // Kotwali of Dhaka (BD302640, id 289) is a triangle.
    const GeoFeatureModel &kotwali = upazilas[289];
    EXPECT_EQ(kotwali.name(), "Kotwali");
    EXPECT_EQ(kotwali.parentName(), QStringLiteral("Dhaka"));
    const GeoFeatureModel::Ring expected{{23.713517876000026, 90.41152922200007},
                                         {23.703543543000023, 90.41186598300004},
                                         {23.70968369800005, 90.40204430800009},
                                         {23.713517876000026, 90.41152922200007}};
    // Comparing the whole list checks three things at once: there is a single ring, its points are
    // in order and the closing point is present.
    EXPECT_EQ(kotwali.polygons(), QList<GeoFeatureModel::Ring>{expected});

    // The upazilas with the most positions and the most polygons.
    for (const GeoFeatureModel &u : upazilas) {
        if (u.name() == "Mongla") {
            EXPECT_EQ(u.polygons().size(), 12);
            // The braces build a list of one feature, so the total covers this upazila alone.
            EXPECT_EQ(pointCount({u}), 432u);
        }
        if (u.name() == "Koyra" || u.name() == "Galachipa") {
            EXPECT_EQ(u.polygons().size(), 17) << u.name().toStdString();
        }
    }
}

TEST(MapDataLoader, ConstituencyFeatures)
{
    const QList<GeoFeatureModel> seats = MapDataLoader::loadConstituencies();
    ASSERT_EQ(seats.size(), 300);
    QSet<QString> ids;
    for (const GeoFeatureModel &s : seats) {
        ids.insert(s.id());
        // An optional without a value is not equal to an empty text, so this passes only if the
        // parent is there and is empty.
        EXPECT_EQ(s.parentName(), QString()) << "present and empty";
        EXPECT_FALSE(s.polygons().isEmpty());
    }
    // Together with the size of 300 asserted above, finding 1 to 300 in the set proves that no
    // seat number is missing, repeated or out of range.
    for (int seat = 1; seat <= 300; ++seat)
        EXPECT_TRUE(ids.contains(QString::number(seat))) << seat;
    // Seat 7 has the id "7"; a lookup with a padded number finds nothing.
    EXPECT_FALSE(ids.contains("007"));

    const std::map<QString, QString> names{{"1", "Panchagarh-01"}, {"7", "Dinajpur-02"},   {"54", "Rajshahi-03"},
                                           {"92", "Magura-02"},    {"192", "Dhaka-20"},     {"298", "Khagrachari"},
                                           {"299", "Rangamati"},   {"300", "Bandarban"}};
    // Looks seats up by id, not by index, so this part does not depend on the order of the table.
    for (const auto &[id, name] : names) {
        const GeoFeatureModel *f = byId(seats, id);
        ASSERT_TRUE(f) << id.toStdString();
        EXPECT_EQ(f->name(), name);
    }
    // Rajshahi-03's hole becomes a second ring.
    EXPECT_EQ(byId(seats, "54")->polygons().size(), 2);
}

// ---------------------------------------------------------------- the parser on small records

TEST_F(MapDataLoaderTest, IdInTextForm)
{
    // Numbers and texts are both accepted as ids. A text is taken as it stands, so "054" keeps its
    // zero, and the number 0 gives "0", not the empty text that stands for a missing or null id.
    const std::vector<std::pair<Json, QString>> cases{
        {92, "92"}, {7, "7"}, {"054", "054"}, {"<absent>", ""}, {nullptr, ""}, {0, "0"},
    };
    for (const auto &[id, expected] : cases)
        EXPECT_EQ(one({{"id", id}}).id(), expected) << id;
}

TEST_F(MapDataLoaderTest, NameLevelAndParent)
{
    const GeoFeatureModel f = one(Json::object());
    EXPECT_EQ(f.name(), "Sample");
    EXPECT_EQ(f.adminLevel(), "ADM3");
    EXPECT_EQ(f.parentName(), QStringLiteral("Parent"));
    // Three inputs, two outcomes: an empty text is a parent that is present but empty, whereas a
    // missing or null member leaves the optional without a value.
    EXPECT_EQ(one({{"parent", ""}}).parentName(), QString());
    EXPECT_FALSE(one({{"parent", "<absent>"}}).parentName().has_value());
    EXPECT_FALSE(one({{"parent", nullptr}}).parentName().has_value());
    EXPECT_EQ(one({{"name", "Cox's Bazar Sadar"}}).name(), "Cox's Bazar Sadar");
    // The record still says "upazila" here, so the result shows that the level comes from the
    // argument and not from the "type" member.
    EXPECT_EQ(parse(Json::array({record({})}), "CONSTITUENCY").front().adminLevel(), "CONSTITUENCY");
}

TEST_F(MapDataLoaderTest, KeepsRecordOrderAndReadsNothingElse)
{
    // A numeric code, a null type and a missing parentId would upset a parser that read them. The
    // names run B then A, so sorting by name would show up as well.
    const Json records = Json::array({record({{"name", "B"}, {"code", 5}, {"type", nullptr}}),
                                      record({{"name", "A"}, {"parentId", "<absent>"}})});
    const QList<GeoFeatureModel> features = parse(records);
    ASSERT_EQ(features.size(), 2);
    EXPECT_EQ(features[0].name(), "B");
    EXPECT_EQ(features[1].name(), "A");
    EXPECT_TRUE(parse(Json::array()).isEmpty());
}

TEST_F(MapDataLoaderTest, RingsInDocumentOrder)
{
    // Both rings have four positions, so sizes alone can't tell them apart; the last two checks of
    // this test compare actual points for that reason.
    const Json square = Json::parse("[[90,23],[91,23],[91,24],[90,23]]");
    const Json hole = Json::parse("[[90.2,23.2],[90.3,23.2],[90.2,23.3],[90.2,23.2]]");
    struct Case {
        const char *label;
        Json geometry;
        std::vector<int> ringSizes;
    };
    // In these braces, a list made up only of pairs that start with a text becomes a JSON object,
    // and other lists become arrays. So {square, hole} is a list of two rings, while the pairs
    // around it form the geometry. An unknown, missing or non-text type gives a feature without
    // rings instead of an error, and its coordinates are not read, even when they are a text or
    // null.
    const std::vector<Case> cases{
        {"Polygon of two rings", {{"type", "Polygon"}, {"coordinates", {square, hole}}}, {4, 4}},
        {"Polygon with four holes",
         {{"type", "Polygon"}, {"coordinates", {Json::parse("[[90,23],[92,23],[92,24],[91,25],[90,23]]"), hole, hole, hole, hole}}},
         {5, 4, 4, 4, 4}},
        {"MultiPolygon of five one-ring polygons",
         {{"type", "MultiPolygon"},
          {"coordinates", {Json::array({square}), Json::array({hole}), Json::array({square}), Json::array({hole}),
                           Json::array({Json::parse("[[90,23],[92,23],[92,24],[91,25],[90,23]]")})}}},
         {4, 4, 4, 4, 5}},
        {"MultiPolygon with a hole", {{"type", "MultiPolygon"}, {"coordinates", {Json::array({square, hole})}}}, {4, 4}},
        {"Point", {{"type", "Point"}, {"coordinates", {90.4, 23.7}}}, {}},
        {"no type", {{"coordinates", {square}}}, {}},
        {"type in other case", {{"type", "polygon"}, {"coordinates", "not looked at"}}, {}},
        {"type not a text", {{"type", 3}, {"coordinates", nullptr}}, {}},
        {"empty Polygon", {{"type", "Polygon"}, {"coordinates", Json::array()}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const GeoFeatureModel f = one({{"geometry", c.geometry}});
        // Comparing the sizes as a list checks the number of rings and their order together.
        std::vector<int> sizes;
        for (const auto &r : f.polygons())
            sizes.push_back(int(r.size()));
        EXPECT_EQ(sizes, c.ringSizes);
    }
    // The outer ring comes first, the holes follow as ordinary rings.
    const GeoFeatureModel f = one({{"geometry", {{"type", "Polygon"}, {"coordinates", {square, hole}}}}});
    // The square's second position [91, 23] must appear as latitude 23 and longitude 91, and the
    // hole's first one, [90.2, 23.2], as latitude 23.2 and longitude 90.2.
    EXPECT_EQ(f.polygons()[0][1], (LatLng{23, 91}));
    EXPECT_EQ(f.polygons()[1][0], (LatLng{23.2, 90.2}));
}

TEST_F(MapDataLoaderTest, PositionConversion)
{
    // Covers decimals, whole numbers, a third number and exponents. The last position, [-1e3,
    // 1e3], becomes latitude 1000 and longitude -1000, far outside any real range, and is still
    // taken over unchanged.
    const GeoFeatureModel::Ring points = ring(Json::parse("[[90.4, 23.7], [90, 23], [90.4, 23.7, 10], [-1e3, 1e3]]"));
    ASSERT_EQ(points.size(), 4);
    EXPECT_EQ(points[0], (LatLng{23.7, 90.4}));
    EXPECT_EQ(points[1], (LatLng{23.0, 90.0}));
    EXPECT_EQ(points[2], (LatLng{23.7, 90.4})) << "a third number is ignored";
    EXPECT_EQ(points[3], (LatLng{1000, -1000})) << "no range test";

    // Four positions in, four points out: the repeated closing position is converted like the
    // others.
    const GeoFeatureModel::Ring closed = ring(Json::parse("[[90,23],[91,23],[91,24],[90,23]]"));
    ASSERT_EQ(closed.size(), 4);
    EXPECT_EQ(closed.front(), closed.back());
    EXPECT_TRUE(ring(Json::array()).isEmpty());
}

TEST_F(MapDataLoaderTest, MalformedRecordsFailTheWholeCall)
{
    const Json triangle = Json::parse("[[90,23],[91,23],[91,24],[90,23]]");
    // Wraps coordinates of any JSON kind in a geometry, so that the type is valid and the fault
    // lies in the coordinates alone.
    const auto polygon = [](const Json &coordinates) {
        return Json{{"type", "Polygon"}, {"coordinates", coordinates}};
    };
    const auto multi = [](const Json &coordinates) {
        return Json{{"type", "MultiPolygon"}, {"coordinates", coordinates}};
    };
    struct Case {
        const char *label;
        Json overrides;
        const char *message;
    };
    // The message column holds only a part of the expected error text: a member name in quotes for
    // a wrong field, or a plain word for the nesting level at fault. For example, the coordinates
    // [[90.4, 23.7]] make [90.4, 23.7] the ring and the number 90.4 its first position, so the
    // error concerns a position.
    const std::vector<Case> cases{
        {"no geometry", {{"geometry", "<absent>"}}, "\"geometry\""},
        {"null geometry", {{"geometry", nullptr}}, "\"geometry\""},
        {"geometry a list", {{"geometry", Json::array({1})}}, "\"geometry\""},
        {"no name", {{"name", "<absent>"}}, "\"name\""},
        {"null name", {{"name", nullptr}}, "\"name\""},
        {"name a number", {{"name", 12}}, "\"name\""},
        {"parent a number", {{"parent", 5}}, "\"parent\""},
        {"Polygon without coordinates", {{"geometry", {{"type", "Polygon"}}}}, "\"coordinates\""},
        {"Polygon coordinates a map", {{"geometry", polygon({{"a", 1}})}}, "\"coordinates\""},
        {"ring not a list", {{"geometry", polygon({"ring"})}}, "ring"},
        {"position not a list", {{"geometry", polygon({{90.4, 23.7}})}}, "position"},
        {"position of one number", {{"geometry", polygon({triangle, Json::parse("[[90.4]]")})}}, "position"},
        {"latitude a text", {{"geometry", polygon(Json::parse(R"([[[90.4, "23.7"]]])"))}}, "latitude"},
        {"longitude null", {{"geometry", polygon(Json::parse("[[[null, 23.7]]]"))}}, "longitude"},
        {"MultiPolygon coordinates null", {{"geometry", multi(nullptr)}}, "\"coordinates\""},
        {"polygon not a list", {{"geometry", multi({Json::array({triangle}), "polygon"})}}, "polygon"},
        {"polygon a map", {{"geometry", multi({{{"ring", triangle}}})}}, "polygon"},
        {"ring of a MultiPolygon not a list", {{"geometry", multi({Json::array({7})})}}, "ring"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // A good record before the bad one: still no list at all.
        const Json records = Json::array({record({}), record(c.overrides)});
        // Uses try and catch because the text of the error is examined too. An exception of
        // another type is not caught here and fails the test through GoogleTest.
        try {
            parse(records);
            ADD_FAILURE() << "no error";
        } catch (const JsonError &e) {
            const std::string message = e.what();
            // Record numbers in messages count from 0, so the bad record in second place is
            // reported as record 1.
            EXPECT_NE(message.find("boundary record 1"), std::string::npos) << message;
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
        }
    }
    // The ring conversion rejects bad input by itself as well, without a record around it.
    EXPECT_THROW(ring(Json::parse("[[90.4]]")), JsonError);
    EXPECT_THROW(ring(Json::object()), JsonError);
    // The outermost value must be a list and its elements must be objects; both mistakes raise the
    // same error type as a bad field.
    EXPECT_THROW(parse(Json::object()), JsonError);
    EXPECT_THROW(parse(Json::array({"record"})), JsonError);
}
