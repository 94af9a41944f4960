#include "provider/provider_overview_map.h"

#include "api/encrypted_data.h"
#include "provider/app_root.h"
#include "provider/provider_splash.h"
#include "service/global_function.h"
#include "service/hive_database.h"
#include "service/loader/map_data_loader.h"
#include "service/loader/map_tree_loader.h"
#include "service/local_function.h"
#include "service/print.h"

#include <exception>
#include <stdexcept>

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
        BoxValue key(BoxValue::keyText(entry.key));
        auto same = std::find_if(out.begin(), out.end(), [&](const BoxValue::Entry &e) { return e.key == key; });
        if (same != out.end())
            same->value = std::move(converted);
        else
            out.push_back({std::move(key), std::move(converted)});
    }
    return BoxValue::textMap(std::move(out));
}

} // namespace

ProviderOverviewMap::ProviderOverviewMap() : m_online(startUpOnline) {}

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

    // Reads, stores and applies one document; every step after a notification checks that
    // no newer run has begun meanwhile.
    auto build = [this, run](const BoxValue &document, bool store) -> LoadOutcome {
        if (run != m_loadRun)
            return {std::nullopt, true};
        try {
            const BoxValue converted = convertToMap(document);
            m_message = QStringLiteral("Building map tree...");
            notifyListeners();
            const nlohmann::json treeJson = converted.toJson();
            MapTreeModel tree = MapTreeModel::fromJson(treeJson);
            // Kept only once the reader has accepted it, so a bad download cannot replace
            // a good offline copy.
            if (store) {
                try {
                    HiveDatabase::set(treeKey, treeJson);
                } catch (const std::exception &e) {
                    Print::throttled(QStringLiteral("Could not keep the overview tree: ") + QString::fromUtf8(e.what()));
                }
            }
            if (run != m_loadRun)
                return {std::nullopt, true};
            m_tree = tree;
            m_constituencyNodes = MapTreeLoader::getAllConstituencies(tree);
            findSelectedNodesAgain();
            m_message = QStringLiteral("Loading map geometry...");
            notifyListeners();
            if (run != m_loadRun)
                return {std::nullopt, true};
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
                return {std::nullopt, true};
            setFailed(run);
            return {text, false};
        }
    };

    if (!m_online || !m_online()) {
        nlohmann::json stored = nlohmann::json::array();
        try {
            stored = HiveDatabase::get(treeKey);
        } catch (const std::exception &e) {
            Print::throttled(QStringLiteral("Could not read the stored overview tree: ") + QString::fromUtf8(e.what()));
        }
        LoadOutcome outcome;
        try {
            outcome = build(BoxValue::fromBoxJson(stored), false);
        } catch (const std::exception &e) {
            setFailed(run);
            outcome = {failureText(e), false};
        }
        if (done)
            done(outcome);
        return;
    }

    getAndDecryptApiDataAsMap(
        context, treePath, this,
        [this, run, build, done](ApiResult<nlohmann::json> result) {
            LoadOutcome outcome;
            if (run != m_loadRun) {
                outcome.superseded = true;
            } else if (!result.ok()) {
                setFailed(run);
                outcome.error = result.error->text();
            } else {
                m_message = QStringLiteral("Converting data...");
                notifyListeners();
                try {
                    outcome = build(BoxValue::fromJson(result.value), true);
                } catch (const std::exception &e) {
                    if (run == m_loadRun)
                        setFailed(run);
                    outcome = {failureText(e), run != m_loadRun};
                }
            }
            if (done)
                done(outcome);
        },
        [this, run](double fraction) {
            if (run == m_loadRun)
                handleLoadProgress(fraction);
        });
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

} // namespace

void ProviderOverviewMap::findSelectedNodesAgain()
{
    // The tables read the node fields of the chosen areas; after a new tree they must show
    // its nodes, not those of the tree before.
    if (m_selectedDivision && m_tree)
        m_selectedDivisionNode = lookupNode(m_tree->divisions(), m_selectedDivision->name());
    if (m_selectedDistrict)
        m_selectedDistrictNode = m_selectedDivisionNode
                                     ? lookupNode(m_selectedDivisionNode->districts(), m_selectedDistrict->name())
                                     : std::nullopt;
    if (m_selectedUpazila)
        m_selectedUpazilaNode =
            m_selectedDistrictNode
                ? lookupNode(MapTreeLoader::getUpazilasFlattened(*m_selectedDistrictNode), m_selectedUpazila->name())
                : std::nullopt;
}
