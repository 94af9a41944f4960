#pragma once

// Whether a vote centre's voters are kept on this machine, for the saved mark of the
// centre rows: the centre's database holds at least one row of the centre. No file, no
// rows. Otherwise the database the factory holds open under the key is asked when there
// is one; else the file is read through a connection of its own that is closed again at
// once. A file without such rows (a centre opened whose download failed, or
// one that was emptied) is not saved. Never creates a file or leaves a database open;
// a failing query counts as not saved.
#include "database/center_database_factory.h"

#include <QString>
#include <optional>

bool checkIfDataSaved(const QString &key, const CenterDatabaseFactory &factory = CenterDatabaseFactory::instance());

// The same test for a file that may be kept under another key than the centre's id:
// whether the database of `key` holds at least one row of centre `centerId`.
bool holdsCenterRows(const QString &key, const QString &centerId,
                     const CenterDatabaseFactory &factory = CenterDatabaseFactory::instance());

// The key of the roll an own area opens (its row under "আমার ভোটার এলাকা" and in the
// profile): the centre id in decimal, the key the all-voters tab and the offline-data
// manager use, so that one centre is one file whichever entry opened it. Earlier
// versions kept the rolls opened from "আমার ভোটার এলাকা" under the area code; such a file
// is still read, as long as the centre's own file holds none of the centre's rows.
// Never creates a file.
QString ownAreaDatabaseKey(qint64 centerId, const std::optional<QString> &areaCode,
                           const CenterDatabaseFactory &factory = CenterDatabaseFactory::instance());
