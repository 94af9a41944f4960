#include "provider/cached_data_manager_state.h"

#include "database/center_database_factory.h"
#include "database/center_files.h"
#include "model/lookup.h"
#include "service/alert_message.h"
#include "service/global_function.h"
#include "service/local_save.h"
#include "service/navigation.h"
#include "service/print.h"

#include <QTimer>

CachedDataManagerState::CachedDataManagerState(QObject *parent) : ProviderBase(parent) {}

QString CachedDataManagerState::formatBytes(qint64 bytes)
{
    if (bytes < 1024)
        return englishToBanglaDigit(QString::number(bytes)) + QStringLiteral(" B");
    qint64 unit = 1073741824;
    QString name = QStringLiteral(" GB");
    if (bytes < 1048576) {
        unit = 1024;
        name = QStringLiteral(" KB");
    } else if (bytes < 1073741824) {
        unit = 1048576;
        name = QStringLiteral(" MB");
    }
    // Hundredths of the exact quotient, a half going up, in integers: printf would round
    // a half to even, and a double can't hold every count.
    const __int128 hundredths = (__int128(bytes) * 100 + unit / 2) / unit;
    const qint64 whole = qint64(hundredths / 100);
    const int cents = int(hundredths % 100);
    const QString number = QString::number(whole) + QLatin1Char('.') + QStringLiteral("%1").arg(cents, 2, 10, QLatin1Char('0'));
    return englishToBanglaDigit(number) + name;
}

std::vector<nlohmann::json> CachedDataManagerState::scan()
{
    CenterDatabaseFactory &factory = CenterDatabaseFactory::instance();
    std::vector<nlohmann::json> found;
    QStringList keys;
    for (const QString &key : LocalSave::keys())
        if (key.startsWith(keyPrefix))
            keys.append(key);
    for (const QString &key : keys) {
        const QString centerId = key.mid(keyPrefix.size());
        if (!factory.databaseFileExists(centerId)) {
            LocalSave::remove(key);
            continue;
        }
        const std::shared_ptr<VoterDatabase> db = factory.openDatabaseForCenter(centerId);
        const qint64 count = db->getVoterCountByCenter(centerId);
        if (count == 0) {
            LocalSave::remove(key);
            continue;
        }
        QString name = QStringLiteral("Center ") + centerId;
        for (const CachedCenter &group : db->getAllCachedCenters()) {
            if (group.centerId == centerId) {
                if (group.centerName)
                    name = *group.centerName;
                break;
            }
        }
        nlohmann::json entry = {{"centerId", centerId.toStdString()},
                                {"centerName", name.toStdString()},
                                {"voterCount", count},
                                {"downloadedAt", nullptr}};
        if (const std::optional<QString> at = LocalSave::get(key))
            entry["downloadedAt"] = at->toStdString();
        found.push_back(std::move(entry));
    }
    return found;
}

void CachedDataManagerState::loadCachedData(QObject *context, std::function<void()> done)
{
    m_isLoading = true;
    notifyListeners();
    const QPointer<QObject> ctx(context);
    const QPointer<CachedDataManagerState> self(this);
    // The spinner gets its frame before the databases are read.
    QTimer::singleShot(0, this, [self, ctx, done] {
        try {
            std::vector<nlohmann::json> found = self->scan();
            if (isDisplayed(ctx)) {
                qint64 total = 0;
                for (const auto &entry : found)
                    total += entry["voterCount"].get<qint64>();
                self->m_cachedCenters = std::move(found);
                self->m_totalVoterCount = total;
            }
        } catch (const std::exception &e) {
            Print::throttled(loadErrorPrefix + QString::fromUtf8(e.what()));
            if (isDisplayed(ctx))
                SnackBarMessage::error(ctx.data(), loadErrorPrefix + QString::fromUtf8(e.what()));
        }
        self->m_isLoading = false;
        self->notifyListeners();
        if (done)
            done();
    });
}

void CachedDataManagerState::openCachedCenter(QObject *context, const QString &centerId, const QString &centerName,
                                              OpenList openList)
{
    bool ok = false;
    const qint64 id = centerId.toLongLong(&ok);
    if (!ok)
        return;
    std::shared_ptr<VoterDatabase> db;
    try {
        db = CenterDatabaseFactory::instance().openDatabaseForCenter(centerId);
    } catch (const std::exception &e) {
        Print::throttled(QStringLiteral("Offline data: centre ") + centerId + QStringLiteral(" could not be opened: ") +
                         QString::fromUtf8(e.what()));
        return;
    }
    if (isDisplayed(context) && openList)
        openList(Center{id, centerName}, std::move(db));
}

void CachedDataManagerState::confirmDeleteCenterCache(QObject *context, const QString &centerId,
                                                      const QString &centerName)
{
    const QPointer<QObject> ctx(context);
    const QPointer<CachedDataManagerState> self(this);
    AlertMessage::warning(QStringLiteral("না"), QStringLiteral("হ্যাঁ"), context,
                          deleteQuestion + QLatin1Char('\n') + centerName, deleteTitle, {}, [ctx, self, centerId] {
                              routeBack(ctx.data());
                              if (self)
                                  self->deleteCenterCache(ctx.data(), centerId);
                          });
}

bool CachedDataManagerState::deleteRows(const QString &centerId)
{
    const std::shared_ptr<VoterDatabase> db = CenterDatabaseFactory::instance().openDatabaseForCenter(centerId);
    if (m_beforeDelete)
        m_beforeDelete(centerId);
    db->deleteVotersByCenter(centerId);
    return !CenterFiles::holdsOtherCentres(*db, centerId);
}

void CachedDataManagerState::deleteCenterCache(QObject *context, const QString &centerId, std::function<void()> done)
{
    const QPointer<QObject> ctx(context);
    try {
        const bool fileMayGo = deleteRows(centerId);
        CenterDatabaseFactory::instance().closeDatabaseForCenter(centerId);
        const QStringList left = fileMayGo ? CenterFiles::remove(centerId) : QStringList();
        LocalSave::remove(keyPrefix + centerId);
        if (isDisplayed(ctx)) {
            if (left.isEmpty())
                SnackBarMessage::success(ctx.data(), deletedText);
            else
                SnackBarMessage::error(ctx.data(), fileNotDeletedText, true);
            loadCachedData(ctx.data(), std::move(done));
            return;
        }
    } catch (const std::exception &e) {
        Print::throttled(QStringLiteral("Offline data: deleting centre ") + centerId + QStringLiteral(" failed: ") +
                         QString::fromUtf8(e.what()));
        if (isDisplayed(ctx))
            SnackBarMessage::error(ctx.data(), errorPrefix + QString::fromUtf8(e.what()));
    }
    if (done)
        done();
}

void CachedDataManagerState::clearAllCache(QObject *context)
{
    const QPointer<QObject> ctx(context);
    const QPointer<CachedDataManagerState> self(this);
    AlertMessage::warning(QStringLiteral("না"), QStringLiteral("হ্যাঁ"), context, clearQuestion, clearTitle, {},
                          [ctx, self] {
                              routeBack(ctx.data());
                              if (self)
                                  self->clearAll(ctx.data());
                          });
}

void CachedDataManagerState::clearAll(QObject *context, std::function<void()> done)
{
    const QPointer<QObject> ctx(context);
    // The list as it stands now; a scan meanwhile puts a new one in place.
    const std::vector<nlohmann::json> centers = m_cachedCenters;
    int failed = 0;
    try {
        QStringList filesToGo;
        for (const nlohmann::json &entry : centers) {
            const QString centerId = QString::fromStdString(entry.value("centerId", std::string()));
            try {
                if (deleteRows(centerId))
                    filesToGo << centerId;
                LocalSave::remove(keyPrefix + centerId);
            } catch (const std::exception &e) {
                ++failed;
                Print::throttled(QStringLiteral("Offline data: clearing centre ") + centerId +
                                 QStringLiteral(" failed: ") + QString::fromUtf8(e.what()));
            }
        }
        CenterDatabaseFactory::instance().closeAll();
        for (const QString &centerId : filesToGo)
            if (!CenterFiles::remove(centerId).isEmpty())
                ++failed;
        if (isDisplayed(ctx)) {
            // Only a clearing that reached every centre reports success.
            if (failed == 0)
                SnackBarMessage::success(ctx.data(), clearedText);
            else
                SnackBarMessage::error(ctx.data(), errorPrefix + englishToBanglaDigit(failed) + notClearedText);
            loadCachedData(ctx.data(), std::move(done));
            return;
        }
    } catch (const std::exception &e) {
        if (isDisplayed(ctx))
            SnackBarMessage::error(ctx.data(), errorPrefix + QString::fromUtf8(e.what()));
    }
    if (done)
        done();
}
