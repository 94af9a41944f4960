#pragma once

// One vote centre's SQLite file with its `voters` table (schema version 2) and
// the queries the voter screens need. Get one from CenterDatabaseFactory and keep
// the shared pointer for as long as the screen lives; never close it yourself.
//
// The file keeps its log ahead of the database (WAL) and syncs it to disk only at
// checkpoints (synchronous=NORMAL): a commit costs no disk sync. A crash of the program
// loses nothing committed; a power cut or a crash of the system can undo the commits
// made since SQLite's last checkpoint (it runs one whenever the log passes 1000 pages,
// which a large centre's import does by itself), never more, and never damages the file.
//
// Every operation runs synchronously on the calling thread; statements of one database
// from several threads run one after another. Failures are thrown:
// SqlError (SQLite or the file), InvalidDataError (integrity check), and, once the
// database has been closed, DatabaseStateError whose text is
// "Can't re-open a database after closing it. Please create a new database connection and open that instead."
// Only `updateVoter` turns every failure into `false`.
#include "database/sql_database.h"
#include "database/voters_table.h"
#include "model/voter_model.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

class VoterRows;

// One group of `getAllCachedCenters`.
struct CachedCenter {
    std::optional<QString> centerId;   // "centerId"
    std::optional<QString> centerName; // "centerName", from the `center` column
    qint64 voterCount = 0;             // "voterCount"

    bool operator==(const CachedCenter &) const = default;
};

class VoterDatabase : public SqlDatabase
{
public:
    static constexpr int schemaVersionNumber = 2;
    // The rows one centre read gives at most.
    static constexpr qint64 readLimit = 100000;

    // Nothing touches the file until the first statement.
    explicit VoterDatabase(const QString &filePath);

    // On configure: WAL and synchronous=NORMAL. On create: make `voters`. On upgrade from
    // a version below 2: drop `voters` (its rows are lost) and make it again; a version
    // above 2 is left as it is. Before open: nothing.
    static SqlMigration migration();

    const VotersTable &voters() const { return m_voters; }

    // Whether any row has `center_id` = centerId.
    bool hasCenterData(const QString &centerId);
    qint64 getVoterCountByCenter(const QString &centerId);
    // Groups by (`center_id`, `center`), the largest count first.
    std::vector<CachedCenter> getAllCachedCenters();
    // Gives the number of rows deleted.
    qint64 deleteVotersByCenter(const QString &centerId);
    // The centre's rows ordered by `serial_no` as text (rows without one first), at most 100000.
    std::vector<Voter> searchVotersByCenter(const QString &centerId);
    // The same rows handed to `onRow` straight from the statement (the 26 columns in
    // field order), with the number of rows the table holds as a hint of how many follow.
    void eachVoterByCenter(const QString &centerId,
                           const std::function<void(const SqliteStatement &row, qsizetype expected)> &onRow);
    // One INSERT OR REPLACE per record, all in one transaction: on any failure none of
    // them stays. A row with the same (`id`, `constituency_id`) is replaced.
    void insertVotersBatch(const std::vector<VoterModel> &records);
    // A download's rows (VoterReplyReader) written in one transaction, bound straight from
    // their UTF-8: with `replace` the rows of `centerId` are deleted first. `afterChunk`
    // runs after every thousand rows and after the last, with the index of the chunk's
    // first row; whatever it throws rolls the whole import back and is passed on.
    static constexpr qsizetype importChunk = 1000;
    void importRows(const VoterRows &rows, const QString &centerId, bool replace,
                    const std::function<void(qsizetype first)> &afterChunk = {});
    // Rewrites every column but `id` of the row whose `id` and `constituency_id` match
    // the record's (an absent constituency id matches "" only). True when a row changed;
    // false when none matched or anything failed. Nothing is thrown: when `error` is
    // given it receives the failure's text (and stays empty when no row matched), so
    // the caller can tell the user.
    bool updateVoter(const VoterModel &record, QString *error = nullptr) noexcept;

    // Deletes the file when it holds no row of any centre, as a first download that failed
    // leaves it; the next statement makes it anew. Gives whether it went (removeFileIf).
    bool removeFileIfEmpty() noexcept;

    static VoterModel voterToModel(const Voter &voter);

private:
    qint64 tableRowCount();

    VotersTable m_voters;
};
