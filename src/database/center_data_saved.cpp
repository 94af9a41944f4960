#include "database/center_data_saved.h"

#include "service/print.h"

#include <exception>

bool checkIfDataSaved(const QString &key, const CenterDatabaseFactory &factory)
{
    if (factory.databaseFileExists(key))
        return true;
    const std::shared_ptr<VoterDatabase> open = factory.getOpenDatabaseForCenter(key);
    if (!open)
        return false;
    try {
        return open->hasCenterData(key);
    } catch (const std::exception &e) {
        Print::debug(QStringLiteral("Saved-data check failed for centre ") + key + QStringLiteral(": ") +
                     QString::fromUtf8(e.what()));
        return false;
    }
}
