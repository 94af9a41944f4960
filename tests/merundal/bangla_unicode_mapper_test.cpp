/*
 * Pins down how Bangla Unicode text becomes the code sequence of a legacy glyph font. The expected
 * codes show two stages: signs and reph are moved to where the font draws them, then a table of
 * pairs is applied row by row. Most cases go through the full conversion and compare UTF-16 code
 * units as hex text. Two exhaustive loops run the reordering alone over short texts, and the last
 * tests check the table itself, whose row order is part of the result.
 */
#include "merundal/bangla_font_manager.h"
#include "merundal/bangla_text_extension.h"
#include "merundal/bangla_unicode_mapper.h"

#include <QSet>
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

namespace {

// "0077 004B": a text's UTF-16 code units, for readable comparisons.
std::string codes(const QString &text)
{
    // Each unit is padded to four digits, so 0x4B prints as "004B". The loop runs over code units,
    // not characters, so an emoji shows as two groups, "D83D DE00", and a broken pair would be
    // visible. An empty text gives an empty string.
    QStringList parts;
    for (QChar c : text)
        parts.append(QStringLiteral("%1").arg(c.unicode(), 4, 16, QChar('0')).toUpper());
    return parts.join(' ').toStdString();
}

// Builds a text from raw units, which keeps joiners, a separate nukta and lone signs unambiguous
// in the source. A character beyond U+FFFF has to be given as its two surrogates, for example
// 0xD83D, 0xDE00 for U+1F600.
QString fromCodes(std::initializer_list<char16_t> units)
{
    QString s;
    for (char16_t u : units)
        s.append(QChar(u));
    return s;
}

// `expected` is in the format of codes(): upper-case hex units with one space between them. `why`
// takes no part in the comparison and only labels a failure.
struct Case {
    QString input;
    const char *expected;
    const char *why;
};

// EXPECT_EQ lets the loop go on after a mismatch, so one run reports each failing case, with the
// input's code units in brackets.
void expectFixes(const std::vector<Case> &cases)
{
    for (const Case &c : cases)
        EXPECT_EQ(codes(BanglaTextExtension::fix(c.input)), c.expected) << c.why << " [" << codes(c.input) << "]";
}

} // namespace

// Pre-base signs follow their consonant in Unicode but come before it in the legacy text. For কোন,
// 0995 09CB 09A8 is split into 0995 09C7 09BE 09A8, the sign 09C7 moves to the front, and the
// table then gives 2021 004B 0076 0062. Without the split the front half could not move on its
// own.
TEST(BanglaFix, WordsAndSigns)
{
    expectFixes({
        {QStringLiteral("কি"), "0077 004B", "pre-base sign moves in front of its consonant"},
        {QStringLiteral("কেন্দ্র: "), "2021 004B 203A 0060 00AA 003A 0020", "centre label of a slip"},
        {QStringLiteral("শিক্ষা"), "0077 006B 00B6 0076", "sign before a conjunct that follows"},
        {QStringLiteral("প্রাথমিক বিদ্যালয়"),
         "0063 00AA 0076 005F 0077 0067 004B 0020 0077 0065 0060 00A8 0076 006A 0071", "two words"},
        {QStringLiteral("দ্বি"), "0077 00D8", "sign moves through the halant in front of the whole cluster"},
        {QStringLiteral("ক্ষেত্র"), "2021 00B6 00CE", "ে in front of ক্ষ"},
        {QStringLiteral("কোন"), "2021 004B 0076 0062", "ো is split into ে + া before reordering"},
        {QStringLiteral("মৌ"), "2021 0067 0160", "ৌ is split into ে + ৗ before reordering"},
        {QStringLiteral("পিতা:"), "0077 0063 005A 0076 003A", "name line label"},
        {QStringLiteral("১২৩০"), "0031 0032 0033 0030", "Bangla digits"},
        {QStringLiteral("কি।"), "0077 004B 007C", "dari"},
    });
}

// A reph is র plus a halant written before its cluster, while the font wants its glyph behind the
// cluster. For কর্মী, 0995 09B0 09CD 09AE 09C0 is reordered to 0995 09AE 09B0 09CD 09C0 and
// becomes 004B 0067 00A9 0078. The two reph characters have to stay adjacent during the move,
// because the table matches them as one pair.
TEST(BanglaFix, Reph)
{
    expectFixes({
        {QStringLiteral("কর্ম"), "004B 0067 00A9", "reph behind the line's last consonant"},
        {QStringLiteral("কর্মী"), "004B 0067 00A9 0078", "reph behind its consonant, post-base sign stays"},
        {QStringLiteral("শর্মিলা"), "006B 0077 0067 00A9 006A 0076", "a pre-base sign after the cluster goes in front"},
        {QStringLiteral("কার্ত্তিক"), "004B 0076 0077 00CB 00A9 004B", "reph behind a two-consonant cluster"},
        {QStringLiteral("নির্বাচন কমিশন"), "0077 0062 0065 00A9 0076 0050 0062 0020 004B 0077 0067 006B 0062", "election commission"},
        {QStringLiteral("মূর্তি"), "0067 007E 0077 005A 00A9", "reph and ি around one consonant"},
        {QStringLiteral("আর্দ্রতা"), "0041 0076 0060 00AA 00A9 005A 0076", "reph behind a cluster with র-ফলা"},
        {QStringLiteral("র্কস্তি"), "004B 00A9 0077 00AF 00CD", "a later sign stops at the placed reph, not before it"},
        {QStringLiteral("কর্"), "004B 00A9", "র্ at the line's end stays"},
        {QStringLiteral("ক্র্য"), "004B 00AA 00A8", "র after a halant is no reph; ্র্য is one pair"},
        {QStringLiteral("র্ক্"), "00B5 0026", "cluster ending in a halant at the line's end"},
    });
}

// An earlier row wins even over a longer later one, so moving a row can change the output. In
// ঙ্ক্ষ (0999 09CD 0995 09CD 09B7) row 15 turns the last three characters into 00B6. What remains,
// 0999 09CD, no longer fits rows 23 or 24 and is converted singly to 004F 0026.
TEST(BanglaFix, TableOrderDecides)
{
    expectFixes({
        // ক্ষ (row 15) is replaced before ঙ্ক (23) and ঙ্ক্ষ (24) are tried.
        {QStringLiteral("ঙ্ক্ষ"), "004F 0026 00B6", "ক্ষ wins over ঙ্ক্ষ"},
        // স্ত (row 132) is replaced before স্তু (133).
        {QStringLiteral("স্তু"), "00AF 00CD 0079", "স্ত wins over স্তু"},
        // The quote rows run first, so a conjunct's code U+201D is not turned into a quote glyph.
        {QStringLiteral("“চ্ছ”"), "00D2 201D 0051 00D3", "quotes before conjuncts"},
        {QStringLiteral("‘কি’"), "00D4 0077 004B 00D5", "single quotes"},
        {QStringLiteral("আ"), "0041 0076", "আ before অ and া"},
    });
}

// A joiner between র and the halant keeps them from being read as a reph. In the first case 200D
// becomes 200C, which lets row 7 match 09B0 200C 09CD 09AF and give 0069 00A8. In the last case
// the non-joiner blocks the sign's move and leaves no code of its own.
TEST(BanglaFix, JoinersAndNukta)
{
    expectFixes({
        {fromCodes({0x09B0, 0x200D, 0x09CD, 0x09AF, 0x09BE, 0x09AC}), "0069 00A8 0076 0065",
         "র + ZWJ + ্য: the joiner becomes a non-joiner and the র-ফলা pair applies"},
        {fromCodes({0x09A1, 0x09BC}), "0057 09BC", "ড + separate nukta keeps the nukta"},
        {fromCodes({0x09AF, 0x09BC}), "0071", "য + nukta is য়"},
        {fromCodes({0x0995, 0x200C, 0x09BF}), "004B 0077",
         "a non-joiner holds the sign behind the consonant and is then dropped"},
    });
}

TEST(BanglaFix, BothSpellingsOfYyaGiveTheSameLegacyText)
{
    // The card's and the slip screen's texts, once with য় as one letter and once as য + nukta.
    for (const QString &text : {QStringLiteral(" মার্কা\u09DF ভোট দিন"),
                                QStringLiteral("সবগুলো ফাইল ডাউনলোড হতে তুলনামূলক বেশী সম\u09DF লাগবে..."),
                                QStringLiteral("প্রাথমিক বিদ্যাল\u09DF")}) {
        // The split spelling is made from the single-letter one, so the two texts differ in
        // nothing but the letter under test.
        QString split = text;
        split.replace(QChar(0x09DF), QStringLiteral("\u09AF\u09BC"));
        // Proves that the replacement found something. Otherwise a sample without U+09DF would be
        // compared with itself and pass for no reason.
        ASSERT_NE(split, text);
        EXPECT_EQ(codes(BanglaUnicodeMapper::fixFont(split)), codes(BanglaUnicodeMapper::fixFont(text)))
            << text.toStdString();
    }
}

// Characters without a table row come out as they went in, even when they lie inside the Bangla
// block, such as U+098C. They must not disturb the conversion of the Bangla text next to them.
TEST(BanglaFix, PassThrough)
{
    expectFixes({
        {QStringLiteral("ভোট ৳ 50, ABC"), "2021 0066 0076 0055 0020 09F3 0020 0035 0030 002C 0020 0041 0042 0043",
         "taka sign, ASCII digits and Latin letters unchanged"},
        {fromCodes({0x098C, 0x09F0, 0x09F1, 0x09BD}), "098C 09F0 09F1 09BD", "letters without a pair"},
        {fromCodes({0xD83D, 0xDE00, 0x0995, 0x09BF}), "D83D DE00 0077 004B", "a surrogate pair before Bangla"},
    });
}

// In িকি (09BF 0995 09BF) the first sign has nothing to pass. The second moves over ক and stops
// behind the first, giving 09BF 09BF 0995 and so 0077 0077 004B. A sign already in place therefore
// acts as a barrier.
TEST(BanglaFix, SignAtLineStartStaysFirst)
{
    expectFixes({
        {QStringLiteral("িকি"), "0077 0077 004B", "first sign stays, second moves only up to the barrier"},
        {QStringLiteral("ি"), "0077", "a lone sign"},
        {QStringLiteral("কিকি"), "0077 004B 0077 004B", "each sign in front of its own consonant"},
    });
}

// Two behaviours meet here: text without Bangla is returned whole, while text with Bangla loses
// its line feeds. Reordering has to respect the line borders before the lines are joined. If
// "ক\nি" were joined first, the sign would move to the front and give 0077 004B instead of 004B
// 0077.
TEST(BanglaFix, LineFeeds)
{
    // Without a Bangla character nothing changes, line feeds included.
    EXPECT_EQ(BanglaTextExtension::fix(QStringLiteral("Dhaka\nNorth\n")), QStringLiteral("Dhaka\nNorth\n"));
    // QString treats null and empty as equal, so this accepts either one as the result.
    EXPECT_EQ(BanglaTextExtension::fix(QString()), QString());
    // With one, the converted lines come back joined.
    expectFixes({
        {QStringLiteral("কি\nকি"), "0077 004B 0077 004B", "two lines joined"},
        {QStringLiteral("ক\nি"), "004B 0077", "a sign never moves back across a line feed"},
        {QStringLiteral("কর\n্ম"), "004B 0069 0026 0067", "a reph is not formed across a line feed"},
        {QStringLiteral("\nকি\n\n"), "0077 004B", "empty lines vanish"},
        {QStringLiteral("কি\r\nA"), "0077 004B 000D 0041", "a carriage return stays"},
    });
}

// Reordering only moves characters: for every short text over the characters that
// drive it, the result holds the same characters (nothing lost, nothing doubled)
// and the conversion never fails.
TEST(BanglaFix, ReorderingIsAPermutation)
{
    // Consonant, র, halant, two pre-base signs, a post-base sign, a space and a sign that is not
    // moved by the vowel rules: eight characters, giving 8 + 64 + 512 + 4096 + 32768 = 37448
    // texts.
    const QString alphabet = fromCodes({0x0995, 0x09B0, 0x09CD, 0x09BF, 0x09C7, 0x09BE, 0x0020, 0x0982});
    // Each entry is an index into the alphabet. Together they form a counter in base eight whose
    // first digit runs fastest.
    std::vector<int> digits;
    for (int length = 1; length <= 5; ++length) {
        digits.assign(length, 0);
        for (;;) {
            QString s;
            for (int d : digits)
                s.append(alphabet.at(d));
            QString out = BanglaUnicodeMapper::rearrangeUnicodeStr(s);
            // Sorting copies of both texts removes the order and keeps the counts, so equality
            // means that nothing was lost, added or doubled.
            QString a = s, b = out;
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            // A fatal assertion, so a broken rule stops at the first bad text instead of printing
            // thousands of failures.
            ASSERT_EQ(a, b) << codes(s) << " -> " << codes(out);
            (void)BanglaTextExtension::fix(s);
            // Counts up by one with carry: a digit that reaches the alphabet's size returns to 0
            // and the next one is raised. With two digits, {7, 0} becomes {0, 1}, while {7, 7}
            // wraps completely, leaves pos equal to length and ends this length.
            int pos = 0;
            while (pos < length && ++digits[pos] == alphabet.size())
                digits[pos++] = 0;
            if (pos == length)
                break;
        }
    }
}

// A sign or reph next to a character outside the Basic Multilingual Plane moves across
// the whole character, never between its two UTF-16 halves.
TEST(BanglaFix, CharactersBeyondTheBmpStayWhole)
{
    // The emoji plays the consonant's part here. 09B0 09CD D83D DE00 must become D83D DE00 00A9; a
    // move by a single unit would put the reph between the two surrogates.
    expectFixes({
        {fromCodes({0xD83D, 0xDE00, 0x09BF}), "0077 D83D DE00", "a pre-base sign after an emoji goes in front of it"},
        {fromCodes({0x09B0, 0x09CD, 0xD83D, 0xDE00}), "D83D DE00 00A9", "a reph before an emoji goes behind it"},
        {fromCodes({0x0995, 0xD83D, 0xDE00, 0x09C7}), "004B 2021 D83D DE00", "a sign after an emoji inside a word"},
        {fromCodes({0x09B0, 0x09CD, 0x0995, 0x09BF, 0xD83D, 0xDE00}), "0077 004B 00A9 D83D DE00",
         "a reph and sign before an emoji as without it"},
    });
    // These texts are checked only for intact surrogate pairs, which needs no expected codes.
    const std::vector<QString> odd = {
        fromCodes({0xD83D, 0xDE00, 0x09BF}), fromCodes({0x09B0, 0x09CD, 0xD83D, 0xDE00}),
        fromCodes({0xD835, 0xDC00, 0x09CD, 0x09B0, 0x09C8}), // a mathematical letter before a conjunct sign
    };
    for (const QString &text : odd) {
        EXPECT_TRUE(BanglaUnicodeMapper::rearrangeUnicodeStr(text).isValidUtf16()) << codes(text);
        EXPECT_TRUE(BanglaTextExtension::fix(text).isValidUtf16()) << codes(text);
    }
}

// The same permutation rule over whole characters, with an emoji among them.
TEST(BanglaFix, ReorderingKeepsCharactersBeyondTheBmpWhole)
{
    // Whole code points, not UTF-16 units: comparing sorted units would still pass if a surrogate
    // pair had been torn apart. Six entries give 6 + 36 + 216 + 1296 + 7776 = 9330 texts.
    const QList<char32_t> alphabet = {0x0995, 0x09B0, 0x09CD, 0x09BF, 0x1F600, 0x0020};
    std::vector<int> digits;
    for (int length = 1; length <= 5; ++length) {
        digits.assign(length, 0);
        for (;;) {
            QList<char32_t> points;
            for (int d : digits)
                points.append(alphabet.at(d));
            // U+1F600 takes two units, so a text of five characters can be up to ten units long.
            const QString s = QString::fromUcs4(points.constData(), points.size());
            const QString out = BanglaUnicodeMapper::rearrangeUnicodeStr(s);
            // Has to come before toUcs4(), since a lone surrogate has no proper code point to
            // compare.
            ASSERT_TRUE(out.isValidUtf16()) << codes(s) << " -> " << codes(out);
            QList<uint> a = s.toUcs4(), b = out.toUcs4();
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            ASSERT_EQ(a, b) << codes(s) << " -> " << codes(out);
            ASSERT_TRUE(BanglaTextExtension::fix(s).isValidUtf16()) << codes(s);
            int pos = 0;
            // The same carry as in the test above, here in base six.
            while (pos < length && ++digits[pos] == alphabet.size())
                digits[pos++] = 0;
            if (pos == length)
                break;
        }
    }
}

// One Bangla character anywhere is enough. The block's ends, U+0980 and U+09FF, count, while their
// neighbours U+097F and U+0A00 do not. A joiner alone does not make a text Bangla.
TEST(BanglaFix, IsBanglaText)
{
    EXPECT_TRUE(BanglaFontManager::isBanglaText(QStringLiteral("abc ক")));
    EXPECT_TRUE(BanglaFontManager::isBanglaText(fromCodes({0x0980})));
    EXPECT_TRUE(BanglaFontManager::isBanglaText(fromCodes({0x09FF})));
    EXPECT_FALSE(BanglaFontManager::isBanglaText(fromCodes({0x097F, 0x0A00, 0x200D})));
    EXPECT_FALSE(BanglaFontManager::isBanglaText(QString()));
}

TEST(GlyphTable, HasAllPairsInOrder)
{
    const QList<GlyphPair> &table = BanglaUnicodeMapper::glyphTable();
    // Fatal, because the lookups below index up to row 219 and would run past the end of a shorter
    // table.
    ASSERT_EQ(table.size(), 219);

    // Rows whose position matters, by their number in the table (from 1).
    struct Row {
        int number;
        std::initializer_list<char16_t> unicode;
        std::initializer_list<char16_t> legacy;
    };
    // Rows 147 to 150 show why the order matters: reph, র-ফলা and য-ফলা each contain a halant, so
    // the bare halant of row 150 must come after them. Run first, it would turn each 09CD into
    // 0026 and no conjunct could match any more.
    const Row rows[] = {
        {1, {0x0964}, {0x007C}},
        {5, {0x201D}, {0x00D3}},
        {6, {0x09CD, 0x09B0, 0x09CD, 0x09AF}, {0x00AA, 0x00A8}},
        {7, {0x09B0, 0x200C, 0x09CD, 0x09AF}, {0x0069, 0x00A8}},
        {12, {0x09B8, 0x09CD, 0x0995, 0x09CD, 0x09B0}, {0x00AF, 0x0152}},
        {15, {0x0995, 0x09CD, 0x09B7}, {0x00B6}},
        {23, {0x0999, 0x09CD, 0x0995}, {0x00BC}},
        {24, {0x0999, 0x09CD, 0x0995, 0x09CD, 0x09B7}, {0x2022, 0x00B6}},
        {49, {0x09A8, 0x09CD, 0x09A4, 0x09C1}, {0x0161, 0x2018}},
        {56, {0x09A8, 0x09CD, 0x09A4, 0x09CD, 0x09AC}, {0x0161, 0x2014, 0x00A1}},
        {66, {0x09A6, 0x09CD, 0x09B0, 0x09C1}, {0x0060, 0x00AA, 0x00E6}},
        {101, {0x09AE, 0x09CD, 0x09AD, 0x09CD, 0x09B0}, {0x00A4, 0x00A3}},
        {132, {0x09B8, 0x09CD, 0x09A4}, {0x00AF, 0x00CD}},
        {133, {0x09B8, 0x09CD, 0x09A4, 0x09C1}, {0x00AF, 0x2018}},
        {146, {0x09B9, 0x09C3}, {0x00FC}},
        {147, {0x09B0, 0x09CD}, {0x00A9}},
        {148, {0x09CD, 0x09B0}, {0x00AA}},
        {149, {0x09CD, 0x09AF}, {0x00A8}},
        {150, {0x09CD}, {0x0026}},
        {151, {0x0986}, {0x0041, 0x0076}},
        {152, {0x0985}, {0x0041}},
        {178, {0x09A5}, {0x005F}},
        {196, {0x09DF}, {0x0071}},
        {198, {0x09E6}, {0x0030}},
        {208, {0x09BE}, {0x0076}},
        {216, {0x09D7}, {0x0160}},
        {219, {0x0981}, {0x0075}},
    };
    for (const Row &r : rows) {
        // Row numbers start at 1, list indices at 0.
        const GlyphPair &pair = table.at(r.number - 1);
        EXPECT_EQ(codes(pair.unicode), codes(fromCodes(r.unicode))) << "row " << r.number;
        EXPECT_EQ(codes(pair.legacy), codes(fromCodes(r.legacy))) << "row " << r.number;
    }

    // Every Unicode text appears once; every legacy code is a character a
    // Windows-1252 font holds (Latin-1 printable or one of the 1252 extras).
    const QSet<char16_t> cp1252Extras = {0x0152, 0x0153, 0x0160, 0x0161, 0x0178, 0x0192, 0x02DC, 0x2014,
                                         0x2018, 0x2019, 0x201D, 0x2021, 0x2022, 0x2026, 0x2030, 0x2039,
                                         0x203A, 0x2122};
    // A repeated Unicode text would be a dead row, as the earlier one has already replaced it.
    QSet<QString> seen;
    for (qsizetype i = 0; i < table.size(); ++i) {
        const GlyphPair &pair = table.at(i);
        EXPECT_FALSE(pair.unicode.isEmpty()) << "row " << i + 1;
        EXPECT_FALSE(seen.contains(pair.unicode)) << "row " << i + 1 << " repeats " << codes(pair.unicode);
        seen.insert(pair.unicode);
        ASSERT_FALSE(pair.legacy.isEmpty()) << "row " << i + 1;
        for (QChar c : pair.legacy) {
            const char16_t u = c.unicode();
            // The gap from 0x7F to 0x9F holds control codes in Unicode; the characters
            // Windows-1252 puts there have higher code points and are listed as extras.
            EXPECT_TRUE((u >= 0x20 && u <= 0x7E) || (u >= 0xA0 && u <= 0xFF) || cp1252Extras.contains(u))
                << "row " << i + 1 << " legacy " << codes(pair.legacy);
        }
    }
}

// The converter skips a pair whose first character is not in the line; that is
// sound only while no pair's code holds a character that starts a later pair.
TEST(GlyphTable, CodesNeverStartALaterPair)
{
    const QList<GlyphPair> &table = BanglaUnicodeMapper::glyphTable();
    // Only rows after `i` matter, because a code is first seen by the rows that follow it. U+201D
    // shows the allowed direction: it is the key of row 5 and also the code of চ্ছ, whose row
    // comes later.
    for (qsizetype i = 0; i < table.size(); ++i)
        for (qsizetype later = i + 1; later < table.size(); ++later)
            EXPECT_FALSE(table.at(i).legacy.contains(table.at(later).unicode.front()))
                << "row " << i + 1 << " makes the first character of row " << later + 1;
}

// Each single character of the table converts alone to its own code: the
// letters, digits and signs are reached only after every conjunct row.
TEST(GlyphTable, SingleCharactersMapAlone)
{
    const QList<GlyphPair> &table = BanglaUnicodeMapper::glyphTable();
    int singles = 0;
    for (qsizetype i = 0; i < table.size(); ++i) {
        const GlyphPair &pair = table.at(i);
        // The size of the Unicode side decides, so আ counts as a single although its code has two
        // characters, 0041 0076.
        if (pair.unicode.size() != 1)
            continue;
        ++singles;
        EXPECT_EQ(codes(BanglaUnicodeMapper::fixFont(pair.unicode)), codes(pair.legacy)) << "row " << i + 1;
    }
    // Rows 151 to 219 are 69 rows, which makes 75 in total. The count keeps the loop from passing
    // with too few rows tested.
    EXPECT_EQ(singles, 5 + 1 + 69); // quotes and dari, the halant, rows 151 to 219
}
