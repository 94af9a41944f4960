// The area chooser's loads (see the class comment): the download or the stored tree, a
// failure shown as offline, and the one reload that waits for the service to answer.
#include "provider/voter_list_parent_state.h"

#include "api/service_watch.h"
#include "model/json_read.h"
#include "platform/clock.h"
#include "provider/provider_splash.h"
#include "service/alert_message.h"
#include "service/hive_database.h"
#include "service/local_save.h"
#include "service/navigation.h"
#include "service/print.h"

using nlohmann::json;

void VoterListParentState::checkExistingLookUpDataAndLoad(bool online)
{
    // The stored time of the last download could make the first load a forced one, but
    // forcing changes nothing while online (the tree is downloaded anyway), and offline it
    // would only attempt a download that cannot succeed and keep the loading view over a
    // perfectly good stored tree. So the first load is never forced.
    const std::optional<QString> downloaded = LocalSave::get(downloadedTimeKey);
    if (downloaded)
        Print::debug(QStringLiteral("Lookup tree last downloaded at ") + *downloaded);
    loadLookUpData(online, false);
}

namespace {

// Nothing kept under the key: no value at all, or an empty list.
bool isEmptyTree(const json &stored)
{
    return stored.is_null() || (stored.is_array() && stored.empty());
}

} // namespace

bool VoterListParentState::needsDownload(bool storedEmpty, bool overrideLocalData, bool online)
{
    return storedEmpty || overrideLocalData || online;
}

void VoterListParentState::loadLookUpData(bool online, bool overrideLocalData)
{
    const int generation = ++m_generation;
    m_progress = 0;
    // A forced load keeps the chooser on screen; with no tree on screen (a failed first
    // load) there is nothing to keep, and the tab shows the load instead of the failure.
    if (!overrideLocalData || m_loadFailed)
        m_isLoading = true;
    m_loadFailed = false;
    Q_EMIT changed();

    const json stored = HiveDatabase::get(lookupBoxKey);
    const bool storedEmpty = isEmptyTree(stored);
    if (!needsDownload(storedEmpty, overrideLocalData, online)) {
        std::optional<std::vector<Lookup>> tree = readTree(stored);
        if (!tree) {
            m_isLoading = false;
            m_loadFailed = m_lookupData.empty();
            Q_EMIT changed();
            Q_EMIT loadFinished(false);
            return;
        }
        applyTree(std::move(*tree));
        Q_EMIT loadFinished(true);
        return;
    }

    auto onProgress = [this, generation](double p) {
        if (generation != m_generation)
            return;
        m_progress = p;
        Q_EMIT progressChanged();
    };
    auto done = [this, generation](ApiResult<json> result) {
        if (generation != m_generation) {
            Print::debug(QStringLiteral("A newer lookup load has started; this download is dropped"));
            Q_EMIT loadFinished(false);
            return;
        }
        const quint64 failedAt = ServiceWatch::instance().backCount();
        if (!result.ok()) {
            // The download has shown its alert; the box and the time stay.
            Print::throttled(QStringLiteral("Error loading the lookup tree: ") + result.error->text());
            afterFailedLoad(failedAt);
            return;
        }
        // Read before storing: a tree that cannot be read must not replace a good one.
        std::optional<std::vector<Lookup>> tree = readTree(result.value);
        if (!tree) {
            afterFailedLoad(failedAt);
            return;
        }
        if (tree->empty()) {
            // A tree without divisions never replaces one that has some: the service lost
            // its areas, the country did not.
            const json kept = HiveDatabase::get(lookupBoxKey);
            if (kept.is_array() && !kept.empty()) {
                Print::throttled(QStringLiteral("The service sent an empty lookup tree; the stored one is kept"));
                if (m_context && isDisplayed(m_context.data()))
                    SnackBarMessage::error(m_context.data(), emptyTreeKeptText, true);
                std::optional<std::vector<Lookup>> stored = readTree(kept);
                if (!stored) {
                    afterFailedLoad(failedAt);
                    return;
                }
                applyTree(std::move(*stored));
                Q_EMIT loadFinished(true);
                return;
            }
        }
        try {
            HiveDatabase::set(lookupBoxKey, std::move(result.value));
            LocalSave::set(downloadedTimeKey, LocalSave::dateTimeText(Clock::now()));
        } catch (const std::exception &e) {
            // The box refused the tree (nested beyond what it can read back): this run
            // uses it, the offline copy stays as it was.
            Print::throttled(QStringLiteral("The lookup tree was not stored: ") + QString::fromUtf8(e.what()));
        }
        applyTree(std::move(*tree));
        Q_EMIT loadFinished(true);
    };
    // The reload waiting for the service is this download now; should it fail, it waits again.
    ServiceWatch::cancelRetry(this);
    m_downloader(m_context.data(), this, std::move(done), std::move(onProgress));
}

std::optional<std::vector<Lookup>> VoterListParentState::readTree(const json &tree)
{
    try {
        return readStoredLookupTree(tree);
    } catch (const JsonError &e) {
        const QString reason = QString::fromUtf8(e.what());
        Print::throttled(QStringLiteral("Lookup tree refused: ") + reason);
        if (m_context && isDisplayed(m_context.data()))
            AlertMessage::error(m_context.data(), unreadableTreeText + reason);
        return std::nullopt;
    }
}

void VoterListParentState::applyTree(std::vector<Lookup> tree)
{
    m_lookupData = std::move(tree);
    m_isLoading = false;
    m_loadFailed = false;
    m_progress = 1;
    ServiceWatch::cancelRetry(this);
    Q_EMIT changed();
}

void VoterListParentState::afterFailedLoad(quint64 failedAt)
{
    if (m_isLoading) {
        // Nothing on screen yet: the tree kept from an earlier download is as good as on
        // the offline road (a tree of the box that cannot be read has raised its message).
        const json stored = HiveDatabase::get(lookupBoxKey);
        std::optional<std::vector<Lookup>> tree;
        if (!isEmptyTree(stored))
            tree = readTree(stored);
        if (tree) {
            Print::debug(QStringLiteral("The lookup download failed; the stored tree is shown"));
            applyTree(std::move(*tree));
        } else {
            m_isLoading = false;
            m_loadFailed = m_lookupData.empty();
            Q_EMIT changed();
        }
    }
    // Otherwise a forced load failed with the chooser on screen: it stays as it is.
    // Either way what the service holds is still to come (after the stored tree was taken,
    // which drops a waiting reload).
    retryWhenServiceBack(failedAt);
    Q_EMIT loadFinished(false);
}

void VoterListParentState::retryWhenServiceBack(quint64 failedAt)
{
    ServiceWatch::retryWhenBack(
        this,
        [this] {
            const bool online = m_online ? m_online() : ProviderSplash::internetAvailable();
            Print::throttled(QStringLiteral("The service answers again: the lookup tree loads again"));
            // With a tree on screen the chooser stays while the new one comes.
            loadLookUpData(online, !m_lookupData.empty());
        },
        failedAt);
}
