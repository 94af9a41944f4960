#pragma once

#include <QString>

namespace BanglaTextExtension {

// The text in the glyph codes of the legacy Bangla fonts when it holds any
// Bangla character (its line feeds are dropped then); any other text unchanged.
// Never fails.
QString fix(const QString &text);

} // namespace BanglaTextExtension
