#pragma once

// The legacy Bangla fonts, read from the folder named by the setting
// `legacyFontDir` and registered with Qt's font database. Slips are drawn only
// with Kalpurush; the other fonts are loaded when present. Nothing here blocks
// on a missing font: `initialize` reports what it loaded, and `hasKalpurush`
// tells a caller whether the legacy text can be drawn at all (it cannot when the
// folder is not set or holds no Kalpurush).
#include "merundal/bangla_font_type.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

// A legacy font registered with the font database.
struct BanglaFont {
    int fontId = -1;    // the application font id
    QString family;     // family name to draw with
    QString styleName;  // the face inside the family ("Regular")
    QByteArray digest;  // of the file's bytes: an unchanged file is not registered again
};

// Raised by getFont() and ts() before Kalpurush is loaded.
class BanglaFontError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
    QString message() const { return QString::fromUtf8(what()); }
};

struct BanglaFontLoadResult {
    QList<BanglaFontType> loaded; // loaded by this run, in loading order
    QStringList problems;         // one line per font this run could not load
    bool kalpurushAvailable = false;
};

class BanglaFontManager
{
public:
    // The single instance.
    static BanglaFontManager &instance();

    // Loads every font of BanglaFontType, in order, from the legacy font folder.
    // A missing or unreadable file is skipped (and named in `problems`); a font
    // loaded by an earlier run stays. A font whose file changed is replaced.
    BanglaFontLoadResult initialize();
    // The same from an explicit folder (empty: none).
    BanglaFontLoadResult initialize(const QString &fontDir);

    // The Kalpurush font; throws BanglaFontError when it is not loaded.
    BanglaFont getFont() const;
    bool hasKalpurush() const;
    std::optional<BanglaFont> font(BanglaFontType type) const;

    // True when the text holds at least one character of the Bangla block (U+0980..U+09FF).
    static bool isBanglaText(const QString &text);

    // Tests: forget every loaded font.
    void resetForTests();

private:
    BanglaFontManager() = default;

    mutable QMutex m_mutex;
    QMap<BanglaFontType, BanglaFont> m_fonts;
};
