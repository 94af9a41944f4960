#pragma once

// The state of the voter-slip screen (VoterSlipPdfGenerator): the centre's records
// downloaded afresh, the two choices (slips per row, pages per file), the files cut
// from the records, and the making of one file or of all of them.
//
// A file is made in three steps: its voter pictures are fetched (SlipImageFetcher: at
// most 8 at once, 60 s each, paths under the service only), the PDF is drawn on a
// worker thread (VoterSlipPdf::render), then the bytes go to the save dialog (a tap) or
// into the Downloads folder (download-all).
//
// A file that cannot be made (a picture that fails or has no path, no Downloads folder,
// a write error) is not written; its row gets the failure mark and the reason
// (`failureText`), never the done mark. Download-all stops at that file and says so in
// `downloadAllStopText` (and an error snack bar while the screen is displayed).
//
// While download-all draws a file, the pictures of the file after it are fetched ahead (behind any
// picture wanted now, within the same 8 requests in flight); they are kept, by address,
// until that file takes them or the records are cut again. A picture that failed ahead
// fails that file when it is made, with the same reason, and is fetched afresh the time
// after.
//
// Results of work that was overtaken (the records were cut again while a file was
// being made, or the state went away) write nothing.
#include "api/encrypted_data.h"
#include "service/slip_image_fetcher.h"
#include "service/voter_slip_pdf.h"

#include <QHash>
#include <QSet>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

class VoterSlipPdfGeneratorState : public QObject
{
    Q_OBJECT
public:
    static inline const QString path = QStringLiteral("/api/voter/center");
    static inline const QString loadingText = QStringLiteral("লোড হচ্ছে");
    static inline const QString title = QStringLiteral("ভোটার স্লিপ পিডিএফ জেনারেটর");
    static inline const QString tileTitle = QStringLiteral("পিডিএফ জেনারেট করি");
    static inline const QString downloadAllText = QStringLiteral("সবগুলো ডাউনলোড করুন");
    static inline const QString perRowLabel = QStringLiteral("প্রতি সারিতে ছবি");
    static inline const QString pagesLabel = QStringLiteral("প্রতি পিডিএফে পেইজ");
    static inline const QString savedSuffix = QStringLiteral(" ডাউনলোড ফোল্ডারে সেভ হয়েছে");
    static inline const QString failedPrefix = QStringLiteral("পিডিএফ তৈরি হয়নি: ");
    static inline const QString noDownloadsText = QStringLiteral("No Downloads folder");
    static constexpr int pauseBetweenFilesMs = 1000;

    // The download: POST `body` to `path`; `receiver` bounds `done` and `onProgress`.
    using Downloader = std::function<void(QObject *context, QObject *receiver, const nlohmann::ordered_json &body,
                                          ApiDataCallback done, ProgressCallback onProgress)>;
    // The system's save dialog for a PDF: the chosen file, or none when it was closed
    // without saving.
    using SaveDialog = std::function<std::optional<QString>(const QString &suggestedName)>;

    explicit VoterSlipPdfGeneratorState(qint64 centerId, QObject *parent = nullptr);
    ~VoterSlipPdfGeneratorState() override;

    // The screen: it gets the download's alerts, and our snack bars while displayed.
    void setContext(QObject *context) { m_context = context; }
    void setDownloader(Downloader downloader);
    void setUserIdSource(std::function<nlohmann::json()> userId);
    void setSaveDialog(SaveDialog dialog) { m_saveDialog = std::move(dialog); }

    qint64 centerId() const { return m_centerId; }

    // --- The state -------------------------------------------------------------------
    bool isLoading() const { return m_isLoading; }
    bool isDownloadingAll() const { return m_isDownloadingAll; }
    int perRow() const { return m_perRow; }
    int slipsPerPage() const { return m_slipsPerPage; }
    int pagesPerPdf() const { return m_pagesPerPdf; }
    const QString &statusText() const { return m_statusText; }
    const std::vector<nlohmann::json> &voterRecords() const { return m_voterRecords; }
    const std::vector<std::vector<SlipRecord>> &pdfChunks() const { return m_pdfChunks; }
    int fileCount() const { return int(m_pdfChunks.size()); }
    bool isGenerating(int i) const { return m_isGenerating.at(size_t(i)); }
    bool isGenerated(int i) const { return m_isGenerated.at(size_t(i)); }
    // Why file i could not be made, when its last attempt failed.
    const std::optional<QString> &failureText(int i) const { return m_failure.at(size_t(i)); }
    bool anyGenerating() const;
    // The most picture requests seen running at once, files and fetching ahead together (tests).
    int peakPictureRequests() const { return m_slots.peak(); }
    // Set when a download-all run stopped at a file that failed.
    const std::optional<QString> &downloadAllStopText() const { return m_downloadAllStop; }

    static const std::vector<nlohmann::json> &perRowOptions();
    static const std::vector<nlohmann::json> &pageOptions();

    // The texts the screen shows.
    QString fileCountText() const; // "মোট 2টি পিডিএফ"
    VoterSlipPdf::Range range(int i) const;
    QString subtitle(int i) const { return VoterSlipPdf::subtitle(range(i)); }
    QString fileName(int i) const { return VoterSlipPdf::fileName(m_centerId, range(i)); }
    static QString progressText(double v);
    static QString totalText(qint64 count); // "টোটাল ১৮১ ডাটা পাওয়া গিয়েছে"

    // --- The operations ----------------------------------------------------------------
    // Loads the fonts, downloads the centre's records and cuts them into files.
    void loadData();
    // Cuts the kept records into files anew; every mark is cleared.
    void preparePdfData();
    // The drop-downs: a record with an integer "value"; anything else keeps the old value.
    void choosePerRow(const std::optional<nlohmann::json> &record);
    void choosePagesPerPdf(const std::optional<nlohmann::json> &record);
    // Makes file i; `done` gets whether the file was made (a closed save dialog counts as made).
    void onTapGenerate(int i, bool saveDirectly = false, std::function<void(bool ok)> done = {});
    // The PDF of `slips`: fetches the pictures, draws on a worker thread, and with
    // `saveDirectly` writes it to Downloads. `done` gets the bytes or the error. With `file`,
    // the index of the slips among the files of this cut, the next file's pictures are
    // fetched while this one is drawn.
    void generatePdf(const std::vector<SlipRecord> &slips, bool saveDirectly, const QString &fileName,
                     std::function<void(std::optional<QByteArray> pdf, QString error)> done, int file = -1);
    // Writes the bytes to Downloads/`fileName`; false with `error` when there is no
    // Downloads folder or the write fails.
    bool savePdfToStorage(const QByteArray &pdf, const QString &fileName, QString *error);
    // Every file in turn into Downloads, a second apart; stops at a file that fails.
    void downloadAll();

Q_SIGNALS:
    void changed();

private:
    void downloadNext(int i, int cut);
    void finishFile(int i, int cut, const std::optional<QString> &failure, const std::function<void(bool)> &done);
    // The pictures of `paths`, those fetched ahead taken first; answered after the call returns.
    void takePictures(const std::vector<std::optional<QString>> &paths, std::function<void(SlipImagesResult)> done);
    void prefetch(int file);
    void dropPrefetched();

    const qint64 m_centerId;
    QPointer<QObject> m_context;
    Downloader m_downloader;
    std::function<nlohmann::json()> m_userId;
    SaveDialog m_saveDialog;

    bool m_isLoading = false;
    bool m_isDownloadingAll = false;
    int m_perRow = 3;
    int m_slipsPerPage = 0;
    int m_pagesPerPdf = 10;
    QString m_statusText = loadingText;
    std::vector<nlohmann::json> m_voterRecords;
    std::vector<std::vector<SlipRecord>> m_pdfChunks;
    std::vector<bool> m_isGenerating;
    std::vector<bool> m_isGenerated;
    std::vector<std::optional<QString>> m_failure;
    std::optional<QString> m_downloadAllStop;

    // Fetching ahead: the file whose pictures are fetched or kept, the run while it goes,
    // the fetched pictures and the failures by address, and the files waiting for the run.
    SlipFetchSlots m_slots; // every picture request of this state
    int m_prefetchFile = -1;
    SlipImageFetcher *m_prefetcher = nullptr;
    QSet<QUrl> m_prefetchUrls; // of the run while it goes
    QHash<QUrl, QByteArray> m_prefetched;
    QHash<QUrl, QString> m_prefetchFailed;
    std::vector<std::function<void()>> m_afterPrefetch;

    int m_cut = 0;       // counts the cuttings: a file's result of an older cut writes nothing
    int m_loadRun = 0;   // counts the loads
};
