#pragma once

// A vote centre's database on the disk: the file "center_<key>.sqlite" and the files
// SQLite keeps beside it (the rollback journal, and in WAL mode the write-ahead log and
// its shared-memory index), and their removal when the centre is cleared.
#include "database/center_database_factory.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace CenterFiles {

// The companions first, the database itself last. Throws as CenterDatabaseFactory::_dbFile.
QStringList paths(const QString &key);

// Closes the key's database in `factory`, then deletes its files, companions first: a
// journal or log must never outlive its database (a new database under the same name
// would take it for its own). Stops at the first file that cannot be deleted, so the
// database stays whenever a companion does. Gives the files still there afterwards
// (empty: the centre has nothing left on the disk). Throws only for a refused key.
QStringList remove(const QString &key, CenterDatabaseFactory &factory = CenterDatabaseFactory::instance());

// The keys of every centre database in the documents folder ("center_" + key + ".sqlite"),
// sorted; names that no key could give are left out. Throws as _appDocDir.
QStringList storedKeys();

// Tests: deletes one file in place of QFile::remove (false: it stays); none restores it.
void setRemoveFileForTests(std::function<bool(const QString &path)> remove);

// Whether the centre's database holds rows of other centres besides the key's own
// (a file shared by an area's centres): such a file is emptied of the centre's rows
// only, never deleted.
bool holdsOtherCentres(VoterDatabase &database, const QString &key);

} // namespace CenterFiles
