#include "platform/json_depth.h"

#include <cstring>

std::optional<std::size_t> jsonTooDeepAt(std::string_view text, int limit)
{
    const char *const begin = text.data();
    const char *const end = begin + text.size();
    const char *p = begin;
    int depth = 0;
    while (p < end) {
        switch (*p) {
        case '"':
            // Skip the string: only an unescaped quote ends it.
            for (++p; p < end; ++p) {
                const char *q = static_cast<const char *>(std::memchr(p, '"', std::size_t(end - p)));
                if (!q)
                    return std::nullopt; // unterminated: nothing deeper can follow
                std::size_t backslashes = 0;
                for (const char *b = q; b > p && b[-1] == '\\'; --b)
                    ++backslashes;
                p = q;
                if (backslashes % 2 == 0)
                    break;
            }
            break;
        case '[':
        case '{':
            if (++depth > limit)
                return std::size_t(p - begin);
            break;
        case ']':
        case '}':
            // Unbalanced closers are the parser's to report; never count below zero.
            if (depth > 0)
                --depth;
            break;
        default:
            break;
        }
        ++p;
    }
    return std::nullopt;
}
