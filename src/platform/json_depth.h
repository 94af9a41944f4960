#pragma once

// Nesting bound for JSON that comes from outside (service replies, sealed payloads,
// the preferences file, the settings file). The parser itself keeps its own stack,
// but copying, printing and comparing a parsed value recurse once per level, so a
// document nested a hundred thousand deep would end the program at its first copy.
// Such a text is refused before it is parsed at all. The deepest document the service
// sends has 8 levels; the key-value box reads values far deeper than this limit, so
// anything that passes here can also be stored there.
#include <cstddef>
#include <optional>
#include <string_view>

inline constexpr int jsonDepthLimit = 64;

// The offset of the first "[" or "{" (outside strings) that opens a level beyond
// `limit`, or nothing when the text stays within it. One pass, no allocation; the
// text need not be valid JSON (the parser judges that afterwards).
std::optional<std::size_t> jsonTooDeepAt(std::string_view text, int limit = jsonDepthLimit);

// What a text holds, counted without parsing it: the objects (each "{" outside strings)
// and the most keys that any one object has (each ":" at an object's own level). One
// pass; the text need not be valid JSON. Lets a reader refuse a document before the
// parser has built it in memory.
struct JsonTally {
    std::size_t objects = 0;
    std::size_t mostKeys = 0;
};
JsonTally jsonTally(std::string_view text);
