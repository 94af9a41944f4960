#pragma once

// What the voter-list area chooser (VoterListParent) holds and decides, without widgets:
// the lookup tree and its loads, the eight selections, the item list of every chip row,
// the union the selections lead to, wards against centres, and who may open a centre.
//
// The screen reads the session inputs (online flag, visitor role, the remote flag that
// opens the lists to visitors, the contributor areas) from the state objects and passes
// them in, draws `chipRows()` and `centers`, forwards taps to `choose`, and rebuilds on
// `changed`.
//
// Loads. A load downloads the tree from "/api/data/object/lookup" when the box holds none
// under "lookup", when it is forced (the refresh action), or when the device is online;
// otherwise it reads the stored tree. A downloaded tree is read before it is stored: one
// that cannot be read is refused with a message and the box keeps the tree it had; so is
// one without divisions while the box holds some (the stored tree is shown instead). Each
// load has a generation number; only the newest load may write anything (progress, the
// download time, the box, the tree), so a slow older download can never replace what a
// newer load has set.
//
// A load that fails (the service does not answer, no network, a tree that cannot be read)
// never leaves the tab waiting: the stored tree is shown, as offline; with nothing stored
// the tab shows the failure with a way to try again. Either way the tree loads again by
// itself once the service answers (ServiceWatch).
#include "api/encrypted_data.h"
#include "model/lookup.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

class VoterListParentState : public QObject
{
    Q_OBJECT
public:
    static inline const QString lookupPath = QStringLiteral("/api/data/object/lookup");
    static inline const QString lookupBoxKey = QStringLiteral("lookup");
    static inline const QString downloadedTimeKey = QStringLiteral("lookUpDataDownloadedDateTime");

    static inline const QString typeCity = QStringLiteral("সিটি কর্পোরেশন/পৌরসভা");
    static inline const QString typeUnion = QStringLiteral("ইউনিয়ন");
    static inline const QString centersHeader = QStringLiteral("কেন্দ্র নির্বাচন করুন");
    static inline const QString visitorRefusedText = QStringLiteral("ভিজিটর ইউজারদের জন্য ভোটার লিস্ট দেখার অনুমতি নেই");
    // Raised when a tree arrives (or lies in the box) that cannot be read.
    static inline const QString unreadableTreeText = QStringLiteral("এলাকার তালিকা পড়া যায়নি: ");
    // The all-voter-lists tab after a load that failed with no tree stored.
    static inline const QString loadFailedText = QStringLiteral("এলাকার তালিকা আনা যায়নি। একটু পরে আবার চেষ্টা করুন।");
    // Raised when a download brings no divisions while the box holds some.
    static inline const QString emptyTreeKeptText =
        QStringLiteral("সার্ভার কোনো এলাকার তালিকা পাঠায়নি, তাই আগের সংরক্ষিত তালিকা রাখা হয়েছে।");

    // The chip rows, top to bottom.
    enum class Row { division = 1, district, constituency, upazilla, type, cityOrUnion, unionUnderCity, ward };

    struct ChipRow {
        Row row;
        QString title;
        std::vector<nlohmann::json> items; // maps with "nameBn", the chips' labels
        std::optional<nlohmann::json> selected;
        bool visible = false;
    };

    // One entry of the my-voter-area tab.
    struct ContributorArea {
        Center center; // "id": the area's first centre id (0 without one); "nameBn": the area code
    };

    // The download, replaceable in tests. `receiver` bounds `done` and `onProgress`.
    using Downloader = std::function<void(QObject *context, QObject *receiver, ApiDataCallback done,
                                          ProgressCallback onProgress)>;

    explicit VoterListParentState(QObject *parent = nullptr);

    // The screen that asks: it gets the download's alerts, and ours while it is displayed.
    void setContext(QObject *context) { m_context = context; }
    void setDownloader(Downloader downloader);
    // Whether the device is online, read when a load starts by itself (the service came
    // back); default: the start-up state's flag.
    void setOnlineCheck(std::function<bool()> online);

    // --- The tree and its loads -----------------------------------------------------

    const std::vector<Lookup> &lookupData() const { return m_lookupData; }
    // The tab shows its loading view until a load has finished.
    bool isLoading() const { return m_isLoading; }
    // The last load failed and there is no tree to show: the tab offers to try again.
    bool loadFailed() const { return m_loadFailed; }
    // 0..1 through the running download; 1 after a finished load.
    double progress() const { return m_progress; }
    // "লোড হচ্ছে 40%": whole percent, truncated, ASCII digits.
    QString loadingMessage() const;

    // The first load of the screen.
    void checkExistingLookUpDataAndLoad(bool online);
    // Loads the tree. `overrideLocalData` (the refresh action) downloads also offline and
    // keeps the chooser view on screen while it runs.
    void loadLookUpData(bool online, bool overrideLocalData = false);
    static bool needsDownload(bool storedEmpty, bool overrideLocalData, bool online);

    // --- Selections -----------------------------------------------------------------

    const std::optional<QString> &selectedDivision() const { return m_selectedDivision; }
    const std::optional<QString> &selectedDistrict() const { return m_selectedDistrict; }
    const std::optional<Constituency> &selectedConstituency() const { return m_selectedConstituency; }
    const std::optional<Upazilla> &selectedUpazilla() const { return m_selectedUpazilla; }
    const std::optional<QString> &selectedType() const { return m_selectedType; }
    const std::optional<City> &selectedCity() const { return m_selectedCity; }
    const std::optional<Union> &selectedUnion() const { return m_selectedUnion; }
    const std::optional<Ward> &selectedWard() const { return m_selectedWard; }
    // The wards of the chosen union, sorted; the centres shown as tiles.
    const std::vector<Ward> &wards() const { return m_wards; }
    const std::vector<Center> &centers() const { return m_centers; }

    // A chip of `row` was tapped with its item: stores it, clears every row below it and
    // the centres (and the wards, except for a ward), then runs the row's follow-up. Every
    // row but the ward row then asks for the list to scroll to its end.
    void choose(Row row, const nlohmann::json &item);
    // The clear-filter action: every selection, the wards and the centres; the tree stays.
    void resetSelections();

    // --- Item lists (sorted by name, UTF-16 code units, a missing name as empty text) --

    std::vector<Lookup> getDivisions() const;
    std::vector<District> getDistricts() const;
    std::vector<Constituency> getConstituencies() const;
    std::vector<Upazilla> getUpazillas() const;
    bool hasCitiesAvailable() const;
    bool hasUnionsAvailable() const;
    // Cities, or for the type "ইউনিয়ন" the upazila's unions held as cities (id and name only).
    std::vector<City> getCitiesOrUnions() const;
    std::vector<Union> getUnionsUnderCity() const;
    // Recompute `wards` / `centers` from the selections and notify.
    void getWards();
    void getCenters();

    // The eight rows as the screen draws them.
    std::vector<ChipRow> chipRows() const;
    static QString titleOf(Row row, const std::optional<QString> &selectedType = std::nullopt);

    // --- Opening a centre -----------------------------------------------------------

    // All-voter-lists tab: a visitor only while the lists are public.
    static bool mayOpenFromAllLists(bool isOnlyVisitor, bool allowVoterListPublic);
    // My-voter-area tab: never a visitor.
    static bool mayOpenFromMyArea(bool isOnlyVisitor);
    // The database key of a centre of the tree: its id in decimal.
    static QString databaseKeyOf(const Center &center);
    // The roll a my-voter-area entry opens: its centre's, the same the profile's row of
    // the area opens (ownAreaDatabaseKey; an earlier version's file under the area code
    // is read while the centre's own file holds none of its rows).
    static QString databaseKeyOf(const ContributorArea &area);
    // The my-voter-area entries, in list order; none for an absent or empty list.
    static std::vector<ContributorArea> contributorAreas(const std::optional<nlohmann::json> &contributors);

Q_SIGNALS:
    // Selections, lists, the tree or the loading view changed: rebuild.
    void changed();
    // Only `progress` changed.
    void progressChanged();
    // The chooser's list should scroll to its end (after the rebuild).
    void scrollToBottomRequested();
    // A load has ended; `applied` is false when it failed or was superseded.
    void loadFinished(bool applied);

private:
    // The chosen upazila found again in the held constituency; the empty one when missing.
    const Upazilla *resolvedUpazilla() const;
    Union *resolveUnion();
    void computeWards();
    void computeCenters();
    void clearBelow(Row row);
    // Reads `tree` into records; a tree that cannot be read raises our message and gives none.
    std::optional<std::vector<Lookup>> readTree(const nlohmann::json &tree);
    // Takes a tree (downloaded or stored): a reload waiting for the service is dropped.
    void applyTree(std::vector<Lookup> tree);
    // A load has failed (`failedAt`: ServiceWatch::backCount() then): the chooser keeps what
    // it shows, else shows the stored tree, else the failure; the tree is asked for again
    // once the service answers, at once if it has answered since.
    void afterFailedLoad(quint64 failedAt);
    void retryWhenServiceBack(quint64 failedAt);

    QPointer<QObject> m_context;
    Downloader m_downloader;
    std::function<bool()> m_online;
    int m_generation = 0;

    std::vector<Lookup> m_lookupData;
    bool m_isLoading = true;
    bool m_loadFailed = false;
    double m_progress = 0;

    std::optional<QString> m_selectedDivision;
    std::optional<QString> m_selectedDistrict;
    std::optional<Constituency> m_selectedConstituency;
    std::optional<Upazilla> m_selectedUpazilla;
    std::optional<QString> m_selectedType;
    std::optional<City> m_selectedCity;
    std::optional<Union> m_selectedUnion;
    std::optional<Ward> m_selectedWard;
    std::vector<Ward> m_wards;
    std::vector<Center> m_centers;
};
