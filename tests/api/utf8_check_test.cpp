/*
 * Checks firstInvalidUtf8 and utf16Length, first against small hand-written cases and then against
 * a second, slower validator. The hand-written table pins the exact byte offset reported for
 * malformed text. The exhaustive test compares only the valid-or-not verdict with wellFormed,
 * which shares no code with the function under test.
 */
#include "api/utf8_check.h"

#include <gtest/gtest.h>
#include <string>

TEST(Utf8CheckTest, AcceptsWellFormedTextOnly)
{
    // The expected offset is where the broken sequence starts, not the byte that breaks it: E0 A6
    // 41 gives 0 although 41 is at fault. The cut-off case gives 9 because three Bangla characters
    // of three bytes each come before it.
    const struct {
        const char *name;
        std::string bytes;
        std::optional<std::size_t> firstBad;
    } cases[] = {
        {"empty", "", std::nullopt},
        {"ASCII longer than a word", "{\"centerId\": 5012, \"ok\": true}", std::nullopt},
        {"Bangla", "ভোটার তালিকা", std::nullopt},
        {"four-byte character", "a\xF0\x9F\x98\x80z", std::nullopt},
        {"highest code point", "\xF4\x8F\xBF\xBF", std::nullopt},
        {"lone continuation byte", "abcdefghij\x80", 10},
        {"overlong slash", "ab\xC0\xAF", 2},
        {"overlong three-byte", "\xE0\x80\xAF", 0},
        {"overlong four-byte", "\xF0\x80\x80\xAF", 0},
        {"surrogate", "ভ\xED\xA0\x80", 3},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 0},
        {"F5 lead byte", "\xF5\x80\x80\x80", 0},
        {"cut-off sequence at the end", "ভোট\xE0\xA6", 9},
        {"bad second continuation", "\xE0\xA6\x41", 0},
        {"FF byte", "0123456789abcdef\xFF", 16},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(firstInvalidUtf8(c.bytes), c.firstBad);
    }
}

TEST(Utf8CheckTest, LengthCountsUtf16Units)
{
    EXPECT_EQ(utf16Length(""), 0u);
    EXPECT_EQ(utf16Length("abc"), 3u);
    EXPECT_EQ(utf16Length("ভোটার"), 5u);
    // Six bytes give four units: one each for a and z, and a surrogate pair for the four-byte
    // character.
    EXPECT_EQ(utf16Length("a\xF0\x9F\x98\x80z"), 4u);
}

namespace {

// Well-formed UTF-8 by the table of the Unicode standard (3-7), stated byte by byte.
bool wellFormed(const std::string &text)
{
    const auto *s = reinterpret_cast<const unsigned char *>(text.data());
    const std::size_t n = text.size();
    auto in = [](unsigned char b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; };
    for (std::size_t i = 0; i < n;) {
        const unsigned char b = s[i];
        std::size_t len = 0;
        // These bounds apply to the second byte only; four lead bytes narrow them. E0 80 AF fails
        // because 80 is below A0 (overlong), ED A0 80 because A0 is above 9F (a surrogate).
        unsigned lo = 0x80, hi = 0xBF;
        if (b <= 0x7F)
            len = 1;
        else if (in(b, 0xC2, 0xDF))
            len = 2;
        else if (b == 0xE0)
            len = 3, lo = 0xA0;
        else if (b == 0xED)
            len = 3, hi = 0x9F;
        else if (in(b, 0xE1, 0xEF))
            len = 3;
        else if (b == 0xF0)
            len = 4, lo = 0x90;
        else if (b == 0xF4)
            len = 4, hi = 0x8F;
        else if (in(b, 0xF1, 0xF3))
            len = 4;
        else
            return false;
        // Must come before the continuation checks, which read up to s[i + len - 1].
        if (i + len > n)
            return false;
        if (len > 1 && !in(s[i + 1], lo, hi))
            return false;
        for (std::size_t k = 2; k < len; ++k)
            if (!in(s[i + k], 0x80, 0xBF))
                return false;
        i += len;
    }
    return true;
}

} // namespace

TEST(Utf8CheckTest, EveryShortSequenceOfTheBoundaryBytesIsJudgedByTheStandard)
{
    // The quick check and the walk that finds the place must agree with the table on
    // every string of up to four bytes drawn from the bytes where the rules change,
    // alone and after a run of ASCII long enough for the wide paths.
    const unsigned char edges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
                                   0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
    const std::string run(40, 'a');
    int checked = 0;
    std::string bytes;
    auto check = [&] {
        // The trailing run makes a cut-off sequence meet an ordinary letter instead of the end of
        // the text.
        for (const std::string &text : {bytes, run + bytes, run + bytes + run}) {
            ASSERT_EQ(!firstInvalidUtf8(text).has_value(), wellFormed(text)) << ::testing::PrintToString(text);
            ++checked;
        }
    };
    for (unsigned char a : edges) {
        bytes = std::string(1, char(a));
        check();
        for (unsigned char b : edges) {
            // The list form keeps a 0x00 byte as content; a C string would end there.
            bytes = {char(a), char(b)};
            check();
            for (unsigned char c : edges) {
                bytes = {char(a), char(b), char(c)};
                check();
                for (unsigned char d : edges) {
                    bytes = {char(a), char(b), char(c), char(d)};
                    check();
                }
            }
        }
    }
    // Guards against loops that silently shrink: 25 + 625 + 15625 + 390625 = 406900 strings, three
    // placements each, make 1220700 checks.
    EXPECT_GT(checked, 1000000);
}
