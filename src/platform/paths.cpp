#include "platform/paths.h"

#include <QDir>
#include <QStandardPaths>

namespace Paths {
namespace {
QString g_root;
bool g_noDownloads = false;

QString pick(QStandardPaths::StandardLocation location, const char *sub)
{
    QString dir = g_root.isEmpty() ? QStandardPaths::writableLocation(location) : g_root + '/' + QLatin1String(sub);
    if (!dir.isEmpty())
        QDir().mkpath(dir);
    return dir;
}
} // namespace

QString documents()
{
    return pick(QStandardPaths::DocumentsLocation, "documents");
}

QString downloads()
{
    if (g_noDownloads)
        return {};
    return pick(QStandardPaths::DownloadLocation, "downloads");
}

QString temporary()
{
    return pick(QStandardPaths::TempLocation, "tmp");
}

QString appData()
{
    return pick(QStandardPaths::AppDataLocation, "appdata");
}

void setRoot(const QString &root)
{
    g_root = root;
}

void setDownloadsMissing(bool missing)
{
    g_noDownloads = missing;
}

} // namespace Paths
