#include "service/voter_list_loader.h"

#include "api/api_log.h"
#include "database/voter_database.h"
#include "platform/clock.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "provider/provider_splash.h"
#include "service/alert_message.h"
#include "service/center_refresh.h"
#include "service/local_save.h"
#include "service/navigation.h"
#include "service/print.h"

#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <exception>
#include <iterator>
#include <utility>

namespace {

// The session's user id as the request sends it.
nlohmann::json sessionUserId()
{
    return AppRoot::isRegistered<ProviderAuth>() ? nlohmann::json(AppRoot::read<ProviderAuth>().userId())
                                                 : nlohmann::json(nullptr);
}

bool startUpOnline()
{
    return AppRoot::isRegistered<ProviderSplash>() && AppRoot::read<ProviderSplash>().isInternetAvailable();
}

void downloadRecords(QObject *context, QObject *receiver, const nlohmann::ordered_json &body, qint64 centerId,
                     VoterListLoader::RecordsCallback done, ProgressCallback onProgress)
{
    auto reply = std::make_shared<VoterReply>();
    getAndDecryptApiDataOffThread(
        context, VoterListLoader::path, receiver,
        [reply, centerId](std::string &text) { *reply = VoterReplyReader::read(text, centerId); },
        [reply, done = std::move(done)](std::optional<ApiError> error) {
            ApiResult<VoterReply> result;
            if (error)
                result.error = std::move(error);
            else
                result.value = std::move(*reply);
            done(std::move(result));
        },
        {.body = body, .onProgress = std::move(onProgress), .postRequest = true});
}

// Records written are freed on a worker thread: a batch is some 26,000 strings, and
// freeing them one by one would hold up the UI thread between two batches.
void disposeOffThread(std::vector<VoterModel> records)
{
    if (records.empty())
        return;
    (void)QtConcurrent::run([records = std::move(records)]() mutable { records = {}; });
}

QString errorText(const std::exception &e)
{
    if (const auto *api = dynamic_cast<const ApiError *>(&e))
        return api->text();
    return QString::fromStdString(e.what());
}

} // namespace

VoterListLoader::VoterListLoader(qint64 centerId, std::shared_ptr<VoterDatabase> voterDatabase, QObject *parent)
    : QObject(parent),
      m_centerId(centerId),
      m_voterDatabase(std::move(voterDatabase)),
      m_recordDownloader(downloadRecords),
      m_batchWriter([](VoterDatabase &db, const std::vector<VoterModel> &records) { db.insertVotersBatch(records); }),
      m_online(startUpOnline),
      m_userId(sessionUserId)
{
}

VoterListLoader::~VoterListLoader() = default;

void VoterListLoader::setDownloader(Downloader downloader)
{
    m_downloader = std::move(downloader);
}

void VoterListLoader::setRecordDownloader(RecordDownloader downloader)
{
    m_downloader = nullptr;
    m_recordDownloader = downloader ? std::move(downloader) : RecordDownloader(downloadRecords);
}

void VoterListLoader::setBatchWriter(BatchWriter writer)
{
    if (writer)
        m_batchWriter = std::move(writer);
}

void VoterListLoader::setOnlineCheck(std::function<bool()> online)
{
    m_online = online ? std::move(online) : std::function<bool()>(startUpOnline);
}

void VoterListLoader::setUserIdSource(std::function<nlohmann::json()> userId)
{
    m_userId = userId ? std::move(userId) : std::function<nlohmann::json()>(sessionUserId);
}

// --- The rule and the stored values -------------------------------------------------

QString VoterListLoader::downloadedTimeKey(qint64 centerId)
{
    return CenterRefresh::downloadedKey(centerId);
}

QString VoterListLoader::importPendingKey(qint64 centerId)
{
    return importPendingPrefix + QString::number(centerId);
}

bool VoterListLoader::allowRefresh() const
{
    return CenterRefresh::allowRefresh(m_centerId);
}

int VoterListLoader::minutesLeftToRefresh() const
{
    return CenterRefresh::minutesLeftToRefresh(m_centerId);
}

QString VoterListLoader::refusedText(int minutesLeft)
{
    return QStringLiteral("Data can be refreshed after ") + QString::number(minutesLeft) + QStringLiteral(" minutes");
}

bool VoterListLoader::importPending(qint64 centerId)
{
    return LocalSave::get(importPendingKey(centerId)).has_value();
}

// --- Pieces of the load ---------------------------------------------------------------

QString VoterListLoader::downloadStageText(double p)
{
    if (std::isnan(p) || p >= 1.0)
        return preparingText;
    if (p < 0.4)
        return receivingText + QLatin1Char(' ') + QString::number(p * 100, 'f', 2) + QLatin1Char('%');
    if (p < 0.7)
        return decryptingText;
    if (p < 0.85)
        return unzippingText;
    return parsingText;
}

QString VoterListLoader::savingStageText(double saveProgress)
{
    return savingText + QLatin1Char(' ') + QString::number(saveProgress * 100, 'f', 2) + QLatin1Char('%');
}

VoterModel VoterListLoader::recordOf(const nlohmann::json &element, qint64 centerId)
{
    if (!element.is_object())
        return VoterModel{};
    // Same record as reading a copy whose "centerId" was replaced first: the reader takes
    // any value of that key (so the held one can never fail the record) and nothing else
    // differs; reading in place saves a deep copy of every element.
    VoterModel record = VoterModel::fromJson(element);
    record.centerId = QString::number(centerId);
    return record;
}

nlohmann::ordered_json VoterListLoader::requestBody(const nlohmann::json &userId, qint64 centerId)
{
    return nlohmann::ordered_json{{"userId", userId}, {"centerId", centerId}};
}

// --- The load ------------------------------------------------------------------------

void VoterListLoader::setStatus(const std::optional<QString> &text)
{
    m_statusMessage = text;
    if (text)
        Q_EMIT statusMessageChanged(*text);
    Q_EMIT changed();
}

void VoterListLoader::loadVoterDataOfCenter(bool overrideLocalData)
{
    if (m_running)
        return;
    m_running = true;
    const int generation = ++m_generation;
    const bool online = m_online();

    m_hasError = false;
    m_downloadProgress = 0;
    m_saveProgress = 0;
    if (!overrideLocalData)
        m_isLoading = true;
    setStatus(checkingText);

    const QString centerKey = QString::number(m_centerId);
    bool download = false;
    bool replace = overrideLocalData;
    nlohmann::ordered_json body;
    try {
        body = requestBody(m_userId(), m_centerId);
        const bool hasRows = m_voterDatabase->hasCenterData(centerKey);
        // Rows of an import that never finished are not the centre's roll.
        const bool unfinished = importPending(m_centerId);
        replace = replace || unfinished;
        download = online && (!hasRows || overrideLocalData || unfinished);
    } catch (const std::exception &e) {
        fail(errorText(e));
        return;
    }
    if (!download) {
        finish();
        return;
    }

    setStatus(downloadingText);
    ApiLog::line(QStringLiteral("📥 Downloading encrypted data for center ") + centerKey);
    auto progress = [this, generation](double p) {
        if (generation != m_generation)
            return;
        m_downloadProgress = p;
        setStatus(downloadStageText(p));
    };
    if (m_downloader) {
        m_downloader(
            m_context, this, body,
            [this, generation, replace](ApiResult<nlohmann::json> result) {
                onDownloaded(generation, std::move(result), replace);
            },
            progress);
        return;
    }
    m_recordDownloader(
        m_context, this, body, m_centerId,
        [this, generation, replace](ApiResult<VoterReply> result) { onRecords(generation, std::move(result), replace); },
        progress);
}

void VoterListLoader::onDownloaded(int generation, ApiResult<nlohmann::json> result, bool replace)
{
    if (generation != m_generation)
        return;
    ApiResult<VoterReply> records;
    if (!result.ok()) {
        records.error = std::move(result.error);
    } else if (!result.value.is_array()) {
        records.value.recordError = ApiError::raised(QStringLiteral("The reply is not a list")).text();
    } else {
        try {
            records.value.records.reserve(result.value.size());
            for (const nlohmann::json &element : result.value)
                records.value.records.push_back(recordOf(element, m_centerId));
        } catch (const std::exception &e) {
            records.value.records.clear();
            records.value.recordError = errorText(e);
        }
        result.value = nullptr; // the reply is no longer needed
    }
    onRecords(generation, std::move(records), replace);
}

void VoterListLoader::onRecords(int generation, ApiResult<VoterReply> result, bool replace)
{
    if (generation != m_generation)
        return;
    if (!result.ok()) {
        fail(result.error->text());
        return;
    }
    setStatus(convertingText);
    if (result.value.recordError) {
        fail(*result.value.recordError);
        return;
    }
    try {
        // An empty reply never replaces a roll we hold: the service lost it, not the centre.
        if (result.value.records.empty() && m_voterDatabase->hasCenterData(QString::number(m_centerId))) {
            keepStoredRows();
            return;
        }

        setStatus(processingText);
        // From here on the centre's rows are not a finished roll until the last batch is in.
        LocalSave::set(importPendingKey(m_centerId), LocalSave::dateTimeText(Clock::now()));
        if (replace) {
            m_voterDatabase->deleteVotersByCenter(QString::number(m_centerId));
            Q_EMIT votersCleared();
        }
        m_records = std::move(result.value.records);
    } catch (const std::exception &e) {
        fail(errorText(e));
        return;
    }
    if (m_records.empty()) {
        completeImport();
        return;
    }
    // Each batch gets its own turn of the event loop, so the progress is painted.
    QTimer::singleShot(0, this, [this, generation] { writeBatch(generation, 0); });
}

void VoterListLoader::writeBatch(int generation, size_t start)
{
    if (generation != m_generation)
        return;
    const size_t count = m_records.size();
    const size_t end = std::min(start + size_t(batchSize), count);
    // The records of the batch are needed no longer once it is written: moved, not copied.
    std::vector<VoterModel> batch(std::make_move_iterator(m_records.begin() + qsizetype(start)),
                                  std::make_move_iterator(m_records.begin() + qsizetype(end)));
    try {
        m_batchWriter(*m_voterDatabase, batch);
    } catch (const std::exception &e) {
        fail(errorText(e));
        return;
    }
    disposeOffThread(std::move(batch));
    m_saveProgress = double(start) / double(count);
    setStatus(savingStageText(m_saveProgress));
    if (end < count) {
        QTimer::singleShot(0, this, [this, generation, end] { writeBatch(generation, end); });
        return;
    }
    completeImport();
}

void VoterListLoader::completeImport()
{
    disposeOffThread(std::exchange(m_records, {}));
    try {
        LocalSave::set(downloadedTimeKey(m_centerId), LocalSave::dateTimeText(Clock::now()));
        LocalSave::remove(importPendingKey(m_centerId));
    } catch (const std::exception &e) {
        fail(errorText(e));
        return;
    }
    finish();
}

void VoterListLoader::fail(const QString &text)
{
    disposeOffThread(std::exchange(m_records, {}));
    m_isLoading = false;
    m_statusMessage.reset();
    if (isDisplayed(m_context))
        SnackBarMessage::error(m_context, loadFailedText + text);
    bool hasRows = false;
    try {
        hasRows = m_voterDatabase->hasCenterData(QString::number(m_centerId));
    } catch (const std::exception &) {
        // The database cannot answer either: nothing can be listed.
    }
    m_hasError = !hasRows;
    m_running = false;
    Q_EMIT changed();
    if (hasRows)
        Q_EMIT listReady();
    Q_EMIT loadFinished(false);
}

void VoterListLoader::keepStoredRows()
{
    Print::throttled(QStringLiteral("Centre %1: the service sent an empty roll; the stored rows are kept").arg(m_centerId));
    m_isLoading = false;
    m_statusMessage.reset();
    m_running = false;
    if (isDisplayed(m_context))
        SnackBarMessage::error(m_context, emptyReplyKeptText, true);
    Q_EMIT changed();
    Q_EMIT listReady();
    Q_EMIT loadFinished(false);
}

void VoterListLoader::finish()
{
    m_isLoading = false;
    m_downloadProgress = 1;
    m_saveProgress = 1;
    m_statusMessage.reset();
    m_running = false;
    Q_EMIT changed();
    Q_EMIT listReady();
    Q_EMIT loadFinished(true);
}

void VoterListLoader::onRefreshData()
{
    if (allowRefresh()) {
        loadVoterDataOfCenter(true);
        return;
    }
    if (isDisplayed(m_context))
        SnackBarMessage::error(m_context, refusedText(minutesLeftToRefresh()), false, refusedTitle);
}
