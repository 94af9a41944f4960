#pragma once

// Unicode Bangla to the glyph codes of a legacy (Bijoy-layout) Bangla font.
// Such a font does no shaping: conjuncts are single glyphs at Latin-1 /
// Windows-1252 code points, and pre-base vowel signs and the reph are separate
// glyphs written in visual order. The conversion first puts those signs into
// visual order, then replaces text by glyph codes through an ordered table.
// Everything here is stateless and may run on any thread.
#include <QList>
#include <QString>

struct GlyphPair {
    QString unicode; // the Unicode text replaced
    QString legacy;  // the legacy font's codes for it
};

class BanglaUnicodeMapper
{
public:
    // The whole conversion of a text. Line feeds are dropped: the converted
    // lines come back joined.
    static QString fixFont(const QString &text);

    // One table pair applied to a line: every occurrence, left to right, without overlap.
    static QString fixFontInner(const QString &line, const GlyphPair &pair);

    // Moves the pre-base vowel signs (ি ৈ ে) in front of their consonant cluster and
    // the reph (র + ্) behind the cluster that follows it.
    static QString rearrangeUnicodeStr(const QString &line);

    // The consonants (and ং ঃ ঁ ৎ) that a pre-base sign or a reph may move across.
    static bool isBanglaBanjonborno(QChar c);

    // The 219 pairs, in the order they are applied: each pair works on the output
    // of all pairs before it, so longer conjuncts that must win come first.
    static const QList<GlyphPair> &glyphTable();
};
