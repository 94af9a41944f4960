#pragma once

// The loading side of one vote centre's voter list (the screen VoterListChild): whether
// the centre's voters come from its SQLite database or from the service, the download
// and the import in batches with a Bangla status text for every stage, the stored
// download time, and the 60-minute rule for downloading the same centre again.
//
// The screen owns one loader, shows `isLoading` / `hasError` / the two progress values /
// `statusMessage`, rebuilds on `changed`, and runs its search when `listReady` arrives.
//
// Unfinished imports. Before the first row of an import is written (and before a refresh
// deletes the old rows) the loader sets the preference "centerDataImportPending_" + id;
// it is removed together with writing the download time, once every batch is in. A
// centre that still carries the marker (the screen was closed between two batches, a
// batch failed, the process died) is not complete, whatever rows it holds: its next
// load downloads the roll again (when online) and replaces those rows.
//
// A refresh downloads and converts the whole reply before it deletes anything, so a
// failed download or an unreadable reply leaves the old rows as they were. An empty reply
// for a centre that holds rows is refused the same way (rows and download time stay, an
// error snack bar says so); a centre without rows stores the empty roll and its time.
//
// The reply is read straight into records on a worker thread (decryption, unpacking and
// reading included); the UI thread receives the finished records and writes the batches.
//
// One load at a time: a load or refresh asked for while another runs is ignored. The
// batches are written one event-loop turn apart, so the screen repaints its progress in
// between; destroying the loader stops the import after the batch in hand.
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
#include <vector>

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
    static inline const QString refusedTitle = QStringLiteral("Sorry");
    // A refresh answered by an empty list: the rows we hold stay.
    static inline const QString emptyReplyKeptText =
        QStringLiteral("সার্ভার এই কেন্দ্রের কোনো ভোটার পাঠায়নি, তাই আগের সংরক্ষিত ভোটার তালিকা রাখা হয়েছে।");

    // The download: POST `body` to `path`; `receiver` bounds `done` and `onProgress`.
    using Downloader = std::function<void(QObject *context, QObject *receiver, const nlohmann::ordered_json &body,
                                          ApiDataCallback done, ProgressCallback onProgress)>;
    // The download read straight into records of the centre (the default): `done` gets the
    // records, or the conversion's failure in VoterReply::recordError.
    using RecordsCallback = std::function<void(ApiResult<VoterReply>)>;
    using RecordDownloader = std::function<void(QObject *context, QObject *receiver, const nlohmann::ordered_json &body,
                                                qint64 centerId, RecordsCallback done, ProgressCallback onProgress)>;
    // Writes one batch (one transaction); tests wrap it to count or to fail.
    using BatchWriter = std::function<void(VoterDatabase &database, const std::vector<VoterModel> &records)>;

    VoterListLoader(qint64 centerId, std::shared_ptr<VoterDatabase> voterDatabase, QObject *parent = nullptr);
    ~VoterListLoader() override;

    // The screen that asks: it gets the download's alerts, and our snack bars while displayed.
    void setContext(QObject *context) { m_context = context; }
    // A download that gives the reply as a JSON list (tests); its elements are converted
    // here. Replaces the record download until reset with nullptr.
    void setDownloader(Downloader downloader);
    void setRecordDownloader(RecordDownloader downloader);
    void setBatchWriter(BatchWriter writer);
    // The online flag read at the start of each load (default: the start-up state's).
    void setOnlineCheck(std::function<bool()> online);
    // The user id sent with the request (default: the session's).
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
    // The pull-to-refresh handler: the 60-minute rule, then a forced load (not waited for),
    // or the snack bar "Data can be refreshed after N minutes".
    void onRefreshData();
    // The hourly rule for this centre (CenterRefresh).
    bool allowRefresh() const;
    int minutesLeftToRefresh() const;

    // --- The stored values ------------------------------------------------------------
    // "centerDataDownloadedDateTime_" + id (the hourly rule itself is CenterRefresh's).
    static QString downloadedTimeKey(qint64 centerId);
    static QString importPendingKey(qint64 centerId);
    static QString refusedText(int minutesLeft);
    // The marker of an import that has not finished.
    static bool importPending(qint64 centerId);

    // --- Pieces of the load ---------------------------------------------------------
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
    // A forced load deleted the centre's rows: a copy of them kept in memory is stale.
    void votersCleared();
    // The load has ended and the centre's rows are to be listed (after success, offline,
    // or after a failure that left rows).
    void listReady();
    // The load has ended; `ok` is false when it failed.
    void loadFinished(bool ok);

private:
    void setStatus(const std::optional<QString> &text);
    void onDownloaded(int generation, ApiResult<nlohmann::json> result, bool replace);
    void onRecords(int generation, ApiResult<VoterReply> result, bool replace);
    void writeBatch(int generation, size_t start);
    void completeImport();
    void fail(const QString &errorText);
    void keepStoredRows();
    void finish();

    const qint64 m_centerId;
    const std::shared_ptr<VoterDatabase> m_voterDatabase;
    QPointer<QObject> m_context;
    Downloader m_downloader; // empty: m_recordDownloader
    RecordDownloader m_recordDownloader;
    BatchWriter m_batchWriter;
    std::function<bool()> m_online;
    std::function<nlohmann::json()> m_userId;

    bool m_isLoading = true;
    bool m_hasError = false;
    double m_downloadProgress = 0;
    double m_saveProgress = 0;
    std::optional<QString> m_statusMessage;

    bool m_running = false;
    int m_generation = 0;
    std::vector<VoterModel> m_records; // the import in hand
};
