/*
 * Checks the seat table from ashonList(): its row count, ids, key order and the exact characters
 * of the names. Names are compared by code unit, so spellings that look alike on screen count as
 * different texts. Rows are looked up by a linear search on the id text, which yields a pointer
 * into the table rather than a copy.
 */
#include "data/ashon.h"

#include <QString>
#include <gtest/gtest.h>
#include <set>

namespace {
const nlohmann::ordered_json *row(const std::string &id)
{
    for (const auto &r : ashonList())
        if (r["constituencyId"] == id)
            return &r;
    return nullptr;
}
QString text(const nlohmann::ordered_json &value)
{
    return QString::fromStdString(value.get<std::string>());
}
} // namespace

TEST(SeatTable, ThreeHundredSeatsWithThreeTextKeys)
{
    const auto &table = ashonList();
    // Both calls must return the same object; `row` relies on this when it hands out a pointer
    // into the table.
    EXPECT_EQ(&table, &ashonList());
    ASSERT_EQ(table.size(), 300u);
    std::set<std::string> ids;
    for (const auto &r : table) {
        ASSERT_EQ(r.size(), 3u);
        // ordered_json keeps the keys as inserted, where plain json would sort them and put
        // constituencyId first.
        auto it = r.begin();
        EXPECT_EQ(it.key(), "constituencyNameBn");
        EXPECT_EQ((++it).key(), "constituencyName");
        EXPECT_EQ((++it).key(), "constituencyId");
        for (const auto &v : r)
            EXPECT_TRUE(v.is_string());
        ids.insert(r["constituencyId"].get<std::string>());
    }
    // The set drops duplicates, so 300 ids here means no two rows share one; the loop below then
    // rules out gaps by counting from 001 to 300.
    ASSERT_EQ(ids.size(), 300u);
    int expected = 1;
    for (const auto &id : ids) // std::set orders texts, which is numeric order at fixed width
        EXPECT_EQ(id, QStringLiteral("%1").arg(expected++, 3, 10, QLatin1Char('0')).toStdString());
    // Ids match as text, not as numbers: seat 54 is found only as "054".
    EXPECT_EQ(row("54"), nullptr);
}

TEST(SeatTable, NamesOfChosenSeats)
{
    struct Case {
        const char *id;
        const char *name;
        const char *nameBn;
    };
    // Seats 265 and 266 write the same Bengali name with different letters, and both spellings
    // have to stay as they are.
    const Case cases[] = {
        {"001", "Panchagarh-1", "পঞ্চগড়-১"},
        {"054", "Rajshahi-3", "রাজশাহী-৩"},
        {"079", "Chuadanga-1", "চুয়াডাঙ্গা-১"},
        {"173", "Dhaka-1", "ঢাকা-১"},
        {"187", "Dhaka-15", "ঢাকা-১৫"},
        {"192", "Dhaka-20", "ঢাকা-২০"},
        {"265", "Feni-1", "ফেনী-১"},
        {"266", "Feni-2", "ফেণী-২"},
        {"267", "Feni-3", "ফেণী-৩"},
        {"294", "Cox\u2019s Bazar-1", "কক্সবাজার-১"},
        {"298", "Khagrachhari", "খাগড়াছড়ি"},
        {"299", "Rangamati", "রাংগামাটি"},
        {"300", "Bandarban", "বান্দরবান"},
    };
    for (const auto &c : cases) {
        const auto *r = row(c.id);
        // Fatal, because the next lines dereference the row.
        ASSERT_NE(r, nullptr) << c.id;
        EXPECT_EQ(text((*r)["constituencyName"]), QString::fromUtf8(c.name)) << c.id;
        EXPECT_EQ(text((*r)["constituencyNameBn"]), QString::fromUtf8(c.nameBn)) << c.id;
    }
    // The letters themselves, not what they look like.
    EXPECT_TRUE(text((*row("265"))["constituencyNameBn"]).contains(QChar(0x09A8)));
    // U+09A3 is NNA, where seat 265 has U+09A8, NA.
    EXPECT_TRUE(text((*row("266"))["constituencyNameBn"]).contains(QChar(0x09A3)));
    // RRA as a single code point. Unicode normalisation, even to NFC, would split it into two, so
    // the names must not be normalised on the way in.
    EXPECT_TRUE(text((*row("001"))["constituencyNameBn"]).contains(QChar(0x09DC)));
    EXPECT_TRUE(text((*row("079"))["constituencyNameBn"]).contains(QChar(0x09DF)));
    EXPECT_EQ(text((*row("192"))["constituencyNameBn"]).right(2), QString::fromUtf8("২০"));

    // Looks the same, is another text: DDA + NUKTA instead of RRA matches no row.
    QString decomposed = text((*row("001"))["constituencyNameBn"]);
    // The replacement has to change something: with no U+09DC in the name, the text would still
    // equal its own row and the loop would fail.
    decomposed.replace(QChar(0x09DC), QStringLiteral(u"\u09A1\u09BC"));
    for (const auto &r : ashonList())
        EXPECT_NE(text(r["constituencyNameBn"]), decomposed);
}

TEST(SeatTable, LettersAndSpacesAsPublished)
{
    int withSpace = 0;
    for (const auto &r : ashonList()) {
        const QString bn = text(r["constituencyNameBn"]);
        const QString en = text(r["constituencyName"]);
        EXPECT_FALSE(bn.contains(QChar(0x09BC))) << bn.toStdString(); // no decomposed RRA / YYA
        // U+200C and U+200D are the zero-width joiners, invisible on screen but enough to break a
        // text comparison.
        EXPECT_FALSE(bn.contains(u' ') || bn.contains(QChar(0x200C)) || bn.contains(QChar(0x200D)));
        // The straight apostrophe is refused because the names use U+2019, as in seat 294.
        EXPECT_FALSE(en.contains(u'\''));
        EXPECT_EQ(en, en.trimmed());
        withSpace += en.contains(u' ') ? 1 : 0;
    }
    EXPECT_EQ(withSpace, 3 + 4); // Chapai Nawabganj and Cox's Bazar seats

    std::set<std::string> nna, na;
    for (const auto &r : ashonList()) {
        const QString bn = text(r["constituencyNameBn"]);
        if (bn.contains(QString::fromUtf8("ফেণী")))
            nna.insert(r["constituencyId"].get<std::string>());
        if (bn.contains(QString::fromUtf8("ফেনী")))
            na.insert(r["constituencyId"].get<std::string>());
    }
    // Whole sets are compared, so a spelling that spreads to another seat fails as surely as one
    // that goes missing.
    EXPECT_EQ(nna, (std::set<std::string>{"266", "267"}));
    EXPECT_EQ(na, (std::set<std::string>{"265"}));
}
