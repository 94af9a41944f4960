/*
 * Registers the compiled-in resources and fonts once, keeps the font family names for later
 * callers, and opens assets by mapping program paths to resource paths.
 */
#include "platform/assets.h"

#include <QFile>
#include <QFontDatabase>

// Stays outside the namespace because Q_INIT_RESOURCE declares a function in the scope that uses
// it and would not link from inside Assets.
static void initGeneratedResources()
{
    Q_INIT_RESOURCE(generated_assets);
}

namespace Assets {
namespace {
QString g_bengali;
QString g_icons;
} // namespace

void initialize()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    initGeneratedResources();
    const int regular = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/NotoSansBengali-Regular.ttf"));
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/NotoSansBengali-Bold.ttf"));
    const int icons = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
    // A font that fails to load has id -1 and no families, so the fixed name is used instead.
    g_bengali = QFontDatabase::applicationFontFamilies(regular).value(0, QStringLiteral("Noto Sans Bengali"));
    g_icons = QFontDatabase::applicationFontFamilies(icons).value(0, QStringLiteral("Material Icons"));
}

QString resourcePath(const QString &assetPath)
{
    if (assetPath.startsWith(':'))
        return assetPath;
    return QStringLiteral(":/") + assetPath;
}

QByteArray read(const QString &assetPath)
{
    QFile f(resourcePath(assetPath));
    // A missing asset gives an empty array, the same as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QImage image(const QString &assetPath)
{
    return QImage(resourcePath(assetPath));
}

QString bengaliFamily()
{
    return g_bengali;
}

QString iconFamily()
{
    return g_icons;
}

} // namespace Assets
