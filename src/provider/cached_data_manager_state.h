#pragma once

// The offline-data manager's state: the voter rolls kept on this machine, their voter
// total, the loading flag, and the three actions on them: open a roll's voter list,
// delete one roll, delete all of them.
//
// A roll is one centre's rows in one centre database file. The scan lists first the
// centres of the download marks "centerDataDownloadedDateTime_<id>" whose own file
// "center_<id>.sqlite" holds rows of theirs, in the marks' order, then every other
// centre with rows in any "center_<key>.sqlite" of the documents folder (files sorted by
// key): an own area's roll that an earlier version kept under the area code, or a roll
// whose mark was lost with the preferences, is listed, counted and cleared like any
// other. The scan reads the files without changing them (CenterFiles::storedCentres); a
// file it cannot read is logged and passed over, and never costs the centre its mark.
// The voter total counts a voter of a centre kept in two files once (SQLite counts them,
// CenterFiles::distinctVoters). A mark whose centre has no rows in any file is removed by
// the scan, unless it has changed meanwhile (a download has just stored its roll).
//
// The scan runs on a worker thread: the marks are read on this thread first, the files
// there, and the answer comes back here (UiAnswer); the screen shows its loading view
// meanwhile. Each scan has a generation: one superseded by a newer scan, a delete or a
// clearing, or whose screen is no longer displayed, writes nothing, neither the list nor
// the marks.
//
// Deleting a roll deletes its rows, deletes its database file with the journal, log and
// index files beside it (CenterFiles) unless the file also holds rows of other centres,
// and removes the centre's mark unless another roll of the centre stays. A file that
// cannot be deleted makes the roll count as not cleared.
#include "provider/provider_base.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

class VoterDatabase;
struct Center;

class CachedDataManagerState : public ProviderBase
{
    Q_OBJECT
public:
    static inline const QString keyPrefix = QStringLiteral("centerDataDownloadedDateTime_");
    static inline const QString loadErrorPrefix = QStringLiteral("Error loading cached data: ");
    static inline const QString errorPrefix = QStringLiteral("Error: ");
    static inline const QString deleteTitle = QStringLiteral("সেন্টারের ডাটা মুছুন");
    static inline const QString deleteQuestion = QStringLiteral("আপনি কি এই সেন্টারের ডাটা মুছে ফেলতে চান?");
    static inline const QString deletedText = QStringLiteral("সেন্টার ডাটা মুছে ফেলা হয়েছে");
    static inline const QString clearTitle = QStringLiteral("সব অফলাইন ডাটা মুছে ফেলুন");
    static inline const QString clearQuestion =
        QStringLiteral("আপনি কি সব অফলাইন ডাটা মুছে ফেলতে চান? এটি সব সেন্টারের ডাটা মুছে ফেলবে।");
    static inline const QString clearedText = QStringLiteral("সব অফলাইন ডাটা মুছে ফেলা হয়েছে");
    static inline const QString notClearedText = QStringLiteral(" টি সেন্টারের ডাটা মুছে ফেলা যায়নি");
    // One centre whose rows are gone but whose file stayed on the disk.
    static inline const QString fileNotDeletedText =
        QStringLiteral("সেন্টারের ডাটা পুরোপুরি মুছে ফেলা যায়নি। অ্যাপটি বন্ধ করে আবার খুলে চেষ্টা করুন।");
    static constexpr qint64 bytesPerVoter = 500;

    explicit CachedDataManagerState(QObject *parent = nullptr);

    // {"centerId", "centerName", "voterCount", "downloadedAt", "databaseKey"} per stored
    // roll, in the order of the scan; "databaseKey" names the file that holds it.
    const std::vector<nlohmann::json> &cachedCenters() const { return m_cachedCenters; }
    bool isLoading() const { return m_isLoading; }
    qint64 totalVoterCount() const { return m_totalVoterCount; }

    // "<n> B" below 1024 bytes, else KB, MB or GB (by the integer count) with two
    // decimals, a half going up; Bangla digits in the number only.
    static QString formatBytes(qint64 bytes);

    // Builds the list anew on a worker (see above). `context` is the screen; its messages
    // and the list are shown only while it is displayed. `done` runs once the scan has
    // answered, superseded or not (never once this state has gone).
    void loadCachedData(QObject *context, std::function<void()> done = {});

    // The card's tap: the roll's database (`databaseKey`, empty: the centre's own), handed
    // to `openList` with the centre while `context` is displayed. A database that cannot
    // be opened opens nothing.
    using OpenList = std::function<void(const Center &, std::shared_ptr<VoterDatabase>)>;
    static void openCachedCenter(QObject *context, const QString &centerId, const QString &centerName, OpenList openList,
                                 const QString &databaseKey = {});

    // The card's delete button: the warning, and on "হ্যাঁ" deleteCenterCache.
    void confirmDeleteCenterCache(QObject *context, const QString &centerId, const QString &centerName,
                                  const QString &databaseKey = {});
    // Deletes the centre's rows in the roll's file (`databaseKey`, empty: the centre's
    // own), closes it, deletes its files, removes the centre's mark (see above), then
    // (while the screen is shown) reports and scans again.
    void deleteCenterCache(QObject *context, const QString &centerId, std::function<void()> done = {},
                           const QString &databaseKey = {});

    // The clear-all button: the warning, and on "হ্যাঁ" clearAll.
    void clearAllCache(QObject *context);
    // Deletes every listed roll's rows in turn (a roll that fails keeps its data and its
    // centre's mark), removes the marks of the centres cleared, closes every centre
    // database, deletes the emptied files, then reports how it went (a file left on the
    // disk counts as a roll not cleared) and scans again.
    void clearAll(QObject *context, std::function<void()> done = {});

    // Tests: runs before a centre's rows are deleted; a throw makes that centre fail.
    void setBeforeDeleteForTests(std::function<void(const QString &centerId)> hook) { m_beforeDelete = std::move(hook); }
    // Tests: runs on the scan's worker once the files are read, before the answer goes.
    void setAfterScanForTests(std::function<void()> hook) { m_afterScan = std::move(hook); }

private:
    // The download marks as a scan starts: the centres in the marks' order and each text.
    struct Marks {
        QStringList centerIds;
        std::map<QString, QString> at;
    };
    struct Scan {
        std::vector<nlohmann::json> centers;
        qint64 totalVoterCount = 0;
        QStringList staleMarks; // centres with no rows left in any file
    };
    static Marks readMarks();
    // What the worker does: it reads the files and nothing else.
    static Scan scan(const Marks &marks);
    // The voters of the listed rolls, each voter of a centre once however many of its
    // files hold it.
    static qint64 countVoters(const std::vector<nlohmann::json> &centers);
    // The scan's answer, on this thread.
    void scanned(int generation, const QPointer<QObject> &context, const Marks &marks, const Scan &found,
                 const std::optional<QString> &error, const std::function<void()> &done);
    // Deletes the centre's rows in the file of `databaseKey`; says whether the file may go
    // as well (no other centre's rows in it).
    bool deleteRows(const QString &databaseKey, const QString &centerId);
    // Whether a listed roll of the centre other than the file of `databaseKey` holds its rows.
    bool storedElsewhere(const QString &centerId, const QString &databaseKey) const;

    std::vector<nlohmann::json> m_cachedCenters;
    bool m_isLoading = true;
    qint64 m_totalVoterCount = 0;
    int m_generation = 0; // of the newest scan; a delete or a clearing supersedes it too
    std::function<void(const QString &)> m_beforeDelete;
    std::function<void()> m_afterScan;
};
