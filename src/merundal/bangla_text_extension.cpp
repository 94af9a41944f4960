/*
 * Converts a text to legacy glyph codes only when it holds a Bangla character, and otherwise
 * returns it as given.
 */
#include "merundal/bangla_text_extension.h"

#include "merundal/bangla_font_manager.h"
#include "merundal/bangla_unicode_mapper.h"

namespace BanglaTextExtension {

QString fix(const QString &text)
{
    return BanglaFontManager::isBanglaText(text) ? BanglaUnicodeMapper::fixFont(text) : text;
}

} // namespace BanglaTextExtension
