/*
 * Holds the streaming reading of a voter reply to the results of the reading that builds a whole
 * JSON tree. outcome turns either reading into one text, whether it ends in records, a record
 * error or an ApiError, so the two can be compared with a single string check. The tests apply
 * this to a large sample roll, a table of edge cases and thousands of damaged replies. A change to
 * either reading has to be matched in the other, down to the wording of the failures.
 */
#include "model/voter_reply_reader.h"

#include "api/api_error.h"
#include "sample_voters.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// Passed to the readings as the reply's centre; it replaces whatever centerId an object in the
// reply carries.
constexpr qint64 kCentre = 6101;

// What a reading gives, in one comparable text: the records, the conversion's failure
// or the download's failure.
std::string outcome(std::string text, bool tree)
{
    // The text is taken by value, so each reading works on its own copy. An exception other than
    // ApiError escapes and fails the test.
    try {
        const VoterReply reply = tree ? VoterReplyReader::readWithTree(text, kCentre)
                                      : VoterReplyReader::read(text, kCentre);
        // A record error stands for the whole reply, so the records are not looked at once it is
        // set.
        if (reply.recordError)
            return "record error: " + reply.recordError->toStdString();
        // The count comes first so that a case can expect "2 records" without spelling out the
        // JSON that follows.
        std::string out = std::to_string(reply.records.size()) + " records";
        for (const VoterModel &record : reply.records)
            out += "\n" + record.toJson().dump();
        return out;
    } catch (const ApiError &e) {
        // Both texts of the error are joined, so a difference in either one shows up in the
        // comparison.
        return "failure: " + e.detail().toStdString() + " | " + e.text().toStdString();
    }
}

// Gives balanced brackets: nested(2) is "[[]]", two levels deep.
std::string nested(int levels)
{
    return std::string(size_t(levels), '[') + std::string(size_t(levels), ']');
}

} // namespace

TEST(VoterReplyReader, ReadsTheServiceRollAsTheTreeDoes)
{
    std::string text = sample::centreVoters(int(kCentre), 5000).dump();
    const VoterReply streamed = VoterReplyReader::read(text, kCentre);
    const VoterReply tree = VoterReplyReader::readWithTree(text, kCentre);
    // Stops the test on a wrong count, since records[0] is read below.
    ASSERT_EQ(streamed.records.size(), 5000u);
    EXPECT_FALSE(streamed.recordError);
    EXPECT_TRUE(streamed.records == tree.records);
    EXPECT_EQ(streamed.records[0].centerId, QStringLiteral("6101"));
    EXPECT_FALSE(streamed.records[0].nameBn.value_or(QString()).isEmpty());
}

// Some cases fix which result wins. A syntax error beats a wrong kind found earlier in the text,
// so a record error can't end the reading early. A key given twice is judged by its last value
// alone, so 5 followed by "x" is accepted for nameBn. With several wrong fields, the one first in
// field order is reported: "name", though "ocrText" stands before it in the text. For depth, the
// outer list and the record take two levels, so nested(62) reaches the limit of 64 and nested(63)
// passes it.
TEST(VoterReplyReader, EveryShapeEndsAsTheTreeReadingEnds)
{
    // Each document is read both ways; the streaming reading must give the same
    // records, the same conversion failure or the same download failure.
    const struct {
        const char *name;
        std::string text;
        // Agreement alone would also hold if both readings were wrong in the same way, so this
        // pins the result itself.
        std::string starts; // what the outcome begins with
    } cases[] = {
        {"empty list", "[]", "0 records"},
        {"elements that are no object", R"([1, "x", null, [], {}, true])", "6 records"},
        {"nulls", R"([{"id": null, "voterNo": null, "serialNo": null, "nameBn": null}])", "1 records"},
        {"numbers and booleans where any value goes",
         R"([{"serialNo": 12, "voterNo": -0, "constituencyId": 18446744073709551615, "wardNo": true}])", "1 records"},
        {"floats and nested values where any value goes",
         R"([{"serialNo": 1.5, "voterNo": 1e2, "wardNo": {"b": 1, "a": [1, 2.5]}, "constituencyId": 123456789012345678901234567890}])",
         "1 records"},
        {"the reply's centre id of any kind", R"([{"centerId": [1, {"x": null}]}, {"centerId": "77"}])", "2 records"},
        {"unknown keys of any kind", R"([{"imageUrl": "a", "x": [[{"y": [true, null, -1.5e-3]}]], "id": 7}])",
         "1 records"},
        {"escaped key", R"([{"n\u0061meBn": "\u09b0\u09b9\u09bf\u09ae", "voterNo": "a\u0000b"}])", "1 records"},
        {"key given twice: the last counts", R"([{"id": 1, "id": 2, "nameBn": 5, "nameBn": "x"}])", "1 records"},
        {"byte order mark", "\xEF\xBB\xBF[{\"id\": 1}]", "1 records"},
        {"blanks around", " \n\t[{\"id\": 1}]\r\n ", "1 records"},
        {"id as text", R"([{"id": "12"}])", "record error: \"id\" must be an integer"},
        {"id as float", R"([{"id": 12.0}])", "record error: \"id\" must be an integer"},
        {"id beyond 64 bits", R"([{"id": 9223372036854775808}])", "record error: \"id\" must be an integer that fits"},
        {"text field as number", R"([{"id": 1}, {"nameBn": 17}])", "record error: \"nameBn\" must be a text"},
        {"text field as list", R"([{"address": ["a"]}])", "record error: \"address\" must be a text"},
        {"last of a key given twice is wrong", R"([{"nameBn": "x", "nameBn": false}])", "record error: \"nameBn\""},
        {"first failing field in field order", R"([{"ocrText": 1, "name": 2}])", "record error: \"name\""},
        {"syntax error after a wrong kind", R"([{"nameBn": 12}, {"id": 1,])", "failure: [json.exception.parse_error"},
        {"object instead of a list", R"({"id": 1})", "failure: Expected a JSON list, got object"},
        {"number instead of a list", "12", "failure: Expected a JSON list, got number"},
        {"nothing", "", "failure: [json.exception.parse_error"},
        {"trailing text", R"([{"id": 1}] x)", "failure: [json.exception.parse_error"},
        {"trailing comma", R"([{"id": 1},])", "failure: [json.exception.parse_error"},
        {"bad literal", R"([{"x": tru}])", "failure: [json.exception.parse_error"},
        {"bad number", R"([{"serialNo": 01}])", "failure: [json.exception.parse_error"},
        {"number too large", R"([{"x": 1e400}])", "failure: [json.exception.out_of_range"},
        {"control character in a text", "[{\"nameBn\": \"a\tb\"}]", "failure: [json.exception.parse_error"},
        {"lone surrogate", R"([{"nameBn": "\ud800"}])", "failure: [json.exception.parse_error"},
        {"64 levels", "[{\"x\": " + nested(62) + "}]", "1 records"},
        {"65 levels", "[{\"x\": " + nested(63) + "}]", "failure: JSON nested deeper than 64 levels"},
        {"65 levels in a non-record element", "[" + nested(64) + "]", "failure: JSON nested deeper"},
        {"far too deep", nested(100000), "failure: JSON nested deeper than 64 levels"},
    };
    for (const auto &c : cases) {
        const std::string streamed = outcome(c.text, false);
        EXPECT_EQ(streamed, outcome(c.text, true)) << c.name;
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix check. The message is cut to 200 characters because an outcome may hold whole
        // records.
        EXPECT_EQ(streamed.rfind(c.starts, 0), 0u) << c.name << ": " << streamed.substr(0, 200);
    }
}

TEST(VoterReplyReader, ElementsThatAreNoObjectAreEmptyRecords)
{
    std::string text = R"([7, {"id": 3, "centerId": 999}])";
    const VoterReply reply = VoterReplyReader::read(text, kCentre);
    ASSERT_EQ(reply.records.size(), 2u);
    EXPECT_EQ(reply.records[0], VoterModel{}); // not even the centre id
    EXPECT_EQ(reply.records[1].id, 3);
    // The 999 in the reply gives way to the centre the reading was asked for.
    EXPECT_EQ(reply.records[1].centerId, QStringLiteral("6101"));
}

TEST(VoterReplyReader, DamagedRepliesEndAsTheTreeReadingEnds)
{
    // Deterministic damage to a small roll: one to three bytes changed, dropped or added.
    const std::string roll = sample::centreVoters(5013, 3).dump();
    // Mostly characters that carry meaning in JSON, so an edit often leaves text that is nearly
    // valid or valid with another meaning.
    const std::string alphabet = "{}[],:\"\\0123456789.eE-+tfnul xa";
    // The standard fixes the sequence of mt19937 for a given seed, and taking remainders avoids
    // the distributions, whose results differ between libraries. A failing text therefore comes up
    // again on the next run.
    std::mt19937 random(20261217);
    int compared = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string text = roll;
        for (int edits = 1 + int(random() % 3); edits > 0; --edits) {
            // At most three bytes are dropped from a much longer roll, so the size never reaches
            // zero here.
            const size_t at = random() % text.size();
            const char c = alphabet[random() % alphabet.size()];
            switch (random() % 3) {
            case 0:
                text[at] = c;
                break;
            case 1:
                text.erase(at, 1);
                break;
            default:
                text.insert(at, 1, c);
            }
        }
        const std::string streamed = outcome(text, false);
        // Stops at the first difference and prints the damaged text, which can then be added to
        // the table of shapes above.
        ASSERT_EQ(streamed, outcome(text, true)) << text;
        ++compared;
    }
    EXPECT_EQ(compared, 3000);
}
