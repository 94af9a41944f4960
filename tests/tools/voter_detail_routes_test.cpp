/*
 * Checks the rules for the body that saves a voter's details. A valid body is produced by the
 * app's own details state from a sample record, and the checker must accept it. Then it is spoiled
 * in one way at a time, and each spoiled body must be refused.
 */
#include "sample_voter_details.h"
#include "provider/voter_details_state.h"
#include "test_service.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

using json = nlohmann::json;

// The body the details screen sends for a fully recorded sample voter.
json validBody()
{
    // The row needs only the id here; applyRecord fills in the rest from the sample record.
    VoterModel row;
    row.id = 501100002;
    VoterDetailsState state(row, nullptr);
    TestService unused;
    // The sample answer is dereferenced unchecked, so the id has to be one that the sample knows.
    state.applyRecord(VoterDetailModel::fromJson(json::parse(sample::voterDetail(unused, 501100002)->dump())));
    return json::parse(state.saveBody(2045).dump());
}

} // namespace

TEST(VoterDetailRoutes, SaveBodiesAreCheckedKeyByKey)
{
    // No value means no problem. This has to hold first, or the refusals below could come from a
    // fault common to all the bodies.
    EXPECT_EQ(sample::saveBodyProblem(validBody(), 501100002), std::nullopt);
    const struct {
        const char *name;
        std::function<void(json &)> spoil;
    } cases[] = {
        {"another voter's id", [](json &b) { b["id"] = 501100003; }},
        {"a key missing", [](json &b) { b.erase("boothNo"); }},
        {"a key too many", [](json &b) { b["ocrText"] = "x"; }},
        {"a form text as null", [](json &b) { b["serialNo"] = nullptr; }},
        {"a record field as a number", [](json &b) { b["wardNo"] = 3; }},
        {"user id as text", [](json &b) { b["additionalInfo"]["userId"] = "2045"; }},
        {"voter id of another", [](json &b) { b["additionalInfo"]["voterId"] = 1; }},
        {"an answer as a number", [](json &b) { b["additionalInfo"]["religion"] = 1; }},
        {"14 survey keys", [](json &b) { b["additionalInfo"].erase("areaCode"); }},
        {"phones as null", [](json &b) { b["phones"] = nullptr; }},
        {"a phone without its number", [](json &b) { b["phones"] = json::array({{{"type", "mobile"}}}); }},
        {"relation as null", [](json &b) { b["userVoterRelation"] = nullptr; }},
        {"not an object", [](json &b) { b = json::array(); }},
    };
    for (const auto &c : cases) {
        // Built afresh for each case, so a refusal can only come from the one change made by
        // spoil.
        json body = validBody();
        c.spoil(body);
        EXPECT_TRUE(sample::saveBodyProblem(body, 501100002).has_value()) << c.name;
    }
}
