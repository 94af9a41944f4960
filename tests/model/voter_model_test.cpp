/*
 * Checks how a VoterModel is read from JSON and written back. fieldsByKey flattens a record into a
 * map of texts, so the reading tests can compare the integer id, plain text and optional text in
 * one way. They go from an empty record through single accepted values to refused kinds, and a
 * last test writes a record and reads it back. The helper and the tests both take key names and
 * field order from voter_fields, so adding a field means changing the counts pinned here.
 */
#include "model/json_read.h"
#include "model/voter_model.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>

namespace {

using nlohmann::json;

// Every field by its JSON key: "<none>" for a none, else the text (id as digits).
std::map<std::string, QString> fieldsByKey(const VoterModel &v)
{
    std::map<std::string, QString> out;
    // The index that comes with a field also picks its name from jsonKeys, so the two orders must
    // match. Two equal keys would collapse in the map and lower its size.
    voter_fields::forEach(v, [&](int i, const auto &field) {
        using F = std::decay_t<decltype(field)>;
        // The choice has to fall at compile time: the last branch dereferences an optional, which
        // would not compile for qint64.
        if constexpr (std::is_same_v<F, qint64>)
            out[voter_fields::jsonKeys[i]] = QString::number(field);
        else if constexpr (std::is_same_v<F, QString>)
            out[voter_fields::jsonKeys[i]] = field;
        else
            out[voter_fields::jsonKeys[i]] = field ? *field : QStringLiteral("<none>");
    });
    return out;
}

const std::set<std::string> anyValueKeys = {"serialNo", "voterNo", "constituencyId", "wardNo", "centerId"};

} // namespace

TEST(VoterModelFromJson, EmptyRecordGivesDefaults)
{
    const auto fields = fieldsByKey(VoterModel::fromJson(json::object()));
    // 26 is the id, five any-value fields and 20 text-only ones. voterNo has no none state, so a
    // missing one reads as empty text.
    ASSERT_EQ(fields.size(), 26u);
    for (const auto &[key, value] : fields) {
        if (key == "id")
            EXPECT_EQ(value, "0");
        else if (key == "voterNo")
            EXPECT_EQ(value, "");
        else
            EXPECT_EQ(value, "<none>") << key;
    }
}

TEST(VoterModelFromJson, ConvertsEachKindOfField)
{
    struct Case {
        const char *json;
        const char *key;
        const char *expected;
    };
    // An unquoted value becomes its JSON spelling, such as 12.5 or true, while quoted text stays
    // as it is: "012" keeps its zero.
    const Case cases[] = {
        {R"({"id": null})", "id", "0"},
        {R"({"id": 9007199254740993})", "id", "9007199254740993"}, // 2^53 + 1 survives exactly
        {R"({"id": 9223372036854775807})", "id", "9223372036854775807"},
        {R"({"serialNo": 12})", "serialNo", "12"},
        {R"({"serialNo": "012"})", "serialNo", "012"},
        {R"({"serialNo": null})", "serialNo", "<none>"},
        {R"({"serialNo": 12.5})", "serialNo", "12.5"},
        {R"({"voterNo": 1993751000012})", "voterNo", "1993751000012"},
        {R"({"voterNo": null})", "voterNo", ""},
        {R"({"constituencyId": 176})", "constituencyId", "176"},
        {R"({"wardNo": 3})", "wardNo", "3"},
        {R"({"wardNo": true})", "wardNo", "true"},
        {R"({"centerId": 101})", "centerId", "101"},
        {R"({"nameBn": "রহিমা খাতুন"})", "nameBn", "রহিমা খাতুন"},
        {R"({"voteFor": null})", "voteFor", "<none>"},
        {R"({"ocrText": ""})", "ocrText", ""},
    };
    for (const Case &c : cases) {
        const auto fields = fieldsByKey(VoterModel::fromJson(json::parse(c.json)));
        EXPECT_EQ(fields.at(c.key), QString::fromUtf8(c.expected)) << c.json;
    }
}

TEST(VoterModelFromJson, WrongKindFailsTheRecord)
{
    // id takes integers only.
    for (const char *bad : {R"({"id": "12"})", R"({"id": 12.0})", R"({"id": true})", R"({"id": 18446744073709551615})"})
        EXPECT_THROW(VoterModel::fromJson(json::parse(bad)), JsonError) << bad;

    // Each of the 20 text-only fields refuses a number and a list; the five any-value fields take them.
    int textOnly = 0;
    for (const char *key : voter_fields::jsonKeys) {
        if (std::string(key) == "id")
            continue;
        for (const json &value : {json(12), json::array({1, 2})}) {
            // The id is valid here, so a throw can come only from the field under test.
            json record = {{"id", 1}, {key, value}};
            if (anyValueKeys.count(key)) {
                EXPECT_NO_THROW(VoterModel::fromJson(record)) << key;
            } else {
                EXPECT_THROW(VoterModel::fromJson(record), JsonError) << key;
            }
        }
        if (!anyValueKeys.count(key))
            ++textOnly;
    }
    EXPECT_EQ(textOnly, 20);

    // The record itself must be an object; VoterReplyReader, in contrast, turns such list elements
    // into empty records.
    EXPECT_THROW(VoterModel::fromJson(json::array()), JsonError);
}

TEST(VoterModelJson, WritesAllKeysInOrderAndReadsBack)
{
    VoterModel v;
    v.id = 9007199254740993;
    v.voterNo = QStringLiteral("1993751000012");
    v.serialNo = QStringLiteral("12");
    v.nameBn = QStringLiteral("আব্দুল করিম");
    v.centerId = QStringLiteral("101");

    const nlohmann::ordered_json out = v.toJson();
    std::vector<std::string> keys;
    for (const auto &item : out.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, std::vector<std::string>(voter_fields::jsonKeys.begin(), voter_fields::jsonKeys.end()));
    // A none is written as null, not left out.
    EXPECT_TRUE(out["name"].is_null());
    EXPECT_EQ(out["id"].get<qint64>(), 9007199254740993);

    EXPECT_EQ(VoterModel::fromJson(out), v);
    // Plain json sorts its keys by name, so this reading also shows that key order does not
    // matter.
    EXPECT_EQ(VoterModel::fromJson(json::parse(out.dump())), v);
}
