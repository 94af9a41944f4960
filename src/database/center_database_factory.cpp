/*
 * Opens, shares and closes one database object per centre key. A key moves from absent to pending
 * to open, and both lists are touched only under m_mutex. The slow work, opening and closing
 * files, runs outside that lock, so one centre does not hold up requests for another. Waiting
 * requests receive their result through a shared future.
 */
#include "database/center_database_factory.h"

#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {

// Linear search that serves both the open and the pending list, const or not. The caller must hold
// m_mutex for as long as it uses the iterator.
template <typename List>
auto findKey(List &list, const QString &key)
{
    return std::find_if(list.begin(), list.end(), [&](const auto &entry) { return entry.first == key; });
}

} // namespace

CenterDatabaseFactory &CenterDatabaseFactory::instance()
{
    static CenterDatabaseFactory factory;
    return factory;
}

CenterDatabaseFactory::~CenterDatabaseFactory() = default;

bool CenterDatabaseFactory::isValidKey(const QString &key)
{
    if (key.isEmpty())
        return false;
    for (QChar c : key) {
        // The key becomes part of a file name: no folder step, no drive or stream
        // separator, nothing invisible.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':'))
            return false;
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QString CenterDatabaseFactory::_dbFileNameFor(const QString &key)
{
    return QLatin1String("center_") + key + QLatin1String(".sqlite");
}

QString CenterDatabaseFactory::_appDocDir()
{
    const QString dir = Paths::documents();
    if (dir.isEmpty())
        throw std::runtime_error("the documents folder is not available");
    return dir;
}

// The key is checked before the folder, so a refused key gives CenterKeyError even when the
// documents folder is unavailable too.
QString CenterDatabaseFactory::_dbFile(const QString &key)
{
    if (!isValidKey(key))
        throw CenterKeyError("a centre key must be a plain name without \"/\", \"\\\", \":\" or control characters");
    return QDir(_appDocDir()).filePath(_dbFileNameFor(key));
}

std::shared_ptr<VoterDatabase> CenterDatabaseFactory::openDatabaseForCenter(const QString &key)
{
    std::unique_lock lock(m_mutex);
    if (auto open = findKey(_openDatabases, key); open != _openDatabases.end())
        return open->second;

    if (auto pending = findKey(_pendingOpens, key); pending != _pendingOpens.end()) {
        // This copy keeps the record alive after the opening thread has erased its list entry.
        std::shared_ptr<PendingOpen> opening = pending->second;
        // Waiting here would block the thread on a result that only it can deliver, for example
        // when the opening hook asks for its own key.
        if (opening->openingThread == std::this_thread::get_id())
            throw std::logic_error("a centre database was requested again while it is being opened");
        ++opening->waiting;
        // Must be released before the wait, because the opening thread needs the lock to finish.
        lock.unlock();
        return opening->result.get(); // the same object, or the same failure rethrown
    }

    std::promise<std::shared_ptr<VoterDatabase>> promise;
    auto opening = std::make_shared<PendingOpen>();
    opening->result = promise.get_future().share();
    opening->openingThread = std::this_thread::get_id();
    // Registered before the lock is released, so a second request for the key finds this entry
    // instead of opening the file again.
    _pendingOpens.emplace_back(key, opening);
    lock.unlock();

    std::shared_ptr<VoterDatabase> database;
    std::exception_ptr failure;
    try {
        database = _openInternal(key);
    } catch (...) {
        // Held back so that the pending entry is removed on failure as well; otherwise later
        // requests would keep meeting the failed opening.
        failure = std::current_exception();
    }

    // The key leaves the pending list and enters the open list under one hold of the lock. With a
    // gap between the two, another request could find it in neither and open a second object.
    lock.lock();
    if (auto pending = findKey(_pendingOpens, key); pending != _pendingOpens.end() && pending->second == opening)
        _pendingOpens.erase(pending);
    if (failure) {
        lock.unlock();
        // Delivered after the entry is gone, so a waiter that retries on this failure starts a new
        // opening.
        promise.set_exception(failure);
        std::rethrow_exception(failure);
    }
    _openDatabases.emplace_back(key, database);
    lock.unlock();
    promise.set_value(database);
    return database;
}

// Runs without m_mutex held. An exception from the path, the constructor or the hook makes the
// opening fail, while one from the probe statements is swallowed.
std::shared_ptr<VoterDatabase> CenterDatabaseFactory::_openInternal(const QString &key)
{
    const QString path = _dbFile(key);
    QDir().mkpath(QFileInfo(path).absolutePath()); // a failure shows at the first statement

    auto database = std::make_shared<VoterDatabase>(path);

    // Copied under the lock but called outside it, since m_mutex is not recursive and the hook may
    // call back into the factory.
    std::function<void(const QString &)> hook;
    {
        std::lock_guard lock(m_mutex);
        hook = m_openingHook;
    }
    if (hook)
        hook(key);

    // The first statement opens the file and brings its schema to version 2 before
    // anyone else sees the database. A failure here is not the opening's: the
    // database's own statements will report it.
    try {
        database->customStatement(QStringLiteral("CREATE TABLE IF NOT EXISTS __probe(id INTEGER)"));
        database->customStatement(QStringLiteral("DROP TABLE IF EXISTS __probe"));
    } catch (...) {
    }
    return database;
}

std::shared_ptr<VoterDatabase> CenterDatabaseFactory::getOpenDatabaseForCenter(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    auto open = findKey(_openDatabases, key);
    return open == _openDatabases.end() ? nullptr : open->second;
}

bool CenterDatabaseFactory::databaseFileExists(const QString &key) const
{
    if (!isValidKey(key))
        return false;
    // A missing documents folder makes _dbFile throw, which counts here as no file.
    try {
        return QFileInfo(_dbFile(key)).isFile();
    } catch (...) {
        return false;
    }
}

// A key that is still being opened is not in the open list yet, so this call does nothing and the
// opening goes on to complete.
void CenterDatabaseFactory::closeDatabaseForCenter(const QString &key) noexcept
{
    std::shared_ptr<VoterDatabase> database;
    {
        std::lock_guard lock(m_mutex);
        auto open = findKey(_openDatabases, key);
        if (open == _openDatabases.end())
            return;
        // Taken out of the list before closing, so the next request for the key makes a new object
        // rather than receiving the closed one.
        database = std::move(open->second);
        _openDatabases.erase(open);
    }
    database->close(); // waits for a statement or transaction in progress on another thread
}

void CenterDatabaseFactory::closeAll() noexcept
{
    // The databases open now, in opening order; one opened meanwhile stays open.
    std::vector<std::pair<QString, std::shared_ptr<VoterDatabase>>> snapshot;
    {
        std::lock_guard lock(m_mutex);
        snapshot = _openDatabases;
    }
    for (auto &[key, database] : snapshot) {
        {
            std::lock_guard lock(m_mutex);
            auto open = findKey(_openDatabases, key);
            // The key may have been closed and reopened since the snapshot; comparing the objects
            // keeps the newer database in the list.
            if (open != _openDatabases.end() && open->second == database)
                _openDatabases.erase(open);
        }
        database->close();
    }
}

std::vector<QString> CenterDatabaseFactory::openKeys() const
{
    std::lock_guard lock(m_mutex);
    std::vector<QString> keys;
    keys.reserve(_openDatabases.size());
    for (const auto &entry : _openDatabases)
        keys.push_back(entry.first);
    return keys;
}

void CenterDatabaseFactory::setOpeningHook(std::function<void(const QString &)> hook)
{
    std::lock_guard lock(m_mutex);
    m_openingHook = std::move(hook);
}

// Counts the requests that joined, not the one doing the opening: three simultaneous requests give
// 2. It is 0 when the key is not being opened.
int CenterDatabaseFactory::waitingRequests(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    auto pending = findKey(_pendingOpens, key);
    return pending == _pendingOpens.end() ? 0 : pending->second->waiting;
}
