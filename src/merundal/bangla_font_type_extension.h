#pragma once

// The text style for legacy Bangla text in a PDF: the Kalpurush font, black,
// with no fallback fonts (a glyph code the font lacks is not drawn from
// another font, which would draw the Latin letter instead).
#include "merundal/bangla_font_manager.h"

#include <QColor>
#include <QFont>
#include <optional>

struct PdfTextStyle {
    QColor color;
    qreal fontSize = 0; // points
    QFont::Weight fontWeight = QFont::Normal;
    std::optional<BanglaFont> font;     // the face for regular text
    std::optional<BanglaFont> fontBold; // the face for bold text

    // The font to draw with (size in points, so a PDF page of 72 dpi takes it as
    // is). Bold text uses `fontBold`, anything else `font`; the face is drawn as
    // it is, never emboldened. No face for the weight: the default font.
    QFont qFont() const;
};

namespace BanglaFontTypeExtension {

// A style of the given size and weight in Kalpurush; a bold style carries the
// same font as its bold face. Throws BanglaFontError before Kalpurush is loaded.
PdfTextStyle ts(qreal fontSize, QFont::Weight fontWeight = QFont::Normal);

} // namespace BanglaFontTypeExtension
