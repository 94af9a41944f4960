/*
 * Builds the Kalpurush text style and turns a style into a QFont; ts() fills only the face that
 * qFont() will pick for the same weight.
 */
#include "merundal/bangla_font_type_extension.h"

QFont PdfTextStyle::qFont() const
{
    const std::optional<BanglaFont> &face = fontWeight >= QFont::Bold ? fontBold : font;
    QFont f;
    if (face) {
        f.setFamily(face->family);
        if (!face->styleName.isEmpty())
            f.setStyleName(face->styleName);
    }
    f.setPointSizeF(fontSize);
    // One code, one glyph: no glyphs from other fonts, no kerning between codes.
    f.setStyleStrategy(QFont::NoFontMerging);
    f.setKerning(false);
    return f;
}

namespace BanglaFontTypeExtension {

PdfTextStyle ts(qreal fontSize, QFont::Weight fontWeight)
{
    const BanglaFont kalpurush = BanglaFontManager::instance().getFont();
    PdfTextStyle style;
    style.color = QColor(0, 0, 0, 255);
    style.fontSize = fontSize;
    style.fontWeight = fontWeight;
    // Must use the same threshold as qFont(): a DemiBold style counts as regular in both, so its
    // face is found again.
    if (fontWeight >= QFont::Bold)
        style.fontBold = kalpurush;
    else
        style.font = kalpurush;
    return style;
}

} // namespace BanglaFontTypeExtension
