#include "provider/cached_data_manager_state.h"

#include "database/center_data_saved.h"
#include "database/center_database_factory.h"
#include "database/center_files.h"
#include "model/lookup.h"
#include "platform/ui_answer.h"
#include "service/alert_message.h"
#include "service/global_function.h"
#include "service/local_save.h"
#include "service/navigation.h"
#include "service/print.h"

#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>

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

CachedDataManagerState::Marks CachedDataManagerState::readMarks()
{
    Marks marks;
    for (const QString &key : LocalSave::keys()) {
        if (!key.startsWith(keyPrefix))
            continue;
        const QString centerId = key.mid(keyPrefix.size());
        marks.centerIds.append(centerId);
        marks.at[centerId] = LocalSave::get(key).value_or(QString());
    }
    return marks;
}

CachedDataManagerState::Scan CachedDataManagerState::scan(const Marks &marks)
{
    CenterDatabaseFactory &factory = CenterDatabaseFactory::instance();
    Scan found;
    // (file key, centre id) of the rolls listed so far.
    std::set<std::pair<QString, QString>> listed;
    // The centres each file holds, read once per file however often it is met; none for a
    // file that cannot be read, which is logged and passed over: one stray or damaged
    // file must not hide every other roll.
    std::map<QString, std::optional<std::vector<CachedCenter>>> groupsOf;
    auto groupsIn = [&](const QString &databaseKey) -> const std::optional<std::vector<CachedCenter>> & {
        auto it = groupsOf.find(databaseKey);
        if (it == groupsOf.end()) {
            std::optional<std::vector<CachedCenter>> groups;
            try {
                groups = CenterFiles::storedCentres(databaseKey, factory);
            } catch (const std::exception &e) {
                Print::throttled(QStringLiteral("Offline data: ") + CenterDatabaseFactory::_dbFileNameFor(databaseKey) +
                                 QStringLiteral(" not read: ") + QString::fromUtf8(e.what()));
            }
            it = groupsOf.emplace(databaseKey, std::move(groups)).first;
        }
        return it->second;
    };
    auto add = [&](const std::vector<CachedCenter> &groups, const QString &databaseKey, const QString &centerId) {
        if (listed.count({databaseKey, centerId}))
            return;
        qint64 count = 0;
        std::optional<QString> name;
        bool named = false;
        for (const CachedCenter &group : groups) {
            if (group.centerId != centerId)
                continue;
            count += group.voterCount;
            // The name most of the centre's rows carry (the groups come largest first).
            if (!named)
                name = group.centerName;
            named = true;
        }
        if (count == 0)
            return;
        nlohmann::json entry = {{"centerId", centerId.toStdString()},
                                {"centerName", name.value_or(QStringLiteral("Center ") + centerId).toStdString()},
                                {"voterCount", count},
                                {"downloadedAt", nullptr},
                                {"databaseKey", databaseKey.toStdString()}};
        if (const auto at = marks.at.find(centerId); at != marks.at.end())
            entry["downloadedAt"] = at->second.toStdString();
        listed.insert({databaseKey, centerId});
        found.centers.push_back(std::move(entry));
    };

    // The marks whose own file is there but could not be read: what it holds is unknown.
    QStringList unread;
    // First the centres of the download marks, from their own files, in the marks' order.
    for (const QString &centerId : marks.centerIds) {
        if (!factory.databaseFileExists(centerId))
            continue;
        if (const auto &groups = groupsIn(centerId))
            add(*groups, centerId, centerId);
        else
            unread << centerId;
    }
    // Then every other roll on the disk: a file kept under an area code by an earlier
    // version, rows of another centre, a roll whose mark was lost with the preferences.
    for (const QString &databaseKey : CenterFiles::storedKeys()) {
        const auto &groups = groupsIn(databaseKey);
        if (!groups)
            continue;
        for (const CachedCenter &group : *groups)
            if (group.centerId && !group.centerId->isEmpty())
                add(*groups, databaseKey, *group.centerId);
    }
    // A mark whose centre has no rows left anywhere goes; only a scan that got this far
    // removes one, and never while the centre's own file could not be read.
    for (const QString &centerId : marks.centerIds) {
        const bool stored = std::any_of(listed.begin(), listed.end(), [&](const auto &roll) { return roll.second == centerId; });
        if (!stored && !unread.contains(centerId))
            found.staleMarks << centerId;
    }
    found.totalVoterCount = countVoters(found.centers);
    return found;
}

qint64 CachedDataManagerState::countVoters(const std::vector<nlohmann::json> &centers)
{
    // The files of each centre. A centre kept in two files (an earlier version's copy
    // under the area code beside its own) holds largely the same voters in both.
    std::map<std::string, std::vector<const nlohmann::json *>> rollsOf;
    for (const nlohmann::json &entry : centers)
        rollsOf[entry["centerId"].get<std::string>()].push_back(&entry);
    qint64 total = 0;
    for (const auto &[centerId, rolls] : rollsOf) {
        qint64 sum = 0;
        QStringList keys;
        for (const nlohmann::json *roll : rolls) {
            sum += (*roll)["voterCount"].get<qint64>();
            keys << QString::fromStdString((*roll)["databaseKey"].get<std::string>());
        }
        if (rolls.size() == 1) {
            total += sum;
            continue;
        }
        try {
            total += CenterFiles::distinctVoters(keys, QString::fromStdString(centerId));
        } catch (const std::exception &e) {
            Print::throttled(QStringLiteral("Offline data: the voters of centre ") + QString::fromStdString(centerId) +
                             QStringLiteral(" counted per file: ") + QString::fromUtf8(e.what()));
            total += sum;
        }
    }
    return total;
}

void CachedDataManagerState::loadCachedData(QObject *context, std::function<void()> done)
{
    m_isLoading = true;
    const int generation = ++m_generation;
    notifyListeners();
    const QPointer<QObject> ctx(context);
    const QPointer<CachedDataManagerState> self(this);
    Marks marks;
    try {
        marks = readMarks();
    } catch (const std::exception &e) {
        scanned(generation, ctx, {}, {}, QString::fromUtf8(e.what()), done);
        return;
    }
    // Opening every roll file takes a second and more at a few hundred centres: never on
    // this thread.
    (void)QtConcurrent::run([self, ctx, generation, marks = std::move(marks), done = std::move(done),
                             afterScan = m_afterScan] {
        auto found = std::make_shared<Scan>();
        std::optional<QString> error;
        try {
            *found = scan(marks);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        } catch (...) {
            error = QStringLiteral("unknown error");
        }
        if (afterScan)
            afterScan();
        UiAnswer::post(QPointer<QObject>(self.data()), [self, ctx, generation, marks, found, error, done] {
            Print::guarded("Offline data", [&] { self->scanned(generation, ctx, marks, *found, error, done); });
        });
    });
}

void CachedDataManagerState::scanned(int generation, const QPointer<QObject> &context, const Marks &marks,
                                     const Scan &found, const std::optional<QString> &error,
                                     const std::function<void()> &done)
{
    const bool current = generation == m_generation && isDisplayed(context);
    if (current) {
        if (error) {
            Print::throttled(loadErrorPrefix + *error);
            SnackBarMessage::error(context.data(), loadErrorPrefix + *error);
        } else {
            m_cachedCenters = found.centers;
            m_totalVoterCount = found.totalVoterCount;
            for (const QString &centerId : found.staleMarks) {
                // A download that ended while the files were read has stored a new time.
                const QString key = keyPrefix + centerId;
                const auto it = marks.at.find(centerId);
                if (it != marks.at.end() && LocalSave::get(key) == it->second)
                    LocalSave::remove(key);
            }
        }
        m_isLoading = false;
        notifyListeners();
    }
    if (done)
        done();
}

void CachedDataManagerState::openCachedCenter(QObject *context, const QString &centerId, const QString &centerName,
                                              OpenList openList, const QString &databaseKey)
{
    bool ok = false;
    const qint64 id = centerId.toLongLong(&ok);
    if (!ok)
        return;
    const QString key = databaseKey.isEmpty() ? centerId : databaseKey;
    std::shared_ptr<VoterDatabase> db;
    try {
        db = CenterDatabaseFactory::instance().openDatabaseForCenter(key);
    } catch (const std::exception &e) {
        Print::throttled(QStringLiteral("Offline data: centre ") + centerId + QStringLiteral(" (") + key +
                         QStringLiteral(") could not be opened: ") + QString::fromUtf8(e.what()));
        return;
    }
    if (isDisplayed(context) && openList)
        openList(Center{id, centerName}, std::move(db));
}

void CachedDataManagerState::confirmDeleteCenterCache(QObject *context, const QString &centerId,
                                                      const QString &centerName, const QString &databaseKey)
{
    const QPointer<QObject> ctx(context);
    const QPointer<CachedDataManagerState> self(this);
    AlertMessage::warning(QStringLiteral("না"), QStringLiteral("হ্যাঁ"), context,
                          deleteQuestion + QLatin1Char('\n') + centerName, deleteTitle, {},
                          [ctx, self, centerId, databaseKey] {
                              routeBack(ctx.data());
                              if (self)
                                  self->deleteCenterCache(ctx.data(), centerId, {}, databaseKey);
                          });
}

bool CachedDataManagerState::deleteRows(const QString &databaseKey, const QString &centerId)
{
    const std::shared_ptr<VoterDatabase> db = CenterDatabaseFactory::instance().openDatabaseForCenter(databaseKey);
    if (m_beforeDelete)
        m_beforeDelete(centerId);
    db->deleteVotersByCenter(centerId);
    return !CenterFiles::holdsOtherCentres(*db, centerId);
}

bool CachedDataManagerState::storedElsewhere(const QString &centerId, const QString &databaseKey) const
{
    for (const nlohmann::json &entry : m_cachedCenters) {
        const QString key = QString::fromStdString(entry.value("databaseKey", std::string()));
        if (key != databaseKey && QString::fromStdString(entry.value("centerId", std::string())) == centerId &&
            holdsCenterRows(key, centerId))
            return true;
    }
    return false;
}

void CachedDataManagerState::deleteCenterCache(QObject *context, const QString &centerId, std::function<void()> done,
                                               const QString &databaseKey)
{
    const QPointer<QObject> ctx(context);
    const QString key = databaseKey.isEmpty() ? centerId : databaseKey;
    // A scan under way read the files as they were before.
    ++m_generation;
    try {
        const bool fileMayGo = deleteRows(key, centerId);
        CenterDatabaseFactory::instance().closeDatabaseForCenter(key);
        const QStringList left = fileMayGo ? CenterFiles::remove(key) : QStringList();
        // The mark is the centre's, not the file's: it stays while another roll of the
        // centre does (an earlier version's copy under an area code beside its own file).
        if (!storedElsewhere(centerId, key))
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
        Print::throttled(QStringLiteral("Offline data: deleting centre ") + centerId + QStringLiteral(" (") + key +
                         QStringLiteral(") failed: ") + QString::fromUtf8(e.what()));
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
    // The list as it stands now; a scan under way read the files as they were before.
    const std::vector<nlohmann::json> centers = m_cachedCenters;
    ++m_generation;
    int failed = 0;
    try {
        QStringList filesToGo;
        QStringList cleared;
        QStringList kept; // centres with a roll that kept its rows
        for (const nlohmann::json &entry : centers) {
            const QString centerId = QString::fromStdString(entry.value("centerId", std::string()));
            QString key = QString::fromStdString(entry.value("databaseKey", std::string()));
            if (key.isEmpty())
                key = centerId;
            try {
                if (deleteRows(key, centerId) && !filesToGo.contains(key))
                    filesToGo << key;
                cleared << centerId;
            } catch (const std::exception &e) {
                ++failed;
                kept << centerId;
                Print::throttled(QStringLiteral("Offline data: clearing centre ") + centerId + QStringLiteral(" (") +
                                 key + QStringLiteral(") failed: ") + QString::fromUtf8(e.what()));
            }
        }
        for (const QString &centerId : cleared)
            if (!kept.contains(centerId))
                LocalSave::remove(keyPrefix + centerId);
        CenterDatabaseFactory::instance().closeAll();
        for (const QString &key : filesToGo)
            if (!CenterFiles::remove(key).isEmpty())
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
