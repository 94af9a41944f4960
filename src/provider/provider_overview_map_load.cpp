// The overview state's start-up and its load runs (see the class comment): the download
// or the stored copy, read off the UI thread, then taken in whole or not at all.
#include "provider/provider_overview_map.h"

#include "api/encrypted_data.h"
#include "api/service_watch.h"
#include "constant/app_info.h"
#include "provider/app_root.h"
#include "provider/overview_document.h"
#include "provider/provider_splash.h"
#include "service/global_function.h"
#include "service/hive_database.h"
#include "service/loader/map_data_loader.h"
#include "service/loader/map_tree_loader.h"
#include "service/print.h"
#include "service/tab_controller.h"

#include <QPointer>
#include <exception>
#include <memory>

using overview_nodes::nodeAgain;

namespace {

QString failureText(const std::exception &e)
{
    if (const auto *api = dynamic_cast<const ApiError *>(&e))
        return api->text();
    return QString::fromUtf8(e.what());
}

} // namespace

ProviderOverviewMap::ProviderOverviewMap() : m_online(&ProviderSplash::internetAvailable) {}

ProviderOverviewMap::~ProviderOverviewMap() = default;

BoxValue ProviderOverviewMap::convertToMap(const BoxValue &value)
{
    return OverviewDocument::convertToMap(value);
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
    // The labels are laid out at the size the area camera's zoom calls for when the map is
    // built. A camera move alone builds nothing, so a move into another size (the fit
    // that follows a jump back up the breadcrumb, a zoom) must notify: otherwise the
    // labels keep the size of the camera before the move until something else does.
    const bool wasReady = m_mapReady;
    m_mapReady = true;
    const double size = getLabelFontSize();
    if (wasReady && size == m_labelFontSize)
        return;
    m_labelFontSize = size;
    notifyListeners();
}

void ProviderOverviewMap::loadInitialData(QObject *context, LoadDone done)
{
    const quint64 run = ++m_loadRun;
    // This load is the one that waits for the service, should it fail.
    ServiceWatch::cancelRetry(this);
    m_isLoading = true;
    m_hasError = false;
    m_progress = 0.0;
    m_message = QStringLiteral("Loading map data...");
    notifyListeners();

    if (!m_online || !m_online()) {
        readStoredOffThread(run, storedTree(), std::nullopt, std::move(done));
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
    // A reply the reader would refuse for its size is not inflated beyond that size.
    options.bound = {OverviewDocument::maxTextBytes, OverviewDocument::tooLargeText};
    getAndDecryptApiDataOffThread(
        context, treePath, this,
        [read](std::string &text) { *read = OverviewDocument::fromReply(text, treeKey); },
        [this, run, read, done](std::optional<ApiError> error) {
            LoadOutcome outcome;
            if (run != m_loadRun) {
                outcome.superseded = true;
            } else if (error || !*read) {
                // Noted now: the service may be seen back while the stored copy is read,
                // and the reload must not wait for a later return that may never come.
                const quint64 failedAt = ServiceWatch::instance().backCount();
                // The download has shown its alert; what was stored and shown stays.
                const QString text = error ? error->text() : QStringLiteral("the overview tree was not read");
                Print::throttled(QStringLiteral("Error loading the overview map: ") + text);
                if (!hasUsableTree()) {
                    // Nothing to keep on screen yet (a first visit, a start without the
                    // service): the stored copy is shown, as without a network, under the
                    // note that it is not new. The run still ends as failed.
                    read->reset();
                    readStoredOffThread(run, storedTree(), DownloadFailure{text, failedAt}, done);
                    return;
                }
                setFailed(run);
                outcome.error = text;
                outcome.failedAt = failedAt;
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

BoxValue ProviderOverviewMap::storedTree()
{
    try {
        return HiveDatabase::getValue(treeKey);
    } catch (const std::exception &e) {
        Print::throttled(QStringLiteral("Could not read the stored overview tree: ") + QString::fromUtf8(e.what()));
    }
    return BoxValue::list({});
}

void ProviderOverviewMap::readStoredOffThread(quint64 run, BoxValue stored, std::optional<DownloadFailure> failure,
                                              LoadDone done)
{
    try {
        OverviewDocument::readStoredOffThread(
            std::move(stored), this,
            [this, run, failure, done](std::optional<OverviewDocument> document, const QString &error) {
                LoadOutcome outcome;
                if (run != m_loadRun) {
                    outcome.superseded = true;
                } else if (failure) {
                    // The download failed: the stored tree is shown only when it has
                    // something to show, and the run ends as failed either way.
                    if (!document)
                        Print::throttled(QStringLiteral("The stored overview tree was not shown: ") + error);
                    else if (!OverviewDocument::isUsable(document->tree))
                        Print::throttled(QStringLiteral("No stored overview tree to show"));
                    else if (applyDocument(run, std::move(*document), false).superseded)
                        outcome.superseded = true;
                    if (!outcome.superseded) {
                        setFailed(run);
                        outcome.error = failure->text;
                        outcome.failedAt = failure->failedAt;
                    }
                } else if (!document) {
                    Print::throttled(QStringLiteral("Error loading the overview map: ") + error);
                    setFailed(run);
                    outcome.error = error;
                } else {
                    outcome = applyDocument(run, std::move(*document), false);
                }
                if (done)
                    done(outcome);
            });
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
        // a good offline copy. The frame was made on the reader's worker; only its bytes
        // are appended here.
        if (store && document.stored) {
            try {
                HiveDatabase::set(std::move(*document.stored));
            } catch (const std::exception &e) {
                Print::throttled(QStringLiteral("Could not keep the overview tree: ") + QString::fromUtf8(e.what()));
            }
        }
        document.stored.reset();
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
        levelChanged();
        m_isLoading = false;
        m_progress = 1.0;
        m_message.reset();
        Print::throttled(QStringLiteral("Overview map shown: %1 divisions, %2 seats (%3)")
                             .arg(m_tree->divisions() ? m_tree->divisions()->size() : 0)
                             .arg(m_constituencyNodes.size())
                             .arg(store ? QStringLiteral("from the service") : QStringLiteral("stored copy")));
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
    load(context, std::move(done));
}

void ProviderOverviewMap::load(QObject *context, LoadDone done)
{
    const QPointer<QObject> screen(context);
    loadInitialData(context, [this, screen, done](const LoadOutcome &outcome) {
        // A stored tree shown after a failed download is a map on screen like any other.
        if (outcome.ok() || (!outcome.superseded && hasUsableTree())) {
            // One connection serves every later visit: the flag, once set, stays set.
            if (!m_cameraEventsConnected) {
                m_cameraEventsConnected = true;
                connect(&m_mapController, &MapController::mapEvent, this, [this] { handleMapEvent(); });
                connect(&m_constituencyMapController, &MapController::mapEvent, this, [this] { handleMapEvent(); });
            }
        }
        if (outcome.ok())
            ServiceWatch::cancelRetry(this);
        else if (!outcome.superseded && screen)
            reloadWhenServiceBack(screen, outcome.failedAt);
        if (done)
            done(outcome);
    });
}

void ProviderOverviewMap::reloadWhenServiceBack(QObject *screen, std::optional<quint64> failedAt)
{
    // It loads for the screen that failed last (a later failure replaces the waiting
    // reload), not at all once that screen has gone: the next visit loads anyway.
    const QPointer<QObject> guard(screen);
    ServiceWatch::retryWhenBack(
        this,
        [this, guard] {
            if (!guard)
                return;
            Print::throttled(QStringLiteral("The service answers again: the overview map loads again"));
            load(guard.data(), {});
        },
        failedAt);
}
