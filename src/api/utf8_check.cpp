#include "api/utf8_check.h"

#include <simdjson.h>

#include <cstdint>
#include <cstring>

std::optional<std::size_t> firstInvalidUtf8(std::string_view bytes)
{
    // The same rules checked with the processor's vector instructions: well-formed
    // text (nearly always) needs no second look; the walk below finds where it breaks.
    if (simdjson::validate_utf8(bytes.data(), bytes.size()))
        return std::nullopt;
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        // Runs of ASCII are the bulk of a JSON document: take them eight bytes at a time.
        if (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, s + i, 8);
            if ((word & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0)
                lo = 0xA0; // overlong
            else if (c == 0xED)
                hi = 0x9F; // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0)
                lo = 0x90; // overlong
            else if (c == 0xF4)
                hi = 0x8F; // above U+10FFFF
        } else {
            return i;
        }
        if (i + 1 >= n || s[i + 1] < lo || s[i + 1] > hi)
            return i;
        for (std::size_t k = 2; k < len; ++k) {
            if (i + k >= n || (s[i + k] & 0xC0) != 0x80)
                return i;
        }
        i += len;
    }
    return std::nullopt;
}

std::size_t utf16Length(std::string_view validUtf8)
{
    std::size_t units = 0;
    for (const char ch : validUtf8) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c & 0xC0) != 0x80)
            units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}
