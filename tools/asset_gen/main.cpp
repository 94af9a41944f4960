/*
 * Runs the registered generators against one shared AssetContext, then writes generated_assets.qrc
 * from the aliases they saved. Registrars fill the list during static start-up; main loads the
 * fonts before the first generator, which may read the family names from the context. The resource
 * file comes last because it needs the complete alias list, and a failed image write ends the
 * process before that point.
 */
#include "asset_gen.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>

std::vector<std::pair<QString, AssetGenerator>> &assetGenerators()
{
    // Built on first use, so registrars in other files can call this during static start-up, in
    // whatever order those files are initialised.
    static std::vector<std::pair<QString, AssetGenerator>> list;
    return list;
}

AssetRegistrar::AssetRegistrar(const char *name, AssetGenerator generator)
{
    assetGenerators().emplace_back(QString::fromUtf8(name), std::move(generator));
}

void AssetContext::save(const QImage &image, const QString &alias, int quality)
{
    const QString path = out.filePath(alias);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The test is case-sensitive, and an alias with any ending but .png is written as JPG. That
    // format holds no alpha, so its generator must paint an opaque ground.
    const QByteArray format = alias.endsWith(".png") ? "PNG" : "JPG";
    QImage toWrite = format == "JPG" ? image.convertToFormat(QImage::Format_RGB888) : image;
    if (!toWrite.save(path, format.constData(), quality)) {
        std::fprintf(stderr, "asset_gen: cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    aliases.push_back(alias);
}

void AssetContext::saveBytes(const QByteArray &bytes, const QString &alias)
{
    const QString path = out.filePath(alias);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write counts as a failure too, so the alias is recorded only once all bytes were
    // accepted.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "asset_gen: cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    aliases.push_back(alias);
}

int main(int argc, char **argv)
{
    // Qt's font database needs the application object, so this comes before the fonts are loaded.
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: velmora_asset_gen OUT_DIR FONT_DIR\n");
        return 2;
    }
    AssetContext ctx;
    ctx.out = QDir(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(ctx.out.absolutePath());
    const QDir fonts(QString::fromLocal8Bit(argv[2]));
    const int regular = QFontDatabase::addApplicationFont(fonts.filePath("NotoSansBengali-Regular.ttf"));
    const int bold = QFontDatabase::addApplicationFont(fonts.filePath("NotoSansBengali-Bold.ttf"));
    if (regular < 0 || bold < 0) {
        std::fprintf(stderr, "asset_gen: Bangla fonts missing in %s\n", argv[2]);
        return 1;
    }
    ctx.bengaliFamily = QFontDatabase::applicationFontFamilies(regular).value(0);
    ctx.bengaliBoldFamily = QFontDatabase::applicationFontFamilies(bold).value(0);
    const int icons = QFontDatabase::addApplicationFont(fonts.filePath("MaterialIcons-Regular.ttf"));
    if (icons < 0) {
        std::fprintf(stderr, "asset_gen: MaterialIcons-Regular.ttf missing in %s\n", argv[2]);
        return 1;
    }
    ctx.iconFamily = QFontDatabase::applicationFontFamilies(icons).value(0);

    // C++ leaves the start-up order between source files open, so no generator may depend on
    // another having run.
    for (auto &[name, generator] : assetGenerators())
        generator(ctx);

    QFile qrc(ctx.out.filePath("generated_assets.qrc"));
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    QTextStream ts(&qrc);
    ts << "<RCC>\n  <qresource prefix=\"/\">\n";
    for (const QString &alias : ctx.aliases)
        ts << "    <file alias=\"" << alias << "\">" << ctx.out.filePath(alias) << "</file>\n";
    ts << "  </qresource>\n</RCC>\n";
    return 0;
}
