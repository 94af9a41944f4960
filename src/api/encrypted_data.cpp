/*
 * Fetches a sealed document, decrypts it with AES-256-GCM, unzips its first JSON entry and
 * delivers the result. One path (run) decodes and parses inside the fetch callback; the other
 * (startOffThread) decodes on a worker thread and posts reports, alerts and the end back to the UI
 * thread. Each download's state sits in a shared pointer held by its callbacks. Progress runs to
 * 0.4 for the transfer, then 0.7 decrypted, 0.85 unzipped and 1.0 read. When the receiver goes
 * away, the download stops without calling its result handler.
 */
#include "api/encrypted_data.h"

#include "api/api_config.h"
#include "api/api_log.h"
#include "api/http.h"
#include "api/network_access.h"
#include "api/service_watch.h"
#include "api/utf8_check.h"
#include "config/settings.h"
#include "platform/connectivity.h"
#include "platform/delay.h"
#include "platform/json_depth.h"
#include "platform/ui_answer.h"
#include "service/alert_message.h"
#include "service/print.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

// Sealed data is laid out as nonce, ciphertext, tag. A 100-byte input therefore holds 12 + 72 + 16
// bytes, and anything under 28 bytes cannot be valid.
constexpr int kNonceLength = 12;
constexpr int kTagLength = 16;

// Both texts are thrown, shown as alerts and compared again in failOffThread, so those places must
// go on using these same constants.
const QString kTooShort = QStringLiteral("Encrypted data is too short");
const QString kNoJson = QStringLiteral("No JSON file found inside ZIP archive");

// ------------------------------------------------------------------ fetch

struct Fetch {
    // The requester gets no context, because the fetch itself shows no alerts; it only needs to
    // know whether the receiver still lives.
    Fetch(QObject *receiver, ProgressCallback onProgress, std::function<void(ApiResult<QByteArray>)> done)
        : requester(nullptr, receiver), onProgress(std::move(onProgress)), done(std::move(done))
    {
    }
    ApiNetwork::Requester requester;
    ProgressCallback onProgress;
    std::function<void(ApiResult<QByteArray>)> done;
    QByteArray buffer;
    // Zero means that the length is unknown; no transfer progress is reported then.
    qint64 declaredLength = 0;
    // Set once a final status has been seen. It ends the time limit and keeps headersArrived from
    // acting twice.
    bool headersIn = false;
    bool timedOut = false;
    // Once true, the handlers of the reply do nothing more. It is also set without calling done,
    // when the receiver has gone.
    bool completed = false;
};

// The one way to the result handler: the first result wins and later ones are dropped. The flag is
// set before done is called, so an abort or a nested call from inside the handler cannot deliver a
// second result.
void completeFetch(Fetch &f, ApiResult<QByteArray> result)
{
    if (f.completed)
        return;
    f.completed = true;
    if (result.error)
        ApiLog::line(QStringLiteral("Failed to fetch encrypted data: ") + result.error->text());
    if (!f.requester.receiverAlive() || !f.done)
        return;
    // done runs inside a signal handler or timer of Qt, so an exception has to end here instead of
    // passing through the event loop.
    try {
        f.done(std::move(result));
    } catch (const std::exception &e) {
        qWarning("Bulk download: a result handler threw: %s", e.what());
    } catch (...) {
        qWarning("Bulk download: a result handler threw");
    }
}

// A transfer that ended without a whole response, told in the worker's words where ours
// exist; the library's text goes to the log.
ApiError transportError(const QNetworkReply *reply)
{
    const QString detail = QStringLiteral("%1 (network error %2)").arg(reply->errorString()).arg(int(reply->error()));
    if (ApiNetwork::isConnectionDropped(reply->error()))
        return ApiError::explained(BulkDataText::connectionClosed, detail);
    // A socket failure is worded by the state of the connection: online blames the server, offline
    // the missing internet.
    if (ApiNetwork::isSocketFailure(reply->error()))
        return ApiError::explained(Connectivity::isOnline() ? NoReplyText::server : NoReplyText::noInternet, detail);
    return ApiError::fromLibrary(reply->errorString());
}

void failFetch(Fetch &f, const ApiError &error)
{
    ApiResult<QByteArray> r;
    r.error = error;
    completeFetch(f, std::move(r));
}

// The status travels with the error so that fail and failOffThread can give 404 its own alert
// text.
ApiError statusError(int status)
{
    return ApiError::raised(QStringLiteral("API failed with status: %1").arg(status), status);
}

// Status and headers are in: the time limit ends; a refused status fails at once.
void headersArrived(Fetch &f, QNetworkReply *reply)
{
    // The metaDataChanged, readyRead and finished handlers all come through here, whichever fires
    // first; this guard makes the rest run once.
    if (f.headersIn || f.completed)
        return;
    const int status = ApiNetwork::status(reply);
    // headersIn stays false here, so the time limit goes on through redirects. A 3xx that turns
    // out to be the final answer is refused later, in the finished handler.
    if (status == 0 || (status >= 300 && status < 400)) // none yet, or a redirect under way
        return;
    f.headersIn = true;
    // Seen by the service watch before anything acts on the status.
    ServiceWatch::instance().statusArrived(reply);
    if (f.completed)
        return; // a listener of the service's return dropped this download
    if (status != 200 && status != 201) {
        // Fails at once; what the server still sends is left unread. (Aborting here races
        // with Qt's own error report of the status.)
        failFetch(f, statusError(status));
        return;
    }
    bool ok = false;
    // A missing or unreadable header leaves ok false and the length at 0.
    const qint64 length = reply->rawHeader("Content-Length").trimmed().toLongLong(&ok);
    f.declaredLength = ok && length > 0 ? length : 0;
    // The header is only the server's claim, so memory is set aside just for lengths below 2 GiB.
    // A longer body still arrives, with the buffer growing as it comes.
    if (f.declaredLength > 0 && f.declaredLength < (qint64(1) << 31))
        f.buffer.reserve(f.declaredLength);
}

// Takes what has arrived; false when the transfer was dropped on the way.
bool takeChunk(Fetch &f, QNetworkReply *reply)
{
    const QByteArray chunk = reply->readAll();
    // Nothing new is no failure: the finished handler calls this for leftovers and often finds
    // none.
    if (chunk.isEmpty())
        return true;
    f.buffer.append(chunk);
    // The progress handler speaks to its receiver: one that went (its screen closed) hears
    // nothing more of this download, before the handler runs as after it.
    const auto receiverGone = [&] {
        if (f.requester.receiverAlive())
            return false;
        // Marked complete before the abort, because abort() makes the reply emit finished, and
        // that handler must find nothing left to do.
        f.completed = true;
        reply->abort();
        return true;
    };
    if (receiverGone())
        return false;
    if (f.declaredLength > 0 && f.onProgress) {
        try {
            // 512 bytes of a declared 1024 give 0.5. The cap holds the value at 1.0 when more
            // bytes arrive than were declared.
            f.onProgress(std::min(1.0, double(f.buffer.size()) / double(f.declaredLength)));
        } catch (const std::exception &e) {
            // The failure is recorded before the abort; the other way round, the finished handler
            // would report the abort as a network failure first.
            failFetch(f, ApiError::fromLibrary(QString::fromUtf8(e.what())));
            reply->abort();
            return false;
        } catch (...) {
            failFetch(f, ApiError::fromLibrary(QStringLiteral("the progress handler failed")));
            reply->abort();
            return false;
        }
    }
    return !receiverGone(); // the progress handler may have closed its owner
}

// ------------------------------------------------------------------ decrypt

QByteArray bulkDataKey()
{
    // 32 bytes, the key size of AES-256, take exactly 44 Base64 characters with padding. Checking
    // both the text length and the decoded size turns a mistyped key into a clear message here
    // instead of a failed decryption later.
    const QString text = Settings::instance().bulkDataKey;
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (text.size() != 44 || !decoded || decoded.decoded.size() != 32)
        throw ApiError::raised(QStringLiteral("The bulk-data key of the settings is not 44 Base64 characters (32 bytes)"));
    return decoded.decoded;
}

// Declared ahead because startOffThread calls it before its definition further down. The key comes
// in by value so that the function can wipe the copy it holds.
QByteArray decryptAesGcmWithKey(QObject *context, const QByteArray &sealed, QByteArray key);

// Lets a unique_ptr free the context on each way out of the decryption, the throwing ones
// included.
struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// ------------------------------------------------------------------ unzip

struct ZipDiscard {
    // The archive is only read, so it is closed by discarding, which writes nothing back.
    void operator()(zip_t *za) const { zip_discard(za); }
};
// An entry has to be closed before its archive. readEntry holds it in a local, which ends while
// unzipJson still owns the archive.
struct ZipFileClose {
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};

// Deflate cannot expand beyond about 1032 : 1.
constexpr zip_uint64_t kMaxDeflateRatio = 1032;
// What the voter roll's streaming reader reads past the end of a document.
constexpr size_t kReaderSlack = 64;

bool isRegularFile(zip_t *za, zip_uint64_t index, const QString &name)
{
    // Some archives mark a folder only by the separator at the end of its name, so the name is
    // tested before the attributes.
    if (name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\')))
        return false;
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    // Without readable attributes the name alone decides, and the entry counts as a file.
    if (zip_file_get_external_attributes(za, index, 0, &opsys, &attributes) != 0)
        return true;
    if (opsys == ZIP_OPSYS_UNIX) {
        // The upper 16 bits hold the Unix file mode. A mode of 0100644 masks to 0100000, a regular
        // file; 0040755 gives a directory and 0120777 a symbolic link, both refused. Zero means
        // that no type was recorded, which is accepted.
        const zip_uint32_t type = (attributes >> 16) & 0170000;
        return type == 0 || type == 0100000;
    }
    if (opsys == ZIP_OPSYS_DOS)
        return (attributes & 0x10) == 0; // the MS-DOS directory attribute
    return true;
}

// Inflates one entry in chunks into a string of at most bound.bytes, and throws an explained error
// when the entry is damaged or too large. The bound is tested twice: on the declared size before
// opening the stream's data, and on the real size while reading.
std::string readEntry(zip_t *za, zip_uint64_t index, const QString &name, const DocumentBound &bound)
{
    zip_stat_t st;
    // Clears the valid bits, so that a size which zip_stat_index could not supply is never taken
    // for a real one; each use of st tests its bit first.
    zip_stat_init(&st);
    zip_stat_index(za, index, 0, &st);
    std::unique_ptr<zip_file_t, ZipFileClose> file(zip_fopen_index(za, index, 0));
    if (!file)
        throw ApiError::explained(BulkDataText::archiveDamaged, QStringLiteral("ZIP entry \"%1\" cannot be opened: %2")
                                                                   .arg(name, QString::fromUtf8(zip_strerror(za))));
    const zip_uint64_t limit = bound.bytes;
    // The declared size is the archive's word, not a fact: refuse what the caller cannot
    // take before inflating anything, and reserve no more than the entry's compressed
    // bytes can inflate to.
    if ((st.valid & ZIP_STAT_SIZE) && st.size > limit)
        throw ApiError::explained(bound.text, QStringLiteral("ZIP entry \"%1\" declares %2 bytes, at most %3 are taken")
                                                  .arg(name)
                                                  .arg(qulonglong(st.size))
                                                  .arg(qulonglong(limit)));
    std::string out;
    if ((st.valid & ZIP_STAT_SIZE) && (st.valid & ZIP_STAT_COMP_SIZE)) {
        // Comparing against the divided limit keeps the multiplication from overflowing. With a
        // large enough limit, 1,000 compressed bytes allow 1,032,064, so an entry declaring
        // 5,000,000 bytes reserves only that plus the reader's slack.
        const zip_uint64_t inflatable =
            st.comp_size > limit / kMaxDeflateRatio ? limit : st.comp_size * kMaxDeflateRatio + 64;
        // With room for the slack a streaming JSON reader reads past the end (64 bytes),
        // so that it need not copy the whole document to get it.
        out.reserve(size_t(std::min(st.size, inflatable)) + kReaderSlack);
    }
    // A declared size may be a lie: the inflating itself stops at the bound.
    char chunk[1 << 16];
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), chunk, sizeof chunk);
        if (n < 0)
            throw ApiError::explained(BulkDataText::archiveDamaged,
                                      QStringLiteral("ZIP entry \"%1\" cannot be read: %2")
                                          .arg(name, QString::fromUtf8(zip_file_strerror(file.get()))));
        if (n == 0)
            break;
        // Tested before appending, so the string never outgrows the limit; an entry of exactly the
        // limit still passes.
        if (out.size() + size_t(n) > limit)
            throw ApiError::explained(bound.text, QStringLiteral("ZIP entry \"%1\" inflates beyond %2 bytes")
                                                      .arg(name)
                                                      .arg(qulonglong(limit)));
        out.append(chunk, size_t(n));
    }
    return out;
}

// ------------------------------------------------------------------ the pipeline

enum class Shape { list, object };

// State of one download that is decoded in the fetch callback. Both that callback and the progress
// wrapper hold it, so it lives until the fetch lets go of them.
struct Download {
    Download(QObject *context, QObject *receiver, ApiDataCallback done, ProgressCallback onProgress)
        : requester(context, receiver), done(std::move(done)), onProgress(std::move(onProgress))
    {
    }
    ApiNetwork::Requester requester;
    ApiDataCallback done;
    ProgressCallback onProgress;
};

// False when the receiver went away during the report: the download stops silently.
bool report(Download &d, double progress)
{
    // The receiver is asked after the handler, since the handler may itself have closed the
    // screen.
    if (d.onProgress)
        d.onProgress(progress);
    return d.requester.receiverAlive();
}

// Logs the technical detail, shows the alert, then gives done the same failure. The log comes
// first so that the reason is kept even when the receiver has gone and nothing else is shown.
void fail(Download &d, const ApiError &error)
{
    if (!error.detail().isEmpty())
        Print::throttled(QStringLiteral("Bulk download failed: ") + error.detail());
    if (!d.requester.receiverAlive())
        return;
    const QString text = QStringLiteral("Failed to load data: ") + error.text();
    if (d.requester.contextMounted())
        AlertMessage::error(d.requester.context(),
                            error.httpStatus() == 404 ? QStringLiteral("কোন ডাটা পাওয়া যায়নি") : text);
    ApiResult<nlohmann::json> r;
    // For a 404 the alert says in Bangla that no data was found, while done still gets "Failed to
    // load data: Exception: API failed with status: 404" as its message, along with the status.
    r.error = ApiError::raised(text, error.httpStatus());
    // Asked again, since the receiver may have gone while the alert was shown.
    if (!d.requester.receiverAlive() || !d.done)
        return;
    try {
        d.done(std::move(r));
    } catch (const std::exception &e) {
        qWarning("Bulk download: a result handler threw: %s", e.what());
    } catch (...) {
        qWarning("Bulk download: a result handler threw");
    }
}

// Counts in units of 1,048,576 bytes, so 5,242,880 gives "5.00".
QString megabytes(double size)
{
    return QString::number(size / 1048576.0, 'f', 2);
}

// Everything after the transfer; false when the download stopped silently.
bool decode(Download &d, const QByteArray &bytes, Shape shape, const DocumentBound &bound, nlohmann::json &out)
{
    // Brings the progress to 0.4 even when the server declared no length and the transfer reported
    // nothing.
    if (!report(d, 0.4))
        return false;
    ApiLog::line(QStringLiteral("------ Decrypting data (") + megabytes(double(bytes.size())) + QStringLiteral(" MB) ------"));
    const QByteArray zip = decryptAesGcm(d.requester.context(), bytes);
    if (!report(d, 0.7))
        return false;
    const std::string text = unzipJson(d.requester.context(), zip, bound);
    if (!report(d, 0.85))
        return false;
    // Counting UTF-16 units walks the whole document, so it is skipped when the line would go
    // nowhere.
    if (ApiLog::enabled())
        ApiLog::line(QStringLiteral("------ Parsing JSON (") + megabytes(double(utf16Length(text)))
                     + QStringLiteral(" MB) ------"));
    // Measured on the raw text, so a document nested too deeply is refused before a JSON tree is
    // built from it.
    if (const auto deep = jsonTooDeepAt(text))
        throw ApiError::explained(BulkDataText::jsonDamaged,
                                  QStringLiteral("The JSON document nests deeper than %1 levels (at byte %2)")
                                      .arg(jsonDepthLimit)
                                      .arg(qulonglong(*deep)));
    nlohmann::json value;
    try {
        value = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception &e) {
        throw ApiError::explained(BulkDataText::jsonDamaged, QString::fromUtf8(e.what()));
    }
    // The two shapes differ in order: a list is checked before 1.0 is reported, an object after
    // it. A wrong kind therefore fails after 0.85 for a list and after 1.0 for an object.
    if (shape == Shape::list) {
        if (!value.is_array())
            throw ApiError::explained(BulkDataText::wrongKind, QStringLiteral("Expected a JSON list, got ")
                                                                   + QString::fromUtf8(value.type_name()));
        if (!report(d, 1.0))
            return false;
    } else {
        if (!report(d, 1.0))
            return false;
        if (!value.is_object())
            throw ApiError::explained(BulkDataText::wrongKind, QStringLiteral("Expected a JSON object, got ")
                                                                   + QString::fromUtf8(value.type_name()));
    }
    // Set only once each check has passed; on a throw or a silent stop the caller's value stays as
    // it was.
    out = std::move(value);
    return true;
}

// Joins fetch and decode for the callers that want a parsed value. Failures of either come
// together in the catch blocks below and end in fail, so done is called at most once, and not at
// all when the receiver has gone.
void run(QObject *context, const QString &path, QObject *receiver, ApiDataCallback done,
         const std::optional<nlohmann::ordered_json> &body, ProgressCallback onProgress, bool postRequest, Shape shape,
         DocumentBound bound)
{
    auto d = std::make_shared<Download>(context, receiver, std::move(done), std::move(onProgress));
    ProgressCallback fetchProgress;
    // The transfer fills the first 0.4 of the bar, so half the bytes show as 0.2. Without a
    // handler the wrapper stays empty, and takeChunk then skips reporting.
    if (d->onProgress)
        fetchProgress = [d](double fraction) { d->onProgress(fraction * 0.4); };
    fetchEncryptedData(path, body, std::move(fetchProgress), postRequest, receiver,
                       [d, shape, bound = std::move(bound)](ApiResult<QByteArray> fetched) {
                           try {
                               // Rethrown so that a failed transfer takes the same way to the
                               // alert as a failed decoding.
                               if (!fetched.ok())
                                   throw *fetched.error;
                               nlohmann::json value;
                               if (!decode(*d, fetched.value, shape, bound, value))
                                   return;
                               fetched.value = QByteArray(); // no need to hold the sealed bytes any longer
                               if (!d->requester.receiverAlive() || !d->done)
                                   return;
                               ApiResult<nlohmann::json> r;
                               r.value = std::move(value);
                               // Caught separately, because an exception from done that reached
                               // the outer blocks would lead to fail, which would call done a
                               // second time.
                               try {
                                   d->done(std::move(r));
                               } catch (const std::exception &e) {
                                   qWarning("Bulk download: a result handler threw: %s", e.what());
                               } catch (...) {
                                   qWarning("Bulk download: a result handler threw");
                               }
                           } catch (const ApiError &e) {
                               fail(*d, e);
                           } catch (const std::exception &e) {
                               fail(*d, ApiError::fromLibrary(QString::fromUtf8(e.what())));
                           } catch (...) {
                               fail(*d, ApiError::fromLibrary(QStringLiteral("the progress handler failed")));
                           }
                       });
}


// ------------------------------------------------------------------ the pipeline on a worker

// One download whose document is read on a worker thread. Everything but `read`, `bound`
// (both unchanged once made) and `abandoned` belongs to the UI thread.
struct OffThreadDownload {
    // context is where alerts appear and receiver is whose life is watched. read and bound are
    // const because the worker uses them while the UI thread holds the same object.
    OffThreadDownload(QObject *context, QObject *receiver, DocumentReader read, DecodedCallback done,
                      ProgressCallback onProgress, AfterRead afterRead, DocumentBound bound)
        : requester(context, receiver), read(std::move(read)), afterRead(std::move(afterRead)),
          bound(std::move(bound)), done(std::move(done)), onProgress(std::move(onProgress))
    {
    }
    ApiNetwork::Requester requester;
    const DocumentReader read;
    const AfterRead afterRead;
    const DocumentBound bound;
    DecodedCallback done;
    ProgressCallback onProgress;
    // UI thread only. Steps the worker posted earlier may still run after the end, and this flag
    // is how they know to do nothing.
    bool ended = false;
    // Set on the UI thread when nobody waits any longer; the worker stops at its next step.
    std::atomic<bool> abandoned{false};
};

// Hands the end to `done` (while the receiver lives); the download is over either way.
void endOffThread(OffThreadDownload &d, std::optional<ApiError> error)
{
    // Both flags are set here as well, because the successful path arrives with neither of them
    // set. An empty error tells done that the document was read.
    d.ended = true;
    d.abandoned = true;
    if (!d.requester.receiverAlive() || !d.done)
        return;
    try {
        d.done(std::move(error));
    } catch (const std::exception &e) {
        qWarning("Bulk download: a result handler threw: %s", e.what());
    } catch (...) {
        qWarning("Bulk download: a result handler threw");
    }
}

// The failure as `fail` gives it: the steps' own alerts first ("Encrypted data is too
// short", "No JSON file found inside ZIP archive"), then the download's.
void failOffThread(OffThreadDownload &d, const ApiError &error)
{
    if (d.ended)
        return;
    if (!error.detail().isEmpty())
        Print::throttled(QStringLiteral("Bulk download failed: ") + error.detail());
    d.ended = true; // before the alerts: nothing else may step in while one is open
    d.abandoned = true;
    if (!d.requester.receiverAlive())
        return;
    // The worker runs decryption and unzipping without a context, so the alerts those steps would
    // show are made up for here. The text forms are compared, prefix included, so a library error
    // with the same words does not match.
    for (const QString &own : {kTooShort, kNoJson}) {
        if (error.text() == ApiError::raised(own).text() && d.requester.contextMounted())
            AlertMessage::error(d.requester.context(), own);
    }
    const QString text = QStringLiteral("Failed to load data: ") + error.text();
    // The context is asked again, since it may have gone during the alert before.
    if (d.requester.contextMounted())
        AlertMessage::error(d.requester.context(),
                            error.httpStatus() == 404 ? QStringLiteral("কোন ডাটা পাওয়া যায়নি") : text);
    // endOffThread does not look at ended, so the result is still delivered although the flag was
    // set above.
    endOffThread(d, ApiError::raised(text, error.httpStatus()));
}

// A progress report on the UI thread; false when the download has ended or stops here.
bool reportOffThread(OffThreadDownload &d, double progress)
{
    if (d.ended || !d.requester.receiverAlive()) {
        d.ended = true;
        d.abandoned = true;
        return false;
    }
    // A throwing progress handler fails the whole download here, as it does during the transfer.
    try {
        if (d.onProgress)
            d.onProgress(progress);
    } catch (const std::exception &e) {
        failOffThread(d, ApiError::fromLibrary(QString::fromUtf8(e.what())));
        return false;
    } catch (...) {
        failOffThread(d, ApiError::fromLibrary(QStringLiteral("the progress handler failed")));
        return false;
    }
    // The handler may have closed its own screen; setting abandoned then spares the worker its
    // remaining steps.
    if (!d.requester.receiverAlive()) {
        d.ended = true;
        d.abandoned = true;
        return false;
    }
    return true;
}

// Runs on the UI thread up to the hand-over: first progress, the log line and the key. Only
// decryption, unzipping and reading go to the worker, and each way out of it posts a step that
// ends the download or finds it already ended.
void startOffThread(std::shared_ptr<OffThreadDownload> d, QByteArray sealed)
{
    if (!reportOffThread(*d, 0.4))
        return;
    ApiLog::line(QStringLiteral("------ Decrypting data (") + megabytes(double(sealed.size())) + QStringLiteral(" MB) ------"));
    QByteArray key;
    try {
        // Read here because the settings belong to the UI thread; the worker gets the key by move
        // and never touches them.
        key = bulkDataKey();
    } catch (const ApiError &e) {
        failOffThread(*d, e);
        return;
    }

    // Each step the worker hands to the UI thread checks there that its receiver is still
    // there (a download without one answers always, see Requester).
    const bool logging = ApiLog::enabled();
    // The lambda is mutable because it moves the key on and releases the sealed bytes while
    // running. The shared pointer is copied in, which keeps the state alive for the worker and
    // leaves d usable below.
    auto work = [d, sealed = std::move(sealed), key = std::move(key), logging]() mutable {
        const auto toUi = [](std::function<void()> step) { UiAnswer::post(std::move(step)); };
        try {
            // No context is passed, since an alert may not be opened from the worker;
            // failOffThread shows it later.
            QByteArray zip = decryptAesGcmWithKey(nullptr, sealed, std::move(key));
            // Each buffer is dropped as soon as the next form exists, so the sealed, zipped and
            // plain copies of a large document are not all in memory at once.
            sealed = QByteArray();
            toUi([d] { reportOffThread(*d, 0.7); });
            // Asked between the long steps, not within them: a step already begun runs to its end.
            if (d->abandoned)
                return;
            std::string text = unzipJson(nullptr, zip, d->bound);
            zip = QByteArray();
            // Counted on the worker to spare the UI thread; the posted step gets just the number,
            // not the text.
            const double length = logging ? double(utf16Length(text)) : 0.0;
            toUi([d, length, logging] {
                if (reportOffThread(*d, 0.85) && logging)
                    ApiLog::line(QStringLiteral("------ Parsing JSON (") + megabytes(length)
                                 + QStringLiteral(" MB) ------"));
            });
            if (d->abandoned)
                return;
            // Whatever the reader throws is caught below and becomes the download's failure.
            d->read(text);
            text = std::string();
            // With work to do after reading, 1.0 is reported before that work and done is called
            // only after it.
            if (d->afterRead) {
                toUi([d] { reportOffThread(*d, 1.0); });
                if (d->abandoned)
                    return;
                // The document has already been read, so a failure here is only logged and the
                // download still ends as a success.
                try {
                    d->afterRead();
                } catch (const std::exception &e) {
                    qWarning("Bulk download: the work after reading threw: %s", e.what());
                } catch (...) {
                    qWarning("Bulk download: the work after reading threw");
                }
                toUi([d] {
                    // 1.0 was reported before, so the end comes without another report and has to
                    // check the flags itself.
                    if (!d->ended && d->requester.receiverAlive())
                        endOffThread(*d, std::nullopt);
                });
                return;
            }
            toUi([d] {
                // Report and end share one step. If the progress handler throws or closes its
                // screen, the report returns false and success is not announced as well.
                if (reportOffThread(*d, 1.0))
                    endOffThread(*d, std::nullopt);
            });
        } catch (const ApiError &e) {
            // The step runs after this block has been left, so it carries a copy of the error; the
            // next block copies the text of what() for the same reason.
            toUi([d, e] { failOffThread(*d, e); });
        } catch (const std::exception &e) {
            toUi([d, text = QString::fromUtf8(e.what())] { failOffThread(*d, ApiError::fromLibrary(text)); });
        } catch (...) {
            toUi([d] { failOffThread(*d, ApiError::fromLibrary(QStringLiteral("the document cannot be read"))); });
        }
    };
    // If the task cannot be started, no worker will ever answer, so the failure is delivered from
    // here.
    try {
        (void)QtConcurrent::run(std::move(work));
    } catch (const std::exception &e) {
        failOffThread(*d, ApiError::fromLibrary(QString::fromUtf8(e.what())));
    }
}

} // namespace

// Starts the request and returns; the handlers connected below share f and lead to completeFetch.
// They belong to the reply, so f is released once the reply is deleted.
void fetchEncryptedData(const QString &path, const std::optional<nlohmann::ordered_json> &body,
                        ProgressCallback onProgress, bool postRequest, QObject *receiver,
                        std::function<void(ApiResult<QByteArray>)> done)
{
    auto f = std::make_shared<Fetch>(receiver, std::move(onProgress), std::move(done));
    const QString address = ApiConfig::apiBaseUrl() + path;
    ApiLog::line(QStringLiteral("Fetching Encrypted Data: ") + address);

    const std::optional<QUrl> url = ApiNetwork::parseAddress(address);
    if (!url) {
        // Answered from the event loop, so that the caller hears of a bad address only after this
        // call has returned, just as with a network failure.
        QTimer::singleShot(0, QCoreApplication::instance(), [f, address] {
            failFetch(*f, ApiError::fromLibrary(QStringLiteral("Invalid address: ") + address));
        });
        return;
    }
    // The access token is added only when the address belongs to the service, and the content type
    // only to a POST.
    const bool toService = ApiConfig::isServiceAddress(*url);
    const HeaderMap headers =
        ApiConfig::header({.ignoreAccessToken = !toService, .ignoreApplicationJson = !postRequest});
    const QNetworkRequest request = ApiNetwork::request(*url, headers, toService);
    QNetworkAccessManager &nam = ApiNetwork::manager();
    QNetworkReply *reply = nullptr;
    if (postRequest) {
        // dump() throws on text that is not UTF-8: a programming error of the caller.
        const QByteArray bytes = body ? QByteArray::fromStdString(body->dump()) : QByteArray();
        reply = ApiNetwork::postOnce(nam, request, bytes);
    } else {
        reply = nam.get(request);
    }

    // The limit runs until the status and headers arrive. It waits on the clock of
    // Delay, so that a test steps past it instead of racing it.
    Delay::after(ApiConfig::requestTimeout(), reply, [f, reply] {
        // Once the headers are in, the body may take as long as it needs.
        if (f->headersIn || f->completed)
            return;
        // Set before the abort, because the finished handler it sets off reads this flag to tell a
        // timeout from other failures.
        f->timedOut = true;
        reply->abort();
    });

    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [f, reply] { headersArrived(*f, reply); });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [f, reply] {
        if (f->completed)
            return;
        // Judges the status before any byte is taken, in case data is signalled first. The body of
        // a refused answer or of a redirect is not collected.
        headersArrived(*f, reply);
        if (f->completed || !f->headersIn)
            return;
        takeChunk(*f, reply);
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [f, reply] {
        // Comes first so that each early return below still releases the reply; the deletion
        // itself waits for the event loop.
        reply->deleteLater();
        if (f->completed)
            return;
        // Tested before the transport failure, since the abort after a timeout also shows up as a
        // network error.
        if (f->timedOut) {
            failFetch(*f, ApiError::raised(QStringLiteral("Request timeout - server took too long to respond")));
            return;
        }
        if (ApiNetwork::isTransportFailure(reply)) {
            failFetch(*f, transportError(reply));
            return;
        }
        // An answer without a body may get here without readyRead, so the headers are looked at
        // once more.
        headersArrived(*f, reply);
        if (f->completed)
            return;
        const int status = ApiNetwork::status(reply);
        // Catches what headersArrived leaves open: a final 3xx answer, or none at all.
        if (status != 200 && status != 201) {
            failFetch(*f, statusError(status));
            return;
        }
        // Takes the bytes still unread before the buffer is handed over; false means that the
        // fetch has already been ended.
        if (!takeChunk(*f, reply))
            return;
        ApiResult<QByteArray> r;
        r.value = std::move(f->buffer);
        completeFetch(*f, std::move(r));
    });
}

namespace {

// decryptAesGcm with the key read beforehand (the settings are the UI thread's).
QByteArray decryptAesGcmWithKey(QObject *context, const QByteArray &sealed, QByteArray key)
{
    // The destructor overwrites the key on each way out, throws included. OPENSSL_cleanse is used
    // because a plain memset of memory about to be freed may be optimised away.
    struct Wipe {
        QByteArray &k;
        ~Wipe() { OPENSSL_cleanse(k.data(), size_t(k.size())); }
    } wipe{key};

    // Exactly 28 bytes pass and decrypt to nothing; unzipJson then refuses the empty result.
    if (sealed.size() < kNonceLength + kTagLength) {
        if (context)
            AlertMessage::error(context, kTooShort);
        throw ApiError::raised(kTooShort);
    }
    const auto *in = reinterpret_cast<const unsigned char *>(sealed.constData());
    const qsizetype cipherLength = sealed.size() - kNonceLength - kTagLength;

    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> ctx(EVP_CIPHER_CTX_new());
    // The cipher is chosen first, then the nonce length, and only then are key and nonce given,
    // because the length has to be known before the nonce is read. The nonce is the start of the
    // input.
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceLength, nullptr) != 1
        || EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()), in)
               != 1)
        throw ApiError::explained(BulkDataText::notDecrypted, QStringLiteral("AES-GCM cannot be set up"));

    QByteArray plain(cipherLength, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(plain.data());
    qsizetype done = 0;
    while (done < cipherLength) {
        // OpenSSL takes lengths as int, so the input goes in steps of at most 1 GiB: 2.5 GiB takes
        // three calls, of 1, 1 and 0.5.
        const int step = int(std::min<qsizetype>(cipherLength - done, 1 << 30));
        int written = 0;
        if (EVP_DecryptUpdate(ctx.get(), out + done, &written, in + kNonceLength + done, step) != 1)
            throw ApiError::explained(BulkDataText::notDecrypted, QStringLiteral("AES-GCM decryption failed"));
        done += written;
    }
    unsigned char tag[kTagLength];
    std::copy_n(in + kNonceLength + cipherLength, kTagLength, tag);
    int finalLength = 0;
    // The tag must be set before the final call, which is where it is checked. Until that succeeds
    // the plaintext is unverified, so it is not returned earlier.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagLength, tag) != 1
        || EVP_DecryptFinal_ex(ctx.get(), out + done, &finalLength) != 1)
        throw ApiError::explained(BulkDataText::notDecrypted,
                                  QStringLiteral("AES-GCM authentication failed: the data is damaged or the key is wrong"));
    return plain;
}

} // namespace

QByteArray decryptAesGcm(QObject *context, const QByteArray &sealed)
{
    return decryptAesGcmWithKey(context, sealed, bulkDataKey());
}

// Returns the text of the first regular .json entry in archive order and ignores later ones. An
// entry that is damaged, too large or not UTF-8 ends the search with an error; the next one is not
// tried.
std::string unzipJson(QObject *context, const QByteArray &zip, const DocumentBound &bound)
{
    // libzip opens an empty buffer as an empty archive; an empty plaintext is no ZIP file.
    if (zip.isEmpty())
        throw ApiError::explained(BulkDataText::archiveDamaged, QStringLiteral("Invalid ZIP archive: Not a zip archive"));
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. It reads from zip directly, so those bytes must
    // outlive the archive object.
    zip_source_t *source = zip_source_buffer_create(zip.constData(), zip_uint64_t(zip.size()), 0, &error);
    if (!source) {
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw ApiError::explained(BulkDataText::archiveDamaged, QStringLiteral("Invalid ZIP archive: ") + text);
    }
    std::unique_ptr<zip_t, ZipDiscard> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!archive) {
        // A failed open leaves the source with the caller, who must free it; after a successful
        // one it belongs to the archive.
        zip_source_free(source);
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw ApiError::explained(BulkDataText::archiveDamaged, QStringLiteral("Invalid ZIP archive: ") + text);
    }
    zip_error_fini(&error);

    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = zip_uint64_t(i);
        const char *raw = zip_get_name(archive.get(), index, ZIP_FL_ENC_GUESS);
        if (!raw)
            continue;
        const QString name = QString::fromUtf8(raw);
        // The ending is matched in any letter case, so DATA.JSON counts too.
        if (!name.toLower().endsWith(QLatin1String(".json")) || !isRegularFile(archive.get(), index, name))
            continue;
        std::string text = readEntry(archive.get(), index, name, bound);
        // Checked here so that parsers and document readers can rely on valid UTF-8.
        if (const auto bad = firstInvalidUtf8(text))
            throw ApiError::explained(BulkDataText::textDamaged,
                                      QStringLiteral("\"%1\" is not valid UTF-8 (byte %2)").arg(name).arg(qulonglong(*bad)));
        return text;
    }
    if (context)
        AlertMessage::error(context, kNoJson);
    throw ApiError::raised(kNoJson);
}

void getAndDecryptApiData(QObject *context, const QString &path, QObject *receiver, ApiDataCallback done,
                          ApiDataOptions options)
{
    run(context, path, receiver, std::move(done), options.body, std::move(options.onProgress), options.postRequest,
        Shape::list, std::move(options.bound));
}

void getAndDecryptApiDataAsMap(QObject *context, const QString &path, QObject *receiver, ApiDataCallback done,
                               ProgressCallback onProgress)
{
    // A plain GET with no body and the default bound.
    run(context, path, receiver, std::move(done), std::nullopt, std::move(onProgress), false, Shape::object, {});
}

void getAndDecryptApiDataOffThread(QObject *context, const QString &path, QObject *receiver, DocumentReader read,
                                   DecodedCallback done, ApiDataOptions options, AfterRead afterRead)
{
    // Move-only hand-over of the callbacks and the bound; options.body and options.postRequest
    // stay behind for the fetch below.
    auto d = std::make_shared<OffThreadDownload>(context, receiver, std::move(read), std::move(done),
                                                 std::move(options.onProgress), std::move(afterRead),
                                                 std::move(options.bound));
    ProgressCallback fetchProgress;
    if (d->onProgress)
        fetchProgress = [d](double fraction) { d->onProgress(fraction * 0.4); };
    fetchEncryptedData(path, options.body, std::move(fetchProgress), options.postRequest, receiver,
                       [d](ApiResult<QByteArray> fetched) {
                           if (!fetched.ok()) {
                               // Called directly instead of thrown, since no catch blocks surround
                               // this callback; failOffThread shows the alert and calls done.
                               failOffThread(*d, *fetched.error);
                               return;
                           }
                           startOffThread(d, std::move(fetched.value));
                       });
}

// Enters the worker path with bytes already at hand, so progress starts at 0.4. Call it on the UI
// thread. The first report, and a failure over the key, reach the handlers before this function
// returns.
void decodeOffThread(QObject *context, QObject *receiver, QByteArray sealed, DocumentReader read,
                     DecodedCallback done, ProgressCallback onProgress, AfterRead afterRead, DocumentBound bound)
{
    auto d = std::make_shared<OffThreadDownload>(context, receiver, std::move(read), std::move(done),
                                                 std::move(onProgress), std::move(afterRead), std::move(bound));
    startOffThread(std::move(d), std::move(sealed));
}
