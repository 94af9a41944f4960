/*
 * Checks the full voter record: its own fields, the nested additionalInfo and the lists of phones,
 * addresses and social media. The id is required and other top-level values may be missing, which
 * reads as absent and is written as null. Wrong kinds fail the whole record with JsonError, except
 * for the ids inside additionalInfo, which turn other kinds into text. Several tests write a
 * record and read it again, so reader and writer have to agree.
 */
#include "model/json_read.h"
#include "model/voter_detail_model.h"
#include "model/voter_model.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

VoterDetailModel read(const char *text)
{
    return VoterDetailModel::fromJson(json::parse(text));
}

} // namespace

TEST(VoterDetailModel, IdAloneWritesAll34KeysInOrderWithTheRestNull)
{
    const VoterDetailModel m = read(R"({"id": 5})");
    EXPECT_EQ(m.id, 5);
    EXPECT_FALSE(m.voterNo);
    EXPECT_FALSE(m.additionalInfo);
    EXPECT_FALSE(m.phones);

    const auto out = m.toJson();
    ASSERT_EQ(out.size(), 34u);
    const std::vector<std::string> expected = {
        "id", "imageUrl", "ocrText", "boothNo", "serialNo", "voterNo", "nameBn", "name", "fatherBn",
        "father", "motherBn", "mother", "occupation", "dob", "address", "divisionBn", "districtBn",
        "constituencyId", "constituencyName", "cityNameBn", "upazillaNameBn", "unionNameBn", "postNameBn",
        "wardNo", "center", "areaName", "roadNo", "voteCenterName", "userVoterRelation", "additionalInfo",
        "phones", "addresses", "socialMedias", "userInfo"};
    std::vector<std::string> keys;
    // Counts the null entries: with 34 keys and a value for the id alone, 33 must be null.
    int nulls = 0;
    for (auto it = out.begin(); it != out.end(); ++it) {
        keys.push_back(it.key());
        nulls += it->is_null();
    }
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(nulls, 33);
    EXPECT_EQ(out["id"], 5);
}

TEST(VoterDetailModel, ListsTellEmptyFromNone)
{
    // An empty list and no list are different states, and both survive writing: the first as an
    // empty array, the second as null.
    const VoterDetailModel empty = read(R"({"id": 1, "phones": []})");
    ASSERT_TRUE(empty.phones);
    EXPECT_TRUE(empty.phones->empty());
    EXPECT_EQ(empty.toJson()["phones"], nlohmann::ordered_json::array());

    for (const char *text : {R"({"id": 1, "phones": null})", R"({"id": 1})"}) {
        const VoterDetailModel none = read(text);
        EXPECT_FALSE(none.phones) << text;
        EXPECT_TRUE(none.toJson()["phones"].is_null()) << text;
    }
}

TEST(VoterDetailModel, FullRecordRoundTrips)
{
    // The ids inside additionalInfo come as a number, a text and a boolean on purpose. They are
    // kept as the texts 17, 77 and true, so reading the written form again gives an equal record.
    const json in = json::parse(R"({
        "id": 77, "imageUrl": "/img/77.jpg", "voterNo": "1234567890", "nameBn": "রহিম",
        "userVoterRelation": {"relation": "neighbour"},
        "additionalInfo": {"voteFor": "X", "comments": "ভালো", "userId": 17, "voterId": "77", "areaCode": true},
        "phones": [{"type": "mobile", "number": "01711000000"}],
        "addresses": [{"type": "home", "union": "U", "house": "12"}],
        "socialMedias": [{"domain": "fb", "username": "r", "link": "https://x"}],
        "userInfo": {"userName": "worker"},
        "extra": 1})");
    const VoterDetailModel m = VoterDetailModel::fromJson(in);
    ASSERT_TRUE(m.additionalInfo);
    EXPECT_EQ(m.additionalInfo->userId, "17");
    EXPECT_EQ(m.additionalInfo->voterId, "77");
    EXPECT_EQ(m.additionalInfo->areaCode, "true");
    ASSERT_TRUE(m.addresses);
    // The field ends in an underscore because union is a reserved word in C++; the JSON key stays
    // plain.
    EXPECT_EQ(m.addresses->at(0).union_, QString("U"));

    const auto out = m.toJson();
    EXPECT_FALSE(out.contains("extra"));
    EXPECT_EQ(out["addresses"][0]["union"], "U");
    // Nested objects are written with all their keys too: the address was given three and writes
    // ten, additionalInfo was given five and writes fifteen.
    EXPECT_EQ(out["addresses"][0].size(), 10u);
    EXPECT_EQ(out["additionalInfo"].size(), 15u);
    EXPECT_EQ(out["additionalInfo"]["userId"], "17");
    // What comes back out reads to the same record.
    EXPECT_EQ(VoterDetailModel::fromJson(json::parse(out.dump())), m);
}

TEST(VoterDetailModel, EmptyAdditionalInfoHoldsTheTextNullForItsIds)
{
    const VoterDetailModel m = read(R"({"id": 1, "additionalInfo": {}})");
    ASSERT_TRUE(m.additionalInfo);
    EXPECT_FALSE(m.additionalInfo->religion);
    // A missing id here becomes the four-letter text null, not an absent value, and is written as
    // a string. Code that asks whether such an id is known cannot go by is_null, while religion
    // can be tested that way.
    EXPECT_EQ(m.additionalInfo->userId, "null");
    EXPECT_EQ(m.additionalInfo->voterId, "null");
    EXPECT_EQ(m.additionalInfo->areaCode, "null");
    const auto out = m.toJson()["additionalInfo"];
    EXPECT_EQ(out["userId"], "null");
    EXPECT_TRUE(out["userId"].is_string());
    EXPECT_TRUE(out["religion"].is_null());
}

TEST(VoterDetailModel, WrongKindsFailTheWholeRecord)
{
    // The id must be a JSON integer: 5.0 is refused although it is whole. One wrong value inside a
    // nested object or list, such as a numeric phone number, is enough to lose the record.
    const char *cases[] = {
        R"({})",
        R"({"id": null})",
        R"({"id": "5"})",
        R"({"id": 5.5})",
        R"({"id": 5.0})",
        R"({"id": 5, "voterNo": 1234})",
        R"({"id": 5, "serialNo": 12})",
        R"({"id": 5, "nameBn": true})",
        R"({"id": 5, "phones": [null]})",
        R"({"id": 5, "phones": {}})",
        R"({"id": 5, "phones": [{"number": 17}]})",
        R"({"id": 5, "additionalInfo": []})",
        R"({"id": 5, "additionalInfo": {"religion": 3}})",
        R"({"id": 5, "userInfo": "worker"})",
        R"({"id": 5, "addresses": [{"union": ["a"]}]})",
        R"([1, 2])",
    };
    for (const char *text : cases)
        EXPECT_THROW(read(text), JsonError) << text;
}

TEST(VoterDetailModel, NumbersAsTextsFailHereWhileTheCentreRowTakesThem)
{
    const json record = json::parse(R"({"id": 5, "voterNo": 1234, "serialNo": 12})");
    EXPECT_THROW(VoterDetailModel::fromJson(record), JsonError);
    // The centre row turns the same numbers into texts, so the two readers cannot stand in for
    // each other.
    const VoterModel row = VoterModel::fromJson(record);
    EXPECT_EQ(row.voterNo, QStringLiteral("1234"));
    EXPECT_EQ(row.serialNo, QStringLiteral("12"));
}
