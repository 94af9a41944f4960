/*
 * Guards the built-in table of political parties and the lookups that read it. A row is a JSON
 * object that PoliticalPartyModel::fromJson() converts under strict type rules, while the lookups
 * find a row by initial or full name. Without a match they give an empty optional or a fallback
 * value. The counts and positions expected here are tied to the table, so adding, removing or
 * moving a row means changing them too.
 */
#include "data/political_parties.h"
#include "model/json_read.h"
#include "service/local_function.h"
#include "service/political_party.h"

#include <QImage>
#include <gtest/gtest.h>
#include <set>

TEST(PartyTable, FortySevenRowsWithUniqueKeys)
{
    const auto &table = politicalPartiesList();
    ASSERT_EQ(table.size(), 47u);
    // Sets drop duplicates, so a set that ends with 47 entries proves that no two rows share the
    // value.
    std::set<std::string> initials, fullLower, official, bn, logos;
    for (size_t i = 0; i < table.size(); ++i) {
        const auto &row = table[i];
        EXPECT_EQ(row.size(), 8u);
        // The index counts from one: the row at position 0 has index 1.
        EXPECT_EQ(row["index"].get<int>(), int(i) + 1);
        initials.insert(row["initial"].get<std::string>());
        // Full names are looked up without regard to case, so two names that differ only in case
        // would collide and must count as one here.
        fullLower.insert(QString::fromStdString(row["full_name"].get<std::string>()).toLower().toStdString());
        official.insert(row["official_name"].get<std::string>());
        bn.insert(row["bn_name"].get<std::string>());
        logos.insert(row["logo"].get<std::string>());
        // Every row converts strictly.
        EXPECT_NO_THROW(PoliticalPartyModel::fromJson(row));
    }
    EXPECT_EQ(initials.size(), 47u);
    EXPECT_EQ(fullLower.size(), 47u);
    EXPECT_EQ(official.size(), 47u);
    EXPECT_EQ(bn.size(), 47u);
    // There are fewer logos than rows because some parties share a picture, so a logo does not
    // identify a party.
    EXPECT_EQ(logos.size(), 43u);
}

TEST(PartyTable, LogosAndColours)
{
    struct Case {
        const char *initial;
        const char *logo;
        QRgb color;
    };
    // Several file names do not follow from the initial, such as party_indp for INDP3 or
    // party_ganofront for GF2, so the path has to come from the table. The grey 0xFF95A5A6 is also
    // what an unknown initial gets, so for those rows only the logo shows that the party was
    // found.
    const Case cases[] = {
        {"TKV", "assets/party/party_tkv.jpg", 0xFF2A9D8F}, {"BNP", "assets/party/party_bnp.jpg", 0xFFE9C46A},
        {"NCP", "assets/party/party_ncp.jpg", 0xFFEE6C4D}, {"INDP3", "assets/party/party_indp.jpg", 0xFF95A5A6},
        {"JP-JP", "assets/party/party_jp_jp.jpg", 0xFF95A5A6}, {"BWP-R", "assets/party/party_brwp.jpg", 0xFF95A5A6},
        {"GF2", "assets/party/party_ganofront.jpg", 0xFF95A5A6}, {"BJP-B", "assets/party/party_bjp_b.jpg", 0xFF95A5A6},
        {"BML-B", "assets/party/party_bml_b.jpg", 0xFF95A5A6}, {"MUKTIJOT", "assets/party/party_muktijot.jpg", 0xFF95A5A6},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(getPartyImage(c.initial), QString::fromLatin1(c.logo)) << c.initial;
        EXPECT_EQ(getPartyColor(c.initial).rgba(), c.color) << c.initial;
    }
}

TEST(PartyTable, EveryLogoIsBuiltIn)
{
    for (const auto &row : politicalPartiesList()) {
        const QString logo = QString::fromStdString(row["logo"].get<std::string>());
        // The ":/" prefix reads from the Qt resources built into the program. A logo that is
        // listed but not bundled, or that cannot be decoded, gives a null image.
        EXPECT_FALSE(QImage(":/" + logo).isNull()) << logo.toStdString();
    }
    EXPECT_FALSE(QImage(":/assets/logo/logo.png").isNull());
}

TEST(PartyLookup, ByInitialIsExact)
{
    EXPECT_FALSE(getPartyFromPartyName(QStringLiteral("bnp")).has_value());
    ASSERT_TRUE(getPartyFromPartyName(QStringLiteral("BNP")).has_value());
    EXPECT_EQ(getPartyFromPartyName(QStringLiteral("BNP"))->index, 2);
    EXPECT_FALSE(getPartyFromPartyName(QStringLiteral("")).has_value());
    // BNP has index 2, yet the number 2 finds nothing: only a JSON string is matched against the
    // initials. JSON null is no match either.
    EXPECT_FALSE(getPartyFromPartyName(nlohmann::json(2)).has_value());
    EXPECT_FALSE(getPartyFromPartyName(nlohmann::json()).has_value());
    EXPECT_EQ(getPartyFromPartyName(nlohmann::json("GP"))->bn_name, "গণতন্ত্রী পার্টি");
}

TEST(PartyLookup, ByFullNameIgnoresCase)
{
    EXPECT_EQ(getPartyFromPartyFullName(QStringLiteral("gono forum"))->initial, "GF");
    EXPECT_EQ(getPartyFromPartyFullName(QStringLiteral("Jatiya Party"))->index, 22);
    EXPECT_EQ(getPartyFromPartyFullName(QStringLiteral("NORVELIN"))->initial, "TKV");
    // The whole name has to match. "Jatiya" is the beginning of a listed name and still finds
    // nothing.
    EXPECT_FALSE(getPartyFromPartyFullName(QStringLiteral("Jatiya")).has_value());
    EXPECT_FALSE(getPartyFromPartyFullName(std::nullopt).has_value());
}

TEST(PartyLookup, Fallbacks)
{
    EXPECT_EQ(getPartyImage(""), "assets/logo/logo.png");
    // The official name falls back to the text that was passed in, whereas the logo, symbol and
    // colour fall back to fixed values.
    EXPECT_EQ(getPartyOfficialName("XYZ"), "XYZ");
    EXPECT_EQ(getPartyMarka("XYZ"), "--");
    EXPECT_EQ(getPartyColor("XYZ").rgba(), 0xFF95A5A6u);
    EXPECT_EQ(getPartyOfficialName("BNP"), "বাংলাদেশ জাতীয়তাবাদী দল");
    EXPECT_EQ(getPartyMarka("BNP"), "ধানের শীষ");
    EXPECT_EQ(getPartyMarka("BJP"), getPartyMarka("BJP-B"));
}

TEST(PoliticalPartyModel, StrictReader)
{
    // Position 1 is the row with index 2, BNP. Converting it to a model and back must lose
    // nothing.
    const auto &row = politicalPartiesList()[1];
    const auto model = PoliticalPartyModel::fromJson(row);
    EXPECT_EQ(model.toJson(), row);

    struct Case {
        const char *key;
        nlohmann::ordered_json value;
    };
    // Each entry spoils one key of a good row, so the exception can only come from that key. There
    // is no conversion: 2.0 is refused although it equals 2, and so is a colour written as text.
    const Case bad[] = {
        {"index", 2.0}, {"index", "2"}, {"initial", 5}, {"color", "0xFFE9C46A"}, {"color", 1.5}, {"marka", nullptr},
    };
    for (const auto &c : bad) {
        auto broken = row;
        broken[c.key] = c.value;
        EXPECT_THROW(PoliticalPartyModel::fromJson(broken), JsonError) << c.key << " " << c.value.dump();
    }
    auto missing = row;
    // A key that is absent is refused in the same way as one of the wrong type.
    missing.erase("logo");
    EXPECT_THROW(PoliticalPartyModel::fromJson(missing), JsonError);
}
