/*
 * Checks how a candidate record is read from JSON and written back. Reading takes five optional
 * texts under exact keys, where a missing or null key leaves the field without a value and a value
 * of another kind throws. Writing puts out the five keys in a fixed order, with null for a field
 * without a value, so a written record reads back the same.
 */
#include "model/candidate_model.h"
#include "model/json_read.h"

#include <gtest/gtest.h>

namespace {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

// Turns the record into a vector that gtest can compare and print. The order matches the expected
// lists below, and the optionals keep "no value" apart from an empty text.
std::vector<std::optional<std::string>> fields(const CandidateModel &m)
{
    auto s = [](const std::optional<QString> &v) {
        return v ? std::optional<std::string>(v->toStdString()) : std::nullopt;
    };
    return {s(m.constituency), s(m.constituencyBn), s(m.candidate), s(m.candidateBn), s(m.party)};
}

} // namespace

TEST(CandidateModel, ReadsTheFiveKeysAsTheyStand)
{
    using F = std::vector<std::optional<std::string>>;
    // `expected` lists constituency, constituencyBn, candidate, candidateBn and party, in that
    // order.
    struct Case {
        const char *name;
        json row;
        F expected;
    } cases[] = {
        {"all five texts",
         {{"constituency", "158"}, {"constituencyBn", "নেত্রকোণা-৩"}, {"candidate", "Md. Nurul Islam"},
          {"candidateBn", "মোঃ নুরুল ইসলাম"}, {"party", "TKV"}},
         {"158", "নেত্রকোণা-৩", "Md. Nurul Islam", "মোঃ নুরুল ইসলাম", "TKV"}},
        {"empty texts stay empty", {{"constituency", ""}, {"constituencyBn", ""}, {"candidate", ""}, {"candidateBn", ""}, {"party", ""}},
         {"", "", "", "", ""}},
        {"missing and null keys give nothing",
         {{"constituencyBn", "ঢাকা-১৪"}, {"party", nullptr}},
         {std::nullopt, "ঢাকা-১৪", std::nullopt, std::nullopt, std::nullopt}},
        {"blanks are kept", {{"candidateBn", "  বেগম নাসরিন আক্তার "}, {"party", " bnp"}},
         {std::nullopt, std::nullopt, std::nullopt, "  বেগম নাসরিন আক্তার ", " bnp"}},
        {"other columns are ignored",
         {{"constituencyId", 7}, {"constituencyEn", "Bogura-1"}, {"candidateEn", 12}, {"partyFullName", true},
          {"constituency", "7"}, {"party", "NCP"}},
         {"7", std::nullopt, std::nullopt, std::nullopt, "NCP"}},
        {"keys are exact: case and blanks count", {{"Party", "TKV"}, {"party ", "TKV"}, {"candidatebn", "x"}},
         {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fields(CandidateModel::fromJson(c.row)), c.expected);
    }
}

TEST(CandidateModel, AValueOfAnotherKindMakesNoRecord)
{
    // A row that reads well. Each case replaces one value in it, so a throw can only come from
    // that key.
    const json good = {{"constituency", "7"}, {"constituencyBn", "বগুড়া-১"}, {"candidate", "x"}, {"candidateBn", "ক"},
                       {"party", "TKV"}};
    struct Case {
        const char *key;
        json value;
    } cases[] = {{"constituency", 7}, {"party", 1.5}, {"candidateBn", true}, {"constituencyBn", json::array({"x"})},
                 {"candidate", json::object()}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        json row = good;
        row[c.key] = c.value;
        EXPECT_THROW(CandidateModel::fromJson(row), JsonError);
    }
    // The row itself must be an object; an array or a bare text is refused too.
    EXPECT_THROW(CandidateModel::fromJson(json::array()), JsonError);
    EXPECT_THROW(CandidateModel::fromJson(json("TKV")), JsonError);
}

TEST(CandidateModel, ToJsonWritesTheFiveKeysInOrderAndReadsBack)
{
    // Keys in another order than the record's, plus one it ignores.
    const ojson row = {{"party", "BNP"}, {"partyFullName", "Bangladesh Nationalist Party"}, {"candidateBn", " ক "},
                       {"constituency", "300"}};
    const CandidateModel m = CandidateModel::fromJson(row);
    const ojson out = m.toJson();
    // Comparing the dumped text fixes the key order and the explicit nulls. The ignored
    // partyFullName must not come back.
    EXPECT_EQ(out.dump(), R"({"constituency":"300","constituencyBn":null,"candidate":null,"candidateBn":" ক ","party":"BNP"})");
    // The nulls just written read as fields without a value, which closes the round trip.
    EXPECT_EQ(fields(CandidateModel::fromJson(out)), fields(m));
}
