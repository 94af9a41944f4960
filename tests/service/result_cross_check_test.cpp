/*
 * Builds vote sheets for a district, an upazila and polling centres, turns them into comparison
 * tables and checks what a reader would see: title, headers, counts in Bengali digits, match marks
 * and shading. constituencyTable gives one table for the whole seat, upazilaTables one for each
 * upazila name that has votes. Both pick one sheet per kind and compare the parties across the
 * picked sheets, in the order of the party table. The two differ in how they show a missing sheet
 * and a count below one, and several tests pin that difference.
 */
#include "data/political_parties.h"
#include "service/local_function.h"
#include "service/result_cross_check.h"
#include "support/result_rows.h"

#include <gtest/gtest.h>

using namespace cross_check;

namespace {

// These texts serve twice: they mark the kind of a sheet in the input and are expected again as
// column headers.
const QString kDistrict = QStringLiteral("জেলা");
const QString kUpazila = QStringLiteral("উপজেলা");
const QString kCentre = QStringLiteral("সেন্টার");

// The name comes last here so that it can be left out; resultRow takes it before the kind, hence
// the swap in the call.
ResultModel sheet(std::initializer_list<std::pair<const char *, qint64>> votes, const QString &kind,
                  const QString &name = QStringLiteral("রাজশাহী"))
{
    return resultRow(votes, name, kind);
}

// Returns null when the party has no row. The pointer leads into the table's own list, so the
// table must outlive it.
const Row *rowOf(const Table &t, const char *initial)
{
    for (const Row &r : t.rows)
        if (r.initial == QLatin1String(initial))
            return &r;
    return nullptr;
}

} // namespace

TEST(CrossCheck, PartyOrderIsTheTable)
{
    const QStringList &initials = allPartyInitials();
    ASSERT_EQ(initials.size(), 47);
    // Table order decides row order in the tables below, so a party moved in the list changes what
    // the other tests expect.
    EXPECT_EQ(initials.indexOf("GOP"), initials.indexOf("JP") + 1);
    EXPECT_EQ(initials.first(), "TKV");
    // Every party of the table has a count of its own.
    for (const QString &initial : initials)
        EXPECT_EQ(getVoteCount(nullptr, initial), 0);
    // The lookup ignores the case of the initial asked for, and an initial that is not in the
    // table counts as 0, the same as a missing result.
    const ResultModel r = resultRow({{"BML-B", 4}, {"GOP", 2}});
    EXPECT_EQ(getVoteCount(&r, "bml-b"), 4);
    EXPECT_EQ(getVoteCount(&r, "BML-B"), 4);
    EXPECT_EQ(getVoteCount(&r, "gop"), 2);
    EXPECT_EQ(getVoteCount(&r, "NOPE"), 0);
}

TEST(CrossCheck, SeatTableMarksAgreementPerParty)
{
    const QList<ResultModel> rows = {sheet({{"BNP", 500}, {"TKV", 300}}, kDistrict),
                                     sheet({{"BNP", 500}, {"TKV", 301}}, kUpazila, QStringLiteral("পুঠিয়া")),
                                     sheet({{"BNP", 500}, {"TKV", 300}}, kCentre, QStringLiteral("০০১. বটতলা"))};
    const auto table = constituencyTable(rows);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->title, QStringLiteral("রাজশাহী"));
    EXPECT_EQ(table->partyCountText, QStringLiteral("2 Parties"));
    // With all three kinds present there is a column for each, in the order district, upazila,
    // centre, between the party and the match mark.
    EXPECT_EQ(table->headers, QStringList({"পার্টি", kDistrict, kUpazila, kCentre, "ম্যাচ"}));
    ASSERT_EQ(table->rows.size(), 2);
    // Table order: TKV before BNP.
    EXPECT_EQ(table->rows[0].initial, "TKV");
    EXPECT_FALSE(table->rows[0].match); // one vote apart
    EXPECT_EQ(table->rows[0].counts, QStringList({"৩০০", "৩০১", "৩০০"}));
    EXPECT_TRUE(table->rows[1].match);
    EXPECT_EQ(table->rows[1].partyName, getPartyOfficialName("BNP"));
    EXPECT_NE(table->rows[1].partyName, "BNP");
    // Shading alternates with the position in the party list: 0 plain, 1 shaded.
    EXPECT_FALSE(table->rows[0].shaded);
    EXPECT_TRUE(table->rows[1].shaded);
}

TEST(CrossCheck, MissingDistrictSheetHasNoColumnAndCountsZero)
{
    // The two sheets agree exactly, yet the row is no match: the absent district sheet loses its
    // column but still takes part in the comparison as 0.
    const QList<ResultModel> rows = {sheet({{"BNP", 1234567}}, kUpazila), sheet({{"BNP", 1234567}}, kCentre)};
    const auto table = constituencyTable(rows);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->headers, QStringList({"পার্টি", kUpazila, kCentre, "ম্যাচ"}));
    ASSERT_EQ(table->rows.size(), 1);
    // Digits are grouped the South Asian way, the last three and then pairs: 1234567 becomes
    // 12,34,567.
    EXPECT_EQ(table->rows[0].counts, QStringList({"১২,৩৪,৫৬৭", "১২,৩৪,৫৬৭"}));
    EXPECT_FALSE(table->rows[0].match);
}

TEST(CrossCheck, CountTextsBelowOne)
{
    // Below one, a seat table shows a dash and an upazila table the digit zero; negative counts
    // are treated like 0 in both.
    EXPECT_EQ(seatCountText(0), "-");
    EXPECT_EQ(seatCountText(-3), "-");
    EXPECT_EQ(upazilaCountText(0), "০");
    EXPECT_EQ(upazilaCountText(-3), "০");
    EXPECT_EQ(seatCountText(1234567), "১২,৩৪,৫৬৭");
    EXPECT_EQ(upazilaCountText(1234567), "১২,৩৪,৫৬৭");

    // TKV has an explicit 0 in the district and BNP is absent from the centre sheet. Both cells
    // come out as a dash, so the two cases look alike to the reader.
    const QList<ResultModel> rows = {sheet({{"BNP", 5}, {"TKV", 0}}, kDistrict), sheet({{"TKV", 7}}, kCentre)};
    const auto table = constituencyTable(rows);
    ASSERT_TRUE(table);
    EXPECT_EQ(rowOf(*table, "TKV")->counts, QStringList({"-", "৭"}));
    EXPECT_EQ(rowOf(*table, "BNP")->counts, QStringList({"৫", "-"}));
}

TEST(CrossCheck, VotesOutsideThePickedSheetsCountButGetNoRow)
{
    // A second centre sheet and a row of another kind: their parties count in the header
    // but have no row; the positions of the dropped parties still step the shading.
    const QList<ResultModel> rows = {sheet({{"TKV", 9}}, kCentre, QStringLiteral("ক")),
                                     sheet({{"BNP", 4}, {"NCP", 3}}, kCentre, QStringLiteral("খ")),
                                     sheet({{"IAB", 2}}, QStringLiteral("অন্য"), QStringLiteral("গ")),
                                     sheet({{"ABP", 6}}, kDistrict, QStringLiteral("ঘ"))};
    // The first centre sheet and the district sheet are picked. BNP and NCP have votes only in the
    // second centre sheet and IAB only in the sheet of another kind, so they count among the five
    // parties without getting a row.
    const auto table = constituencyTable(rows);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->title, QStringLiteral("ক")); // the first row, whatever its kind
    EXPECT_EQ(table->partyCountText, "5 Parties");
    ASSERT_EQ(table->rows.size(), 2);
    EXPECT_EQ(table->rows[0].initial, "TKV"); // position 0
    EXPECT_FALSE(table->rows[0].shaded);
    EXPECT_EQ(table->rows[1].initial, "ABP"); // position 4 (BNP, NCP, IAB dropped)
    // Position 4 is even, hence plain. Counted by visible rows, ABP would be row 1 and shaded.
    EXPECT_FALSE(table->rows[1].shaded);
}

TEST(CrossCheck, EmptyAndVotelessLists)
{
    EXPECT_FALSE(constituencyTable({}));
    EXPECT_TRUE(upazilaTables({}).noRows);

    const QList<ResultModel> voteless = {sheet({}, kUpazila), sheet({}, kCentre)};
    EXPECT_FALSE(constituencyTable(voteless));
    // noRows tells an empty list from sheets without votes; constituencyTable answers both with no
    // table.
    const UpazilaTables tables = upazilaTables(voteless);
    EXPECT_FALSE(tables.noRows); // nothing at all is shown, not the empty card
    EXPECT_TRUE(tables.tables.isEmpty());
}

TEST(CrossCheck, UpazilaTablesOnePerNameInOrderOfAppearance)
{
    const QString puthia = QStringLiteral("পুঠিয়া");
    const QString durgapur = QStringLiteral("দুর্গাপুর");
    const QList<ResultModel> rows = {sheet({{"BNP", 100}}, kUpazila, puthia),
                                     sheet({{"BNP", 70}, {"JP", 1}}, kUpazila, durgapur),
                                     sheet({{"BNP", 100}}, kCentre, puthia),
                                     sheet({{"BNP", 999}}, kUpazila, puthia), // a second sheet of the same name
                                     sheet({{"BNP", 70}}, kCentre, durgapur),
                                     sheet({}, kUpazila, QStringLiteral("বাঘা"))};
    EXPECT_EQ(uniqueUpazillas(rows), QStringList({puthia, durgapur, QStringLiteral("বাঘা")}));
    // Three sheets carry this name: two of the upazila kind and one centre.
    EXPECT_EQ(getResultsByUpazilla(rows, puthia).size(), 3);
    EXPECT_TRUE(partyHasVotesInUpazilla("JP", getResultsByUpazilla(rows, durgapur)));
    EXPECT_FALSE(partyHasVotesInUpazilla("JP", getResultsByUpazilla(rows, puthia)));

    const UpazilaTables tables = upazilaTables(rows);
    ASSERT_EQ(tables.tables.size(), 2); // বাঘা has no votes: nothing shown for it
    const Table &first = tables.tables[0];
    EXPECT_EQ(first.title, puthia);
    EXPECT_EQ(first.partyCountText, QStringLiteral("1 দল"));
    EXPECT_EQ(first.headers, QStringList({"পার্টি", kUpazila, kCentre, "ম্যাচ"}));
    ASSERT_EQ(first.rows.size(), 1);
    // 100 against 100 agrees. Had the later sheet with 999 been picked, this would be no match.
    EXPECT_TRUE(first.rows[0].match); // the first upazila sheet is compared
    const Table &second = tables.tables[1];
    EXPECT_EQ(second.partyCountText, QStringLiteral("2 দল"));
    // JP has no votes in the centre sheet, which shows as zero here where a seat table would show
    // a dash.
    EXPECT_EQ(rowOf(second, "JP")->counts, QStringList({"১", "০"}));
    EXPECT_FALSE(rowOf(second, "JP")->match);
    EXPECT_TRUE(rowOf(second, "BNP")->match);
}

TEST(CrossCheck, UpazilaGroupWithoutUpazilaSheet)
{
    const QList<ResultModel> rows = {sheet({{"BNP", 8}, {"TKV", 3}}, kCentre, QStringLiteral("০০১. বটতলা"))};
    const UpazilaTables tables = upazilaTables(rows);
    ASSERT_EQ(tables.tables.size(), 1);
    // The upazila column stays although its sheet is missing. If it were dropped as in the seat
    // table, counts[0] would hold the centre's 8 or 3 instead of zero.
    for (const Row &r : tables.tables[0].rows) {
        EXPECT_EQ(r.counts[0], "০");
        EXPECT_FALSE(r.match);
    }
}
