/*
 * Checks how one constituency's result is read from loosely typed JSON and written in a fixed
 * shape. Counts are lenient: a number may come as text with commas, an unusable value gives 0 and
 * one beyond 64 bits is held at the bound. Id and name try several keys in turn, and a name that
 * is not text throws. The writer's output has to be readable again without loss.
 */
#include "model/constituency_result_model.h"
#include "model/json_read.h"

#include <gtest/gtest.h>

#include <limits>

using nlohmann::json;

TEST(ConstituencyResultModelRead, EmptyObjectReadsAsEmptyTextsAndZeros)
{
    const auto r = ConstituencyResultModel::fromJson(json::object());
    EXPECT_TRUE(r.constituencyId.isEmpty());
    EXPECT_TRUE(r.constituencyName.isEmpty());
    EXPECT_EQ(r.totalNum, 0);
    // Goes through the party counts by index, so a new party is covered as soon as the total
    // includes it.
    for (std::size_t i = 0; i < kResultPartyCountTotal; ++i)
        EXPECT_EQ(r.partyCount(i), 0);
    EXPECT_EQ(r.totalSubmitted, 0);
}

// A null key is passed over, but an empty text counts as a value and ends the search. So null,
// then constituencyID 12, then id 7 gives "12", while an empty constituencyId hides id 7. Ids may
// be numbers and become text; "054" keeps its zero.
TEST(ConstituencyResultModelRead, IdAndNameKeepWhatTheServiceSent)
{
    struct Case {
        const char *seat;
        const char *id;
        const char *name;
    };
    const Case cases[] = {
        {R"({"id": 54})", "54", ""},
        {R"({"constituencyId": "054"})", "054", ""},
        {R"({"constituencyId": "", "id": 7})", "", ""},
        {R"({"constituencyId": null, "constituencyID": 12, "id": 7})", "12", ""},
        {R"({"constituencyId": -5})", "-5", ""},
        {R"({"constituencyName": "রাজশাহী-৩", "name": "x"})", "", "রাজশাহী-৩"},
        {R"({"constituency": "Rajshahi-3", "name": "x"})", "", "Rajshahi-3"},
        {R"({"constituencyName": null, "name": "ঢাকা-২০"})", "", "ঢাকা-২০"},
    };
    for (const auto &c : cases) {
        const auto r = ConstituencyResultModel::fromJson(json::parse(c.seat));
        EXPECT_EQ(r.constituencyId, QString::fromUtf8(c.id)) << c.seat;
        EXPECT_EQ(r.constituencyName, QString::fromUtf8(c.name)) << c.seat;
    }
    // Unlike an id, a name is not converted from a number, and a list is refused as well.
    EXPECT_THROW(ConstituencyResultModel::fromJson(json::parse(R"({"constituencyName": 54})")), JsonError);
    EXPECT_THROW(ConstituencyResultModel::fromJson(json::parse(R"({"name": ["x"]})")), JsonError);
}

TEST(ConstituencyResultModelRead, NumbersReadLeniently)
{
    struct Case {
        json value;
        qint64 expected;
    };
    // Commas are dropped wherever they group, so "12,34,567" gives 1234567. Blanks are cut at the
    // ends only, and "1 2" gives 0. A fraction in a text gives 0, but a JSON number is cut towards
    // zero: 12.9 becomes 12 and -3.7 becomes -3. The bound applies only to a text that is a whole
    // number throughout, hence 0 for the one ending in x.
    const Case cases[] = {
        {1234, 1234},
        {5000000000LL, 5000000000LL},
        {"1,234", 1234},
        {"12,34,567", 1234567},
        {" 12 ", 12},
        {"\t-7\n", -7},
        {"+7", 7},
        {"12.5", 0},
        {"1,234.5", 0},
        {"", 0},
        {"abc", 0},
        {"1 2", 0},
        {"-", 0},
        {"99999999999999999999", INT64_MAX}, // beyond 64 bits: held at the bound
        {"-99,999,999,999,999,999,999", INT64_MIN},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", INT64_MAX},
        {"-9223372036854775809", INT64_MIN},
        {"99999999999999999999x", 0},
        {12.9, 12},
        {-3.7, -3},
        {1e30, INT64_MAX},
        {-1e30, INT64_MIN},
        {9223372036854775808.0, INT64_MAX},
        {-9223372036854775808.0, INT64_MIN},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {true, 0},
        {false, 0},
        {json::array({1}), 0},
        {json::object(), 0},
        {9223372036854775808ull, INT64_MAX},
        {18446744073709551615ull, INT64_MAX},
    };
    for (const auto &c : cases) {
        const json seat = {{"castingNum", c.value}};
        // The same value goes through the helper directly and through the whole record, so the two
        // cannot drift apart.
        EXPECT_EQ(ConstituencyResultModel::readInt(seat, "castingNum"), c.expected) << c.value.dump();
        EXPECT_EQ(ConstituencyResultModel::fromJson(seat).castingNum, c.expected) << c.value.dump();
    }
}

TEST(ConstituencyResultModelRead, KeysInThreeLetterCases)
{
    struct Case {
        const char *seat;
        qint64 expected;
    };
    // The key is tried as written, then in lower case, then in upper case. Null moves on to the
    // next spelling; an unreadable text does not and gives 0.
    const Case cases[] = {
        {R"({"castingNum": null, "castingnum": 7})", 7},
        {R"({"castingnum": 7, "CASTINGNUM": 9})", 7},
        {R"({"CASTINGNUM": 9})", 9},
        {R"({"castingNum": "letters", "castingnum": 7})", 0}, // the first with a value decides
        {R"({"CastingNum": 9})", 0},                          // no other mixture of cases
    };
    for (const auto &c : cases)
        EXPECT_EQ(ConstituencyResultModel::fromJson(json::parse(c.seat)).castingNum, c.expected) << c.seat;

    const auto r = ConstituencyResultModel::fromJson(json::parse(R"({"jp_jp": 4, "BWPR": 5, "bjpb": 6, "TKV": "1,000"})"));
    EXPECT_EQ(r.jpJp, 0); // the seat reader knows no snake-case keys
    EXPECT_EQ(r.bwpR, 5);
    EXPECT_EQ(r.bjpB, 6);
    EXPECT_EQ(r.tkv, 1000);
}

TEST(ConstituencyResultModelWrite, FiftyFourEntriesInFieldOrder)
{
    // The fields not named here keep their defaults, so the entries checked below stand out by
    // their values.
    const ConstituencyResultModel seat{.constituencyId = QStringLiteral("54"), .constituencyName = QStringLiteral("রাজশাহী-৩"),
                                       .totalNum = 9, .castingNum = 8, .gop = 3, .totalSubmitted = 2};
    const auto out = seat.toJson();
    ASSERT_EQ(out.size(), 54u);
    auto it = out.begin();
    EXPECT_EQ(it.key(), "constituencyId");
    EXPECT_EQ(*it, "54");
    ++it;
    EXPECT_EQ(it.key(), "constituencyName");
    // The iterator stands on entry 1, counted from 0, and 14 steps bring it to entry 15, where gop
    // must be. A field added or moved before it breaks this check.
    std::advance(it, 3 + 11);
    EXPECT_EQ(it.key(), "gop");
    EXPECT_EQ(*it, 3);
    // The last entry is totalSubmitted, set to 2 above.
    EXPECT_EQ(out.back(), 2);
    // What the writer gives, the reader takes back.
    EXPECT_EQ(ConstituencyResultModel::fromJson(out).toJson(), out);
}
