/*
 * Checks VoterRoll as a store of voter records, filled either from a database or from records in
 * memory. The first test compares it row by row with the records the database's own search gives.
 * The second pins which field stands at which index of the searched and advanced texts, so
 * reordering those fields breaks it.
 */
#include "model/voter_roll.h"

#include "database/voter_database.h"
#include "sample_voters.h"
#include "service/voter_list_loader.h"
#include "support/test_env.h"

#include <QDir>
#include <gtest/gtest.h>

TEST(VoterRoll, ReadFromTheDatabaseGivesTheRowsAsRecords)
{
    TestEnv env;
    VoterDatabase database(QDir(Paths::documents()).filePath(QStringLiteral("center_5012.sqlite")));
    std::vector<VoterModel> rows;
    for (const auto &item : sample::centreVoters(5012, 1200))
        rows.push_back(VoterListLoader::recordOf(nlohmann::json::parse(item.dump()), 5012));
    // These rows hold values that are easily lost in storage: an empty text, a none and a serial
    // number that is no plain number.
    rows[3].nameBn = QString(); // empty, not none
    rows[4].ocrText.reset();
    rows[5].serialNo = QStringLiteral("১২ক");
    database.insertVotersBatch(rows);

    const std::vector<Voter> expected = database.searchVotersByCenter(QStringLiteral("5012"));
    const auto roll = VoterRoll::read(database, QStringLiteral("5012"));
    // A shorter expected list would be indexed past its end below, so the sizes must agree first.
    // Rows are compared by position, so the order counts too.
    ASSERT_EQ(roll->size(), qsizetype(expected.size()));
    for (qsizetype i = 0; i < roll->size(); ++i)
        ASSERT_EQ(roll->record(i), VoterDatabase::voterToModel(expected[size_t(i)])) << i;
}

TEST(VoterRoll, SearchedAndAdvancedTextsOfARow)
{
    VoterModel v;
    v.id = 1;
    v.serialNo = QStringLiteral("12");
    v.voterNo = QStringLiteral("7213");
    v.name = QStringLiteral("  Rahim UDDIN ");
    v.nameBn = QStringLiteral("রহিম");
    v.dob = QStringLiteral("01/02/1970");
    v.ocrText = QStringLiteral("নাম: রহিম");
    const auto roll = VoterRoll::fromRecords({v, VoterModel{}});
    ASSERT_EQ(roll->size(), 2);
    // The order is ocrText, voterNo, name, two fields not set on this record, then serialNo.
    const QString searched[] = {QStringLiteral("নাম: রহিম"), QStringLiteral("7213"), QStringLiteral("  Rahim UDDIN "),
                                QString(), QString(), QStringLiteral("12")};
    for (int f = 0; f < VoterRoll::searchedFieldCount; ++f) {
        EXPECT_EQ(roll->searchedText(0, f), searched[f]) << f;
        // A none comes out as empty text here, though record() still gives it back as none.
        EXPECT_EQ(roll->searchedText(1, f), QString()) << f;
    }
    // Index 2 is the name; normalizing trims the blanks at its ends and lowers its case.
    EXPECT_EQ(roll->searchedTextNormalized(0, 2), QStringLiteral("rahim uddin"));
    // This list has its own order: serialNo first, nameBn second and dob fifth.
    const QString advanced[] = {QStringLiteral("12"), QStringLiteral("রহিম"), QString(), QString(),
                                QStringLiteral("01/02/1970"), QString()};
    for (int f = 0; f < VoterRoll::advancedFieldCount; ++f)
        EXPECT_EQ(roll->advancedText(0, f), advanced[f]) << f;
    EXPECT_EQ(roll->record(0), v);
    EXPECT_EQ(roll->record(1), VoterModel{});
}
