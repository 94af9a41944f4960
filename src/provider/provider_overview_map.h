#pragma once

// The observable state of the overview (sentiment) map: the overview tree from the
// service, the boundary features, the drill-down of the area-wise tab, the seat chosen on
// the seat-wise tab, the sort of the statistics tables and the loading state. One
// instance for the whole run (registered at the root, created at its first read), so the
// drill-down, the seat and the sort survive leaving the screen.
//
// Loads: loadInitialData downloads "/api/map/voterMap" when start-up found the device
// online (and keeps a copy in the box under "treeJson"), else reads that copy. Loads may
// overlap (a second visit or the refresh link during a download); each run is numbered
// and only the newest one writes data, flags, progress and message.
#include "constant/enums.h"
#include "model/box_value.h"
#include "model/geo_feature_model.h"
#include "model/map_tree_model.h"
#include "provider/provider_base.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class ProviderOverviewMap : public ProviderBase
{
    Q_OBJECT
public:
    // How a load ended: an error text (the download has shown its own alert for a failed
    // download), or superseded by a newer run, which then owns the outcome.
    struct LoadOutcome {
        std::optional<QString> error;
        bool superseded = false;
        bool ok() const { return !error && !superseded; }
    };
    using LoadDone = std::function<void(const LoadOutcome &)>;

    static inline const QString treeKey = QStringLiteral("treeJson");
    static inline const QString treePath = QStringLiteral("/api/map/voterMap");

    ProviderOverviewMap();

    // ---- loading state
    bool isLoading() const { return m_isLoading; }
    bool hasError() const { return m_hasError; }
    double progress() const { return m_progress; }
    const std::optional<QString> &message() const { return m_message; }
    bool mapReady() const { return m_mapReady; }
    const QString &packageName() const { return m_packageName; }

    // ---- data
    const std::optional<MapTreeModel> &tree() const { return m_tree; }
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
    // alerts while it exists. Offline the whole run ends within the call. `done` runs once.
    void loadInitialData(QObject *context, LoadDone done = {});
    // The download's progress report: progress = 2 × fraction; while that is below 0.99
    // the message "Downloading... " + 100 × progress (two decimals) + "%". Notifies.
    void handleLoadProgress(double fraction);
    // Any event of either map view: the first one sets mapReady and notifies.
    void handleMapEvent();

    // Every map of `value` made text-keyed, to any depth (keys in their text form; a repeated
    // text form keeps the first place and the later value); lists that are map values are
    // new lists with their maps converted, lists inside lists are shared; anything that is
    // not a map gives an empty map. Throws std::runtime_error beyond MapTreeModel::maxDepth.
    static BoxValue convertToMap(const BoxValue &value);

    // Tests and tools: whether start-up found the device online (default: ProviderSplash).
    void setOnlineSource(std::function<bool()> online) { m_online = std::move(online); }

private:
    void setFailed(quint64 run);
    void findSelectedNodesAgain();

    std::function<bool()> m_online;
    quint64 m_loadRun = 0;

    bool m_isHovering = false;
    std::optional<MapTreeModel> m_tree;
    std::optional<MapTreeModel> m_selectedDivisionNode;
    std::optional<MapTreeModel> m_selectedDistrictNode;
    std::optional<MapTreeModel> m_selectedUpazilaNode;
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
