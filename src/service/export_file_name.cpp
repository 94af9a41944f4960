/*
 * Rewrites arbitrary text as a single file name and joins a name to a folder. The two functions
 * are independent: safeFileName replaces characters, while pathInFolder changes nothing in the
 * name and refuses it instead.
 */
#include "service/export_file_name.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool isUnsafe(char32_t c)
{
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F))
        return true;
    // Embeddings, overrides and isolates can make a name read as another one.
    if ((c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F)
        return true;
    switch (c) {
    case '/':
    case '\\':
    case '<':
    case '>':
    case ':':
    case '"':
    case '|':
    case '?':
    case '*':
        return true;
    default:
        return false;
    }
}

int utf8Length(char32_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

} // namespace

QString safeFileName(const QString &name, int maxBytes)
{
    QString out;
    out.reserve(name.size());
    int bytes = 0;
    bool leading = true;
    for (const char32_t c : name.toUcs4()) {
        char32_t keep = c;
        // A replaced character does not end the leading part, so a dot behind it is replaced too:
        // "/.x" becomes "__x".
        if (isUnsafe(c) || (leading && c == '.'))
            keep = '_';
        else
            leading = false;
        const int length = utf8Length(keep);
        // Stopping before the character that would not fit keeps it whole: at 200 bytes, 66 Bangla
        // letters of three bytes fit (198).
        if (bytes + length > maxBytes)
            break;
        bytes += length;
        out += QString::fromUcs4(&keep, 1);
    }
    return out.isEmpty() ? QStringLiteral("_") : out;
}

std::optional<QString> pathInFolder(const QString &folder, const QString &fileName)
{
    if (folder.isEmpty() || fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String("..")
        || fileName.contains(u'/') || fileName.contains(u'\\'))
        return std::nullopt;
    const QString dir = QDir::cleanPath(QDir(folder).absolutePath());
    const QString path = QDir::cleanPath(dir + u'/' + fileName);
    const QFileInfo info(path);
    // Both sides are cleaned absolute paths, so the comparison is not upset by a relative folder
    // or a trailing separator.
    if (QDir::cleanPath(info.absolutePath()) != dir || info.isSymLink())
        return std::nullopt;
    return path;
}
