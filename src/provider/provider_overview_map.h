#pragma once

// The observable state of the overview (sentiment) map: the overview tree from the
// service, the boundary features, the drill-down of the area-wise tab, the seat chosen on
// the seat-wise tab, the sort of the statistics tables and the loading state. One
// instance for the whole run (registered at the root, created at its first read), so the
// drill-down, the seat and the sort survive leaving the screen.
//
// Loads: loadInitialData downloads "/api/map/voterMap" when start-up found the device
// online (and keeps a copy in the box under "treeJson"), else reads that copy; either is
// read into the tree on a worker thread (OverviewDocument). A reply that fails, or holds
// no usable tree, changes neither the stored copy nor the tree held: the run ends with
// hasError set and the earlier tree still there to be shown, or, when none was shown yet,
// the stored copy read as an offline start reads it; the screen that failed loads again
// when the service is seen answering (ServiceWatch). Loads may overlap (a second
// visit or the refresh link during a download); each run is numbered and only the newest
// one writes data, flags, progress and message.
//
// The state keeps what the screen has chosen and loaded; the geometry lives in the map kit
// (ring_geometry.h, feature_bounds.h), the table rows and their orders in
// overview_statistics.h, the tree lookups in overview_nodes.h, the colours in
// overview_colours.h; the load runs are in provider_overview_map_load.cpp.
#include "constant/enums.h"
#include "model/box_value.h"
#include "model/geo_feature_model.h"
#include "model/map_tree_model.h"
#include "model/party_stat_model.h"
#include "platform/map/feature_bounds.h"
#include "platform/map/lat_lng_bounds.h"
#include "platform/map/map_controller.h"
#include "platform/map/map_polygon.h"
#include "platform/map/ring_geometry.h"
#include "provider/overview_nodes.h"
#include "provider/overview_statistics.h"
#include "provider/provider_base.h"

#include <QColor>
#include <QPointer>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct OverviewDocument;
class TabController;

class ProviderOverviewMap : public ProviderBase
{
    Q_OBJECT
public:
    // How a load ended: an error text (the download has shown its own alert for a failed
    // download), or superseded by a newer run, which then owns the outcome.
    struct LoadOutcome {
        std::optional<QString> error;
        bool superseded = false;
        // ServiceWatch's backCount() when the download failed, before the stored copy was
        // read; none: the failure is taken as of now.
        std::optional<quint64> failedAt;
        bool ok() const { return !error && !superseded; }
    };
    using LoadDone = std::function<void(const LoadOutcome &)>;

    static inline const QString treeKey = QStringLiteral("treeJson");
    static inline const QString treePath = QStringLiteral("/api/map/voterMap");

    // The union table page of an upazila node with a title; the UI installs it.
    using UnionPageFactory = std::function<QObject *(const MapTreeModel &node, const QString &title)>;
    static void setUnionPageFactory(UnionPageFactory factory);

    ProviderOverviewMap();
    ~ProviderOverviewMap() override;

    // ---- tabs and cameras
    // The tab selection of the screen (0 area-wise, 1 seat-wise); none before the first initiate.
    TabController *tabController() const { return m_tabController; }
    LatLng defaultCenter() const { return DefaultCamera::center; }
    double defaultZoom() const { return DefaultCamera::zoom; }
    MapController &mapController() { return m_mapController; }
    MapController &constituencyMapController() { return m_constituencyMapController; }

    // ---- loading state
    bool isLoading() const { return m_isLoading; }
    bool hasError() const { return m_hasError; }
    double progress() const { return m_progress; }
    const std::optional<QString> &message() const { return m_message; }
    bool mapReady() const { return m_mapReady; }
    const QString &packageName() const { return m_packageName; }

    // ---- data
    const std::optional<MapTreeModel> &tree() const { return m_tree; }
    // A tree with something to show is held (it stays after a later run fails).
    bool hasUsableTree() const;
    const QList<MapTreeModel> &constituencyNodes() const { return m_constituencyNodes; }
    const QList<GeoFeatureModel> &divisionFeatures() const { return m_divisionFeatures; }
    const QList<GeoFeatureModel> &districtFeatures() const { return m_districtFeatures; }
    const QList<GeoFeatureModel> &upazilaFeatures() const { return m_upazilaFeatures; }
    const QList<GeoFeatureModel> &constituencyFeatures() const { return m_constituencyFeatures; }

    // ---- drill-down
    const std::optional<MapTreeModel> &selectedDivisionNode() const { return m_selectedDivisionNode; }
    const std::optional<MapTreeModel> &selectedDistrictNode() const { return m_selectedDistrictNode; }
    const std::optional<MapTreeModel> &selectedUpazilaNode() const { return m_selectedUpazilaNode; }
    const std::optional<GeoFeatureModel> &selectedDivision() const { return m_selectedDivision; }
    const std::optional<GeoFeatureModel> &selectedDistrict() const { return m_selectedDistrict; }
    const std::optional<GeoFeatureModel> &selectedUpazila() const { return m_selectedUpazila; }
    const std::optional<GeoFeatureModel> &selectedConstituency() const { return m_selectedConstituency; }
    MapLevel level() const { return m_level; }
    const QStringList &breadcrumb() const { return m_breadcrumb; }
    bool isHovering() const { return m_isHovering; }

    // ---- sort of the statistics tables
    const std::optional<QString> &sortColumn() const { return m_sortColumn; }
    bool sortAscending() const { return m_sortAscending; }

    // ---- loading
    // One load run (see the class comment). `context` (the screen) gets the download's
    // alerts while it exists. `done` runs once, after the call has returned.
    void loadInitialData(QObject *context, LoadDone done = {});
    // The download's progress report: progress = 2 × fraction; while that is below 0.99
    // the message "Downloading... " + 100 × progress (two decimals) + "%". Notifies.
    void handleLoadProgress(double fraction);
    // Any event of either map view: the first one sets mapReady and notifies.
    void handleMapEvent();

    // The stored tree's maps made text-keyed: OverviewDocument::convertToMap.
    static BoxValue convertToMap(const BoxValue &value);

    // ---- start-up
    // A new tab selection on tab 0 and one notification; the package name; the load; then
    // (once) the connection of both cameras' events to handleMapEvent, which a failed load
    // skips. `done` gets the load's outcome.
    void initiate(QObject *context, LoadDone done = {});

    // ---- area-wise drill-down
    // The features the area map draws, labels and hit-tests at the current level.
    QList<GeoFeatureModel> getCurrentLevelFeatures() const;
    // One step down for a chosen feature (country, division, district); at upazila level
    // the union page of the chosen upazila's node instead.
    void handleFeatureSelection(const GeoFeatureModel &feature, QObject *context);
    // A tap on a statistics row's area name: the area named so at the current level.
    void handleAreaCellTap(QObject *context, const QString &name);
    // A tap on a statistics row: the very area the row shows (CountryStatModel::occurrence),
    // even where its name repeats; a row without one goes by its name.
    void handleAreaCellTap(QObject *context, const CountryStatModel &row);
    void handleMapTap(const LatLng &point, QObject *context);
    void handleMapHover(const LatLng &point);
    // Even-odd test of one ring, ray towards growing longitude, by the half-open rule.
    static bool isPointInPolygon(const LatLng &point, const GeoFeatureModel::Ring &ring)
    {
        return ::isPointInPolygon(point, ring, RingRule::halfOpen);
    }
    // The upper-cased initial of the leading party of the area's node at the current level.
    std::optional<QString> getDominantParty(const QString &areaName) const;
    QColor getPolygonColor(const GeoFeatureModel &feature) const;
    // The area map's polygons. Below country level it also fits the camera to them after
    // the next frame, but only when the level or the selection changed since the last fit,
    // so that rebuilds keep the user's pan and zoom.
    QList<MapPolygon> polygonsForCurrentLevel();
    void goBack();
    // Back to breadcrumb entry `index`; an index at or beyond the length changes nothing.
    void navigateToBreadcrumb(int index);
    // Country level at once; the camera move and then one notification after the next frame.
    void resetMap();
    // Fits the area camera to `bounds` (default camera when that fails); false when there
    // is no camera yet.
    bool moveToBounds(const LatLngBounds &bounds);
    // "District", "Division", "Country" or "" (country level).
    QString getBackLevelText() const;
    // 12 before the first map event or without a camera, else 10/11/12/13 by zoom.
    double getLabelFontSize() const;

    // Zoom ±step about the centre, north up, on the map of the tab shown (the area camera
    // on tab 0, the seat camera on tab 1); nothing before that map's camera exists.
    void zoomBy(double step);
    // The mean of the first ring's stored points (a closing point counts again); none for a
    // feature without a point.
    static std::optional<LatLng> calculateCentroid(const GeoFeatureModel &feature)
    {
        return ::calculateCentroid(feature);
    }
    // The normalised name; beyond 15 UTF-16 units and more than two words, its first two.
    static QString getShortLabel(const QString &name);

    // ---- seat-wise tab
    void handleConstituencyMapTap(const LatLng &point);
    void handleConstituencyMapHover(const LatLng &point);
    // The seat node by name ignoring case, then normalised ignoring case.
    std::optional<MapTreeModel> findConstituencyNode(const QString &name) const;
    std::optional<QString> getConstituencyDominantParty(const QString &name) const;
    QColor getConstituencyPolygonColor(const GeoFeatureModel &feature) const;
    QList<MapPolygon> polygonsForConstituencies() const;
    QList<PartyStatModel> getTop3PartiesForCountry() const;
    QList<PartyStatModel> getTop3PartiesForConstituency(const QString &name) const;

    // ---- statistics
    QList<CountryStatModel> statsForCurrentLevel() const;
    QList<CountryStatModel> statsForConstituencies() const;
    // The rows themselves and their orders: see overview_statistics.h.
    static QList<CountryStatModel> convertTreeNodesToStats(const QList<MapTreeModel> &nodes)
    {
        return overview_statistics::convertTreeNodesToStats(nodes);
    }
    static double getPartyPercentage(const CountryStatModel &row, const QString &initial)
    {
        return overview_statistics::getPartyPercentage(row, initial);
    }
    static QList<CountryStatModel> unionStats(const MapTreeModel &upazila)
    {
        return overview_statistics::unionStats(upazila);
    }
    // The pill over the area map: "Bangladesh", the division, "division • district" or
    // "district • upazila".
    QString selectionText() const;
    // A new column sorts descending; the same column again reverses.
    void toggleSort(const QString &initial);
    // The orders of the tables: by name (UTF-16 code units) and by the sort party.
    static void sortByName(QList<CountryStatModel> &rows) { overview_statistics::sortByName(rows); }
    void sortByParty(QList<CountryStatModel> &rows) const
    {
        overview_statistics::sortByParty(rows, m_sortColumn.value_or(QString()), m_sortAscending);
    }

    // Tests and tools: whether start-up found the device online (default: ProviderSplash).
    void setOnlineSource(std::function<bool()> online) { m_online = std::move(online); }

private:
    void setFailed(quint64 run);
    // The stored tree as the box holds it (nothing stored, or unreadable: the empty list).
    static BoxValue storedTree();
    // A failed download: its text and when it failed (ServiceWatch::backCount()).
    struct DownloadFailure {
        QString text;
        quint64 failedAt = 0;
    };
    // Reads `stored` on a worker and takes it. With `failure` (the download failed) a tree
    // with something to show is taken and the run ends as failed with that text all the
    // same, so the screen shows the copy under its note.
    void readStoredOffThread(quint64 run, BoxValue stored, std::optional<DownloadFailure> failure, LoadDone done);
    // initiate's load: the run, then the camera events; a failed run waits for the
    // service to answer again and then loads once more for `context`.
    void load(QObject *context, LoadDone done);
    void reloadWhenServiceBack(QObject *screen, std::optional<quint64> failedAt);
    // The level, its selection or the feature lists changed: the level's features and
    // their ring boxes are made again (hover and tap ask them at every pointer move).
    void levelChanged();
    // Takes a tree that has been read: stores it when `store`, holds it, loads the layers.
    LoadOutcome applyDocument(quint64 run, OverviewDocument document, bool store);
    void findSelectedNodesAgain();
    // The drill-down step with the new level's node chosen already; none: the node is
    // looked up by the feature's name.
    void descend(const GeoFeatureModel &feature, QObject *context, const MapTreeModel *chosen);
    // The features the level filter of `level` keeps (by the current selections).
    QList<GeoFeatureModel> featuresOfLevel(MapLevel level) const;
    void queueFit(const QList<GeoFeatureModel> &features);
    void queueDefaultCamera();

    static UnionPageFactory &unionPageFactory();

    TabController *m_tabController = nullptr;
    MapController m_mapController;
    MapController m_constituencyMapController;
    bool m_cameraEventsConnected = false;
    QString m_lastFitKey; // the level and selection the area camera was last fitted to

    // Made again at the first lookup after a load.
    mutable overview_nodes::SeatIndex m_seatIndex;

    std::function<bool()> m_online;
    quint64 m_loadRun = 0;

    // The areas a tap or a hover tests on each map: the current level's features and
    // their ring boxes, made when the level changes (levelChanged), and the seats.
    QList<GeoFeatureModel> m_levelFeatures;
    FeatureBoxes m_levelBoxes;
    FeatureHitTest m_seatHits{RingRule::halfOpen};
    // The label size the area map was last built with (see handleMapEvent).
    double m_labelFontSize = 12;

    bool m_isHovering = false;
    std::optional<MapTreeModel> m_tree;
    std::optional<MapTreeModel> m_selectedDivisionNode;
    std::optional<MapTreeModel> m_selectedDistrictNode;
    std::optional<MapTreeModel> m_selectedUpazilaNode;
    // Which of its namesakes each chosen node is (division, district, upazila), so that a
    // new tree keeps the same area chosen.
    int m_selectedOccurrence[3] = {0, 0, 0};
    QList<MapTreeModel> m_constituencyNodes;
    QList<GeoFeatureModel> m_divisionFeatures;
    QList<GeoFeatureModel> m_districtFeatures;
    QList<GeoFeatureModel> m_upazilaFeatures;
    QList<GeoFeatureModel> m_constituencyFeatures;
    std::optional<GeoFeatureModel> m_selectedDivision;
    std::optional<GeoFeatureModel> m_selectedDistrict;
    std::optional<GeoFeatureModel> m_selectedUpazila;
    std::optional<GeoFeatureModel> m_selectedConstituency;
    MapLevel m_level = MapLevel::country;
    bool m_isLoading = true;
    bool m_hasError = false;
    double m_progress = 0.0;
    std::optional<QString> m_message;
    std::optional<QString> m_sortColumn;
    bool m_sortAscending = false;
    QStringList m_breadcrumb{QStringLiteral("Country")};
    bool m_mapReady = false;
    QString m_packageName;
};
