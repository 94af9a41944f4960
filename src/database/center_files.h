#pragma once

// A vote centre's database on the disk: the file "center_<key>.sqlite" and the files
// SQLite keeps beside it (the rollback journal, and in WAL mode the write-ahead log and
// its shared-memory index), and their removal when the centre is cleared.
#include "database/center_database_factory.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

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

// Listing reads a centre's database without changing it: through the database `factory`
// holds open under the key when there is one, else through a read-only connection of its
// own, closed again at once, that creates no table, writes nothing to the file and leaves
// no journal or log beside it (a log a crash left is read, as SQLite must; the index of
// such a log may then be made beside it). A file that is no database, or not one of ours,
// throws SqlError and stays as it is. Throws as _dbFile for a refused key.

// The centres the key's database holds, as VoterDatabase::getAllCachedCenters gives them.
std::vector<CachedCenter> storedCentres(const QString &key,
                                        const CenterDatabaseFactory &factory = CenterDatabaseFactory::instance());
// The voters of `centerId` in the databases of `keys` together, each voter once however
// many of them hold it (a voter is told from another by the primary key, `id` and
// `constituency_id`): counted by SQLite in one statement over a read-only connection to
// the first file with the others attached, never read out row by row. Each file is read
// without changing it; one that `factory` holds open may be written meanwhile and is read
// as SQLite reads a file in use, never as immutable. At most ten files; throws SqlError
// beyond, and when a file cannot be read.
qint64 distinctVoters(const QStringList &keys, const QString &centerId,
                      const CenterDatabaseFactory &factory = CenterDatabaseFactory::instance());

// Tests: deletes one file in place of QFile::remove (false: it stays); none restores it.
void setRemoveFileForTests(std::function<bool(const QString &path)> remove);

// Whether the centre's database holds rows of other centres besides the key's own
// (a file shared by an area's centres): such a file is emptied of the centre's rows
// only, never deleted.
bool holdsOtherCentres(VoterDatabase &database, const QString &key);

} // namespace CenterFiles
