/*
 * Loads the legacy Bangla font files of a folder into Qt's font database and keeps, for each type,
 * the id, family and digest of what it registered. initialize() reads each file, keeps the
 * registered font when the digest matches, and otherwise registers the new bytes, stores them and
 * only then removes the font they replace. The map is shared between the loader and the readers
 * behind one mutex, held only around map access and not during file or font database work. Readers
 * get copies of the stored entry.
 */
#include "merundal/bangla_font_manager.h"

#include "config/settings.h"
#include "service/print.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QRawFont>

namespace {

QString notLoadedMessage()
{
    return QStringLiteral("Font ") + BanglaFontTypes::toString(BanglaFontType::kalpurush)
        + QStringLiteral(" not loaded! Call await BanglaFontManager().initialize() before using.");
}

// Reads one font file; on failure sets `problem`.
std::optional<QByteArray> readFontFile(const QString &path, QString *problem)
{
    QFile file(path);
    if (!file.exists()) {
        *problem = path + QStringLiteral(": missing");
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = path + QStringLiteral(": ") + file.errorString();
        return std::nullopt;
    }
    // An empty file gives an empty array here, not nullopt; the validity check in initialize()
    // turns it down.
    return file.readAll();
}

} // namespace

BanglaFontManager &BanglaFontManager::instance()
{
    static BanglaFontManager manager;
    return manager;
}

BanglaFontLoadResult BanglaFontManager::initialize()
{
    // Without loaded settings the folder is empty, which the overload reports as a problem instead
    // of failing.
    const QString dir = Settings::isLoaded() ? Settings::instance().legacyFontDir : QString();
    return initialize(dir);
}

BanglaFontLoadResult BanglaFontManager::initialize(const QString &fontDir)
{
    BanglaFontLoadResult result;
    if (fontDir.isEmpty()) {
        result.problems.append(QStringLiteral("no legacy font folder is set"));
    } else {
        const QDir dir(fontDir);
        for (BanglaFontType type : BanglaFontTypes::all()) {
            const QString path = dir.filePath(BanglaFontTypes::fontFile(type));
            QString problem;
            const auto bytes = readFontFile(path, &problem);
            if (!bytes) {
                result.problems.append(problem);
                // The map is left alone, so a font registered by an earlier run survives when its
                // file has since gone missing.
                continue;
            }
            const QByteArray digest = QCryptographicHash::hash(*bytes, QCryptographicHash::Sha256);
            {
                // The inner block frees the lock before the slow font work below. QMutex is not
                // recursive, so it must also be free when hasKalpurush() is called at the end.
                QMutexLocker lock(&m_mutex);
                auto it = m_fonts.constFind(type);
                if (it != m_fonts.cend() && it->digest == digest) {
                    result.loaded.append(type); // the same file: keep the registered font
                    continue;
                }
            }
            // Checks that the bytes parse as a font before the database sees them, and supplies
            // the style name; neither depends on the size given.
            const QRawFont raw(*bytes, 12);
            const int id = raw.isValid() ? QFontDatabase::addApplicationFontFromData(*bytes) : -1;
            // value(0) gives an empty string for an empty list, so a font with no family takes the
            // same failure path as a rejected one.
            const QString family = id >= 0 ? QFontDatabase::applicationFontFamilies(id).value(0) : QString();
            if (family.isEmpty()) {
                // No map entry will hold this id, so it has to be released here or it would stay
                // registered.
                if (id >= 0)
                    QFontDatabase::removeApplicationFont(id);
                result.problems.append(path + QStringLiteral(": not a readable TrueType font"));
                continue;
            }
            BanglaFont font{id, family, raw.styleName(), digest};
            std::optional<int> replaced;
            {
                // The old id is read under the same lock as the insert, so two runs cannot both
                // take the same id to remove.
                QMutexLocker lock(&m_mutex);
                auto it = m_fonts.find(type);
                if (it != m_fonts.end())
                    replaced = it->fontId;
                m_fonts.insert(type, font);
            }
            if (replaced)
                QFontDatabase::removeApplicationFont(*replaced);
            result.loaded.append(type);
        }
    }
    // Asks the map and not result.loaded: a Kalpurush kept from an earlier run counts even if this
    // run could not read its file.
    result.kalpurushAvailable = hasKalpurush();
    for (const QString &problem : std::as_const(result.problems))
        Print::debug(QStringLiteral("legacy Bangla font not loaded: ") + problem);
    if (!result.kalpurushAvailable && !fontDir.isEmpty())
        Print::throttled(QStringLiteral("legacy Bangla font Kalpurush is not available (folder: \"%1\")").arg(fontDir));
    return result;
}

BanglaFont BanglaFontManager::getFont() const
{
    QMutexLocker lock(&m_mutex);
    auto it = m_fonts.constFind(BanglaFontType::kalpurush);
    if (it == m_fonts.cend())
        throw BanglaFontError(notLoadedMessage().toStdString());
    return *it;
}

bool BanglaFontManager::hasKalpurush() const
{
    QMutexLocker lock(&m_mutex);
    return m_fonts.contains(BanglaFontType::kalpurush);
}

std::optional<BanglaFont> BanglaFontManager::font(BanglaFontType type) const
{
    QMutexLocker lock(&m_mutex);
    auto it = m_fonts.constFind(type);
    if (it == m_fonts.cend())
        return std::nullopt;
    return *it;
}

bool BanglaFontManager::isBanglaText(const QString &text)
{
    // Testing single UTF-16 units is enough because the block lies below the surrogates. One match
    // decides: "a" followed by U+0995 is Bangla, while an empty text or a lone danda (U+0964) is
    // not.
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() >= 0x0980 && c.unicode() <= 0x09FF; });
}

void BanglaFontManager::resetForTests()
{
    QMap<BanglaFontType, BanglaFont> fonts;
    {
        QMutexLocker lock(&m_mutex);
        // Empties the map in one step under the lock, so the fonts can be unregistered from the
        // local copy after it is released.
        fonts.swap(m_fonts);
    }
    for (const BanglaFont &f : std::as_const(fonts))
        QFontDatabase::removeApplicationFont(f.fontId);
}
