#pragma once

// The observable state of the whole-country result map: the seat results that colour
// it, the 300 seat boundaries, the camera controller, the selected seat and two flags.
// Registered at the root at start-up, created at its first read, kept for the run.
//
// `results` shares its data with the list ProviderResult held when `initiate` was
// called (a QList copy shares the one immutable buffer; ProviderResult makes a new list
// at every load and never edits one it has handed out).
#include "model/constituency_result_model.h"
#include "model/geo_feature_model.h"
#include "platform/map/feature_bounds.h"
#include "platform/map/map_controller.h"
#include "platform/map/map_polygon.h"
#include "platform/map/ring_geometry.h"
#include "provider/provider_base.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <functional>
#include <optional>

class ProviderWholeCountryMap : public ProviderBase
{
    Q_OBJECT
public:
    using BoundaryLoader = std::function<QList<GeoFeatureModel>()>;

    // `loader` reads the seat boundaries (the built-in table unless a test gives another).
    explicit ProviderWholeCountryMap(BoundaryLoader loader = {});

    // ---- fields
    QList<ConstituencyResultModel> results;
    QList<GeoFeatureModel> features;
    MapController mapController;
    const LatLng defaultCenter{23.7, 90.4};
    const double defaultZoom = 7.0;
    std::optional<GeoFeatureModel> selectedFeature;
    bool isHovering = false;
    bool isLoadingGeometry = false;

    // ---- loading
    // Stores `list` as the results (shared, not copied), loads the boundaries, notifies.
    void initiate(const QList<ConstituencyResultModel> &list);
    // Flag on + notify, boundaries, flag off + notify; a failure is logged and keeps the
    // features.
    void loadConstituencyGeometry();

    // ---- colours and polygons
    std::optional<ConstituencyResultModel> findResultByFeatureId(const QString &id) const;
    static std::optional<QString> getDominantPartyFromResult(const ConstituencyResultModel &result);
    QColor getPolygonColor(const GeoFeatureModel &feature) const;
    QList<MapPolygon> getPolygons() const;

    // ---- hit test
    // The first feature (list order) with a ring that contains the point.
    const GeoFeatureModel *findConstituencyAtPoint(const LatLng &point) const;
    // The ring test of this map: edges i → i+1 (last to first), the point moved 0.00001°
    // north against every edge with an endpoint at exactly its latitude, crossings counted
    // strictly east; inside when odd.
    static bool isPointInPolygon(const LatLng &point, const GeoFeatureModel::Ring &ring)
    {
        return ::isPointInPolygon(point, ring, RingRule::nudgedNorth);
    }

    // ---- pointer and camera
    // Selects the seat under the point, frames it, expands it in ProviderResult and starts
    // its load (unawaited; `context` asks for it); notifies once whatever was hit.
    void handleMapTap(const LatLng &point, QObject *context);
    // Sets isHovering from the hit test; notifies only when it changed.
    void handleMapHover(const LatLng &point);
    // Frames the feature (nothing for a feature without rings).
    void zoomToConstituency(const GeoFeatureModel &feature);
    // Fits the camera to the bounds with rotation 0, else the default camera. False when
    // even that failed (no camera yet): nothing moved.
    bool moveToBounds(const LatLngBounds &bounds);
    // No selection, the default camera, no seat expanded; notifies at once.
    void resetMap();

    // The camera that shows every seat (north up) in the part of a map of the camera's
    // size that `covered` (a card over the map, in map pixels) leaves free: beside the
    // card or below it, whichever shows the country larger, `gap` from the edges and the
    // card. Where neither holds the whole country at the camera's least zoom (a small
    // window), the whole map does, the card over part of it. None without boundaries or a
    // camera size.
    static std::optional<CameraFitResult> countryBesideCard(const MapCamera &camera, const LatLngBounds &country,
                                                            const QRectF &covered, double gap = 8);
    // The first view of the run: moves the camera to countryBesideCard once the camera and
    // the boundaries are there and no seat is selected. Later calls do nothing (the camera
    // then is where the user left it); false while it could not be shown yet.
    bool showFirstView(const QRectF &covered);

    static LatLngBounds calculateBounds(const QList<GeoFeatureModel> &list) { return ::calculateBounds(list); }

private:
    BoundaryLoader m_loader;
    bool m_firstViewShown = false;
    mutable FeatureHitTest m_hits{RingRule::nudgedNorth};
};
