#include "database/center_data_saved.h"

#include "database/sqlite.h"
#include "service/print.h"

#include <exception>

namespace {

// One row of the centre in the file, read without the factory (and without making
// the file's schema ours: a file without the table simply has no rows).
bool fileHoldsRows(const QString &path, const QString &key)
{
    SqliteConnection connection = SqliteConnection::openExisting(path);
    SqliteStatement statement = connection.prepare(QStringLiteral("SELECT 1 FROM \"voters\" WHERE \"center_id\" = ? LIMIT 1"));
    statement.bind(1, key);
    return statement.step();
}

} // namespace

bool checkIfDataSaved(const QString &key, const CenterDatabaseFactory &factory)
{
    try {
        if (const std::shared_ptr<VoterDatabase> open = factory.getOpenDatabaseForCenter(key))
            return open->hasCenterData(key);
        if (!factory.databaseFileExists(key))
            return false;
        return fileHoldsRows(CenterDatabaseFactory::_dbFile(key), key);
    } catch (const std::exception &e) {
        Print::debug(QStringLiteral("Saved-data check failed for centre ") + key + QStringLiteral(": ") +
                     QString::fromUtf8(e.what()));
        return false;
    }
}
