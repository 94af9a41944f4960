/*
 * Covers the upload status record of a constituency, read from a reply or from a row of the seat
 * table and written back as JSON. Missing or null values become defaults on reading, and writing
 * puts out the same six keys in the same order whatever came in. Values of the wrong type are
 * refused with JsonError. The tests compare key order, so they write into ordered_json, which
 * keeps insertion order where plain json sorts its keys.
 */
#include "data/ashon.h"
#include "model/json_read.h"
#include "model/voter_data_status_model.h"

#include <gtest/gtest.h>

using nlohmann::json;
using nlohmann::ordered_json;

namespace {
std::vector<std::string> keysOf(const ordered_json &object)
{
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.push_back(it.key());
    return keys;
}
// The order matters here: the vectors are compared element by element, so moving a key in the
// writer fails these tests.
const std::vector<std::string> kSixKeys = {"constituencyId", "constituencyNameBn", "constituencyName",
                                           "dataUploaded",   "ocrCompleted",       "serviceActive"};
} // namespace

TEST(VoterDataStatusModel, MissingValuesReadAsDefaultsAndAreWrittenOut)
{
    const auto onlyId = VoterDataStatusModel::fromJson(json{{"constituencyId", "054"}});
    const ordered_json written = onlyId.toJson();
    EXPECT_EQ(keysOf(written), kSixKeys);
    EXPECT_EQ(written["constituencyId"], "054");
    EXPECT_TRUE(written["constituencyNameBn"].is_null());
    EXPECT_TRUE(written["constituencyName"].is_null());
    EXPECT_EQ(written["dataUploaded"], false);

    // A missing id and a null id both end as an empty text, and that is written as a text, unlike
    // the two names, which are written as null.
    for (const char *reply : {R"({})", R"({"constituencyId": null})"}) {
        const auto r = VoterDataStatusModel::fromJson(json::parse(reply));
        EXPECT_EQ(r.toJson()["constituencyId"], "") << reply;
    }
}

TEST(VoterDataStatusModel, RefusesValuesOfTheWrongType)
{
    // The flags take JSON booleans alone: 1, 0 and the text "true" are not converted.
    const char *replies[] = {
        R"({"constituencyId": 54})",      R"({"constituencyNameBn": 1})", R"({"constituencyName": ["x"]})",
        R"({"dataUploaded": 1})",         R"({"ocrCompleted": "true"})",  R"({"serviceActive": 0})",
    };
    for (const char *reply : replies)
        EXPECT_THROW(VoterDataStatusModel::fromJson(json::parse(reply)), JsonError) << reply;
}

TEST(VoterDataStatusModel, WritesSixKeysInReaderOrderAndRoundTrips)
{
    // The keys come in another order than they are written, one is unknown and ocrCompleted is
    // left out, so the written form cannot simply mirror the reply.
    const ordered_json reply = ordered_json::parse(
        R"({"serviceActive": true, "extra": 1, "constituencyName": "Dhaka-20", "dataUploaded": true,
            "constituencyNameBn": "ঢাকা-২০", "constituencyId": "192"})");
    const auto record = VoterDataStatusModel::fromJson(reply);
    const ordered_json written = record.toJson();
    EXPECT_EQ(keysOf(written), kSixKeys);
    const auto again = VoterDataStatusModel::fromJson(written);
    EXPECT_EQ(again.constituencyId, QStringLiteral("192"));
    EXPECT_EQ(again.constituencyNameBn, QStringLiteral("ঢাকা-২০"));
    EXPECT_EQ(again.constituencyName, QStringLiteral("Dhaka-20"));
    EXPECT_TRUE(again.dataUploaded);
    EXPECT_FALSE(again.ocrCompleted);
    EXPECT_TRUE(again.serviceActive);
    EXPECT_EQ(again.toJson(), written);

    // A list of records written as JSON is an array of these objects, in order.
    const std::vector<VoterDataStatusModel> list = {record, VoterDataStatusModel{.constituencyId = "1"}, again};
    // The vector turns into an array through the model's own JSON conversion, which must work for
    // ordered_json to keep the key order.
    const ordered_json array = list;
    ASSERT_TRUE(array.is_array());
    ASSERT_EQ(array.size(), 3u);
    EXPECT_EQ(array[1]["constituencyId"], "1");
    EXPECT_EQ(keysOf(array[2]), kSixKeys);
}

TEST(VoterDataStatusModel, SeatTableRowsReadWithFlagsOff)
{
    for (const auto &row : ashonList()) {
        const auto seat = VoterDataStatusModel::fromJson(row);
        // Ids are texts of three characters, so leading zeros as in 054 survive.
        EXPECT_EQ(seat.constituencyId.size(), 3);
        EXPECT_TRUE(seat.constituencyNameBn.has_value());
        EXPECT_TRUE(seat.constituencyName.has_value());
        EXPECT_FALSE(seat.dataUploaded || seat.ocrCompleted || seat.serviceActive);
    }
}

TEST(VoterDataStatusModel, WrittenTextOfAnIdOnlyRecord)
{
    const auto record = VoterDataStatusModel::fromJson(json{{"constituencyId", "054"}});
    EXPECT_EQ(record.toJson().dump(),
              R"({"constituencyId":"054","constituencyNameBn":null,"constituencyName":null,"dataUploaded":false,)"
              R"("ocrCompleted":false,"serviceActive":false})");
    const auto empty = VoterDataStatusModel::fromJson(json::object());
    EXPECT_EQ(empty.constituencyId, QString());
    // Tests whether the names are present, not what they hold: an empty text would count as
    // present and fail here.
    EXPECT_FALSE(empty.constituencyNameBn || empty.constituencyName);
    EXPECT_FALSE(empty.dataUploaded || empty.ocrCompleted || empty.serviceActive);
}
