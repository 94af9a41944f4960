/*
 * Holds the seats' results and outlines for the country map and turns them into coloured polygons,
 * camera moves and reactions to taps. Results are joined to outlines by feature id, and the
 * leading party of a row gives the fill. A tap selects a seat, frames it and expands it in
 * ProviderResult; while a seat is selected, getPolygons draws that one alone, until resetMap
 * clears it. showFirstView frames the whole country once, keeping clear of a covering card where
 * there is room.
 */
#include "provider/provider_whole_country_map.h"

#include "provider/app_root.h"
#include "provider/provider_result.h"
#include "provider/whole_country_result_table_state.h"
#include "service/loader/map_data_loader.h"
#include "service/local_function.h"
#include "service/print.h"

#include <QPointer>
#include <exception>
#include <limits>

namespace {

const QColor noDataGrey = [] {
    QColor c = QColor::fromRgba(0xFF9E9E9E);
    c.setAlphaF(0.3f);
    return c;
}();

} // namespace

// An empty loader falls back to MapDataLoader, so m_loader can be called without a test.
ProviderWholeCountryMap::ProviderWholeCountryMap(BoundaryLoader loader)
    : m_loader(loader ? std::move(loader) : BoundaryLoader(&MapDataLoader::loadConstituencies))
{
}

void ProviderWholeCountryMap::initiate(const QList<ConstituencyResultModel> &list)
{
    results = list;
    loadConstituencyGeometry();
    notifyListeners();
}

void ProviderWholeCountryMap::loadConstituencyGeometry()
{
    isLoadingGeometry = true;
    notifyListeners();
    try {
        // features is assigned only when the loader returns; if it throws, the outlines of an
        // earlier load stay, and the flag is still cleared below.
        features = m_loader();
    } catch (const std::exception &e) {
        Print::throttled(QStringLiteral("Error loading constituency geometry: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        Print::throttled(QStringLiteral("Error loading constituency geometry: unknown error"));
    }
    isLoadingGeometry = false;
    notifyListeners();
}

std::optional<ConstituencyResultModel> ProviderWholeCountryMap::findResultByFeatureId(const QString &id) const
{
    if (id.isEmpty())
        return std::nullopt;
    for (const ConstituencyResultModel &row : results)
        if (row.constituencyId == id)
            return row;
    return std::nullopt;
}

// Counts of 0, 5, 5 and 3 give the third party: the first 5 takes the lead, the second takes it
// over, 3 does not. Null means that no party has a count.
std::optional<QString> ProviderWholeCountryMap::getDominantPartyFromResult(const ConstituencyResultModel &result)
{
    std::optional<std::size_t> leader;
    qint64 leaderCount = 0;
    for (std::size_t i = 0; i < kResultPartyCountTotal; ++i) {
        const qint64 count = result.partyCount(i);
        if (count == 0)
            continue;
        // An equal count passes the lead on: ties go to the later party.
        if (!leader || !(leaderCount > count)) {
            leader = i;
            leaderCount = count;
        }
    }
    if (!leader)
        return std::nullopt;
    return QString::fromLatin1(resultPartyCounts[*leader].initial);
}

QColor ProviderWholeCountryMap::getPolygonColor(const GeoFeatureModel &feature) const
{
    const auto row = findResultByFeatureId(feature.id());
    if (!row)
        return noDataGrey;
    const auto party = getDominantPartyFromResult(*row);
    if (!party)
        return noDataGrey;
    QColor color = getPartyColor(*party);
    color.setAlpha(qRound(0.7 * 255)); // 178.5 → 179 (0xB3)
    return color;
}

QList<MapPolygon> ProviderWholeCountryMap::getPolygons() const
{
    QList<MapPolygon> polygons;
    auto add = [&](const GeoFeatureModel &seat) {
        const bool selected = selectedFeature && selectedFeature->name() == seat.name();
        for (const GeoFeatureModel::Ring &ring : seat.polygons()) {
            polygons.append({.points = ring,
                             .fillColor = getPolygonColor(seat),
                             .borderColor = QColor::fromRgba(selected ? 0xFFFF9800 : 0xFF1565C0),
                             .borderWidth = selected ? 3.0 : 1.5,
                             .roundCapsAndJoins = true});
        }
    };
    if (selectedFeature) {
        add(*selectedFeature);
    } else {
        for (const GeoFeatureModel &seat : features)
            add(seat);
    }
    return polygons;
}

// The pointer leads into features and holds only until that list changes; null means no seat was
// hit.
const GeoFeatureModel *ProviderWholeCountryMap::findConstituencyAtPoint(const LatLng &point) const
{
    const int hit = m_hits.indexAt(features, point);
    return hit < 0 ? nullptr : &features[hit];
}

void ProviderWholeCountryMap::handleMapTap(const LatLng &point, QObject *context)
{
    if (const GeoFeatureModel *hit = findConstituencyAtPoint(point)) {
        selectedFeature = *hit;
        // The calls below get a copy, since hit would dangle if one of them led to features being
        // replaced.
        const GeoFeatureModel seat = *hit;
        zoomToConstituency(seat);
        AppRoot::read<ProviderResult>().toggleConstituencyExpansion(seat.id());
        // Only the seat still expanded loses its spinner, and is loaded again once the
        // service answers: a later tap's seat keeps its own.
        WholeCountryTable::loadExpandedSeat(context, [](const QString &error) {
            Print::throttled(QStringLiteral("Error loading constituency data from map tap: ") + error);
        });
    }
    notifyListeners();
}

void ProviderWholeCountryMap::handleMapHover(const LatLng &point)
{
    const bool now = findConstituencyAtPoint(point) != nullptr;
    const bool before = isHovering;
    isHovering = now;
    // Moving from one seat straight to its neighbour leaves the flag true, so listeners are not
    // woken for each pointer move.
    if (before != now)
        notifyListeners();
}

void ProviderWholeCountryMap::zoomToConstituency(const GeoFeatureModel &feature)
{
    if (feature.polygons().isEmpty())
        return;
    if (!moveToBounds(calculateBounds({feature})))
        Print::debug(QStringLiteral("whole-country map: no camera to frame ") + feature.name());
}

bool ProviderWholeCountryMap::moveToBounds(const LatLngBounds &bounds)
{
    return fitCameraToBounds(mapController, bounds);
}

void ProviderWholeCountryMap::resetMap()
{
    // m_firstViewShown is not reset, so once the first view has been shown, a reset leaves the map
    // at the default centre and zoom.
    selectedFeature.reset();
    mapController.move(defaultCenter, defaultZoom);
    AppRoot::read<ProviderResult>().toggleConstituencyExpansion(std::nullopt);
    notifyListeners();
}

std::optional<CameraFitResult> ProviderWholeCountryMap::countryBesideCard(const MapCamera &camera,
                                                                          const LatLngBounds &country,
                                                                          const QRectF &covered, double gap)
{
    // The fit is worked out without rotation, matching the 0 that showFirstView passes to
    // moveAndRotate.
    MapCamera northUp = camera;
    northUp.rotation = 0;
    CameraFitOptions options;
    options.minZoom = camera.minZoom;
    options.maxZoom = camera.maxZoom;
    options.paddingLeft = options.paddingTop = options.paddingRight = options.paddingBottom = gap;
    if (covered.isEmpty())
        return fitCamera(northUp, country, options);

    // Whether the whole country fits in the room `o` leaves at the least zoom or above: a fit
    // held at the least zoom would show only part of it, and "−" could not help.
    const auto holds = [&](const CameraFitOptions &o) {
        // Dropping the lower limit brings out the zoom really needed: with a least zoom of 6 and a
        // need of 5.4, a limited fit would be held at 6 and look valid.
        MapCamera unlimited = northUp;
        unlimited.minZoom = -std::numeric_limits<double>::infinity();
        CameraFitOptions free = o;
        free.minZoom = unlimited.minZoom;
        const auto fitted = fitCamera(unlimited, country, free);
        return fitted && fitted->zoom >= camera.minZoom;
    };
    // Beside the card (left of it), or below it.
    CameraFitOptions beside = options;
    // With a width of 1000, a card starting at 700 and a gap of 20, the right padding is 320,
    // which leaves 20 to 680 for the country. max keeps the gap when the card lies beyond the
    // right edge.
    beside.paddingRight = std::max(gap, camera.size.width() - covered.left() + gap);
    CameraFitOptions below = options;
    below.paddingTop = std::max(gap, covered.bottom() + gap);
    std::optional<CameraFitResult> best;
    for (const CameraFitOptions &o : {beside, below}) {
        if (!holds(o))
            continue;
        const auto fitted = fitCamera(northUp, country, o);
        // The strip allowing the larger zoom wins; on a tie beside stays, as it is tried first.
        if (fitted && (!best || fitted->zoom > best->zoom))
            best = fitted;
    }
    // Neither strip holds it: the whole map, the card over a corner of the country.
    return best ? best : fitCamera(northUp, country, options);
}

bool ProviderWholeCountryMap::showFirstView(const QRectF &covered)
{
    if (m_firstViewShown || selectedFeature || features.isEmpty())
        return false;
    const auto camera = mapController.camera();
    if (!camera)
        return false;
    const auto view = countryBesideCard(*camera, calculateBounds(features), covered);
    if (!view || !mapController.moveAndRotate(view->center, view->zoom, 0).ok)
        return false;
    // Set only after the camera has moved, so a call made too early, before outlines or camera
    // exist, can be repeated.
    m_firstViewShown = true;
    return true;
}
