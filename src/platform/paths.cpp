#include "platform/paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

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

// The system's Documents folder, without ours below it.
QString systemDocuments()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// Moves `from` to `to` unless something is already at `to`; a problem goes to `problems`.
void moveEntry(const QString &from, const QString &to, QStringList &problems)
{
    if (QFileInfo::exists(to))
        return;
    QDir().mkpath(QFileInfo(to).absolutePath());
    if (!QFile::rename(from, to) && !QDir().rename(from, to))
        problems << QStringLiteral("could not move %1 to %2").arg(from, to);
}

// Moves everything in `oldDir` into `newDir` and removes `oldDir` once it is empty.
void moveFolderUp(const QString &oldDir, const QString &newDir, QStringList &problems)
{
    const QDir old(oldDir);
    if (!old.exists())
        return;
    for (const QString &name : old.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        moveEntry(old.filePath(name), QDir(newDir).filePath(name), problems);
    QDir().rmdir(oldDir);
}

} // namespace

QString documents()
{
    if (!g_root.isEmpty())
        return pick(QStandardPaths::DocumentsLocation, "documents");
    const QString base = systemDocuments();
    if (base.isEmpty())
        return {};
    const QString dir = QDir(base).filePath(folderName);
    QDir().mkpath(dir);
    return dir;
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

std::optional<FolderProblem> firstUnwritableFolder()
{
    for (const QString &dir : {documents(), appData()}) {
        if (dir.isEmpty())
            return FolderProblem{dir, QStringLiteral("the system names no such folder")};
        if (!QDir().mkpath(dir))
            return FolderProblem{dir, QStringLiteral("the folder cannot be created")};
        QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".write-test-XXXXXX")));
        if (!probe.open())
            return FolderProblem{dir, QStringLiteral("no file can be created in it: ") + probe.errorString()};
    }
    return std::nullopt;
}

QStringList moveEarlierFolders()
{
    QStringList problems;
    if (!g_root.isEmpty())
        return problems;
    for (const auto location : {QStandardPaths::AppConfigLocation, QStandardPaths::AppDataLocation}) {
        const QString dir = QStandardPaths::writableLocation(location);
        if (!dir.isEmpty())
            moveFolderUp(QDir(dir).filePath(folderName), dir, problems);
    }
    // The documents: the data box, the centre databases and the tile store.
    const QString base = systemDocuments();
    if (base.isEmpty())
        return problems;
    const QDir loose(base);
    const QString ours = QDir(base).filePath(folderName);
    const QStringList patterns = {QStringLiteral("velmora_db.hive"), QStringLiteral("velmora_db.hivec"),
                                  QStringLiteral("center_*.sqlite"), QStringLiteral("center_*.sqlite-*"),
                                  QStringLiteral("fmtc")};
    const QStringList found = loose.entryList(patterns, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    // Only a box that is not in today's folder yet moves; one already there means these
    // loose files belong to something else and are left alone.
    if (found.isEmpty() || QFileInfo::exists(QDir(ours).filePath(QStringLiteral("velmora_db.hive"))))
        return problems;
    for (const QString &name : found)
        moveEntry(loose.filePath(name), QDir(ours).filePath(name), problems);
    return problems;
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
