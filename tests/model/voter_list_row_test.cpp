/*
 * Checks how a voter becomes the ready-made texts of a list row. VoterListRow::of puts together
 * the leading mark, the title, the lines for father and date of birth and the party logo, with
 * dashes where nothing is known. The leading mark is the serial number, or else what initial
 * returns, and the logo comes from the voteFor text.
 */
#include "model/voter_list_row.h"

#include "model/voter_list_texts.h"

#include <gtest/gtest.h>

TEST(VoterListRow, PartyLogoWhenVoteForNamesAPartyInAnyCase)
{
    struct Case {
        std::optional<QString> voteFor;
        std::optional<QString> logo;
    };
    // Letter case is ignored but the rest must be equal, so a trailing blank already loses the
    // logo. The text null is treated like any unknown name.
    const Case cases[] = {
        {QStringLiteral("Norvelin"), QStringLiteral("assets/party/party_tkv.jpg")},
        {QStringLiteral("NORVELIN"), QStringLiteral("assets/party/party_tkv.jpg")},
        {QStringLiteral("bnp"), QStringLiteral("assets/party/party_bnp.jpg")},
        {QStringLiteral("Norvelin "), std::nullopt},                    // not the same name
        {QStringLiteral("TKV"), std::nullopt},                          // an initial, not a full name
        {QStringLiteral("Unknown Party"), std::nullopt},
        {QStringLiteral(""), std::nullopt},
        {QStringLiteral("null"), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VoterListRow::partyLogoFor(c.voteFor), c.logo) << c.voteFor.value_or("<none>").toStdString();
}

TEST(VoterListRow, TextsFallBackFromBanglaToEnglishToDashes)
{
    VoterModel v;
    v.serialNo = QStringLiteral("125");
    v.nameBn = QStringLiteral("রহিমা খাতুন");
    v.name = QStringLiteral("Rahima Khatun");
    // With fatherBn unset the English name is used. Digits in the serial number and the date are
    // turned into Bangla ones, so 125 becomes ১২৫.
    v.father = QStringLiteral("Abdul Karim");
    v.dob = QStringLiteral("12/03/1985");
    v.voteFor = QStringLiteral("bnp");
    VoterListRow row = VoterListRow::of(v);
    EXPECT_EQ(row.leading, QStringLiteral("১২৫"));
    EXPECT_EQ(row.title, QStringLiteral("রহিমা খাতুন"));
    EXPECT_EQ(row.fatherLine, VoterListTexts::fatherName + QStringLiteral(": Abdul Karim"));
    EXPECT_EQ(row.dobLine, VoterListTexts::dateOfBirth + QStringLiteral(": ১২/০৩/১৯৮৫"));
    EXPECT_EQ(row.partyLogo, QStringLiteral("assets/party/party_bnp.jpg"));

    // With nothing set, the labels stay and just the values turn into dashes.
    VoterModel bare;
    row = VoterListRow::of(bare);
    EXPECT_EQ(row.leading, QStringLiteral("--"));
    EXPECT_EQ(row.title, QStringLiteral("--"));
    EXPECT_EQ(row.fatherLine, VoterListTexts::fatherName + QStringLiteral(": --"));
    EXPECT_EQ(row.dobLine, VoterListTexts::dateOfBirth + QStringLiteral(": --"));
    EXPECT_FALSE(row.partyLogo);
}

TEST(VoterListRow, InitialWithoutSerialNumber)
{
    struct Case {
        std::optional<QString> nameBn;
        std::optional<QString> name;
        QString initial;
    };
    // A Latin initial is put in upper case, so rahim gives R. The choice between the names goes by
    // presence, not content: an empty Bangla name still hides the English one and ends in dashes.
    const Case cases[] = {
        {QStringLiteral("রহিম"), QStringLiteral("Rahim"), QStringLiteral("র")},
        {std::nullopt, QStringLiteral("rahim"), QStringLiteral("R")},
        {QStringLiteral(""), QStringLiteral("Rahim"), QStringLiteral("--")}, // the Bangla name is chosen, and empty
        {std::nullopt, std::nullopt, QStringLiteral("--")},
    };
    for (const Case &c : cases) {
        VoterModel v;
        v.nameBn = c.nameBn;
        v.name = c.name;
        EXPECT_EQ(VoterListRow::initial(v), c.initial);
        // Without a serial number the row's leading mark has to be this same initial.
        EXPECT_EQ(VoterListRow::of(v).leading, c.initial);
    }
}
