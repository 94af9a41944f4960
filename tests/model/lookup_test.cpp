/*
 * Checks the tree of divisions, districts and further levels down to polling centres, as it is
 * read from JSON, written back and kept in the local store. Reading is strict: one value of the
 * wrong kind deep in the tree throws for the whole tree. A missing list and an empty one are
 * different states and must stay so through writing and reading. The last test sends a tree
 * through the store, closing it in between, to show that it still reads.
 */
#include "model/json_read.h"
#include "model/lookup.h"
#include "service/hive_database.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

// A division whose every level has one child, down to a centre in a ward; `leaf` is
// put in place of that centre's object.
json deepDivision(const json &leaf)
{
    // The null in "centers" only holds the place: a JSON Patch "replace" needs an existing target.
    // The path follows index 0 through each list down to that element, so a change in the nesting
    // has to be made in both places.
    return json::parse(R"({"id": 1, "nameBn": "ময়মনসিংহ", "districts": [
        {"id": 137, "nameBn": "নেত্রকোণা", "constituencies": [
          {"id": 1157, "constituencyId": 157, "nameBn": "নেত্রকোণা-১", "upazillas": [
            {"id": 20101, "nameBn": "দুর্গাপুর", "cities": [
              {"id": 30101, "nameBn": "দুর্গাপুর পৌরসভা", "unions": [
                {"id": 40106, "nameBn": "দুর্গাপুর পৌরসভা", "wards": [
                  {"id": 60101, "nameBn": "ওয়ার্ড নং ১", "centers": [null]}]}]}]}]}]}]})")
        .patch(json::array({{{"op", "replace"},
                             {"path", "/districts/0/constituencies/0/upazillas/0/cities/0/unions/0/wards/0/centers/0"},
                             {"value", leaf}}}));
}

TEST(LookupReader, ValueOfTheWrongKindAnywhereFailsTheWholeTree)
{
    struct Case {
        const char *name;
        json tree;
    };
    // Ids must be JSON integers, so 12.0 is refused like 12.5 although its value is whole. An id
    // may not be missing or null, while a name may. The last two cases break the outermost value,
    // which has to be a list.
    const std::vector<Case> cases = {
        {"centre id as text", json::array({deepDivision({{"id", "12"}, {"nameBn", "কেন্দ্র"}})})},
        {"centre id with a fraction", json::array({deepDivision({{"id", 12.5}})})},
        {"centre id as 12.0", json::array({deepDivision({{"id", 12.0}})})},
        {"centre id missing", json::array({deepDivision({{"nameBn", "কেন্দ্র"}})})},
        {"centre id null", json::array({deepDivision({{"id", nullptr}})})},
        {"centre name as a number", json::array({deepDivision({{"id", 12}, {"nameBn", 12}})})},
        {"centre that is not an object", json::array({deepDivision(json(5))})},
        {"division id as text", json::parse(R"([{"id": "1", "nameBn": "ঢাকা"}])")},
        {"district id with a fraction", json::parse(R"([{"id": 1, "districts": [{"id": 12.5}]}])")},
        {"constituencyId as text", json::parse(R"([{"id": 1, "districts": [{"id": 2, "constituencies":
                                                     [{"id": 3, "constituencyId": "157"}]}]}])")},
        {"a list that is an object", json::parse(R"([{"id": 1, "districts": {"id": 2}}])")},
        {"a list that is a text", json::parse(R"([{"id": 1, "districts": "none"}])")},
        {"second division bad, first fine", json::parse(R"([{"id": 1}, {"id": "2"}])")},
        {"stored value is an object", json::parse(R"({"id": 1})")},
        {"stored value is a text", json("lookup")},
    };
    for (const Case &c : cases)
        EXPECT_THROW(readStoredLookupTree(c.tree), JsonError) << c.name;

    // The same tree with a good leaf reads.
    const auto tree = readStoredLookupTree(json::array({deepDivision({{"id", 12}, {"nameBn", "কেন্দ্র"}})}));
    // Each level's list is optional, so each of the seven steps first unwraps the optional and
    // then takes element 0. That this tree reads shows that the centre cases above fail because of
    // their leaf and not because of the surrounding tree.
    const Center &leaf = (*(*(*(*(*(*(*tree[0].districts)[0].constituencies)[0].upazillas)[0].cities)[0].unions)[0]
                                 .wards)[0]
                              .centers)[0];
    EXPECT_EQ(leaf.id, 12);
    EXPECT_EQ(leaf.nameBn, QStringLiteral("কেন্দ্র"));
}

TEST(LookupReader, MissingAndEmptyListsStayApartThroughWriteAndRead)
{
    // Each record is written, read back and written again: both writes equal `expected`.
    struct Case {
        const char *name;
        // Holds a reader wrapped by `via`, which lets one table drive records of different types.
        std::function<json(const json &)> roundTrip;
        const char *input;
        const char *expected;
    };
    // Wraps a reader in a function that reads, writes, reads and writes again. Comparing the two
    // writes shows that nothing changes after the first pass. The result is parsed into plain
    // json, whose comparison ignores key order; the order has its own test below.
    auto via = [](auto reader) {
        return [reader](const json &in) {
            const auto once = reader(in).toJson();
            const auto twice = reader(json(once)).toJson();
            EXPECT_EQ(once, twice);
            return json::parse(once.dump());
        };
    };
    const auto lookup = via([](const json &j) { return Lookup::fromJson(j); });
    const auto constituency = via([](const json &j) { return Constituency::fromJson(j); });
    const auto upazilla = via([](const json &j) { return Upazilla::fromJson(j); });
    const auto unionOf = via([](const json &j) { return Union::fromJson(j); });
    const auto center = via([](const json &j) { return Center::fromJson(j); });
    // A missing or null list leaves its key out of the output, while an empty list is written as
    // []. A missing name or constituencyId is written as null instead. So {"id": 1, "districts":
    // []} gains a null nameBn and keeps its empty list.
    const std::vector<Case> cases = {
        {"districts missing", lookup, R"({"id": 1, "nameBn": "ঢাকা"})", R"({"id": 1, "nameBn": "ঢাকা"})"},
        {"districts null", lookup, R"({"id": 1, "nameBn": "ঢাকা", "districts": null})", R"({"id": 1, "nameBn": "ঢাকা"})"},
        {"districts empty", lookup, R"({"id": 1, "districts": []})", R"({"id": 1, "nameBn": null, "districts": []})"},
        {"constituencyId missing", constituency, R"({"id": 3})", R"({"id": 3, "constituencyId": null, "nameBn": null})"},
        {"constituencyId null", constituency, R"({"id": 3, "constituencyId": null, "upazillas": []})",
         R"({"id": 3, "constituencyId": null, "nameBn": null, "upazillas": []})"},
        {"cities without unions", upazilla, R"({"id": 4, "cities": [{"id": 5, "unions": []}]})",
         R"({"id": 4, "nameBn": null, "cities": [{"id": 5, "nameBn": null, "unions": []}]})"},
        {"union with wards and centres", unionOf,
         R"({"id": 6, "centers": [{"id": 9}], "wards": [{"id": 7, "centers": []}]})",
         R"({"id": 6, "nameBn": null, "wards": [{"id": 7, "nameBn": null, "centers": []}], "centers": [{"id": 9, "nameBn": null}]})"},
        {"centre without a name", center, R"({"id": 501})", R"({"id": 501, "nameBn": null})"},
        {"extra keys are not written", center, R"({"id": 501, "areaCode": "A12", "nameBn": "ক"})",
         R"({"id": 501, "nameBn": "ক"})"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.roundTrip(json::parse(c.input)), json::parse(c.expected)) << c.name;

    // The same distinction in memory: `unions` was not sent and has no value, `cities` was sent
    // empty and holds an empty list.
    const Upazilla u = Upazilla::fromJson(json::parse(R"({"id": 4, "cities": []})"));
    EXPECT_FALSE(u.unions.has_value());
    ASSERT_TRUE(u.cities.has_value());
    EXPECT_TRUE(u.cities->empty());
}

TEST(LookupWriter, KeysComeInFieldOrder)
{
    // The input has its keys out of order, with cities before unions. Comparing the dumped text
    // makes the order count, so the writer must follow its own order and not the input's.
    const Constituency c = Constituency::fromJson(json::parse(
        R"({"upazillas": [{"cities": [], "unions": [], "id": 2}], "nameBn": "বগুড়া-৬", "constituencyId": 41, "id": 1041})"));
    EXPECT_EQ(c.toJson().dump(),
              R"({"id":1041,"constituencyId":41,"nameBn":"বগুড়া-৬","upazillas":[{"id":2,"nameBn":null,"unions":[],"cities":[]}]})");
}

// A bare 5 in the outermost list does not throw, unlike a centre that is not an object. It becomes
// a division with id 0, no name and no districts, and keeps its place so that later elements do
// not shift.
TEST(LookupReader, StoredElementThatIsNotAnObjectIsTheNamelessDivision)
{
    const auto tree = readStoredLookupTree(json::parse(R"([5, {"id": 1, "nameBn": "বরিশাল"}])"));
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree[0].id, 0);
    EXPECT_FALSE(tree[0].nameBn.has_value());
    EXPECT_FALSE(tree[0].districts.has_value());
    EXPECT_EQ(tree[1].id, 1);
    EXPECT_TRUE(readStoredLookupTree(json::array()).empty());
}

TEST(LookupReader, TreeReadBackFromTheBoxKeepsIntegersAndExtraKeys)
{
    TestEnv env;
    HiveDatabase::initialize();
    const json stored = json::parse(
        R"([{"id": 1, "nameBn": "ময়মনসিংহ", "nameEn": "Mymensingh", "districts": [{"id": 12, "nameBn": "নেত্রকোণা"}]}])");
    HiveDatabase::set(QStringLiteral("lookup"), stored);
    // Closing and initializing again between the write and the read means the value has to survive
    // a closed store.
    HiveDatabase::closeForTests();
    HiveDatabase::initialize();

    const json back = HiveDatabase::get(QStringLiteral("lookup"));
    EXPECT_EQ(back, stored); // the box keeps the service's list as it was, extra key included
    // The equality above would not notice 12 coming back as 12.0, since the JSON library compares
    // numbers by value. The strict reader does, because it throws on an id that is not an integer.
    const auto tree = readStoredLookupTree(back);
    ASSERT_EQ(tree.size(), 1u);
    ASSERT_TRUE(tree[0].districts.has_value());
    EXPECT_EQ((*tree[0].districts)[0].id, 12);
}

} // namespace
