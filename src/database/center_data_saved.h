#pragma once

// Whether a vote centre's voters are kept on this machine, for the saved mark of the
// centre rows: the centre's database holds at least one row of the centre. The
// database the factory holds open under the key is asked when there is one; else the
// centre's file, when it exists, is read through a connection of its own that is closed
// again at once. A file without such rows (a centre opened whose download failed, or
// one that was emptied) is not saved. Never creates a file or leaves a database open;
// a failing query counts as not saved.
#include "database/center_database_factory.h"

#include <QString>

bool checkIfDataSaved(const QString &key, const CenterDatabaseFactory &factory = CenterDatabaseFactory::instance());
