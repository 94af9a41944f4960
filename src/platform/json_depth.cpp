#include "platform/json_depth.h"

#include <algorithm>
#include <cstring>
#include <vector>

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

JsonTally jsonTally(std::string_view text)
{
    constexpr std::size_t inList = std::size_t(-1);
    JsonTally tally;
    std::vector<std::size_t> open; // per open container: its keys so far, or inList
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        switch (text[i]) {
        case '"':
            // Up to the closing quote; a backslash takes the next character with it.
            for (++i; i < n && text[i] != '"'; ++i)
                if (text[i] == '\\')
                    ++i;
            break;
        case '{':
            ++tally.objects;
            open.push_back(0);
            break;
        case '[':
            open.push_back(inList);
            break;
        case '}':
        case ']':
            if (!open.empty())
                open.pop_back();
            break;
        case ':':
            if (!open.empty() && open.back() != inList)
                tally.mostKeys = std::max(tally.mostKeys, ++open.back());
            break;
        default:
            break;
        }
    }
    return tally;
}
