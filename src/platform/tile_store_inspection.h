#pragma once

// What a tile store's file is, looked at without changing it: the kind of file at each of its
// names, its header, its schema and SQLite's check of its pages. Nothing here keeps state or
// knows about threads; the tile cache engine (tile_store.cpp) decides what each finding means
// for the store.
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

struct sqlite3;

namespace TileStoreInspection {

// The names SQLite gives the files beside a store's file, the store's own first.
inline constexpr const char *fileSuffixes[] = {"", "-journal", "-wal", "-shm"};

// SQLite keeps this text as the table's declaration, whether made with IF NOT EXISTS or not.
inline constexpr const char *tilesTableSql = "CREATE TABLE tiles (address TEXT PRIMARY KEY, bytes BLOB NOT NULL)";

// Which file a name stood for when it was looked at: the same device and inode is the same
// file, whatever was renamed since. Unknown (zero) where the system gives none.
struct Identity {
    quint64 device = 0;
    quint64 inode = 0;
    bool known() const { return device != 0 || inode != 0; }
    friend bool operator==(const Identity &, const Identity &) = default;
};

// The file `path` names now, the name itself if it is a link; unknown when there is none.
Identity identityOf(const QString &path);

struct Finding {
    enum Kind {
        Sound,      // ours as far as looked
        Missing,    // no file, or an empty one: a store still to be made
        Damaged,    // broken, or holding what the engine did not make (a link too): set aside
        Unusable,   // cannot be used now (locked, unreadable, a folder we may not write)
        NotRegular, // a FIFO, device, socket or folder at one of its names: never opened
        HotJournal, // a crash's rollback journal that a read-only connection cannot roll back
        Swapped,    // the file at the path is no longer the one inspected
        Broken,     // the page check was broken off
    };
    Kind kind = Sound;
    QString why;
};

// A link or anything but a regular file at one of the store's four names (the file,
// -journal, -wal, -shm). Looked at before every open, ours or SQLite's: SQLite follows a
// link named like the store, and opening a FIFO waits for a writer that never comes.
std::optional<Finding> foreignFileAt(const QString &file);

// A connection closed when it goes.
struct Closer {
    void operator()(sqlite3 *db) const;
};
using Connection = std::unique_ptr<sqlite3, Closer>;

// Opens `path` with `flags` (SQLite's open flags), extended result codes on and the page cache
// bounded; returns SQLite's answer, the connection (if any) in `db` whatever it is.
int openConnection(const QByteArray &path, int flags, Connection &db);

// An SQLite answer as a finding: damage only when SQLite says the file is damaged or no
// database, a hot journal when only a writable connection could roll it back; anything else
// (locked, a -shm that cannot be made, a read error) says nothing about the file.
Finding failure(sqlite3 *db, int rc, const QString &what);

// SQLite's words for `rc`: the connection's message when it is about `rc`, else the code's.
QString sqliteWhy(sqlite3 *db, int rc);

// The store's file looked at: its kinds of file, its size and header read from a descriptor
// of our own, then opened read only and its schema read. On Sound, `reader` is that
// connection and `hasTiles` tells whether the table is there yet (a store with an empty
// schema has none).
struct Inspection {
    Finding finding;
    Identity identity;
    Connection reader;
    bool hasTiles = false;
};
Inspection inspect(const QString &file);

// A page check on its way: the connection it runs on, so that it can be broken off from
// another thread.
struct PageCheck {
    std::mutex mutex;
    sqlite3 *db = nullptr;
    std::atomic_bool cancelled = false;
};

// SQLite's quick check of every page of `file`, on a read-only connection of its own that
// must be on the file inspected (`inspected`); Swapped when another file is there now.
Finding checkPages(const QString &file, const Identity &inspected, PageCheck &check);

} // namespace TileStoreInspection
