/*
 * Checks the calculations behind the results: sorting, sums over seats and centres, party ranking,
 * seat search, name lookup and the limits on counts. The sums turn a list of seats or centres into
 * a single ResultModel, and partyRanking turns such a row into an ordered list of parties.
 * checkCounts throws JsonError for lists with counts out of range; countrySum and constituencySum
 * throw it too when a vote total would overflow. The tests build their own lists, so none depends
 * on another.
 */
#include "data/ashon.h"
#include "model/json_read.h"
#include "provider/result_logic.h"

#include <QFile>
#include <gtest/gtest.h>
#include <limits>

using namespace result_logic;

namespace {

// Reads the seats from ashonList and sorts them by id as text, which gives the search tests below
// a fixed order to compare with.
QList<VoterDataStatusModel> seatTable()
{
    QList<VoterDataStatusModel> seats;
    for (const auto &row : ashonList())
        seats.append(VoterDataStatusModel::fromJson(row));
    sortByConstituencyId(seats);
    return seats;
}

// Keeps order and repeats, so a comparison of two id lists also notices a changed order.
QStringList idsOf(const QList<VoterDataStatusModel> &seats)
{
    QStringList ids;
    for (const auto &s : seats)
        ids << s.constituencyId;
    return ids;
}

} // namespace

TEST(ResultLogic, SortsIdsAndNamesAsTextKeepingEqualOnesInOrder)
{
    // Text is compared character by character, so "10" and "100" come before "9". A numeric sort
    // would give 9, 10, 100.
    QList<ConstituencyResultModel> seats = {{.constituencyId = "9"}, {.constituencyId = "100"}, {.constituencyId = "10"}};
    sortByConstituencyId(seats);
    EXPECT_EQ(seats[0].constituencyId, "10");
    EXPECT_EQ(seats[1].constituencyId, "100");
    EXPECT_EQ(seats[2].constituencyId, "9");

    // The ids record the starting positions and so reveal whether equal names were swapped. "B"
    // comes before "a" because capitals have lower character codes, the two "a" rows stay as 3, 6,
    // the two "b" rows as 1, 5, and the Bangla name goes last.
    QList<ResultModel> rows = {{.id = 1, .name = "b"},    {.id = 2, .name = QString::fromUtf8("ঢাকা")},
                               {.id = 3, .name = "a"},    {.id = 4, .name = "B"},
                               {.id = 5, .name = "b"},    {.id = 6, .name = "a"}};
    sortByName(rows);
    QList<qint64> order;
    for (const auto &r : rows)
        order << *r.id;
    EXPECT_EQ(order, (QList<qint64>{4, 3, 6, 1, 5, 2}));
}

TEST(ResultLogic, CountrySumAddsEverySeatInSixtyFourBits)
{
    QList<ConstituencyResultModel> seats;
    // The totals exceed 32 bits: 300 seats of 500000000 voters make 150000000000. Since gp differs
    // in each seat, its sum 1 + 2 + ... + 300 = 45150 would show a seat skipped or counted twice.
    for (int i = 1; i <= 300; ++i)
        seats.append({.constituencyId = QString::number(i), .totalNum = 500000000, .castingNum = 1, .bnp = 20000000,
                      .gp = i, .totalCenter = 150, .totalEnrolled = 140, .totalSubmitted = 130});
    const ResultModel sum = countrySum(seats);
    EXPECT_EQ(sum.name, "Bangladesh");
    // The sum belongs to no single record, so it carries neither an id nor a file name.
    EXPECT_FALSE(sum.id.has_value());
    EXPECT_FALSE(sum.fileName.has_value());
    EXPECT_EQ(sum.totalNum, 150000000000LL);
    EXPECT_EQ(sum.castingNum, 300);
    EXPECT_EQ(sum.bnp, 6000000000LL);
    EXPECT_EQ(sum.gp, 300 * 301 / 2);
    EXPECT_EQ(sum.totalCenter, 0); // not summed
    EXPECT_EQ(sum.totalSubmitted, 0);
    // The centre figures have functions of their own, such as 300 * 150 = 45000 here, because
    // countrySum leaves them at 0.
    EXPECT_EQ(totalCenter(seats), 45000);
    EXPECT_EQ(totalEnrolled(seats), 42000);
    EXPECT_EQ(totalSubmitted(seats), 39000);
    EXPECT_EQ(totalCenter({}), 0);
}

TEST(ResultLogic, SeatSumTakesNameAndTotalsFromTheMapByExactId)
{
    // Each row counts one centre, so adding them up would give 2. The 140 expected below can come
    // only from the map.
    const QList<ResultModel> centres = {{.name = "x", .totalNum = 10, .castingNum = 7, .tkv = 4, .bnp = 3, .totalCenter = 1},
                                        {.name = "y", .totalNum = 20, .castingNum = 9, .bnp = 9, .totalCenter = 1}};
    const QList<ConstituencyResultModel> map = {
        {.constituencyId = "1", .constituencyName = QString::fromUtf8("পঞ্চগড়-১"), .totalCenter = 140, .totalEnrolled = 120,
         .totalSubmitted = 100}};

    const ResultModel found = constituencySum(centres, map, "1");
    EXPECT_EQ(found.name, QString::fromUtf8("পঞ্চগড়-১"));
    EXPECT_EQ(found.totalNum, 30);
    EXPECT_EQ(found.castingNum, 16);
    EXPECT_EQ(found.bnp, 12);
    EXPECT_EQ(found.tkv, 4);
    EXPECT_EQ(found.totalCenter, 140); // the map's figure, not the rows' sum
    EXPECT_EQ(found.totalSubmitted, 100);
    EXPECT_FALSE(found.id.has_value());

    // Ids must match as text, so "001" does not find "1"; the second pair has no seats at all.
    // Both fall back to a fixed name and leave the centre figures unset, which differs from a
    // known 0. The votes are still summed from the centres: 3 + 9 = 12.
    for (const auto &[seats, id] : {std::pair{map, QString("001")}, std::pair{QList<ConstituencyResultModel>{}, QString("1")}}) {
        const ResultModel missing = constituencySum(centres, seats, id);
        EXPECT_EQ(missing.name, "Constituency");
        EXPECT_FALSE(missing.totalCenter.has_value());
        EXPECT_FALSE(missing.totalEnrolled.has_value());
        EXPECT_FALSE(missing.totalSubmitted.has_value());
        EXPECT_EQ(missing.bnp, 12);
    }
}

TEST(ResultLogic, RankingDropsPartiesWithoutVotesAndKeepsTheRecordsOrderOnTies)
{
    struct Case {
        ResultModel sum;
        QList<PartyVoteEntry> expected;
    };
    // Sorting is by votes, highest first. The last case drops the negative and the zero count and
    // needs 64 bits for its 3000000000 votes.
    const Case cases[] = {
        {{}, {}},
        {{.bnp = 500, .ncp = 500}, {{"BNP", 500}, {"NCP", 500}}},
        // GOP stands before BDP in the records (though after it in the party table).
        {{.gop = 5, .bdp = 5, .gp = 9}, {{"GP", 9}, {"GOP", 5}, {"BDP", 5}}},
        {{.tkv = -4, .iab = 0, .jpJp = 1, .bmlB = 3000000000LL}, {{"BML-B", 3000000000LL}, {"JP-JP", 1}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(partyRanking(c.sum), c.expected);

    // Every party with votes, all tied: the records' own order.
    ResultModel all;
    // The array holds pointers to members, so the loop sets every party count without naming the
    // fields.
    for (auto member : resultModelCountMembers)
        all.*member = 1;
    const auto ranking = partyRanking(all);
    // Ends the test before the loop below could index past the end of a shorter ranking.
    ASSERT_EQ(ranking.size(), 47);
    for (int i = 0; i < 47; ++i)
        EXPECT_EQ(ranking[i].name, QString::fromLatin1(resultPartyCounts[size_t(i)].initial));
}

TEST(ResultLogic, SeatSearchIsAPlainContainmentTest)
{
    const QList<VoterDataStatusModel> seats = seatTable();
    struct Case {
        const char *query;
        int count;
    };
    // Latin letters match in either case, but the query is otherwise taken as typed. A leading
    // space is not trimmed, Bangla digits do not match Latin ones, and a straight apostrophe does
    // not match the curly one.
    const Case cases[] = {{"", 300}, {"01", 13}, {"dhaka", 20}, {"DHAKA", 20}, {"dHaKa-2", 2}, {" 01", 0},
                          {"ঢাকা", 20}, {"ফেণী", 2}, {"০১", 0}, {"cox’s", 4}, {"cox's", 0}, {"zzz", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(filterConstituencies(seats, QString::fromUtf8(c.query)).size(), c.count) << c.query;

    // "01" may stand anywhere in the id: once in 001, ten times in 010 to 019, then in 101 and
    // 201, which makes 13.
    EXPECT_EQ(idsOf(filterConstituencies(seats, "01")),
              (QStringList{"001", "010", "011", "012", "013", "014", "015", "016", "017", "018", "019", "101", "201"}));
    const auto everything = filterConstituencies(seats, "");
    EXPECT_EQ(idsOf(everything), idsOf(seats));
    EXPECT_NE(&everything, &seats);
}

TEST(ResultLogic, ExpandedSeatName)
{
    // Two entries share the id 54, and the first one's name is used.
    const QList<ConstituencyResultModel> map = {{.constituencyId = "54", .constituencyName = QString::fromUtf8("রাজশাহী-৩")},
                                                {.constituencyId = "54", .constituencyName = "second"}};
    EXPECT_FALSE(constituencyName(map, std::nullopt).has_value());
    EXPECT_EQ(constituencyName(map, QString("54")), QString::fromUtf8("রাজশাহী-৩"));
    // An id that is not in the map is returned unchanged as the name. "054" is not treated as 54.
    EXPECT_EQ(constituencyName(map, QString("054")), QString("054"));
    EXPECT_EQ(constituencyName({}, QString("7")), QString("7"));
}

TEST(ResultLogic, CountsBeyondWhatACountCanBeAreRefused)
{
    constexpr qint64 limit = countLimit;
    // This value has no positive counterpart in 64 bits, so a range test that negated it or took
    // its absolute value would overflow.
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    // A count is accepted from 0 up to and including countLimit. The total counts as well: limit
    // in one seat and 1 in the next are refused, though each is in range alone. An empty list
    // passes.
    const struct {
        const char *name;
        QList<ConstituencyResultModel> seats;
        bool refused;
    } cases[] = {
        {"ordinary counts", {{.totalNum = 400000, .bnp = 120000, .jp = 3}, {.bnp = 90000}}, false},
        {"zero everywhere", {{}, {}}, false},
        {"one count at the limit", {{.abp = limit}}, false},
        {"one count beyond", {{.abp = limit + 1}}, true},
        {"a party count below zero", {{.totalNum = 400000, .bnp = 120000, .jp = -3}}, true},
        {"votes cast below zero", {{.castingNum = -500}}, true},
        {"voters below zero", {{.totalNum = -1}}, true},
        {"a count at the negative limit", {{.abp = -limit}}, true},
        {"the lowest 64-bit count", {{.abp = lowest}, {.jp = -9}}, true},
        {"counts adding up beyond", {{.bnp = limit}, {.bnp = 1}}, true},
        {"a centre count below zero", {{.totalSubmitted = lowest}}, true},
        {"a centre count beyond", {{.totalSubmitted = limit + 1}}, true},
        {"voters beyond", {{.totalNum = std::numeric_limits<qint64>::max()}}, true},
        {"empty list", {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Copies the seats' figures into rows, so that both overloads of checkCounts are held to
        // the same verdict.
        QList<ResultModel> rows;
        for (const ConstituencyResultModel &s : c.seats) {
            ResultModel r{.name = "x"};
            r.totalNum = s.totalNum;
            r.castingNum = s.castingNum;
            // Relies on partyCount(i) and resultModelCountMembers[i] meaning the same party at the
            // same index. If the two orders differed, votes would land under the wrong party.
            for (std::size_t i = 0; i < kResultPartyCountTotal; ++i)
                r.*resultModelCountMembers[i] = s.partyCount(i);
            r.totalSubmitted = s.totalSubmitted;
            rows.append(r);
        }
        if (c.refused) {
            EXPECT_THROW(checkCounts(c.seats), JsonError);
            EXPECT_THROW(checkCounts(rows), JsonError);
        } else {
            EXPECT_NO_THROW(checkCounts(c.seats));
            EXPECT_NO_THROW(checkCounts(rows));
            // Counts that pass the check must also add up without an overflow error.
            EXPECT_NO_THROW(countrySum(c.seats));
        }
    }
}

// A seat "won" with -300 votes and a country of -500 votes cast: the reply is unreadable,
// as one with a count beyond what a count can be.
TEST(ResultLogic, AReplyWithCountsBelowZeroIsRefused)
{
    QFile file(QStringLiteral(VELMORA_FIXTURES "/results/map_seat_won_with_negative_votes.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const nlohmann::json reply = nlohmann::json::parse(file.readAll().toStdString());
    QList<ConstituencyResultModel> seats;
    for (const auto &seat : reply)
        seats.append(ConstituencyResultModel::fromJson(seat));
    ASSERT_EQ(seats.size(), 2);
    // Reading the JSON keeps the negative count as it is; the refusal comes from checkCounts, so a
    // caller has to run it after parsing.
    EXPECT_EQ(seats[1].bnp, -300);
    EXPECT_THROW(checkCounts(seats), JsonError);
    // The first seat passes alone, which pins the refusal on the second.
    EXPECT_NO_THROW(checkCounts(seats.mid(0, 1)));
}

TEST(ResultLogic, SumsNeverWrap)
{
    constexpr qint64 highest = std::numeric_limits<qint64>::max();
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    // The two kinds of sum treat overflow differently. Adding 1 to the highest bnp throws, while
    // the centre total stays at the highest value.
    const QList<ConstituencyResultModel> up = {{.bnp = highest, .totalCenter = highest}, {.bnp = 1, .totalCenter = 1}};
    EXPECT_THROW(countrySum(up), JsonError);
    EXPECT_EQ(totalCenter(up), highest);
    // The centre totals stop at the lower end too: the lowest value plus -1 stays the lowest.
    const QList<ConstituencyResultModel> down = {{.totalEnrolled = lowest}, {.totalEnrolled = -1}};
    EXPECT_EQ(totalEnrolled(down), lowest);
    // Vote sums over centres throw on overflow downwards as well, and the empty map does not
    // prevent it.
    const QList<ResultModel> centres = {{.name = "a", .castingNum = lowest}, {.name = "b", .castingNum = -1}};
    EXPECT_THROW(constituencySum(centres, {}, "1"), JsonError);
}
