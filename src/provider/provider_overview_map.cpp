/*
 * Turns taps, hovers and navigation on the two overview maps into state, and derives from that
 * state the polygons, colours, labels and table rows. The area side moves a level, the chosen
 * feature of each level and its tree node down and up together, while boundary features and tree
 * nodes are matched by name. After a change of level or selection, levelChanged must run before
 * listeners are told, because drawing and hit tests read the list and boxes it caches. Camera
 * moves are posted for after the frame. The seat side keeps one chosen seat and leaves the
 * drill-down alone, but both maps share the hovering flag.
 */
#include "provider/provider_overview_map.h"

#include "provider/after_frame.h"
#include "provider/overview_colours.h"
#include "service/loader/map_tree_loader.h"
#include "service/local_function.h"
#include "service/navigation.h"
#include "service/print.h"
#include "service/tab_controller.h"

#include <algorithm>

using overview_nodes::featureNamed;
using overview_nodes::firstFeature;
using overview_nodes::listed;
using overview_nodes::lookupNode;
using overview_nodes::nodeNamed;
using overview_nodes::nthNamed;
using overview_nodes::occurrenceOf;

// Built on first use, so installing a factory at start-up does not depend on the order in which
// statics are initialised. It holds an empty function until one is set, and calling an empty
// std::function throws, so callers test it first.
ProviderOverviewMap::UnionPageFactory &ProviderOverviewMap::unionPageFactory()
{
    static UnionPageFactory factory;
    return factory;
}

void ProviderOverviewMap::setUnionPageFactory(UnionPageFactory factory)
{
    unionPageFactory() = std::move(factory);
}

// ---------------------------------------------------------------- drill-down

namespace {

// False when nothing is chosen or the feature carries no parent name, so a level filter without a
// selection gives an empty list rather than all features.
bool parentIs(const GeoFeatureModel &feature, const std::optional<GeoFeatureModel> &parent)
{
    return parent && feature.parentName() && *feature.parentName() == parent->name();
}

} // namespace

// Country lists all divisions; division and district list the children of the chosen area. With
// level division and "Dhaka" chosen, the result is the districts whose parent name is "Dhaka".
QList<GeoFeatureModel> ProviderOverviewMap::featuresOfLevel(MapLevel level) const
{
    QList<GeoFeatureModel> out;
    switch (level) {
    case MapLevel::country:
        return m_divisionFeatures;
    case MapLevel::division:
        for (const auto &f : m_districtFeatures)
            if (parentIs(f, m_selectedDivision))
                out.append(f);
        break;
    case MapLevel::district:
        for (const auto &f : m_upazilaFeatures)
            if (parentIs(f, m_selectedDistrict))
                out.append(f);
        break;
    case MapLevel::upazila:
        // The chosen upazila alone: its namesakes in other districts are other areas.
        for (const auto &f : m_upazilaFeatures)
            if (m_selectedUpazila && f.name() == m_selectedUpazila->name() && parentIs(f, m_selectedDistrict))
                out.append(f);
        break;
    // Seats are not part of the drill-down and are hit-tested from their own list.
    case MapLevel::union_:
    case MapLevel::constituency:
        break;
    }
    return out;
}

QList<GeoFeatureModel> ProviderOverviewMap::getCurrentLevelFeatures() const
{
    return m_levelFeatures;
}

// The list comes first because the boxes are built from it. A hit is an index into this same list,
// so replacing one without the other would make taps select the wrong area.
void ProviderOverviewMap::levelChanged()
{
    m_levelFeatures = featuresOfLevel(m_level);
    m_levelBoxes = FeatureBoxes(m_levelFeatures);
}

void ProviderOverviewMap::handleFeatureSelection(const GeoFeatureModel &feature, QObject *context)
{
    descend(feature, context, nullptr);
}

// The switch works on the level being left: it records the choice for that level, then advances.
// Choosing "Dhaka" at country level sets the selected division, moves to division level, caches
// Dhaka's districts and makes the breadcrumb "Country", "Dhaka".
void ProviderOverviewMap::descend(const GeoFeatureModel &feature, QObject *context, const MapTreeModel *chosen)
{
    // The node of the new level, and which of its namesakes it is.
    auto pick = [&](const std::optional<QList<MapTreeModel>> &list, std::optional<MapTreeModel> &node, int &occurrence) {
        // The chosen node is copied, so the pointer need only live for this call. A negative
        // answer from the namesake search becomes 0, the first of that name.
        node = chosen ? std::optional<MapTreeModel>(*chosen) : lookupNode(list, feature.name());
        occurrence = node && list ? std::max(0, occurrenceOf(*list, *node)) : 0;
    };
    switch (m_level) {
    case MapLevel::country:
        m_selectedDivision = feature;
        // Only the node depends on the tree; without one the feature is still chosen and the map
        // still moves down.
        if (m_tree)
            pick(m_tree->divisions(), m_selectedDivisionNode, m_selectedOccurrence[0]);
        m_level = MapLevel::division;
        break;
    case MapLevel::division:
        m_selectedDistrict = feature;
        if (m_selectedDivisionNode)
            pick(m_selectedDivisionNode->districts(), m_selectedDistrictNode, m_selectedOccurrence[1]);
        m_level = MapLevel::district;
        break;
    case MapLevel::district:
        m_selectedUpazila = feature;
        if (m_selectedDistrictNode)
            pick(MapTreeLoader::getUpazilasFlattened(*m_selectedDistrictNode), m_selectedUpazilaNode,
                 m_selectedOccurrence[2]);
        m_level = MapLevel::upazila;
        break;
    // The lowest step: the page opens for the node chosen on the way down, not for the passed
    // feature, and the early return leaves level, breadcrumb and cached features as they are.
    case MapLevel::upazila:
        if (m_selectedUpazilaNode && unionPageFactory())
            route(context, unionPageFactory()(*m_selectedUpazilaNode, m_selectedUpazilaNode->name()));
        return;
    case MapLevel::union_:
        notifyListeners();
        return;
    case MapLevel::constituency:
        Print::throttled(QStringLiteral("The overview map does not drill down from the constituency level"));
        return;
    }
    levelChanged();
    // The feature is still read here, after levelChanged has replaced the cached list, so a caller
    // must not pass a reference into that list.
    m_breadcrumb.append(feature.name());
    notifyListeners();
}

void ProviderOverviewMap::handleAreaCellTap(QObject *context, const QString &name)
{
    if (m_level == MapLevel::upazila) {
        if (!m_selectedDistrictNode)
            return;
        const auto candidates = MapTreeLoader::getUpazilasFlattened(*m_selectedDistrictNode);
        // The second search, with the flag set, runs only when the first finds nothing. A missing
        // node becomes an empty model, so testing for an empty name covers that case as well.
        auto found = nodeNamed(candidates, name, false).value_or(MapTreeModel());
        if (found.name().isEmpty())
            found = nodeNamed(candidates, name, true).value_or(MapTreeModel());
        if (!found.name().isEmpty() && unionPageFactory())
            route(context, unionPageFactory()(found, name));
        return;
    }
    // Above upazila level the tap goes through the boundary features, so a row whose area has no
    // polygon in the current list does nothing.
    const GeoFeatureModel found = featureNamed(getCurrentLevelFeatures(), name);
    if (!found.name().isEmpty())
        handleFeatureSelection(found, context);
}

// First picks the node list that the row's occurrence counts into, then the namesake at that
// position. The list has to be the one for the current level, or the position would point at
// another area.
void ProviderOverviewMap::handleAreaCellTap(QObject *context, const CountryStatModel &row)
{
    std::optional<QList<MapTreeModel>> nodes;
    switch (m_level) {
    case MapLevel::country:
        if (m_tree)
            nodes = listed(m_tree->divisions());
        break;
    case MapLevel::division:
        if (m_selectedDivisionNode)
            nodes = listed(m_selectedDivisionNode->districts());
        break;
    // Both levels search the chosen district's flattened upazilas: at district level to step down,
    // at upazila level to open a union page.
    case MapLevel::district:
    case MapLevel::upazila:
        if (m_selectedDistrictNode)
            nodes = MapTreeLoader::getUpazilasFlattened(*m_selectedDistrictNode);
        break;
    default:
        break;
    }
    // A row without an occurrence, a parent node that is not held, or too few namesakes all leave
    // this empty, and the tap falls back to the name alone.
    const auto node = row.occurrence >= 0 && nodes ? nthNamed(*nodes, row.name, row.occurrence) : std::nullopt;
    if (!node) {
        handleAreaCellTap(context, row.name);
        return;
    }
    if (m_level == MapLevel::upazila) {
        if (unionPageFactory())
            route(context, unionPageFactory()(*node, row.name));
        return;
    }
    // The map's area of that name takes the row's own node, not the first namesake's.
    const GeoFeatureModel found = featureNamed(getCurrentLevelFeatures(), row.name);
    if (!found.name().isEmpty())
        descend(found, context, &*node);
}

void ProviderOverviewMap::handleMapTap(const LatLng &point, QObject *context)
{
    // A copy: the selection below makes the level's list anew.
    const QList<GeoFeatureModel> features = m_levelFeatures;
    // A negative index means the point lies in none of the level's areas, and the tap is ignored.
    const int hit = m_levelBoxes.firstContaining(features, point, RingRule::halfOpen);
    if (hit >= 0)
        handleFeatureSelection(features[hit], context);
}

// Listeners are told only when the pointer enters or leaves the areas as a whole; moving from one
// area to its neighbour changes nothing.
void ProviderOverviewMap::handleMapHover(const LatLng &point)
{
    const bool hovering = m_levelBoxes.firstContaining(m_levelFeatures, point, RingRule::halfOpen) >= 0;
    if (hovering == m_isHovering)
        return;
    m_isHovering = hovering;
    notifyListeners();
}

// Feature and node are both sought under the current selection, so a namesake under another parent
// cannot lend its leader. Levels without a case, upazila among them, have no leader here, and
// their polygons get the fill for an absent party.
std::optional<QString> ProviderOverviewMap::getDominantParty(const QString &areaName) const
{
    QList<GeoFeatureModel> features;
    std::optional<QList<MapTreeModel>> nodes;
    // The tests capture areaName by reference, which is sound because they are used only before
    // this call returns.
    std::function<bool(const GeoFeatureModel &)> test;
    switch (m_level) {
    case MapLevel::country:
        if (!m_tree)
            return std::nullopt;
        features = m_divisionFeatures;
        nodes = m_tree->divisions();
        test = [&](const GeoFeatureModel &f) { return f.name() == areaName; };
        break;
    case MapLevel::division:
        if (!m_selectedDivisionNode)
            return std::nullopt;
        features = m_districtFeatures;
        nodes = m_selectedDivisionNode->districts();
        test = [&](const GeoFeatureModel &f) { return f.name() == areaName && parentIs(f, m_selectedDivision); };
        break;
    case MapLevel::district:
        if (!m_selectedDistrictNode)
            return std::nullopt;
        features = m_upazilaFeatures;
        nodes = MapTreeLoader::getUpazilasFlattened(*m_selectedDistrictNode);
        test = [&](const GeoFeatureModel &f) { return f.name() == areaName && parentIs(f, m_selectedDistrict); };
        break;
    default:
        return std::nullopt;
    }
    return overview_colours::leaderOf(overview_nodes::areaNode(firstFeature(features, test), nodes, areaName));
}

QColor ProviderOverviewMap::getPolygonColor(const GeoFeatureModel &feature) const
{
    return overview_colours::fillFor(getDominantParty(feature.name()));
}

// Called while the map is being built, so besides returning polygons it decides whether the camera
// needs a new fit. Below country level the cached list is used only if that level's own selection
// is set.
QList<MapPolygon> ProviderOverviewMap::polygonsForCurrentLevel()
{
    QList<GeoFeatureModel> features;
    bool selected = true;
    switch (m_level) {
    case MapLevel::country:
        features = m_divisionFeatures;
        break;
    case MapLevel::division:
        selected = m_selectedDivision.has_value();
        break;
    case MapLevel::district:
        selected = m_selectedDistrict.has_value();
        break;
    case MapLevel::upazila:
        selected = m_selectedUpazila.has_value();
        break;
    default:
        selected = false;
        break;
    }
    if (m_level != MapLevel::country && selected)
        features = getCurrentLevelFeatures();

    const QList<MapPolygon> polygons =
        overview_colours::polygonsOf(features, [this](const GeoFeatureModel &f) { return getPolygonColor(f); });

    if (m_level == MapLevel::country) {
        // Forgetting the last fit at country level lets the same division be fitted again when the
        // user goes back and re-enters it.
        m_lastFitKey.clear();
    } else if (!features.isEmpty()) {
        // The key is the level text followed by three names, each after a line break and empty
        // when unset. With only "Dhaka" chosen, the level text is followed by "Dhaka" and two
        // empty lines, so names cannot run together across positions.
        QString key = mapLevelText(m_level);
        for (const auto *s : {&m_selectedDivision, &m_selectedDistrict, &m_selectedUpazila})
            key += QLatin1Char('\n') + (*s ? (*s)->name() : QString());
        if (key != m_lastFitKey) {
            // Stored before the fit is queued, so another build before the next frame does not
            // queue it twice. With no features the key is left unset, and the fit happens at the
            // first build that has some.
            m_lastFitKey = key;
            queueFit(features);
        }
    }
    return polygons;
}

bool ProviderOverviewMap::moveToBounds(const LatLngBounds &bounds)
{
    return fitCameraToBounds(m_mapController, bounds);
}

void ProviderOverviewMap::queueFit(const QList<GeoFeatureModel> &features)
{
    // Worked out now and captured by value, because the feature list may be gone and the selection
    // changed by the time the posted move runs.
    const LatLngBounds bounds = calculateBounds(features);
    AfterFrame::post(
        [this, bounds] {
            if (!moveToBounds(bounds))
                Print::throttled(QStringLiteral("The overview map has no camera yet to fit"));
        },
        this);
}

void ProviderOverviewMap::queueDefaultCamera()
{
    AfterFrame::post(
        [this] {
            if (!m_mapController.move(DefaultCamera::center, DefaultCamera::zoom).ok)
                Print::throttled(QStringLiteral("The overview map has no camera yet to reset"));
        },
        this);
}

// Clears the selection of the level being left and keeps those above it, which the new level's
// filter needs. At country level nothing changes except that listeners are told.
void ProviderOverviewMap::goBack()
{
    switch (m_level) {
    case MapLevel::upazila:
        m_level = MapLevel::district;
        m_selectedUpazila.reset();
        break;
    case MapLevel::district:
        m_level = MapLevel::division;
        m_selectedDistrict.reset();
        break;
    case MapLevel::division:
        m_level = MapLevel::country;
        m_selectedDivision.reset();
        break;
    default:
        notifyListeners();
        return;
    }
    // Each step down appended one entry and country level has returned already, so this never
    // removes the leading "Country".
    m_breadcrumb.removeLast();
    levelChanged();
    if (m_level == MapLevel::country) {
        queueDefaultCamera();
    } else {
        const auto features = getCurrentLevelFeatures();
        if (!features.isEmpty())
            queueFit(features);
    }
    notifyListeners();
}

// An entry's index equals its depth. From "Country", "Dhaka", "Gazipur", index 1 keeps the first
// two entries, sets division level and clears the district and upazila, while the division stays
// chosen.
void ProviderOverviewMap::navigateToBreadcrumb(int index)
{
    if (index < 0 || index >= m_breadcrumb.size())
        return;
    m_breadcrumb = m_breadcrumb.mid(0, index + 1);
    static const MapLevel levels[] = {MapLevel::country, MapLevel::division, MapLevel::district, MapLevel::upazila};
    // The cap keeps an index past the fourth entry inside the table, at upazila level.
    m_level = levels[std::min(index, 3)];
    if (index <= 0)
        m_selectedDivision.reset();
    if (index <= 1)
        m_selectedDistrict.reset();
    if (index <= 2)
        m_selectedUpazila.reset();
    levelChanged();
    if (index == 0) {
        queueDefaultCamera();
    } else {
        const bool selected = (index == 1 && m_selectedDivision) || (index == 2 && m_selectedDistrict)
                              || (index >= 3 && m_selectedUpazila);
        const auto features = getCurrentLevelFeatures();
        if (selected && !features.isEmpty())
            queueFit(features);
    }
    notifyListeners();
}

// The chosen seat and the table sort survive a reset. The last fit key is not touched here; the
// next polygon build at country level clears it.
void ProviderOverviewMap::resetMap()
{
    m_level = MapLevel::country;
    m_selectedDivision.reset();
    m_selectedDistrict.reset();
    m_selectedUpazila.reset();
    m_breadcrumb = QStringList{QStringLiteral("Country")};
    levelChanged();
    queueDefaultCamera();
    refresh();
}

QString ProviderOverviewMap::getBackLevelText() const
{
    switch (m_level) {
    case MapLevel::upazila:
        return QStringLiteral("District");
    case MapLevel::district:
        return QStringLiteral("Division");
    case MapLevel::division:
        return QStringLiteral("Country");
    default:
        return QString();
    }
}

// Each limit belongs to the larger size: zoom 7.9 gives 10, 8 gives 11, 10 gives 12 and 12 gives
// 13.
double ProviderOverviewMap::getLabelFontSize() const
{
    const auto camera = m_mapController.camera();
    if (!m_mapReady || !camera)
        return 12;
    if (camera->zoom < 8)
        return 10;
    if (camera->zoom < 10)
        return 11;
    if (camera->zoom < 12)
        return 12;
    return 13;
}

// ---------------------------------------------------------------- seat-wise tab

void ProviderOverviewMap::handleConstituencyMapTap(const LatLng &point)
{
    const int hit = m_seatHits.indexAt(m_constituencyFeatures, point);
    if (hit >= 0) {
        m_selectedConstituency = m_constituencyFeatures[hit];
        notifyListeners();
    } else if (m_selectedConstituency) {
        // A tap outside the seats drops the choice; with nothing chosen it passes without a
        // notification.
        m_selectedConstituency.reset();
        notifyListeners();
    }
}

void ProviderOverviewMap::handleConstituencyMapHover(const LatLng &point)
{
    const bool hovering = m_seatHits.indexAt(m_constituencyFeatures, point) >= 0;
    if (hovering == m_isHovering)
        return;
    m_isHovering = hovering;
    notifyListeners();
}

std::optional<MapTreeModel> ProviderOverviewMap::findConstituencyNode(const QString &name) const
{
    return m_seatIndex.find(m_constituencyNodes, name);
}

std::optional<QString> ProviderOverviewMap::getConstituencyDominantParty(const QString &name) const
{
    return overview_colours::leaderOf(findConstituencyNode(name));
}

QColor ProviderOverviewMap::getConstituencyPolygonColor(const GeoFeatureModel &feature) const
{
    // The chosen colour wins over the party colour. The comparison is by name, so a seat stored as
    // several features of one name is highlighted whole.
    if (m_selectedConstituency && m_selectedConstituency->name() == feature.name())
        return overview_colours::chosenSeat;
    return overview_colours::fillFor(getConstituencyDominantParty(feature.name()));
}

QList<MapPolygon> ProviderOverviewMap::polygonsForConstituencies() const
{
    return overview_colours::polygonsOf(m_constituencyFeatures,
                                        [this](const GeoFeatureModel &f) { return getConstituencyPolygonColor(f); });
}

QList<PartyStatModel> ProviderOverviewMap::getTop3PartiesForCountry() const
{
    return m_tree ? overview_statistics::topThree(m_tree->parties()) : QList<PartyStatModel>();
}

QList<PartyStatModel> ProviderOverviewMap::getTop3PartiesForConstituency(const QString &name) const
{
    const auto node = findConstituencyNode(name);
    return node ? overview_statistics::topThree(node->parties()) : QList<PartyStatModel>();
}

// ---------------------------------------------------------------- statistics

void ProviderOverviewMap::toggleSort(const QString &initial)
{
    // Toggling only reverses or switches columns and never clears the sort, so the unsorted order
    // does not come back this way.
    if (m_sortColumn && *m_sortColumn == initial) {
        m_sortAscending = !m_sortAscending;
    } else {
        m_sortColumn = initial;
        m_sortAscending = false;
    }
    notifyListeners();
}

QList<CountryStatModel> ProviderOverviewMap::statsForCurrentLevel() const
{
    QList<CountryStatModel> rows = overview_statistics::levelRows(m_level, m_tree, m_selectedDivisionNode,
                                                                  m_selectedDistrictNode, m_selectedUpazilaNode);
    // An empty column name counts as no sort, and the rows then keep the order in which levelRows
    // made them.
    if (m_sortColumn && !m_sortColumn->isEmpty())
        sortByParty(rows);
    return rows;
}

QList<CountryStatModel> ProviderOverviewMap::statsForConstituencies() const
{
    QList<CountryStatModel> rows = convertTreeNodesToStats(m_constituencyNodes);
    // Unlike the area table, the seat table falls back to name order when no party is chosen.
    if (m_sortColumn && !m_sortColumn->isEmpty())
        sortByParty(rows);
    else
        sortByName(rows);
    return rows;
}

QString ProviderOverviewMap::selectionText() const
{
    const QString dot = QStringLiteral(" \u2022 ");
    // A missing selection gives an empty name instead of reading an empty optional.
    auto name = [](const std::optional<GeoFeatureModel> &f) { return f ? f->name() : QString(); };
    switch (m_level) {
    case MapLevel::division:
        return name(m_selectedDivision);
    case MapLevel::district:
        return name(m_selectedDivision) + dot + name(m_selectedDistrict);
    case MapLevel::upazila:
        return name(m_selectedDistrict) + dot + name(m_selectedUpazila);
    default:
        return QStringLiteral("Bangladesh");
    }
}

// Before the tab selection exists, the area map is the one zoomed. The zero rotation also undoes
// any turn the user has given the map.
void ProviderOverviewMap::zoomBy(double step)
{
    MapController &controller =
        m_tabController && m_tabController->index() == 1 ? m_constituencyMapController : m_mapController;
    const auto camera = controller.camera();
    if (!camera)
        return;
    controller.moveAndRotate(camera->center, camera->zoom + step, 0);
}

// Two-word names stay whole however long they are: "Brahmanbaria Sadar" has 18 units and is kept,
// while a normalised "North South East West" with 21 becomes "North South".
QString ProviderOverviewMap::getShortLabel(const QString &name)
{
    const QString normalised = normalizeAreaName(name);
    if (normalised.size() <= 15)
        return normalised;
    const QStringList words = normalised.split(QLatin1Char(' '));
    return words.size() > 2 ? words[0] + QLatin1Char(' ') + words[1] : normalised;
}
