#include "provider/provider_overview_map.h"

#include "api/encrypted_data.h"
#include "constant/app_info.h"
#include "platform/map/feature_bounds.h"
#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/overview_document.h"
#include "provider/provider_splash.h"
#include "service/global_function.h"
#include "service/hive_database.h"
#include "service/loader/map_data_loader.h"
#include "service/loader/map_tree_loader.h"
#include "service/local_function.h"
#include "service/navigation.h"
#include "service/print.h"
#include "service/tab_controller.h"

#include <QCoreApplication>
#include <QPointer>
#include <QtConcurrent>
#include <algorithm>
#include <cmath>
#include <compare>
#include <exception>
#include <limits>
#include <stdexcept>
#include <unordered_map>

namespace {

bool startUpOnline()
{
    return AppRoot::isRegistered<ProviderSplash>() && AppRoot::read<ProviderSplash>().isInternetAvailable();
}

QString failureText(const std::exception &e)
{
    if (const auto *api = dynamic_cast<const ApiError *>(&e))
        return api->text();
    return QString::fromUtf8(e.what());
}

BoxValue convertAt(const BoxValue &value, int depth)
{
    if (!value.isMap())
        return BoxValue::textMap({});
    if (depth > MapTreeModel::maxDepth)
        throw std::runtime_error("the overview tree is nested deeper than " + std::to_string(MapTreeModel::maxDepth)
                                 + " levels");
    BoxValue::Map out;
    out.reserve(value.entries().size());
    // The keys already placed. A node has a handful, searched in place; a hostile map may
    // hold many thousands, which an index finds in constant time.
    const bool indexed = value.entries().size() > 16;
    std::unordered_map<std::string, std::size_t> index;
    if (indexed)
        index.reserve(value.entries().size());
    auto placeOf = [&](const std::string &key) -> std::optional<std::size_t> {
        if (indexed) {
            const auto [it, isNew] = index.try_emplace(key, out.size());
            return isNew ? std::nullopt : std::optional(it->second);
        }
        for (std::size_t i = 0; i < out.size(); ++i)
            if (out[i].key.text() == key)
                return i;
        return std::nullopt;
    };
    for (const auto &entry : value.entries()) {
        BoxValue converted;
        if (entry.value.isMap()) {
            converted = convertAt(entry.value, depth + 1);
        } else if (entry.value.kind() == BoxValue::Kind::list) {
            BoxValue::List items;
            items.reserve(entry.value.items().size());
            for (const auto &item : entry.value.items())
                items.push_back(item.isMap() ? convertAt(item, depth + 1) : item);
            converted = BoxValue::list(std::move(items));
        } else {
            converted = entry.value;
        }
        std::string key = BoxValue::keyText(entry.key);
        // Two keys with one text form: the later value in the earlier place.
        if (const auto place = placeOf(key))
            out[*place].value = std::move(converted);
        else
            out.push_back({BoxValue(std::move(key)), std::move(converted)});
    }
    return BoxValue::textMap(std::move(out));
}

} // namespace

ProviderOverviewMap::UnionPageFactory &ProviderOverviewMap::unionPageFactory()
{
    static UnionPageFactory factory;
    return factory;
}

void ProviderOverviewMap::setUnionPageFactory(UnionPageFactory factory)
{
    unionPageFactory() = std::move(factory);
}

ProviderOverviewMap::ProviderOverviewMap() : m_online(startUpOnline) {}

ProviderOverviewMap::~ProviderOverviewMap() = default;

BoxValue ProviderOverviewMap::convertToMap(const BoxValue &value)
{
    return convertAt(value, 1);
}

void ProviderOverviewMap::handleLoadProgress(double fraction)
{
    m_progress = fraction * 2.0;
    if (m_progress < 0.99)
        m_message = QStringLiteral("Downloading... ") + toFixedHalfUp(m_progress * 100, 2) + QStringLiteral("%");
    notifyListeners();
}

void ProviderOverviewMap::handleMapEvent()
{
    if (m_mapReady)
        return;
    m_mapReady = true;
    notifyListeners();
}

void ProviderOverviewMap::loadInitialData(QObject *context, LoadDone done)
{
    const quint64 run = ++m_loadRun;
    m_isLoading = true;
    m_hasError = false;
    m_progress = 0.0;
    m_message = QStringLiteral("Loading map data...");
    notifyListeners();

    if (!m_online || !m_online()) {
        BoxValue stored = BoxValue::list({});
        try {
            stored = HiveDatabase::getValue(treeKey);
        } catch (const std::exception &e) {
            Print::throttled(QStringLiteral("Could not read the stored overview tree: ") + QString::fromUtf8(e.what()));
        }
        readStoredOffThread(run, std::move(stored), std::move(done));
        return;
    }

    // The reply is read into the tree on the download's worker; only a tree that was read
    // whole and has something to show comes back here.
    auto read = std::make_shared<std::optional<OverviewDocument>>();
    ApiDataOptions options;
    options.onProgress = [this, run](double fraction) {
        if (run == m_loadRun)
            handleLoadProgress(fraction);
    };
    getAndDecryptApiDataOffThread(
        context, treePath, this, [read](std::string &text) { *read = OverviewDocument::fromReply(text); },
        [this, run, read, done](std::optional<ApiError> error) {
            LoadOutcome outcome;
            if (run != m_loadRun) {
                outcome.superseded = true;
            } else if (error || !*read) {
                // The download has shown its alert; what was stored and shown stays.
                const QString text = error ? error->text() : QStringLiteral("the overview tree was not read");
                Print::throttled(QStringLiteral("Error loading the overview map: ") + text);
                setFailed(run);
                outcome.error = text;
            } else {
                m_message = QStringLiteral("Converting data...");
                notifyListeners();
                outcome = applyDocument(run, std::move(**read), true);
            }
            read->reset();
            if (done)
                done(outcome);
        },
        std::move(options));
}

void ProviderOverviewMap::readStoredOffThread(quint64 run, BoxValue stored, LoadDone done)
{
    QPointer<ProviderOverviewMap> self(this);
    QObject *ui = QCoreApplication::instance();
    auto work = [self, ui, run, stored = std::move(stored), done = std::move(done)]() mutable {
        std::optional<OverviewDocument> document;
        QString error;
        try {
            document = OverviewDocument::fromStored(stored);
        } catch (const ApiError &e) {
            error = e.text();
            Print::throttled(QStringLiteral("The stored overview tree is unreadable: ") + e.detail());
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        stored = BoxValue();
        QMetaObject::invokeMethod(
            ui,
            [self, run, document = std::move(document), error, done = std::move(done)]() mutable {
                if (!self)
                    return;
                LoadOutcome outcome;
                if (run != self->m_loadRun) {
                    outcome.superseded = true;
                } else if (!document) {
                    Print::throttled(QStringLiteral("Error loading the overview map: ") + error);
                    self->setFailed(run);
                    outcome.error = error;
                } else {
                    outcome = self->applyDocument(run, std::move(*document), false);
                }
                if (done)
                    done(outcome);
            },
            Qt::QueuedConnection);
    };
    try {
        (void)QtConcurrent::run(std::move(work));
    } catch (const std::exception &e) {
        setFailed(run);
        if (done)
            done({QString::fromUtf8(e.what()), false});
    }
}

ProviderOverviewMap::LoadOutcome ProviderOverviewMap::applyDocument(quint64 run, OverviewDocument document, bool store)
{
    const LoadOutcome superseded{std::nullopt, true};
    try {
        m_message = QStringLiteral("Building map tree...");
        notifyListeners();
        if (run != m_loadRun)
            return superseded;
        // Kept only now that the reader has accepted it: a bad download never replaces
        // a good offline copy.
        if (store) {
            try {
                HiveDatabase::set(treeKey, document.stored);
            } catch (const std::exception &e) {
                Print::throttled(QStringLiteral("Could not keep the overview tree: ") + QString::fromUtf8(e.what()));
            }
        }
        m_tree = std::move(document.tree);
        m_constituencyNodes = std::move(document.seats);
        m_seatIndex.reset();
        findSelectedNodesAgain();
        m_message = QStringLiteral("Loading map geometry...");
        notifyListeners();
        if (run != m_loadRun)
            return superseded;
        m_divisionFeatures = MapDataLoader::loadDivisions();
        m_districtFeatures = MapDataLoader::loadDistricts();
        m_upazilaFeatures = MapDataLoader::loadUpazilas();
        m_constituencyFeatures = MapDataLoader::loadConstituencies();
        m_isLoading = false;
        m_progress = 1.0;
        m_message.reset();
        notifyListeners();
        return {};
    } catch (const std::exception &e) {
        const QString text = failureText(e);
        Print::throttled(QStringLiteral("Error loading the overview map: ") + text);
        if (run != m_loadRun)
            return superseded;
        setFailed(run);
        return {text, false};
    }
}

bool ProviderOverviewMap::hasUsableTree() const
{
    return m_tree && OverviewDocument::isUsable(*m_tree);
}

void ProviderOverviewMap::setFailed(quint64 run)
{
    if (run != m_loadRun)
        return;
    m_isLoading = false;
    m_hasError = true;
    m_message.reset();
    notifyListeners();
}

namespace {

// First node of `list` whose name equals `name` exactly; then, when that found nothing or a
// node without parties, the first whose normalised name equals the normalised `name`.
// An absent list gives none, a list without a match the empty tree node.
std::optional<MapTreeModel> lookupNode(const std::optional<QList<MapTreeModel>> &list, const QString &name)
{
    if (!list)
        return std::nullopt;
    std::optional<MapTreeModel> found;
    if (!name.isEmpty()) {
        found = MapTreeModel();
        for (const auto &node : *list)
            if (node.name() == name) {
                found = node;
                break;
            }
    }
    if (!found || found->parties().isEmpty()) {
        found = MapTreeModel();
        const QString wanted = normalizeAreaName(name);
        for (const auto &node : *list)
            if (normalizeAreaName(node.name()) == wanted) {
                found = node;
                break;
            }
    }
    return found;
}

QList<MapTreeModel> listed(const MapTreeModel::Children &children)
{
    return children ? *children : QList<MapTreeModel>();
}

// The place of `node` among the nodes of `list` that bear its name: 0 for the first; -1
// when `node` is not in the list.
int occurrenceOf(const QList<MapTreeModel> &list, const MapTreeModel &node)
{
    int seen = 0;
    for (const auto &n : list) {
        if (n.isSameNode(node))
            return seen;
        if (n.name() == node.name())
            ++seen;
    }
    return -1;
}

// The `occurrence`-th node of `list` named exactly `name`.
std::optional<MapTreeModel> nthNamed(const QList<MapTreeModel> &list, const QString &name, int occurrence)
{
    for (const auto &n : list)
        if (n.name() == name && occurrence-- == 0)
            return n;
    return std::nullopt;
}

// A chosen node looked up again in a new tree: the same namesake where it was a later one,
// else by the chosen feature's name.
std::optional<MapTreeModel> nodeAgain(const std::optional<QList<MapTreeModel>> &list,
                                      const std::optional<MapTreeModel> &before, int &occurrence,
                                      const QString &featureName)
{
    if (list && before && occurrence > 0)
        if (auto same = nthNamed(*list, before->name(), occurrence))
            return same;
    occurrence = 0;
    return lookupNode(list, featureName);
}

} // namespace

void ProviderOverviewMap::findSelectedNodesAgain()
{
    // The tables read the node fields of the chosen areas; after a new tree they must show
    // its nodes, not those of the tree before.
    if (m_selectedDivision && m_tree)
        m_selectedDivisionNode = nodeAgain(m_tree->divisions(), m_selectedDivisionNode, m_selectedOccurrence[0],
                                           m_selectedDivision->name());
    if (m_selectedDistrict)
        m_selectedDistrictNode = m_selectedDivisionNode
                                     ? nodeAgain(m_selectedDivisionNode->districts(), m_selectedDistrictNode,
                                                 m_selectedOccurrence[1], m_selectedDistrict->name())
                                     : std::nullopt;
    if (m_selectedUpazila)
        m_selectedUpazilaNode =
            m_selectedDistrictNode
                ? nodeAgain(MapTreeLoader::getUpazilasFlattened(*m_selectedDistrictNode), m_selectedUpazilaNode,
                            m_selectedOccurrence[2], m_selectedUpazila->name())
                : std::nullopt;
}

// ---------------------------------------------------------------- start-up

void ProviderOverviewMap::initiate(QObject *context, LoadDone done)
{
    // A new selection starts on tab 0. The earlier one is kept (owned by this object): an app
    // bar that is being replaced may still hold it.
    m_tabController = new TabController(2, this);
    notifyListeners();
    // The name is read before the load: the maps are made when the load ends, and their
    // first tiles already go out with the whole agent text.
    if (m_packageName.isEmpty()) {
        try {
            m_packageName = AppInfo::package();
        } catch (const std::exception &e) {
            Print::throttled(QStringLiteral("Could not read the package name: ") + QString::fromUtf8(e.what()));
        }
    }
    loadInitialData(context, [this, done](const LoadOutcome &outcome) {
        if (outcome.ok()) {
            // One connection serves every later visit: the flag, once set, stays set.
            if (!m_cameraEventsConnected) {
                m_cameraEventsConnected = true;
                connect(&m_mapController, &MapController::mapEvent, this, [this] { handleMapEvent(); });
                connect(&m_constituencyMapController, &MapController::mapEvent, this, [this] { handleMapEvent(); });
            }
        }
        if (done)
            done(outcome);
    });
}

// ---------------------------------------------------------------- drill-down

namespace {

std::optional<MapTreeModel> nodeNamed(const QList<MapTreeModel> &list, const QString &name, bool normalised)
{
    const QString wanted = normalised ? normalizeAreaName(name) : name;
    for (const auto &node : list)
        if ((normalised ? normalizeAreaName(node.name()) : node.name()) == wanted)
            return node;
    return std::nullopt;
}

template <typename Test>
GeoFeatureModel firstFeature(const QList<GeoFeatureModel> &features, Test test)
{
    for (const auto &f : features)
        if (test(f))
            return f;
    return GeoFeatureModel();
}

bool parentIs(const GeoFeatureModel &feature, const std::optional<GeoFeatureModel> &parent)
{
    return parent && feature.parentName() && *feature.parentName() == parent->name();
}

} // namespace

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
    case MapLevel::union_:
    case MapLevel::constituency:
        break;
    }
    return out;
}

QList<GeoFeatureModel> ProviderOverviewMap::getCurrentLevelFeatures() const
{
    return featuresOfLevel(m_level);
}

void ProviderOverviewMap::handleFeatureSelection(const GeoFeatureModel &feature, QObject *context)
{
    descend(feature, context, nullptr);
}

void ProviderOverviewMap::descend(const GeoFeatureModel &feature, QObject *context, const MapTreeModel *chosen)
{
    // The node of the new level, and which of its namesakes it is.
    auto pick = [&](const std::optional<QList<MapTreeModel>> &list, std::optional<MapTreeModel> &node, int &occurrence) {
        node = chosen ? std::optional<MapTreeModel>(*chosen) : lookupNode(list, feature.name());
        occurrence = node && list ? std::max(0, occurrenceOf(*list, *node)) : 0;
    };
    switch (m_level) {
    case MapLevel::country:
        m_selectedDivision = feature;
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
    m_breadcrumb.append(feature.name());
    notifyListeners();
}

void ProviderOverviewMap::handleAreaCellTap(QObject *context, const QString &name)
{
    if (m_level == MapLevel::upazila) {
        if (!m_selectedDistrictNode)
            return;
        const auto candidates = MapTreeLoader::getUpazilasFlattened(*m_selectedDistrictNode);
        auto found = nodeNamed(candidates, name, false).value_or(MapTreeModel());
        if (found.name().isEmpty())
            found = nodeNamed(candidates, name, true).value_or(MapTreeModel());
        if (!found.name().isEmpty() && unionPageFactory())
            route(context, unionPageFactory()(found, name));
        return;
    }
    const auto candidates = getCurrentLevelFeatures();
    GeoFeatureModel found = firstFeature(candidates, [&](const GeoFeatureModel &f) { return f.name() == name; });
    if (found.name().isEmpty()) {
        const QString wanted = normalizeAreaName(name);
        found = firstFeature(candidates, [&](const GeoFeatureModel &f) { return normalizeAreaName(f.name()) == wanted; });
    }
    if (!found.name().isEmpty())
        handleFeatureSelection(found, context);
}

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
    case MapLevel::district:
    case MapLevel::upazila:
        if (m_selectedDistrictNode)
            nodes = MapTreeLoader::getUpazilasFlattened(*m_selectedDistrictNode);
        break;
    default:
        break;
    }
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
    const auto candidates = getCurrentLevelFeatures();
    GeoFeatureModel found = firstFeature(candidates, [&](const GeoFeatureModel &f) { return f.name() == row.name; });
    if (found.name().isEmpty()) {
        const QString wanted = normalizeAreaName(row.name);
        found = firstFeature(candidates, [&](const GeoFeatureModel &f) { return normalizeAreaName(f.name()) == wanted; });
    }
    if (!found.name().isEmpty())
        descend(found, context, &*node);
}

bool ProviderOverviewMap::isPointInPolygon(const LatLng &point, const GeoFeatureModel::Ring &ring)
{
    // Crossings of a ray due east of the point; an end exactly on the point's latitude is
    // not north, so a rectangle's south and west sides are inside, its north and east
    // sides outside. NaN makes every comparison false.
    const double x = point.longitude;
    const double y = point.latitude;
    const qsizetype n = ring.size();
    bool inside = false;
    for (qsizetype i = 0, j = n - 1; i < n; j = i++) {
        const double xi = ring[i].longitude, yi = ring[i].latitude;
        const double xj = ring[j].longitude, yj = ring[j].latitude;
        if ((yi > y) != (yj > y)) {
            const double cross = (xj - xi) * (y - yi) / (yj - yi) + xi;
            if (x < cross)
                inside = !inside;
        }
    }
    return inside;
}

namespace {

bool sameRings(const QList<GeoFeatureModel> &a, const QList<GeoFeatureModel> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const auto &x = a[i].polygons(), &y = b[i].polygons();
        if (x.size() != y.size() || x.constData() != y.constData())
            return false;
    }
    return true;
}

} // namespace

const GeoFeatureModel *ProviderOverviewMap::firstHit(HitIndex &index, const QList<GeoFeatureModel> &features,
                                                     const LatLng &point) const
{
    if (!sameRings(index.features, features)) {
        index.features = features;
        index.boxes = FeatureBoxes(features);
    }
    const int hit = index.boxes.firstContaining(index.features, point, &ProviderOverviewMap::isPointInPolygon);
    return hit < 0 ? nullptr : &index.features[hit];
}

void ProviderOverviewMap::handleMapTap(const LatLng &point, QObject *context)
{
    if (const auto *hit = firstHit(m_levelHits, getCurrentLevelFeatures(), point))
        handleFeatureSelection(GeoFeatureModel(*hit), context);
}

void ProviderOverviewMap::handleMapHover(const LatLng &point)
{
    const bool hovering = firstHit(m_levelHits, getCurrentLevelFeatures(), point) != nullptr;
    if (hovering == m_isHovering)
        return;
    m_isHovering = hovering;
    notifyListeners();
}

namespace {

QString upperInitial(const Party &party)
{
    return party.initial().toUpper();
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

const QColor noDataColor = QColor::fromRgba(0x4D9E9E9Eu);
const QColor borderBlue = QColor::fromRgba(0xFF1565C0u);

} // namespace

std::optional<QString> ProviderOverviewMap::getDominantParty(const QString &areaName) const
{
    QList<GeoFeatureModel> features;
    std::optional<QList<MapTreeModel>> nodes;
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
    const GeoFeatureModel feature = firstFeature(features, test);
    std::optional<MapTreeModel> node;
    if (!feature.name().isEmpty() && nodes)
        node = nodeNamed(*nodes, feature.name(), false).value_or(MapTreeModel());
    if (!node || node->parties().isEmpty()) {
        if (nodes)
            node = nodeNamed(*nodes, areaName, true).value_or(MapTreeModel());
    }
    if (!node || node->parties().isEmpty())
        return std::nullopt;
    return upperInitial(*MapTreeLoader::getDominantParty(*node));
}

QColor ProviderOverviewMap::getPolygonColor(const GeoFeatureModel &feature) const
{
    const auto party = getDominantParty(feature.name());
    return party ? withAlpha(getPartyColor(*party), 0.7) : noDataColor;
}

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

    QList<MapPolygon> polygons;
    for (const auto &f : features) {
        const QColor fill = getPolygonColor(f);
        for (const auto &ring : f.polygons())
            polygons.append(MapPolygon{ring, fill, borderBlue, 1.5});
    }

    if (m_level == MapLevel::country) {
        m_lastFitKey.clear();
    } else if (!features.isEmpty()) {
        QString key = mapLevelText(m_level);
        for (const auto *s : {&m_selectedDivision, &m_selectedDistrict, &m_selectedUpazila})
            key += QLatin1Char('\n') + (*s ? (*s)->name() : QString());
        if (key != m_lastFitKey) {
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
    m_breadcrumb.removeLast();
    if (m_level == MapLevel::country) {
        queueDefaultCamera();
    } else {
        const auto features = getCurrentLevelFeatures();
        if (!features.isEmpty())
            queueFit(features);
    }
    notifyListeners();
}

void ProviderOverviewMap::navigateToBreadcrumb(int index)
{
    if (index < 0 || index >= m_breadcrumb.size())
        return;
    m_breadcrumb = m_breadcrumb.mid(0, index + 1);
    static const MapLevel levels[] = {MapLevel::country, MapLevel::division, MapLevel::district, MapLevel::upazila};
    m_level = levels[std::min(index, 3)];
    if (index <= 0)
        m_selectedDivision.reset();
    if (index <= 1)
        m_selectedDistrict.reset();
    if (index <= 2)
        m_selectedUpazila.reset();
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

void ProviderOverviewMap::resetMap()
{
    m_level = MapLevel::country;
    m_selectedDivision.reset();
    m_selectedDistrict.reset();
    m_selectedUpazila.reset();
    m_breadcrumb = QStringList{QStringLiteral("Country")};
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
    if (const auto *hit = firstHit(m_seatHits, m_constituencyFeatures, point)) {
        m_selectedConstituency = *hit;
        notifyListeners();
    } else if (m_selectedConstituency) {
        m_selectedConstituency.reset();
        notifyListeners();
    }
}

void ProviderOverviewMap::handleConstituencyMapHover(const LatLng &point)
{
    const bool hovering = firstHit(m_seatHits, m_constituencyFeatures, point) != nullptr;
    if (hovering == m_isHovering)
        return;
    m_isHovering = hovering;
    notifyListeners();
}

std::optional<MapTreeModel> ProviderOverviewMap::findConstituencyNode(const QString &name) const
{
    if (m_constituencyNodes.isEmpty())
        return std::nullopt;
    if (!m_seatIndex) {
        SeatIndex index;
        for (qsizetype i = 0; i < m_constituencyNodes.size(); ++i) {
            const QString &n = m_constituencyNodes[i].name();
            index.byName.insert(n.toLower(), std::min(i, index.byName.value(n.toLower(), i)));
            const QString normalised = normalizeAreaName(n).toLower();
            index.byNormalisedName.insert(normalised, std::min(i, index.byNormalisedName.value(normalised, i)));
        }
        m_seatIndex = std::move(index);
    }
    // Lower-cased exact name first; when that finds nothing or a node without parties, the
    // lower-cased normalised name. The first node of the list wins in both.
    const qsizetype exact = m_seatIndex->byName.value(name.toLower(), -1);
    if (exact >= 0 && !m_constituencyNodes[exact].parties().isEmpty())
        return m_constituencyNodes[exact];
    const qsizetype normalised = m_seatIndex->byNormalisedName.value(normalizeAreaName(name).toLower(), -1);
    return normalised >= 0 ? m_constituencyNodes[normalised] : MapTreeModel();
}

std::optional<QString> ProviderOverviewMap::getConstituencyDominantParty(const QString &name) const
{
    const auto node = findConstituencyNode(name);
    if (!node || node->parties().isEmpty())
        return std::nullopt;
    return upperInitial(*MapTreeLoader::getDominantParty(*node));
}

QColor ProviderOverviewMap::getConstituencyPolygonColor(const GeoFeatureModel &feature) const
{
    if (m_selectedConstituency && m_selectedConstituency->name() == feature.name())
        return QColor::fromRgba(0xE6FF9800u);
    const auto party = getConstituencyDominantParty(feature.name());
    return party ? withAlpha(getPartyColor(*party), 0.7) : noDataColor;
}

QList<MapPolygon> ProviderOverviewMap::polygonsForConstituencies() const
{
    QList<MapPolygon> polygons;
    for (const auto &f : m_constituencyFeatures) {
        const QColor fill = getConstituencyPolygonColor(f);
        for (const auto &ring : f.polygons())
            polygons.append(MapPolygon{ring, fill, borderBlue, 1.5});
    }
    return polygons;
}

namespace {

// A total order of shares: NaN above every number, -0.0 below 0.0.
std::strong_ordering shareOrder(double a, double b)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return std::strong_order(std::isnan(a) ? nan : a, std::isnan(b) ? nan : b);
}

QList<PartyStatModel> topThree(const QList<Party> &parties)
{
    QList<PartyStatModel> rows;
    for (const auto &p : parties)
        rows.append(PartyStatModel::fromParty(p));
    std::stable_sort(rows.begin(), rows.end(), [](const PartyStatModel &a, const PartyStatModel &b) {
        return shareOrder(b.percentage, a.percentage) < 0;
    });
    if (rows.size() > 3)
        rows.resize(3);
    return rows;
}

} // namespace

QList<PartyStatModel> ProviderOverviewMap::getTop3PartiesForCountry() const
{
    return m_tree ? topThree(m_tree->parties()) : QList<PartyStatModel>();
}

QList<PartyStatModel> ProviderOverviewMap::getTop3PartiesForConstituency(const QString &name) const
{
    const auto node = findConstituencyNode(name);
    return node ? topThree(node->parties()) : QList<PartyStatModel>();
}

// ---------------------------------------------------------------- statistics

QList<CountryStatModel> ProviderOverviewMap::convertTreeNodesToStats(const QList<MapTreeModel> &nodes)
{
    QList<CountryStatModel> rows;
    rows.reserve(nodes.size());
    for (const auto &node : nodes) {
        CountryStatModel row{node.name(), {}};
        for (const auto &p : node.parties())
            row.parties.append(PartyStatModel::fromParty(p));
        rows.append(std::move(row));
    }
    return rows;
}

double ProviderOverviewMap::getPartyPercentage(const CountryStatModel &row, const QString &initial)
{
    for (const auto &p : row.parties)
        if (p.name == initial)
            return p.percentage;
    return 0;
}

void ProviderOverviewMap::toggleSort(const QString &initial)
{
    if (m_sortColumn && *m_sortColumn == initial) {
        m_sortAscending = !m_sortAscending;
    } else {
        m_sortColumn = initial;
        m_sortAscending = false;
    }
    notifyListeners();
}

void ProviderOverviewMap::sortByName(QList<CountryStatModel> &rows)
{
    // QString compares UTF-16 code units: no locale, no case folding.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const CountryStatModel &a, const CountryStatModel &b) { return a.name < b.name; });
}

void ProviderOverviewMap::sortByParty(QList<CountryStatModel> &rows) const
{
    const QString column = m_sortColumn.value_or(QString()).toLower();
    auto key = [&](const CountryStatModel &row) {
        for (const auto &p : row.parties)
            if (p.name.toLower() == column)
                return p.percentage;
        return 0.0;
    };
    const bool ascending = m_sortAscending;
    std::stable_sort(rows.begin(), rows.end(), [&](const CountryStatModel &a, const CountryStatModel &b) {
        return ascending ? shareOrder(key(a), key(b)) < 0 : shareOrder(key(b), key(a)) < 0;
    });
}

namespace {

// The upazila nodes of a district with the name of the seat each stands under.
QList<std::pair<MapTreeModel, QString>> upazilasWithSeats(const MapTreeModel &district)
{
    QList<std::pair<MapTreeModel, QString>> out;
    for (const auto &seat : listed(district.constituencies()))
        for (const auto &upazila : listed(seat.upazillas()))
            out.append({upazila, seat.name()});
    return out;
}

// Rows of `nodes` that know which namesake they show; where a name repeats, the seat
// (when known) tells the rows apart.
QList<CountryStatModel> rowsOf(const QList<MapTreeModel> &nodes, const QStringList &seats = {})
{
    QList<CountryStatModel> rows = ProviderOverviewMap::convertTreeNodesToStats(nodes);
    QHash<QString, int> seen;
    for (qsizetype i = 0; i < rows.size(); ++i)
        rows[i].occurrence = seen[rows[i].name]++;
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (seen.value(rows[i].name) > 1)
            rows[i].distinction = seats.value(i);
    return rows;
}

} // namespace

QList<CountryStatModel> ProviderOverviewMap::statsForCurrentLevel() const
{
    QList<CountryStatModel> rows;
    switch (m_level) {
    case MapLevel::country:
        if (m_tree)
            rows = rowsOf(listed(m_tree->divisions()));
        break;
    case MapLevel::division:
        if (m_selectedDivisionNode)
            rows = rowsOf(listed(m_selectedDivisionNode->districts()));
        break;
    case MapLevel::district:
        if (m_selectedDistrictNode) {
            QList<MapTreeModel> nodes;
            QStringList seats;
            for (const auto &[node, seat] : upazilasWithSeats(*m_selectedDistrictNode)) {
                nodes.append(node);
                seats.append(seat);
            }
            rows = rowsOf(nodes, seats);
        }
        break;
    case MapLevel::upazila:
        if (m_selectedUpazilaNode) {
            rows = convertTreeNodesToStats({*m_selectedUpazilaNode});
            // The one row is the chosen namesake of its district's list.
            if (m_selectedDistrictNode) {
                const auto all = upazilasWithSeats(*m_selectedDistrictNode);
                QList<MapTreeModel> nodes;
                for (const auto &entry : all)
                    nodes.append(entry.first);
                rows[0].occurrence = occurrenceOf(nodes, *m_selectedUpazilaNode);
                int namesakes = 0;
                for (const auto &node : nodes)
                    namesakes += node.name() == m_selectedUpazilaNode->name();
                for (const auto &[node, seat] : all)
                    if (namesakes > 1 && node.isSameNode(*m_selectedUpazilaNode))
                        rows[0].distinction = seat;
            }
        }
        break;
    default:
        break;
    }
    if (m_sortColumn && !m_sortColumn->isEmpty())
        sortByParty(rows);
    return rows;
}

QList<CountryStatModel> ProviderOverviewMap::statsForConstituencies() const
{
    QList<CountryStatModel> rows = convertTreeNodesToStats(m_constituencyNodes);
    if (m_sortColumn && !m_sortColumn->isEmpty())
        sortByParty(rows);
    else
        sortByName(rows);
    return rows;
}

QList<CountryStatModel> ProviderOverviewMap::unionStats(const MapTreeModel &upazila)
{
    if (!upazila.unions() || upazila.unions()->isEmpty())
        return {};
    QList<CountryStatModel> rows = convertTreeNodesToStats(*upazila.unions());
    sortByName(rows);
    return rows;
}

QString ProviderOverviewMap::selectionText() const
{
    const QString dot = QStringLiteral(" \u2022 ");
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

void ProviderOverviewMap::zoomBy(double step)
{
    MapController &controller =
        m_tabController && m_tabController->index() == 1 ? m_constituencyMapController : m_mapController;
    const auto camera = controller.camera();
    if (!camera)
        return;
    controller.moveAndRotate(camera->center, camera->zoom + step, 0);
}

std::optional<LatLng> ProviderOverviewMap::calculateCentroid(const GeoFeatureModel &feature)
{
    if (feature.polygons().isEmpty() || feature.polygons().first().isEmpty())
        return std::nullopt;
    const auto &ring = feature.polygons().first();
    double latitude = 0, longitude = 0;
    for (const auto &p : ring) {
        latitude += p.latitude;
        longitude += p.longitude;
    }
    return LatLng{latitude / double(ring.size()), longitude / double(ring.size())};
}

QString ProviderOverviewMap::getShortLabel(const QString &name)
{
    const QString normalised = normalizeAreaName(name);
    if (normalised.size() <= 15)
        return normalised;
    const QStringList words = normalised.split(QLatin1Char(' '));
    return words.size() > 2 ? words[0] + QLatin1Char(' ') + words[1] : normalised;
}
