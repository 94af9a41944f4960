#include "database/center_files.h"

#include "service/print.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

std::function<bool(const QString &)> &removeFileHook()
{
    static std::function<bool(const QString &)> hook;
    return hook;
}

} // namespace

void CenterFiles::setRemoveFileForTests(std::function<bool(const QString &path)> remove)
{
    removeFileHook() = std::move(remove);
}

QStringList CenterFiles::paths(const QString &key)
{
    const QString main = CenterDatabaseFactory::_dbFile(key);
    return {main + QStringLiteral("-journal"), main + QStringLiteral("-wal"), main + QStringLiteral("-shm"), main};
}

QStringList CenterFiles::storedKeys()
{
    static const QString prefix = QStringLiteral("center_");
    static const QString suffix = QStringLiteral(".sqlite");
    QStringList keys;
    const QStringList names = QDir(CenterDatabaseFactory::_appDocDir())
                                  .entryList({prefix + QLatin1Char('*') + suffix}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        const QString key = name.mid(prefix.size(), name.size() - prefix.size() - suffix.size());
        if (CenterDatabaseFactory::isValidKey(key) && CenterDatabaseFactory::_dbFileNameFor(key) == name)
            keys.append(key);
    }
    return keys;
}

QStringList CenterFiles::remove(const QString &key, CenterDatabaseFactory &factory)
{
    const QStringList files = paths(key);
    factory.closeDatabaseForCenter(key);
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QFileInfo info(files[i]);
        // A link is removed as the name it is, never followed.
        if (!info.exists() && !info.isSymLink())
            continue;
        QFile file(files[i]);
        const bool removed = removeFileHook() ? removeFileHook()(files[i]) : file.remove();
        if (!removed) {
            Print::throttled(QStringLiteral("Offline data: %1 could not be deleted: %2").arg(files[i], file.errorString()));
            QStringList left;
            for (qsizetype j = i; j < files.size(); ++j)
                if (QFileInfo::exists(files[j]) || QFileInfo(files[j]).isSymLink())
                    left << files[j];
            return left;
        }
    }
    return {};
}

bool CenterFiles::holdsOtherCentres(VoterDatabase &database, const QString &key)
{
    const auto rows = database.customSelect(
        QStringLiteral("SELECT 1 FROM \"voters\" WHERE \"center_id\" IS NOT ? LIMIT 1"), {SqlValue(key)});
    return !rows.empty();
}
