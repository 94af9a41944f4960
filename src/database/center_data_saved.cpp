#include "database/center_data_saved.h"

#include "database/sqlite.h"
#include "service/print.h"

#include <exception>

namespace {

// One row of the centre in the file, read without the factory (and without making
// the file's schema ours: a file without the table simply has no rows).
bool fileHoldsRows(const QString &path, const QString &centerId)
{
    SqliteConnection connection = SqliteConnection::openExisting(path);
    SqliteStatement statement = connection.prepare(QStringLiteral("SELECT 1 FROM \"voters\" WHERE \"center_id\" = ? LIMIT 1"));
    statement.bind(1, centerId);
    return statement.step();
}

} // namespace

bool checkIfDataSaved(const QString &key, const CenterDatabaseFactory &factory)
{
    return holdsCenterRows(key, key, factory);
}

bool holdsCenterRows(const QString &key, const QString &centerId, const CenterDatabaseFactory &factory)
{
    try {
        // The file first: an open database whose empty file was removed would make it
        // anew at its first statement.
        if (!factory.databaseFileExists(key))
            return false;
        if (const std::shared_ptr<VoterDatabase> open = factory.getOpenDatabaseForCenter(key))
            return open->hasCenterData(centerId);
        return fileHoldsRows(CenterDatabaseFactory::_dbFile(key), centerId);
    } catch (const std::exception &e) {
        Print::debug(QStringLiteral("Saved-data check failed for centre ") + centerId + QStringLiteral(" in ") + key +
                     QStringLiteral(": ") + QString::fromUtf8(e.what()));
        return false;
    }
}

QString ownAreaDatabaseKey(qint64 centerId, const std::optional<QString> &areaCode, const CenterDatabaseFactory &factory)
{
    const QString key = QString::number(centerId);
    if (!areaCode || *areaCode == key || !CenterDatabaseFactory::isValidKey(*areaCode))
        return key;
    if (holdsCenterRows(key, key, factory))
        return key;
    return holdsCenterRows(*areaCode, key, factory) ? *areaCode : key;
}
