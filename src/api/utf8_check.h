#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no cut-off
// sequences. Gives the offset of the first byte that breaks it, or nothing when the
// text is well formed.
std::optional<std::size_t> firstInvalidUtf8(std::string_view bytes);

// The length in UTF-16 code units of well-formed UTF-8 text.
std::size_t utf16Length(std::string_view validUtf8);
