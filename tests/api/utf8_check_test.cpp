#include "api/utf8_check.h"

#include <gtest/gtest.h>
#include <string>

TEST(Utf8CheckTest, AcceptsWellFormedTextOnly)
{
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
    EXPECT_EQ(utf16Length("a\xF0\x9F\x98\x80z"), 4u);
}
