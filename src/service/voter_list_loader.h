#pragma once

// The loading side of one vote centre's voter list (the screen VoterListChild): whether
// the centre's voters come from its SQLite database or from the service, the download
// and the import in batches with a Bangla status text for every stage, and the stored
// download time from which the 60-minute rule for downloading the same centre again
// counts (the rule is CenterRefresh's; the screen's app bar applies it to a refresh).
//
// The screen owns one loader, shows `isLoading` / `hasError` / the two progress values /
// `statusMessage`, rebuilds on `changed`, and runs its search when `listReady` arrives.
//
// The import runs on one worker thread from the sealed bytes to the commit: decryption,
// unpacking, reading the reply into rows of UTF-8 values (no QString, no record) and
// writing them in one transaction, a refresh's deletion of the old rows included. The UI
// thread only receives the stages and the save progress (after every thousand rows) and
// the end. A failure anywhere (an unreadable reply, a database error) rolls everything
// back: the centre keeps the rows it had. An empty reply for a centre that holds rows is
// refused (rows and download time stay, an error snack bar says so); a centre without
// rows stores the empty roll and its time. Destroying the loader stops the import before
// its commit; nothing of it stays.
//
// Unfinished imports. Earlier versions wrote a large roll in several transactions and set
// the preference "centerDataImportPending_" + id until the last was in. A centre that
// still carries that marker is not complete, whatever rows it holds: its next load
// downloads the roll again (when online) and replaces those rows, and a finished import
// removes the marker.
//
// A load that ends with nothing to list (hasError) removes the centre's file when it holds
// no row at all, so a failed first download leaves nothing on the disk; unless the service
// itself refused the download (a status other than a gateway's 502, 503 or 504), the
// centre loads again by itself once the service answers (ServiceWatch). A tap on the
// screen's retry, or its refresh, loads at once.
//
// One load at a time: a load or refresh asked for while another runs is ignored.
#include "api/encrypted_data.h"
#include "model/voter_model.h"
#include "model/voter_reply_reader.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

class VoterDatabase;

class VoterListLoader : public QObject
{
    Q_OBJECT
public:
    static inline const QString path = QStringLiteral("/api/voter/center");
    static inline const QString importPendingPrefix = QStringLiteral("centerDataImportPending_");
    static constexpr int batchSize = 1000;
    static constexpr int refreshMinutes = 60;

    // The status texts, in the order a download shows them.
    static inline const QString checkingText = QStringLiteral("স্থানীয় ডাটাবেইজ যাচাই করা হচ্ছে...");
    static inline const QString downloadingText = QStringLiteral("সংকেতিত ডেটা ডাউনলোড করা হচ্ছে...");
    static inline const QString convertingText = QStringLiteral("ডেটা রূপান্তর করা হচ্ছে...");
    static inline const QString processingText = QStringLiteral("ডেটা প্রসেস করা হচ্ছে...");
    static inline const QString savingText = QStringLiteral("ডাটাবেসে সংরক্ষণ করা হচ্ছে");
    static inline const QString receivingText = QStringLiteral("ডাউনলোড হচ্ছে");
    static inline const QString decryptingText = QStringLiteral("ডেটা ডিক্রিপ্ট করা হচ্ছে...");
    static inline const QString unzippingText = QStringLiteral("আর্কাইভ আনজিপ করা হচ্ছে...");
    static inline const QString parsingText = QStringLiteral("ডেটা বিশ্লেষণ করা হচ্ছে...");
    static inline const QString preparingText = QStringLiteral("প্রক্রিয়াজাত করা হচ্ছে...");
    static inline const QString loadFailedText = QStringLiteral("ভোটার ডেটা লোড করতে ব্যর্থ: ");
    // A refresh answered by an empty list: the rows we hold stay.
    static inline const QString emptyReplyKeptText =
        QStringLiteral("সার্ভার এই কেন্দ্রের কোনো ভোটার পাঠায়নি, তাই আগের সংরক্ষিত ভোটার তালিকা রাখা হয়েছে।");

    // A download that gives the reply as a JSON list (tests): POST `body` to `path`;
    // `receiver` bounds `done` and `onProgress`. The list is read and written as a reply is.
    using Downloader = std::function<void(QObject *context, QObject *receiver, const nlohmann::ordered_json &body,
                                          ApiDataCallback done, ProgressCallback onProgress)>;
    // The download as getAndDecryptApiDataOffThread runs it (the default): `read` and then
    // `afterRead` (the writing) on its worker thread.
    using DocumentDownloader =
        std::function<void(QObject *context, QObject *receiver, const nlohmann::ordered_json &body,
                           DocumentReader read, DecodedCallback done, ProgressCallback onProgress, AfterRead afterRead)>;
    // Tests: runs on the worker after each thousand rows are written, inside the import's
    // transaction, with the index of the first of them and their count; a throw fails the
    // import, which then leaves nothing.
    using WriteHook = std::function<void(qsizetype first, qsizetype count)>;

    VoterListLoader(qint64 centerId, std::shared_ptr<VoterDatabase> voterDatabase, QObject *parent = nullptr);
    ~VoterListLoader() override;

    // The screen that asks: it gets the download's alerts, and our snack bars while displayed.
    void setContext(QObject *context) { m_context = context; }
    // Replaces the document download until reset with nullptr.
    void setDownloader(Downloader downloader);
    void setDocumentDownloader(DocumentDownloader downloader);
    void setWriteHook(WriteHook hook) { m_writeHook = std::move(hook); }
    // The loader knows no session of its own: whoever makes it says whether the device is
    // online (read at the start of each load; default: offline) and which user id the
    // request sends (default: null).
    void setOnlineCheck(std::function<bool()> online);
    void setUserIdSource(std::function<nlohmann::json()> userId);

    qint64 centerId() const { return m_centerId; }
    const std::shared_ptr<VoterDatabase> &voterDatabase() const { return m_voterDatabase; }

    // --- The load state ------------------------------------------------------------
    bool isLoading() const { return m_isLoading; }
    bool hasError() const { return m_hasError; }
    double downloadProgress() const { return m_downloadProgress; }
    double saveProgress() const { return m_saveProgress; }
    const std::optional<QString> &statusMessage() const { return m_statusMessage; }
    // A load (first or forced) is running.
    bool isRunning() const { return m_running; }

    // Takes the rows from the database, or downloads and imports them: without
    // `overrideLocalData` only when the centre has no rows (or an unfinished import);
    // with it (refresh) whenever the device is online, replacing the rows.
    void loadVoterDataOfCenter(bool overrideLocalData = false);

    // --- The stored values ------------------------------------------------------------
    // "centerDataDownloadedDateTime_" + id (the hourly rule itself is CenterRefresh's).
    static QString downloadedTimeKey(qint64 centerId);
    static QString importPendingKey(qint64 centerId);
    // The marker of an import that has not finished.
    static bool importPending(qint64 centerId);

    // --- Steps of the load ----------------------------------------------------------
    // The status text while the download reports `p`.
    static QString downloadStageText(double p);
    // "ডাটাবেসে সংরক্ষণ করা হচ্ছে 40.00%".
    static QString savingStageText(double saveProgress);
    // One reply element as a record of this centre: an object is copied with its
    // "centerId" set to the centre id; anything else gives an empty record. Throws
    // JsonError for an object with a value of the wrong kind.
    static VoterModel recordOf(const nlohmann::json &element, qint64 centerId);
    // The request body, "userId" then "centerId".
    static nlohmann::ordered_json requestBody(const nlohmann::json &userId, qint64 centerId);

Q_SIGNALS:
    // Any of the load state changed: rebuild.
    void changed();
    // `statusMessage` was set to `text` (also when the text stays the same).
    void statusMessageChanged(const QString &text);
    // A forced load replaced the centre's rows: a copy of them kept in memory is stale.
    void votersCleared();
    // The load has ended and the centre's rows are to be listed (after success, offline,
    // or after a failure that left rows).
    void listReady();
    // The load has ended; `ok` is false when it failed.
    void loadFinished(bool ok);

private:
    struct Import;

    void setStatus(const std::optional<QString> &text);
    // Runs on the UI thread for the worker, while this loader and its load are the ones it was for.
    static void post(QPointer<VoterListLoader> loader, int generation, std::function<void(VoterListLoader &)> step);
    // The worker's part after the reading: the rows written, or why not.
    static void write(const std::shared_ptr<Import> &job);
    void onDownloaded(int generation, ApiResult<nlohmann::json> result, const std::shared_ptr<Import> &job);
    void onImported(int generation, const std::optional<ApiError> &error, const std::shared_ptr<Import> &job);
    void completeImport();
    // `httpStatus`: the status that failed the download, 0 when none did.
    void fail(const QString &errorText, int httpStatus = 0);
    void keepStoredRows();
    void finish();

    const qint64 m_centerId;
    const std::shared_ptr<VoterDatabase> m_voterDatabase;
    QPointer<QObject> m_context;
    Downloader m_downloader; // empty: m_documentDownloader
    DocumentDownloader m_documentDownloader;
    WriteHook m_writeHook;
    std::function<bool()> m_online;
    std::function<nlohmann::json()> m_userId;

    bool m_isLoading = true;
    bool m_hasError = false;
    double m_downloadProgress = 0;
    double m_saveProgress = 0;
    std::optional<QString> m_statusMessage;

    bool m_running = false;
    int m_generation = 0;
    std::shared_ptr<Import> m_import; // the import in hand
};
