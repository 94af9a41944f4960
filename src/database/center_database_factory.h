#pragma once

// The one place that opens centre databases: "center_" + key + ".sqlite" in the
// documents folder, one VoterDatabase per key, kept open until the offline-data
// manager closes it.
//
// Opening is synchronous. SQLite work runs on the UI thread anyway, and a
// synchronous open keeps every caller simple: it gets the database (or an
// exception) at once. Sharing one opening between simultaneous requests still
// holds, also across threads: the first request for a key registers its opening
// and runs it outside the lock; any request for the same key that arrives
// meanwhile waits for that opening and receives the same object (or the same
// failure). On one thread nothing can interleave, so a second request simply
// finds the key already open. A failed opening leaves nothing behind, so the
// next request tries again.
//
// Databases are handed out as shared pointers: a screen keeps its database alive
// even after the factory has closed it, and its next statement then fails with
// DatabaseStateError instead of touching freed memory.
#include "database/voter_database.h"

#include <QString>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

// A centre key that cannot name a file: empty, or holding "/", "\", ":", NUL or a
// control character.
class CenterKeyError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

class CenterDatabaseFactory
{
public:
    // The factory of the process.
    static CenterDatabaseFactory &instance();

    // Tests make their own; the application uses instance().
    CenterDatabaseFactory() = default;
    ~CenterDatabaseFactory();
    CenterDatabaseFactory(const CenterDatabaseFactory &) = delete;
    CenterDatabaseFactory &operator=(const CenterDatabaseFactory &) = delete;

    // The database of `key`: the same object for the same key until it is closed.
    // Before it returns, the file exists with `voters` at version 2 unless the probe
    // failed (that failure is not reported here; the database's statements report it).
    // Throws CenterKeyError for a refused key and std::runtime_error when the file's
    // path cannot be made.
    std::shared_ptr<VoterDatabase> openDatabaseForCenter(const QString &key);
    // The open database of `key`, or null; never opens anything (null while opening).
    std::shared_ptr<VoterDatabase> getOpenDatabaseForCenter(const QString &key) const;
    // Whether the centre file exists; never opens or creates it. False for a refused key.
    bool databaseFileExists(const QString &key) const;
    // Takes the key's database out of the factory and closes it; never fails.
    void closeDatabaseForCenter(const QString &key) noexcept;
    // Closes every database open when it starts, in the order they were opened.
    void closeAll() noexcept;

    // Keys in the order they were opened.
    std::vector<QString> openKeys() const;

    static bool isValidKey(const QString &key);
    // "center_" + key + ".sqlite".
    static QString _dbFileNameFor(const QString &key);
    // The documents folder; throws std::runtime_error when the platform has none.
    static QString _appDocDir();
    // The full path of the key's file; throws CenterKeyError or std::runtime_error.
    static QString _dbFile(const QString &key);

    // Tests: runs inside every opening, after the database object is made and before
    // the probe, without the factory's lock held.
    void setOpeningHook(std::function<void(const QString &key)> hook);
    // Tests: how many requests are waiting for the key's opening in progress.
    int waitingRequests(const QString &key) const;

private:
    struct PendingOpen {
        std::shared_future<std::shared_ptr<VoterDatabase>> result;
        std::thread::id openingThread;
        int waiting = 0;
    };

    std::shared_ptr<VoterDatabase> _openInternal(const QString &key);

    mutable std::mutex m_mutex;
    std::vector<std::pair<QString, std::shared_ptr<VoterDatabase>>> _openDatabases; // in opening order
    std::vector<std::pair<QString, std::shared_ptr<PendingOpen>>> _pendingOpens;
    std::function<void(const QString &)> m_openingHook;
};
