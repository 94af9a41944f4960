/*
 * Decides whether a centre's voters are taken from the local database or downloaded, and carries a
 * download through to stored rows. loadVoterDataOfCenter makes the checks and starts a job; a
 * worker reads the reply and runs write, and onImported then ends the load on the UI thread
 * through completeImport, keepStoredRows or fail. Both threads share one Import, which the worker
 * fills and the UI thread reads once the worker has finished. A generation number ties late
 * callbacks to the load that asked for them, and m_running keeps a second load from starting
 * beside the first.
 */
#include "service/voter_list_loader.h"

#include "api/api_log.h"
#include "api/service_watch.h"
#include "database/voter_database.h"
#include "model/voter_reply_reader.h"
#include "platform/clock.h"
#include "platform/ui_answer.h"
#include "service/alert_message.h"
#include "service/center_refresh.h"
#include "service/local_save.h"
#include "service/navigation.h"
#include "service/print.h"

#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <cmath>
#include <exception>
#include <utility>

namespace {

// Until its maker says otherwise, a loader works offline and sends no user id.
bool offline()
{
    return false;
}

nlohmann::json noUser()
{
    return nullptr;
}

void downloadDocument(QObject *context, QObject *receiver, const nlohmann::ordered_json &body, DocumentReader read,
                      DecodedCallback done, ProgressCallback onProgress, AfterRead afterRead)
{
    getAndDecryptApiDataOffThread(context, VoterListLoader::path, receiver, std::move(read), std::move(done),
                                  {.body = body, .onProgress = std::move(onProgress), .postRequest = true},
                                  std::move(afterRead));
}

// The import stops here when its loader has gone.
struct Cancelled {
};

QString errorText(const std::exception &e)
{
    if (const auto *api = dynamic_cast<const ApiError *>(&e))
        return api->text();
    return QString::fromStdString(e.what());
}

} // namespace

// One import, shared by the UI thread and the worker that reads and writes it.
struct VoterListLoader::Import {
    QPointer<VoterListLoader> loader;
    int generation = 0;
    qint64 centerId = 0;
    // Shared ownership keeps the database object alive for the worker when the loader is destroyed
    // during the import.
    std::shared_ptr<VoterDatabase> database;
    bool replace = false;
    WriteHook hook;
    // Atomic because the destructor sets it on the UI thread while the worker polls it.
    std::atomic<bool> cancelled{false}; // the loader has gone

    // Written by the worker, read on the UI thread once it has finished.
    VoterRows rows;
    // Absent means that nothing failed; an empty text still counts as a failure and is what a
    // cancelled import leaves.
    std::optional<QString> failure;
    bool keptEmpty = false;
};

VoterListLoader::VoterListLoader(qint64 centerId, std::shared_ptr<VoterDatabase> voterDatabase, QObject *parent)
    : QObject(parent),
      m_centerId(centerId),
      m_voterDatabase(std::move(voterDatabase)),
      m_documentDownloader(downloadDocument),
      m_online(offline),
      m_userId(noUser)
{
}

VoterListLoader::~VoterListLoader()
{
    // The worker is not waited for: it looks at the flag before converting and in the callback of
    // importRows, and throws itself out of the import.
    if (m_import)
        m_import->cancelled = true;
}

void VoterListLoader::setDownloader(Downloader downloader)
{
    m_downloader = std::move(downloader);
}

void VoterListLoader::setDocumentDownloader(DocumentDownloader downloader)
{
    // loadVoterDataOfCenter prefers this one whenever it is set, so it has to be cleared for the
    // document downloader to be used.
    m_downloader = nullptr;
    m_documentDownloader = downloader ? std::move(downloader) : DocumentDownloader(downloadDocument);
}

void VoterListLoader::setOnlineCheck(std::function<bool()> online)
{
    m_online = online ? std::move(online) : std::function<bool()>(offline);
}

void VoterListLoader::setUserIdSource(std::function<nlohmann::json()> userId)
{
    m_userId = userId ? std::move(userId) : std::function<nlohmann::json()>(noUser);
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

bool VoterListLoader::importPending(qint64 centerId)
{
    return LocalSave::get(importPendingKey(centerId)).has_value();
}

// --- Steps of the load ----------------------------------------------------------------

QString VoterListLoader::downloadStageText(double p)
{
    // NaN is asked for by name because every comparison with it is false, and it would fall
    // through to the last text.
    if (std::isnan(p) || p >= 1.0)
        return preparingText;
    // The percentage is `p` itself, not its share of this stage: 0.25 shows 25.00%, and at 0.4 the
    // decrypting text takes over, so the figure never passes 40.00%.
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
    // Plain nlohmann::json sorts its keys and would put centerId first; the ordered kind keeps
    // them as written here.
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
    // This load is the one that waits for the service, should it fail.
    ServiceWatch::cancelRetry(this);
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
        // Online, a centre without rows downloads and only adds, while a refresh or an unfinished
        // import downloads and replaces. Online with complete rows and no refresh, or offline in
        // any case, the load ends with the rows there are, even none.
        download = online && (!hasRows || overrideLocalData || unfinished);
    } catch (const std::exception &e) {
        // An exception from the user id source or the database must end in fail, which resets
        // m_running; otherwise later loads would be ignored for good.
        fail(errorText(e));
        return;
    }
    if (!download) {
        finish();
        return;
    }

    setStatus(downloadingText);
    ApiLog::line(QStringLiteral("📥 Downloading encrypted data for center ") + centerKey);
    auto job = std::make_shared<Import>();
    job->loader = this;
    job->generation = generation;
    job->centerId = m_centerId;
    job->database = m_voterDatabase;
    job->replace = replace;
    job->hook = m_writeHook;
    m_import = job;
    auto progress = [this, generation](double p) {
        if (generation != m_generation)
            return;
        m_downloadProgress = p;
        setStatus(downloadStageText(p));
    };
    if (m_downloader) {
        m_downloader(
            m_context, this, body,
            [this, generation, job](ApiResult<nlohmann::json> result) { onDownloaded(generation, std::move(result), job); },
            progress);
        return;
    }
    // The reading and the writing run on the worker and hold only the job, never `this`, because
    // the loader may be destroyed while they are at work.
    m_documentDownloader(
        m_context, this, body,
        [job](std::string &text) { job->rows = VoterReplyReader::readRows(text, job->centerId); },
        [this, generation, job](std::optional<ApiError> error) { onImported(generation, error, job); }, progress,
        [job] { write(job); });
}

void VoterListLoader::post(QPointer<VoterListLoader> loader, int generation, std::function<void(VoterListLoader &)> step)
{
    // The loader may go, or start another load, before the step runs.
    UiAnswer::post([loader, generation, step = std::move(step)] {
        if (loader && loader->m_generation == generation)
            step(*loader);
    });
}

// Catches what the import throws and leaves the outcome in the job: a failure, keptEmpty, or
// neither for success. onImported tests them in that order.
void VoterListLoader::write(const std::shared_ptr<Import> &job)
{
    auto status = [job](QString text, std::optional<double> saved = std::nullopt) {
        post(job->loader, job->generation, [text = std::move(text), saved](VoterListLoader &l) {
            if (saved)
                l.m_saveProgress = *saved;
            l.setStatus(text);
        });
    };
    const QString centerKey = QString::number(job->centerId);
    try {
        if (job->cancelled)
            throw Cancelled{};
        status(convertingText);
        // One record that could not be read fails the whole import before the database is touched;
        // it is not skipped.
        if (job->rows.recordError) {
            job->failure = job->rows.recordError;
        } else if (job->rows.empty() && job->database->hasCenterData(centerKey)) {
            // An empty reply never replaces a roll we hold: the service lost it, not the centre.
            job->keptEmpty = true;
        } else {
            status(processingText);
            const qsizetype count = qsizetype(job->rows.size());
            // An exception thrown in this callback leaves importRows before its commit, which is
            // how a cancel or a throwing hook stops the import with nothing kept.
            job->database->importRows(job->rows, centerKey, job->replace, [&](qsizetype first) {
                if (job->hook)
                    job->hook(first, std::min(VoterDatabase::importChunk, count - first));
                if (job->cancelled)
                    throw Cancelled{};
                // `first` is where the chunk just written begins: 2500 rows in chunks of 1000 give
                // 0, 0.4 and 0.8, and finish sets the 1.
                const double saved = double(first) / double(count);
                status(savingStageText(saved), saved);
            });
        }
    } catch (const Cancelled &) {
        job->failure = QString();
    } catch (const std::exception &e) {
        job->failure = errorText(e);
    } catch (...) {
        job->failure = QStringLiteral("unknown error");
    }
    job->rows = VoterRows(); // freed here, off the UI thread
}

void VoterListLoader::onDownloaded(int generation, ApiResult<nlohmann::json> result, const std::shared_ptr<Import> &job)
{
    if (generation != m_generation)
        return;
    if (!result.ok()) {
        fail(result.error->text(), result.error->httpStatus());
        return;
    }
    if (!result.value.is_array()) {
        fail(ApiError::raised(QStringLiteral("The reply is not a list")).text());
        return;
    }
    // Read and written as a downloaded reply is, on a worker thread.
    std::string text = result.value.dump();
    result.value = nullptr;
    (void)QtConcurrent::run([job, text = std::move(text)]() mutable {
        std::optional<ApiError> error;
        try {
            job->rows = VoterReplyReader::readRows(text, job->centerId);
            text = std::string();
            write(job);
        } catch (const ApiError &e) {
            error = e;
        }
        post(job->loader, job->generation,
             [job, error](VoterListLoader &l) { l.onImported(job->generation, error, job); });
    });
}

void VoterListLoader::onImported(int generation, const std::optional<ApiError> &error, const std::shared_ptr<Import> &job)
{
    if (generation != m_generation)
        return;
    m_import.reset();
    if (error) {
        fail(error->text(), error->httpStatus());
        return;
    }
    if (job->failure) {
        fail(*job->failure);
        return;
    }
    if (job->keptEmpty) {
        keepStoredRows();
        return;
    }
    // Sent before completeImport, whose listReady makes the screen list the new rows: a stale copy
    // in memory has to go first.
    if (job->replace)
        Q_EMIT votersCleared();
    completeImport();
}

void VoterListLoader::completeImport()
{
    try {
        // The time is stored before the marker goes. If storing throws, a marker stays, and the
        // next online load downloads the roll again.
        LocalSave::set(downloadedTimeKey(m_centerId), LocalSave::dateTimeText(Clock::now()));
        if (importPending(m_centerId))
            LocalSave::remove(importPendingKey(m_centerId));
    } catch (const std::exception &e) {
        // The rows are already committed here, so unless the roll was empty fail finds them and
        // still emits listReady, with the load reported as failed.
        fail(errorText(e));
        return;
    }
    finish();
}

void VoterListLoader::fail(const QString &text, int httpStatus)
{
    m_import.reset();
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
    // A failed refresh of a centre that holds rows is no error state: the list stays, and only the
    // snack bar and loadFinished(false) tell of it.
    m_hasError = !hasRows;
    // Cleared before the signals below, so that a slot which asks for a new load is not ignored.
    m_running = false;
    const bool refused = ServiceWatch::isRefusal(httpStatus);
    if (m_hasError) {
        // Nothing to list: the file the opening made goes with the failed download (unless
        // it holds another centre's rows).
        if (m_voterDatabase->removeFileIfEmpty())
            Print::debug(QStringLiteral("Centre %1: the empty roll file of a failed download was removed").arg(m_centerId));
    }
    if (m_hasError && !refused) {
        ServiceWatch::retryWhenBack(this, [this] {
            Print::debug(QStringLiteral("The service answers again; centre %1 loads again").arg(m_centerId));
            loadVoterDataOfCenter();
        });
    }
    Q_EMIT changed();
    if (hasRows)
        Q_EMIT listReady();
    Q_EMIT loadFinished(false);
}

// Ends as a failed load although there are rows to list: m_hasError stays false from the start of
// the load. No download time is written and an import marker is left, so a centre with one
// downloads again when next loaded online.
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

// Also ends a load that needed no download, so both progress values jump to 1 and
// loadFinished(true) is sent even offline for a centre without rows.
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
