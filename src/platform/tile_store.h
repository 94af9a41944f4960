#pragma once

// Our map tile cache engine: a root folder with a size limit and named stores beneath
// it, each a folder with one SQLite file of tiles keyed by their full address. The
// engine runs on a thread of its own; reads are answered asynchronously, writes are
// sent and not awaited. Without a running engine every read answers "not stored" at
// once and writes are dropped.
//
// At the size limit the engine stores no more tiles (those already stored stay and
// are served); a tile that is not stored is simply fetched again the next time.
//
// A store's file is checked, read only, before the engine first writes to it: nothing but
// regular files at its names (no link, no FIFO, device or folder where the file or its
// -journal, -wal or -shm goes), an SQLite file whole to its last page whose table "tiles" has
// the engine's columns, and SQLite's quick check must find its pages sound. All but the page
// check are done when the store is opened (open(), else its first use); the page check, which
// reads the whole file, starts at the store's first read or write and runs on a thread of its
// own while reads are answered from the file as found, and writes and removals wait for its
// verdict (those sent meanwhile are queued, up to a bound; beyond it they are dropped). The
// file written is the file checked: one put in its place meanwhile is checked in turn.
//
// A store that fails, or that SQLite finds damaged while in use, is set aside as
// "<folder>.damaged-<time>" (a warning is logged) and a new, empty one is made; when its folder
// cannot be moved, map tiles are not cached this run. A store left in the middle of a write by
// a crash is rolled back by SQLite and then checked as any. A store that cannot be used now
// (another program holds it locked, it may not be read, its folder may not be written) is left
// as it is: tiles are not stored this run, and those in it are read where that still works.
//
// A link in place of the store's folder (or of the root) is followed on purpose: a worker may
// move the cache to another disk and leave a link behind. Links in place of the store's files
// are not.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <stdexcept>

class TileStoreError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class TileStore
{
public:
    TileStore() = default;
    TileStore(QString name, QString directory) : m_name(std::move(name)), m_directory(std::move(directory)) {}

    QString name() const { return m_name; }
    QString directory() const { return m_directory; }
    bool isValid() const { return !m_name.isEmpty(); }

    bool exists() const;
    // Creates the store's folder (no limit on the number of tiles). Throws TileStoreError.
    void create() const;

    // The tile stored under `address`, delivered on the UI thread while `context` (an object of
    // the UI thread) is still there (dropped when it went first): its bytes, or none when the
    // store lacks it, the engine is not running or the store cannot be read.
    void read(const QString &address, QObject *context, std::function<void(std::optional<QByteArray>)> done) const;
    // Opens the store's file on the engine's thread ahead of the first read (not awaited):
    // its folder, header and schema are looked at and a read-only connection made. The
    // check of its pages starts at its first read or write.
    void open() const;
    // Stores `bytes` under `address`, replacing what was there; not awaited.
    void write(const QString &address, const QByteArray &bytes) const;
    // Removes the tile stored under `address`, if any (a stored tile that turned out no
    // tile); not awaited. Ordered with the writes sent before and after it: while the page
    // check runs it waits with them, and in a store not written this run nothing is removed.
    void remove(const QString &address) const;

private:
    QString m_name;
    QString m_directory;
};

class TileCacheEngine
{
public:
    // Makes `rootFolder` (with missing parents) the engine's home, with a database size
    // limit in KB, and starts its thread. Throws TileStoreError when the folder cannot be
    // created.
    static void initialise(const QString &rootFolder, qint64 maxDatabaseSizeKb);
    static bool isInitialised();
    static bool isRunning();
    static QString rootFolder();
    static qint64 maxDatabaseSizeKb();

    // The store of that name under the root (it need not exist yet). Throws
    // TileStoreError before initialise() and for a name that is not a plain folder name.
    static TileStore store(const QString &name);

    // Waits until every read and write sent so far has been handled, a write waiting for
    // its store's page check included (tests, shutdown).
    static void waitForIdle();
    // Stops the thread after the work already sent; later reads answer "not stored". A
    // page check still running is broken off and the writes waiting for it are dropped.
    static void stop();

    static void resetForTests();
    // Runs `hook` on the checking thread before each page check starts (empty: none).
    static void setCheckHookForTests(std::function<void()> hook);

    // Moments on the engine's thread at which a test may act.
    enum class TestStep {
        ReadDone,        // a read has been made, its answer not yet posted
        WritableOpening, // a store's writable connection is about to be opened
    };
    // Runs `hook` at each of those moments (empty: none).
    static void setStepHookForTests(std::function<void(TestStep)> hook);
};
