/*
 * Turns one centre's downloaded voter records into PDF files, one file at a time or all in a run.
 * Data goes from loadData to preparePdfData, which cuts the records; then onTapGenerate,
 * generatePdf and takePictures fetch the pictures, a worker thread draws, and finishFile sets the
 * marks. The steps are joined by callbacks, so each remembers the value m_cut had when it began
 * and compares it before touching marks that a new cutting may have replaced. Pictures fetched
 * ahead are shared through the m_prefetch members, which takePictures empties and prefetch fills.
 */
#include "provider/voter_slip_pdf_generator_state.h"

#include "merundal/bangla_font_manager.h"
#include "platform/delay.h"
#include "platform/paths.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "service/alert_message.h"
#include "service/global_function.h"
#include "service/navigation.h"
#include "service/print.h"
#include "service/slip_image_fetcher.h"

#include <QFutureWatcher>
#include <QSaveFile>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace {

// Falls back to the number 0 when no ProviderAuth is registered, so the request body still has a
// userId.
nlohmann::json sessionUserId()
{
    return AppRoot::isRegistered<ProviderAuth>() ? nlohmann::json(AppRoot::read<ProviderAuth>().userId())
                                                 : nlohmann::json(0);
}

// The downloader used unless setDownloader gives another. The receiver is the state itself, while
// the context is the screen.
void serviceDownload(QObject *context, QObject *receiver, const nlohmann::ordered_json &body, ApiDataCallback done,
                     ProgressCallback onProgress)
{
    getAndDecryptApiData(context, VoterSlipPdfGeneratorState::path, receiver, std::move(done),
                         {.body = body, .onProgress = std::move(onProgress), .postRequest = true});
}

// What the worker hands back: an empty error means that pdf holds the drawn file.
struct Rendered {
    QByteArray pdf;
    QString error;
};

// QSaveFile writes to a temporary file and puts it in place only on commit, so a failed open, a
// short write or a failed commit leaves an older file at the path as it was. The error pointer
// must not be null.
bool writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = QStringLiteral("Could not write ") + path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

} // namespace

// The user id source is stored, not called: loadData asks it at each load, so a change of session
// after construction is seen.
VoterSlipPdfGeneratorState::VoterSlipPdfGeneratorState(qint64 centerId, QObject *parent)
    : QObject(parent), m_centerId(centerId), m_downloader(serviceDownload), m_userId(sessionUserId)
{
}

VoterSlipPdfGeneratorState::~VoterSlipPdfGeneratorState()
{
    // The fetchers count on the shared places: they go first.
    m_afterPrefetch.clear();
    // Left to the QObject destructor, the fetchers would be deleted after the members, and
    // m_slots, whose address they hold, would already be gone. The waiting callbacks are cleared
    // before this so that none is left to start a new fetch.
    qDeleteAll(findChildren<SlipImageFetcher *>(Qt::FindDirectChildrenOnly));
}

// An empty function brings the default back, so m_downloader can be called without a check.
void VoterSlipPdfGeneratorState::setDownloader(Downloader downloader)
{
    m_downloader = downloader ? std::move(downloader) : Downloader(serviceDownload);
}

void VoterSlipPdfGeneratorState::setUserIdSource(std::function<nlohmann::json()> userId)
{
    m_userId = userId ? std::move(userId) : std::function<nlohmann::json()>(sessionUserId);
}

bool VoterSlipPdfGeneratorState::anyGenerating() const
{
    return std::find(m_isGenerating.begin(), m_isGenerating.end(), true) != m_isGenerating.end();
}

// The values are strings, which chosenValue turns back into numbers.
const std::vector<nlohmann::json> &VoterSlipPdfGeneratorState::perRowOptions()
{
    static const std::vector<nlohmann::json> options{{{"value", "2"}}, {{"value", "3"}}};
    return options;
}

const std::vector<nlohmann::json> &VoterSlipPdfGeneratorState::pageOptions()
{
    static const std::vector<nlohmann::json> options = [] {
        std::vector<nlohmann::json> o;
        // Gives ten records, "5", "10" and so on up to "50".
        for (int pages = 5; pages <= 50; pages += 5)
            o.push_back({{"value", std::to_string(pages)}});
        return o;
    }();
    return options;
}

QString VoterSlipPdfGeneratorState::fileCountText() const
{
    return QStringLiteral("মোট ") + QString::number(fileCount()) + QStringLiteral("টি পিডিএফ");
}

// Uses the same pages and slips per page as the last cutting, so the range matches m_pdfChunks[i].
// With 10 pages of, say, 12 slips a file spans 120 records. The product is taken in qint64 so that
// it cannot overflow an int.
VoterSlipPdf::Range VoterSlipPdfGeneratorState::range(int i) const
{
    return VoterSlipPdf::rangeOf(i, qint64(m_pagesPerPdf) * m_slipsPerPage, qint64(m_voterRecords.size()));
}

QString VoterSlipPdfGeneratorState::progressText(double v)
{
    if (v < 0.4)
        return QStringLiteral("ডাউনলোড হচ্ছে: ") + QString::number(v * 100, 'f', 2) + QStringLiteral("%");
    if (v < 0.7)
        return QStringLiteral("ডিক্রিপ্ট হচ্ছে");
    if (v < 0.85)
        return QStringLiteral("আনজিপ হচ্ছে");
    if (v < 1)
        return QStringLiteral("ডাটা পার্স হচ্ছে");
    return QString();
}

QString VoterSlipPdfGeneratorState::totalText(qint64 count)
{
    return QStringLiteral("টোটাল ") + englishToBanglaDigit(currencyDigit(count)) + QStringLiteral(" ডাটা পাওয়া গিয়েছে");
}

void VoterSlipPdfGeneratorState::loadData()
{
    const nlohmann::json userId = m_userId();
    m_isLoading = true;
    Q_EMIT changed();

    // A missing legacy font does not stop the slips: without Kalpurush they are set in
    // Unicode (SlipFonts::current), so the outcome is only worth a log line.
    BanglaFontManager::instance().initialize();

    // A second load raises the number, after which the answer and the progress of the first are
    // ignored, whichever arrives last.
    const int run = ++m_loadRun;
    const nlohmann::ordered_json body{{"userId", userId}, {"centerId", m_centerId}};
    m_downloader(
        m_context.data(), this, body,
        [this, run](ApiResult<nlohmann::json> result) {
            if (run != m_loadRun)
                return;
            if (!result.ok() || !result.value.is_array()) {
                // The download showed its alert; the screen stays on the loading view.
                return;
            }
            m_voterRecords.assign(result.value.begin(), result.value.end());
            m_statusText = totalText(qint64(m_voterRecords.size()));
            // Listeners see the total while m_isLoading is still true; preparePdfData ends the
            // loading view and signals again.
            Q_EMIT changed();
            preparePdfData();
        },
        [this, run](double v) {
            if (run != m_loadRun)
                return;
            m_statusText = progressText(v);
            Q_EMIT changed();
        });
}

void VoterSlipPdfGeneratorState::preparePdfData()
{
    // Retires the work in flight: callbacks holding the older number no longer change the marks or
    // continue a download-all run.
    ++m_cut;
    // File numbers mean other slips after a cutting. Without this, prefetch could take the new
    // file for the one it already holds, because it compares only the number.
    dropPrefetched();
    m_pdfChunks.clear();
    // Must be set before the cutting, and range() reads it afterwards, so both divide the records
    // alike.
    m_slipsPerPage = VoterSlipPdf::slipsPerPage(m_perRow);
    m_pdfChunks = VoterSlipPdf::cut(m_voterRecords, m_pagesPerPdf, m_slipsPerPage);
    // The three mark lists get the length of m_pdfChunks, so an index checked against fileCount()
    // is valid in all of them.
    m_isGenerating.assign(m_pdfChunks.size(), false);
    m_isGenerated.assign(m_pdfChunks.size(), false);
    m_failure.assign(m_pdfChunks.size(), std::nullopt);
    m_downloadAllStop.reset();
    m_isDownloadingAll = false; // a run in progress ends at its next step
    m_isLoading = false;
    Q_EMIT changed();
}

namespace {

// Takes an integer or a string holding one: 10 and "10" both give 10. A missing record, a missing
// "value", 2.5 or "abc" gives nothing.
std::optional<int> chosenValue(const std::optional<nlohmann::json> &record)
{
    if (!record || !record->is_object() || !record->contains("value"))
        return std::nullopt;
    const nlohmann::json &v = (*record)["value"];
    if (v.is_number_integer())
        return v.get<int>();
    if (v.is_string()) {
        bool ok = false;
        const int n = QString::fromStdString(v.get<std::string>()).toInt(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

} // namespace

// The records are cut again even when the choice is refused or unchanged, so the marks are cleared
// and a download-all run ends in those cases too.
void VoterSlipPdfGeneratorState::choosePerRow(const std::optional<nlohmann::json> &record)
{
    if (const auto v = chosenValue(record); v && (*v == 2 || *v == 3))
        m_perRow = *v;
    Q_EMIT changed();
    preparePdfData();
}

void VoterSlipPdfGeneratorState::choosePagesPerPdf(const std::optional<nlohmann::json> &record)
{
    // Any positive number is taken, not just those of pageOptions: "7" would give files of seven
    // pages.
    if (const auto v = chosenValue(record); v && *v > 0)
        m_pagesPerPdf = *v;
    Q_EMIT changed();
    preparePdfData();
}

// An index out of range is answered at once, before the call returns; otherwise the answer comes
// later, when the file is finished or has failed.
void VoterSlipPdfGeneratorState::onTapGenerate(int i, bool saveDirectly, std::function<void(bool)> done)
{
    if (i < 0 || i >= fileCount()) {
        if (done)
            done(false);
        return;
    }
    m_isGenerating[size_t(i)] = true;
    m_isGenerated[size_t(i)] = false;
    m_failure[size_t(i)].reset();
    Q_EMIT changed();

    // The cutting and the name are taken now, because fileName(i) would describe another range
    // once the records are cut again.
    const int cut = m_cut;
    const QString name = fileName(i);
    generatePdf(
        m_pdfChunks[size_t(i)], saveDirectly, name,
                [this, i, cut, saveDirectly, name, done](std::optional<QByteArray> pdf, QString error) {
                    if (cut != m_cut) {
                        // Cut again meanwhile: these marks are gone.
                        if (done)
                            done(false);
                        return;
                    }
                    if (pdf && !saveDirectly) {
                        // With no dialog set, or one closed without a choice, there is no target:
                        // nothing is written, pdf keeps its bytes and the file is marked as made.
                        const std::optional<QString> target = m_saveDialog ? m_saveDialog(name) : std::nullopt;
                        // Compared a second time because the records may be cut again while the
                        // dialog is open; the bytes then belong to a file that no longer exists.
                        if (cut != m_cut) {
                            if (done)
                                done(false);
                            return;
                        }
                        // writeFile has put its reason into error; dropping the bytes makes the
                        // next call report a failure with it.
                        if (target && !writeFile(*target, *pdf, &error))
                            pdf.reset();
                    }
                    finishFile(i, cut, pdf ? std::nullopt : std::optional<QString>(error), done);
                },
        // Only a download-all run goes on to the next file, so only it fetches ahead.
        saveDirectly ? i : -1);
}

void VoterSlipPdfGeneratorState::finishFile(int i, int cut, const std::optional<QString> &failure,
                                            const std::function<void(bool)> &done)
{
    // Marks are written only for the current cutting, but the caller is told the outcome in either
    // case.
    if (cut == m_cut && size_t(i) < m_isGenerating.size()) {
        if (failure)
            Print::throttled(QStringLiteral("Error generating PDF: ") + *failure);
        m_isGenerating[size_t(i)] = false;
        Q_EMIT changed();
        if (failure)
            m_failure[size_t(i)] = failedPrefix + *failure;
        else
            m_isGenerated[size_t(i)] = true;
        // The second signal carries the outcome. At the first one the file is neither generating
        // nor marked as made or failed.
        Q_EMIT changed();
    }
    // Comes after the marks are final, since a download-all run goes on to the next file or stops
    // from inside this call.
    if (done)
        done(!failure);
}

void VoterSlipPdfGeneratorState::generatePdf(const std::vector<SlipRecord> &slips, bool saveDirectly,
                                             const QString &fileName,
                                             std::function<void(std::optional<QByteArray>, QString)> done, int file)
{
    // A slip without a picture keeps its empty place, so that paths and slips match by index.
    std::vector<std::optional<QString>> paths;
    paths.reserve(slips.size());
    for (const SlipRecord &slip : slips)
        paths.push_back(slip.image);

    // Copied now because the drop-down can change m_perRow while the pictures are on their way.
    const int perRow = m_perRow;
    const int cut = m_cut;
    takePictures(paths, [this, slips, perRow, saveDirectly, fileName, file, cut,
                         done = std::move(done)](SlipImagesResult images) {
        if (!images.ok()) {
            done(std::nullopt, *images.error);
            return;
        }
        // After a new cutting, file + 1 would point into other files. Past the last file prefetch
        // does nothing.
        if (file >= 0 && cut == m_cut)
            prefetch(file + 1); // while this one is drawn
        const SlipFonts fonts = SlipFonts::current();
        auto *watcher = new QFutureWatcher<Rendered>(this);
        // Connected before setFuture, so a drawing that ends quickly cannot finish unnoticed.
        connect(watcher, &QFutureWatcher<Rendered>::finished, this,
                [this, watcher, saveDirectly, fileName, done] {
                    watcher->deleteLater();
                    Rendered r = watcher->result();
                    if (!r.error.isEmpty()) {
                        done(std::nullopt, r.error);
                        return;
                    }
                    if (saveDirectly) {
                        QString error;
                        if (!savePdfToStorage(r.pdf, fileName, &error)) {
                            done(std::nullopt, error);
                            return;
                        }
                    }
                    done(std::move(r.pdf), QString());
                });
        // The worker gets its own copies and nothing of this object, so it may run on after the
        // state is gone. An exception comes back as text in the result.
        watcher->setFuture(QtConcurrent::run([slips, pictures = std::move(images.images), perRow, fonts]() {
            Rendered r;
            try {
                r.pdf = VoterSlipPdf::render(slips, pictures, perRow, fonts);
            } catch (const std::exception &e) {
                r.error = QString::fromUtf8(e.what());
            }
            return r;
        }));
    });
}

void VoterSlipPdfGeneratorState::takePictures(const std::vector<std::optional<QString>> &paths,
                                              std::function<void(SlipImagesResult)> done)
{
    std::vector<QUrl> urls;
    urls.reserve(paths.size());
    for (const std::optional<QString> &path : paths) {
        const std::optional<QUrl> url = path ? SlipImageFetcher::imageAddress(*path) : std::nullopt;
        if (!url) {
            // With the list empty, the branch below sends all paths to the fetcher and looks at
            // nothing fetched ahead.
            urls.clear(); // a path the fetcher refuses: it says why, as for any file
            break;
        }
        urls.push_back(*url);
    }
    if (m_prefetcher && !urls.empty()) {
        // Pictures still on their way ahead are waited for, not asked for twice.
        const bool overlaps = std::any_of(urls.begin(), urls.end(),
                                          [this](const QUrl &url) { return m_prefetchUrls.contains(url); });
        if (overlaps) {
            // The whole call is repeated once the run ahead ends or is dropped, and then finds the
            // pictures kept, failed or still to be fetched.
            m_afterPrefetch.push_back([this, paths, done = std::move(done)]() mutable {
                takePictures(paths, std::move(done));
            });
            return;
        }
    }

    SlipImagesResult result;
    std::vector<std::optional<QString>> missing;
    // missing[k] belongs in place missingAt[k]. If the second of three pictures is kept, missingAt
    // is {0, 2}, and the second picture fetched goes to place 2.
    std::vector<size_t> missingAt;
    if (urls.empty()) {
        missing = paths;
        for (size_t i = 0; i < paths.size(); ++i)
            missingAt.push_back(i);
    } else {
        result.images.resize(paths.size());
        for (size_t i = 0; i < urls.size(); ++i) {
            if (const auto failed = m_prefetchFailed.constFind(urls[i]); failed != m_prefetchFailed.constEnd()) {
                // Failed ahead: this file fails now, and the next attempt asks again.
                result = SlipImagesResult{{}, failed.value(), i};
                m_prefetchFailed.erase(failed);
                break;
            }
            if (const auto kept = m_prefetched.constFind(urls[i]); kept != m_prefetched.constEnd()) {
                result.images[i] = kept.value();
                // A kept picture is handed out once; a further slip with the same address has it
                // fetched with the missing ones.
                m_prefetched.erase(kept);
                continue;
            }
            missing.push_back(paths[i]);
            missingAt.push_back(i);
        }
    }
    if (!result.ok() || missing.empty()) {
        // Answers from the event loop, so the caller gets its result after this call has returned,
        // as it would from a real fetch. If the state is deleted first, the answer is dropped.
        QTimer::singleShot(0, this, [result = std::move(result), done = std::move(done)]() mutable {
            done(std::move(result));
        });
        return;
    }
    // One fetcher per file: a file's run never aborts another's.
    auto *fetcher = new SlipImageFetcher(this, &m_slots);
    fetcher->fetchAll(missing, [fetcher, missingAt, result = std::move(result),
                                done = std::move(done)](SlipImagesResult fetched) mutable {
        fetcher->deleteLater();
        if (!fetched.ok()) {
            // The fetcher counts within missing, the caller within paths: with missingAt {0, 2}, a
            // failure at 1 is reported as 2.
            if (fetched.failedAt)
                fetched.failedAt = missingAt[*fetched.failedAt];
            done(std::move(fetched));
            return;
        }
        // Empty only when the addresses were not looked up; the fetcher then got all paths and its
        // pictures are already in order.
        if (result.images.empty()) {
            done(std::move(fetched));
            return;
        }
        for (size_t k = 0; k < missingAt.size(); ++k)
            result.images[missingAt[k]] = std::move(fetched.images[k]);
        done(std::move(result));
    });
}

// Holds the pictures of one file at a time: starting on another drops what was fetched for the one
// before.
void VoterSlipPdfGeneratorState::prefetch(int file)
{
    if (file == m_prefetchFile || file < 0 || file >= fileCount())
        return;
    dropPrefetched();
    std::vector<std::optional<QString>> paths;
    QList<QUrl> urls;
    for (const SlipRecord &slip : m_pdfChunks[size_t(file)]) {
        // A path that cannot be fetched is left to the file itself, which says why.
        if (const std::optional<QUrl> url = slip.image ? SlipImageFetcher::imageAddress(*slip.image) : std::nullopt) {
            paths.push_back(slip.image);
            urls.push_back(*url);
        }
    }
    // Set after dropPrefetched, which resets it, and even when there is nothing to fetch, so the
    // same file is not tried again.
    m_prefetchFile = file;
    if (paths.empty())
        return;
    auto *fetcher = new SlipImageFetcher(this, &m_slots);
    fetcher->setAhead(true);
    // The addresses and the run are recorded before the fetch starts, since its callback compares
    // itself with m_prefetcher.
    m_prefetchUrls = QSet<QUrl>(urls.begin(), urls.end());
    m_prefetcher = fetcher;
    fetcher->fetchAll(paths, [this, fetcher, urls](SlipImagesResult fetched) {
        fetcher->deleteLater();
        // A run that was dropped or replaced leaves the kept pictures alone.
        if (fetcher != m_prefetcher)
            return;
        // Cleared before the waiting files go on; otherwise takePictures would find the overlap
        // again and put them back in the queue.
        m_prefetcher = nullptr;
        m_prefetchUrls.clear();
        if (fetched.ok()) {
            for (qsizetype k = 0; k < urls.size(); ++k)
                m_prefetched.insert(urls[k], std::move(fetched.images[size_t(k)]));
        } else if (fetched.failedAt) {
            // Only the failed picture is noted. The others of this run are not kept, and the file
            // asks for them itself.
            m_prefetchFailed.insert(urls[qsizetype(*fetched.failedAt)], *fetched.error);
        }
        // The list is emptied before the calls, because a resumed file may add itself to it again
        // while the loop runs.
        for (auto &waiting : std::exchange(m_afterPrefetch, {}))
            waiting();
    });
}

void VoterSlipPdfGeneratorState::dropPrefetched()
{
    m_prefetchFile = -1;
    m_prefetched.clear();
    m_prefetchFailed.clear();
    m_prefetchUrls.clear();
    if (m_prefetcher) {
        m_prefetcher->abort();
        m_prefetcher->deleteLater();
        // Must be null before the waiting files resume, so that they start their own fetch instead
        // of waiting for a run that will not answer.
        m_prefetcher = nullptr;
    }
    // Files that waited for the dropped pictures fetch their own.
    for (auto &waiting : std::exchange(m_afterPrefetch, {}))
        waiting();
}

bool VoterSlipPdfGeneratorState::savePdfToStorage(const QByteArray &pdf, const QString &fileName, QString *error)
{
    const QString dir = Paths::downloads();
    if (dir.isEmpty()) {
        *error = noDownloadsText;
        return false;
    }
    // A file of the same name already in the folder is replaced.
    const QString target = dir + QLatin1Char('/') + fileName;
    if (!writeFile(target, pdf, error))
        return false;
    Print::throttled(QStringLiteral("PDF saved to: ") + target);
    if (isDisplayed(m_context))
        SnackBarMessage::success(m_context.data(), fileName + savedSuffix);
    return true;
}

void VoterSlipPdfGeneratorState::downloadAll()
{
    if (m_isDownloadingAll)
        return;
    m_isDownloadingAll = true;
    m_downloadAllStop.reset();
    Q_EMIT changed();
    // With no files the run ends at once in downloadNext, which clears the flag again.
    downloadNext(0, m_cut);
}

// One step of the run. The next step is started from the callback of a file that succeeded, so
// files are made strictly one after another.
void VoterSlipPdfGeneratorState::downloadNext(int i, int cut)
{
    if (cut != m_cut)
        return; // cut again: that ended the run
    if (i >= fileCount()) {
        m_isDownloadingAll = false;
        Q_EMIT changed();
        return;
    }
    // The pause comes before the first file too, so three files wait three seconds in all besides
    // the time to make them.
    Delay::after(std::chrono::milliseconds(pauseBetweenFilesMs), this, [this, i, cut] {
        if (cut != m_cut || !m_isDownloadingAll)
            return;
        onTapGenerate(i, true, [this, i, cut](bool ok) {
            // Past this check subtitle(i) still describes the file that failed. Files written
            // earlier in the run stay.
            if (cut != m_cut)
                return;
            if (ok) {
                downloadNext(i + 1, cut);
                return;
            }
            m_isDownloadingAll = false;
            m_downloadAllStop = QStringLiteral("ডাউনলোড থেমে গেছে: ") + subtitle(i)
                + QStringLiteral(" এর পিডিএফ তৈরি হয়নি, পরের ফাইলগুলো ডাউনলোড হয়নি");
            Q_EMIT changed();
            if (isDisplayed(m_context))
                SnackBarMessage::error(m_context.data(), *m_downloadAllStop, true);
        });
    });
}
