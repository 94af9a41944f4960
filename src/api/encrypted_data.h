#pragma once

// The encrypted bulk-data download: a service path in, a parsed JSON list or object out.
//
// The reply body is an AES-256-GCM sealed box, nonce (12 bytes) | ciphertext | tag (16),
// under the key of the settings (44 Base64 characters). The plaintext is a ZIP archive;
// the document is its first regular entry, in central-directory order, whose lower-cased
// name ends in ".json", read as strict UTF-8 JSON.
//
// Calling pattern (as for Http, see api/http.h):
//
//   getAndDecryptApiData(this, QStringLiteral("/api/voter/center"), this,
//       [this](ApiResult<nlohmann::json> result) {
//           if (!result.ok()) { ... result.error->message() ... return; }  // alert already shown
//           ... result.value (a JSON list) ...
//       },
//       {.body = nlohmann::ordered_json{{"userId", userId}, {"centerId", centerId}},
//        .onProgress = [this](double p) { ... },
//        .postRequest = true});
//
// - `context` (the screen) gets the alerts, only while it exists; nullptr: no alerts.
// - `receiver` bounds `done` and `onProgress`: they run on the UI thread only while it
//   exists (nullptr: always). `done` runs exactly once, after the call has returned; when
//   the receiver goes away the transfer is dropped and nothing more happens.
// - Progress: while the body arrives, 0.4 x received / announced length after each chunk
//   (only when the reply announces a length), then 0.4, 0.7 (decrypted), 0.85 (unpacked)
//   and 1.0 (parsed), stopping at the step that fails.
// - On any failure the screen sees an error alert titled "দুঃখিত": "কোন ডাটা পাওয়া যায়নি"
//   for HTTP status 404, else "Failed to load data: " + the error's text; `done` receives
//   an error whose message() is "Failed to load data: " + the error's text. A reply shorter
//   than 28 bytes and an archive without a JSON entry raise an alert of their own first.
//
// Decryption, unpacking and parsing run on the UI thread between the transfer's events;
// getAndDecryptApiDataOffThread runs them on a worker thread instead, for large documents.
// A body holding text that is not valid UTF-8 is a programming error and throws at the call.
#include "api/api_error.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// What a worker reads after "Failed to load data: " when the download breaks in a way
// that comes with no wording of its own; the technical reason goes to the log.
namespace BulkDataText {
inline const QString connectionClosed =
    QStringLiteral("সার্ভারের সঙ্গে সংযোগ মাঝপথে বিচ্ছিন্ন হয়ে গেছে, ডেটা পুরো আসেনি। ইন্টারনেট সংযোগ দেখে আবার চেষ্টা করুন।");
inline const QString notDecrypted =
    QStringLiteral("ডাউনলোড করা ডেটা খোলা যায়নি, সম্ভবত পথে নষ্ট হয়ে গেছে। আবার চেষ্টা করুন; বারবার এমন হলে অ্যাডমিনকে জানান।");
inline const QString archiveDamaged =
    QStringLiteral("ডাউনলোড করা ডেটার ফাইলটি নষ্ট, পড়া যায়নি। আবার চেষ্টা করুন; বারবার এমন হলে অ্যাডমিনকে জানান।");
inline const QString textDamaged =
    QStringLiteral("ডাউনলোড করা ডেটার লেখায় অচেনা অক্ষর আছে, পড়া যায়নি। আবার চেষ্টা করুন; বারবার এমন হলে অ্যাডমিনকে জানান।");
inline const QString jsonDamaged =
    QStringLiteral("ডাউনলোড করা ডেটার গঠন ঠিক নেই, পড়া যায়নি। আবার চেষ্টা করুন; বারবার এমন হলে অ্যাডমিনকে জানান।");
inline const QString wrongKind =
    QStringLiteral("সার্ভার থেকে অন্য ধরনের ডেটা এসেছে, তাই দেখানো যাচ্ছে না। পরে আবার চেষ্টা করুন; বারবার এমন হলে অ্যাডমিনকে জানান।");
} // namespace BulkDataText

using ProgressCallback = std::function<void(double)>;
using ApiDataCallback = std::function<void(ApiResult<nlohmann::json>)>;

// The largest document a caller takes, in bytes of its text. The archive is inflated no
// further than that: a few hundred kilobytes of deflate can stand for hundreds of
// megabytes, which must not be made (and held) only to be refused afterwards. A larger
// document fails the download with `text`; the sizes go to the log.
struct DocumentBound {
    // What any bulk document may be; the biggest centre's roll is a few megabytes.
    static constexpr std::size_t anyDocument = std::size_t(256) << 20;
    std::size_t bytes = anyDocument;
    QString text = BulkDataText::archiveDamaged;
};

struct ApiDataOptions {
    std::optional<nlohmann::ordered_json> body = std::nullopt; // sent as JSON text (keys in order), POST only
    ProgressCallback onProgress = nullptr;
    bool postRequest = false;
    DocumentBound bound = {};
};

// The whole download as a JSON list (a reply of another kind is a failure).
void getAndDecryptApiData(QObject *context, const QString &path, QObject *receiver, ApiDataCallback done,
                          ApiDataOptions options = {});

// The same download by GET without a body, as a JSON object. 1.0 is reported before the
// kind is checked, so a list fails after reporting 1.0.
void getAndDecryptApiDataAsMap(QObject *context, const QString &path, QObject *receiver, ApiDataCallback done,
                               ProgressCallback onProgress = {});

// Reads the document's UTF-8 text (already checked) into the caller's own value. It runs
// on a worker thread, so it may touch nothing else; it may change `text`, which is
// dropped afterwards. Throwing ApiError (or another exception, whose what() is taken as
// a library text) fails the download like a JSON failure.
using DocumentReader = std::function<void(std::string &text)>;
// The end of such a download: no error when `read` has read the document.
using DecodedCallback = std::function<void(std::optional<ApiError> error)>;
// Work of the caller's own that follows the reading on the same worker thread, after 1.0
// has been reported and before `done`; it is skipped when the receiver has gone. Its
// outcome is the caller's business: it must not throw (what it throws is logged only).
using AfterRead = std::function<void()>;

// getAndDecryptApiData with the document read by `read` instead of into a JSON tree,
// and with decryption, unpacking, the UTF-8 check and `read` on a worker thread. The
// progress reports, the alerts and `done` come on the UI thread in the same order and
// with the same texts (1.0 once `read` has returned). When the receiver goes away,
// nothing more arrives and the worker stops after the step in hand.
void getAndDecryptApiDataOffThread(QObject *context, const QString &path, QObject *receiver, DocumentReader read,
                                   DecodedCallback done, ApiDataOptions options = {}, AfterRead afterRead = {});

// The part of it after the transfer, for a sealed reply already at hand: reports 0.4,
// 0.7, 0.85 and 1.0 and ends as above.
void decodeOffThread(QObject *context, QObject *receiver, QByteArray sealed, DocumentReader read,
                     DecodedCallback done, ProgressCallback onProgress = {}, AfterRead afterRead = {},
                     DocumentBound bound = {});

// The steps, for callers that need one of them alone.

// Fetches the reply bytes of the service base URL + `path`: a POST (with "Content-Type:
// application/json" and `body`, when given) when `postRequest`, else a GET; both carry the
// bearer token. The time limit runs until the status and headers arrive; the body then
// streams without limit, `onProgress` getting received / announced length after each chunk.
// A status other than 200 and 201 fails with "API failed with status: " + status.
// A POST is sent exactly once (see Http::post).
void fetchEncryptedData(const QString &path, const std::optional<nlohmann::ordered_json> &body,
                        ProgressCallback onProgress, bool postRequest, QObject *receiver,
                        std::function<void(ApiResult<QByteArray>)> done);

// Opens the sealed box. Throws ApiError: "Encrypted data is too short" below 28 bytes (after
// an alert to `context`, when given), BulkDataText::notDecrypted for a wrong key or damaged data.
QByteArray decryptAesGcm(QObject *context, const QByteArray &sealed);

// The UTF-8 JSON text of the archive's document. Throws ApiError: a damaged archive
// (BulkDataText::archiveDamaged), a document beyond `bound` (its text; nothing beyond the
// bound is inflated), text that is not UTF-8 (textDamaged), or "No JSON file found inside
// ZIP archive" (after an alert to `context`).
std::string unzipJson(QObject *context, const QByteArray &zip, const DocumentBound &bound = {});
