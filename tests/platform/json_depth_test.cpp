/*
 * Checks two scans over raw JSON text that do not need it to be valid. jsonTooDeepAt gives the
 * offset of the first bracket beyond the depth limit, or nothing, and jsonTally counts objects and
 * the keys of the widest one. Both must skip strings, escapes included, and cope with unbalanced
 * text.
 */
#include "platform/json_depth.h"

#include <gtest/gtest.h>
#include <string>

namespace {

std::string nested(int depth, const std::string &inner = "1")
{
    return std::string(std::size_t(depth), '[') + inner + std::string(std::size_t(depth), ']');
}

} // namespace

TEST(JsonDepth, CountsOnlyBracketsOutsideStrings)
{
    const struct {
        const char *name;
        std::string text;
        // This is a zero-based offset. In the escaped backslash case the string ends at offset 4
        // and 65 brackets start at 5; with the first bracket already open, the 64th of them is one
        // too deep, at 5 + 63 = 68.
        std::optional<std::size_t> tooDeepAt;
    } cases[] = {
        {"flat", R"({"a":1,"b":[1,2]})", std::nullopt},
        {"exactly the limit", nested(jsonDepthLimit), std::nullopt},
        {"one beyond", nested(jsonDepthLimit + 1), std::size_t(jsonDepthLimit)},
        {"objects count too", std::string(65, '{'), std::size_t(64)},
        {"siblings do not add up", "[" + nested(60) + "," + nested(60) + "]", std::nullopt},
        {"brackets inside a string", "[\"" + std::string(500, '[') + "\"]", std::nullopt},
        {"escaped quote keeps the string open", "[\"\\\"" + std::string(500, '{') + "\"]", std::nullopt},
        {"escaped backslash ends before the quote", "[\"\\\\\"" + std::string(65, '['), std::size_t(68)},
        {"unterminated string", "[\"" + std::string(500, '['), std::nullopt},
        {"closers beyond the openers", "]]]]" + nested(64), std::nullopt},
        {"a hundred thousand deep", nested(100000), std::size_t(64)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(jsonTooDeepAt(c.text), c.tooDeepAt);
    }
    EXPECT_EQ(jsonTooDeepAt(nested(3), 2), std::size_t(2));
}

TEST(JsonTally, CountsObjectsAndTheWidestOneOutsideStrings)
{
    const struct {
        const char *text;
        std::size_t objects;
        // Keys are counted per object, not summed: {"a": 1, "b": {"c": 2}} has two objects with
        // two keys and one, so the result is 2.
        std::size_t mostKeys;
    } cases[] = {
        {"", 0, 0},
        {"[1, 2, 3]", 0, 0},
        {R"({"a": 1, "b": {"c": 2}})", 2, 2},
        {R"([{"a": 1}, {"a": 1, "b": 2, "c": 3}, {}])", 3, 3},
        {R"({"a": [{"x": 1}], "b": 2, "c": 3})", 2, 3},
        {R"({"a{": ":{", "b\"{:": "\\", "c": "}}:"})", 1, 3},
        {R"({"a": "unterminated {:{:)", 1, 1},
        {"}}]]{", 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const JsonTally t = jsonTally(c.text);
        EXPECT_EQ(t.objects, c.objects);
        EXPECT_EQ(t.mostKeys, c.mostKeys);
    }
}
