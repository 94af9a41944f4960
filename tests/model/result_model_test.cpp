/*
 * Pins down how a result row is read from JSON and written back. Reading tries several keys in
 * turn for the id, the name and some counts, takes missing counts as 0 and refuses wrong kinds
 * with JsonError. The party counts are checked through the table resultPartyCounts, whose index
 * also serves partyCount, so the table, the fields and the written order have to stay in step.
 * Writing gives a fixed list of entries in which absent values appear as null.
 */
#include "model/json_read.h"
#include "model/result_model.h"

#include <gtest/gtest.h>

using nlohmann::json;

TEST(ResultModelRead, RowWithOnlyANameHasZeroCountsAndPresentCentreCounts)
{
    const ResultModel r = ResultModel::fromJson(json{{"centerName", "রসুলপুর সরকারি প্রাথমিক বিদ্যালয়"}});
    EXPECT_EQ(r.name, QStringLiteral("রসুলপুর সরকারি প্রাথমিক বিদ্যালয়"));
    EXPECT_EQ(r.id, 0);
    EXPECT_FALSE(r.fileName.has_value());
    EXPECT_EQ(r.totalNum, 0);
    EXPECT_EQ(r.castingNum, 0);
    for (std::size_t i = 0; i < kResultPartyCountTotal; ++i)
        EXPECT_EQ(r.partyCount(i), 0) << resultPartyCounts[i].key;
    // Read from a reply, the centre counts are 0, never absent.
    EXPECT_EQ(r.totalCenter, std::optional<qint64>(0));
    EXPECT_EQ(r.totalEnrolled, std::optional<qint64>(0));
    EXPECT_EQ(r.totalSubmitted, std::optional<qint64>(0));
}

TEST(ResultModelRead, IdAndNameTakeTheFirstKeyWithAValue)
{
    struct Case {
        const char *row;
        qint64 id;
        const char *name;
    };
    // Null counts as no value and passes the turn to the next key, but an empty centerName is a
    // value and stops the search, so the fourth row gets an empty name. Constituency and upazilla
    // names both win over the district name. The last id does not fit in 32 bits and must arrive
    // whole.
    const Case cases[] = {
        {R"({"centerId": 3, "resultId": 9, "centerName": "a"})", 3, "a"},
        {R"({"centerId": null, "resultId": 9, "centerName": "a"})", 9, "a"},
        {R"({"resultId": 9, "districtName": "রাজশাহী"})", 9, "রাজশাহী"},
        {R"({"centerName": "", "upazillaName": "পুঠিয়া"})", 0, ""},
        {R"({"centerName": null, "upazillaName": "পুঠিয়া", "districtName": "রাজশাহী"})", 0, "পুঠিয়া"},
        {R"({"constituencyName": "রাজশাহী-৩", "districtName": "রাজশাহী"})", 0, "রাজশাহী-৩"},
        {R"({"centerId": 5000000000, "centerName": "a"})", 5000000000, "a"},
    };
    for (const auto &c : cases) {
        const ResultModel r = ResultModel::fromJson(json::parse(c.row));
        EXPECT_EQ(r.id, c.id) << c.row;
        EXPECT_EQ(r.name, QString::fromUtf8(c.name)) << c.row;
    }
}

TEST(ResultModelRead, RefusesValuesOfTheWrongKind)
{
    const char *rows[] = {
        R"({"totalNum": 5})",                                     // no name at all
        R"({"centerName": null, "districtName": null})",          // names only null
        R"({"centerName": 12})",                                  // name not a text
        R"({"centerName": "a", "totalNum": 12.0})",               // a real, even a whole one
        R"({"centerName": "a", "totalNum": "12"})",               // digits as text
        R"({"centerName": "a", "castingNum": true})",
        R"({"centerName": "a", "bnp": [1]})",
        R"({"centerName": "a", "gp": {"v": 1}})",
        R"({"centerName": "a", "totalSubmitted": 1.5})",
        R"({"centerName": "a", "centerId": "3"})",
        R"({"centerName": "a", "resultId": 2.0})",
        R"({"centerName": "a", "fileName": 7})",
        R"({"centerName": "a", "jpJp": "1"})",
        R"({"centerName": "a", "bml_b": 1.0})",
        R"({"centerName": "a", "bnp": 18446744073709551615})", // beyond 64 signed bits: no wrap to -1
        R"([1, 2])",
    };
    // The parser can hold 18446744073709551615 as an unsigned number, so refusing it is up to the
    // model's reader, not to the parser.
    for (const char *row : rows)
        EXPECT_THROW(ResultModel::fromJson(json::parse(row)), JsonError) << row;
}

TEST(ResultModelRead, CamelCaseCountsFallBackToTheirSnakeCaseKey)
{
    struct Case {
        const char *row;
        qint64 expected;
    };
    // With both keys present the camel-case one wins, giving 6 and not 4. A null there counts as
    // missing, so the snake-case value is taken.
    const Case cases[] = {
        {R"({"centerName": "a", "jp_jp": 4})", 4},
        {R"({"centerName": "a", "jpJp": 6, "jp_jp": 4})", 6},
        {R"({"centerName": "a", "jpJp": null, "jp_jp": 4})", 4},
        {R"({"centerName": "a", "JPJP": 4, "jpjp": 5})", 0}, // no other letter case is tried
    };
    for (const auto &c : cases)
        EXPECT_EQ(ResultModel::fromJson(json::parse(c.row)).jpJp, c.expected) << c.row;

    // The keys TKV and tkv_ are close to the party's own but not equal, so they are ignored like
    // unknown keys and tkv stays 0.
    const ResultModel r = ResultModel::fromJson(
        json{{"centerName", "a"}, {"bwp_r", 1}, {"bjp_b", 2}, {"bml_b", 3}, {"TKV", 9}, {"tkv_", 9}});
    EXPECT_EQ(r.bwpR, 1);
    EXPECT_EQ(r.bjpB, 2);
    EXPECT_EQ(r.bmlB, 3);
    EXPECT_EQ(r.tkv, 0);
}

TEST(ResultModelRead, EveryCountLandsInItsOwnField)
{
    json row = {{"centerName", "a"}, {"totalNum", 1000}, {"castingNum", 999}};
    // A different value for each index makes two swapped fields show up. The first is already
    // 3000000000, so a count squeezed into 32 signed bits would show as well.
    for (std::size_t i = 0; i < kResultPartyCountTotal; ++i)
        row[resultPartyCounts[i].key] = qint64(i + 1) * 3000000000LL; // above 2^31
    row["totalCenter"] = 7;
    row["totalEnrolled"] = 6;
    row["totalSubmitted"] = 5;
    const ResultModel r = ResultModel::fromJson(row);
    for (std::size_t i = 0; i < kResultPartyCountTotal; ++i)
        EXPECT_EQ(r.partyCount(i), qint64(i + 1) * 3000000000LL) << resultPartyCounts[i].key;
    EXPECT_EQ(r.gop, 12 * 3000000000LL); // GOP stands 12th in the records
    // Votes are looked up by the party's initials in exact letter case, and JP-JP with its dash
    // leads to jpJp. Unknown initials give no value rather than 0, so a caller can tell them from
    // a party without votes.
    EXPECT_EQ(r.votesOf(u"GOP"), r.gop);
    EXPECT_EQ(r.votesOf(u"JP-JP"), r.jpJp);
    EXPECT_EQ(r.votesOf(u"GP"), r.gp);
    EXPECT_FALSE(r.votesOf(u"bnp").has_value());
    EXPECT_FALSE(r.votesOf(u"XYZ").has_value());
    EXPECT_EQ(r.totalCenter, 7);
    EXPECT_EQ(r.totalEnrolled, 6);
    EXPECT_EQ(r.totalSubmitted, 5);

    // The ordered reader gives the same record.
    const ResultModel o = ResultModel::fromJson(nlohmann::ordered_json::parse(row.dump()));
    EXPECT_EQ(o.toJson(), r.toJson());
}

TEST(ResultModelWrite, FiftyFiveEntriesInFieldOrder)
{
    // Built in code and not read from a reply, so the id is never set and the centre count can be
    // given as absent.
    const ResultModel sum{.name = QStringLiteral("Bangladesh"), .totalNum = 10, .castingNum = 8, .bnp = 5, .gp = 2,
                          .totalCenter = std::nullopt};
    const auto out = sum.toJson();
    ASSERT_EQ(out.size(), 55u);
    std::vector<std::string> keys;
    // The entries are walked in the order they were written, which is what the positions below
    // rely on.
    for (auto it = out.begin(); it != out.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys[0], "id");
    EXPECT_EQ(keys[1], "object");
    EXPECT_EQ(keys[2], "fileName");
    EXPECT_EQ(keys[3], "totalNum");
    EXPECT_EQ(keys[4], "castingNum");
    for (std::size_t i = 0; i < kResultPartyCountTotal; ++i)
        EXPECT_EQ(keys[5 + i], resultPartyCounts[i].key);
    // Five entries come first and three centre counts last, so the party counts fill places 5 to
    // 51, 47 of them, and 5 + 47 + 3 gives 55.
    EXPECT_EQ(keys[52], "totalCenter");
    EXPECT_EQ(keys[54], "totalSubmitted");
    EXPECT_TRUE(out["id"].is_null());
    EXPECT_TRUE(out["fileName"].is_null());
    EXPECT_EQ(out["object"], "Bangladesh");
    EXPECT_EQ(out["bnp"], 5);
    EXPECT_TRUE(out["totalCenter"].is_null()); // given as absent
    EXPECT_EQ(out["totalEnrolled"], 0);        // left out: 0
}
