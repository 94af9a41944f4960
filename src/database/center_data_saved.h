#pragma once

// Whether a vote centre's voters are kept on this machine, for the saved mark of the
// centre rows: the centre's file exists, or (without a file) the database the factory
// holds open under the key has rows of that centre. Opening a centre creates its file,
// so a centre that was ever opened counts as saved even before any voter is stored.
// Never opens or creates anything; a failing query counts as not saved.
#include "database/center_database_factory.h"

#include <QString>

bool checkIfDataSaved(const QString &key, const CenterDatabaseFactory &factory = CenterDatabaseFactory::instance());
