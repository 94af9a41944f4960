#pragma once

// The SQL query layer: statements built from a table description with every
// value bound as a parameter, and a database object that connects at its first
// statement, creates or upgrades its schema by version, runs batches in one
// transaction and refuses all use once closed.
#include "database/sqlite.h"

#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

// A statement text with the values for its `?` parameters, in order.
struct SqlStatement {
    QString sql;
    std::vector<SqlValue> args;
};

// Column values of one row change, in column order. Names come from a table
// description and live as long as the program.
using SqlColumnValues = std::vector<std::pair<const char *, SqlValue>>;

enum class SqlType { Integer, Text };

// One column of a table description.
struct SqlColumn {
    const char *name;     // SQL name
    const char *field;    // name of the record field it holds
    SqlType type;
    bool nullable;
};

// A WHERE condition: SQL with `?` parameters and their values.
struct SqlCondition {
    QString sql;
    std::vector<SqlValue> args;
};

// (a) AND (b)
SqlCondition operator&&(const SqlCondition &a, const SqlCondition &b);

namespace sql {

// A double-quoted identifier (inner quotes doubled).
QString quote(const QString &identifier);

// column = ?  (a NULL value matches nothing, as in SQL)
SqlCondition equals(const char *column, SqlValue value);

// CREATE TABLE IF NOT EXISTS with each column quoted, typed and marked NULL / NOT NULL,
// then PRIMARY KEY over `primaryKey`.
QString createTable(const char *table, const std::vector<SqlColumn> &columns, const std::vector<const char *> &primaryKey);
QString dropTable(const char *table);

// INSERT OR REPLACE naming exactly the given columns.
SqlStatement insertOrReplace(const char *table, const SqlColumnValues &values);
// UPDATE ... SET the given columns WHERE `where`.
SqlStatement update(const char *table, const SqlColumnValues &values, const SqlCondition &where);
// DELETE ... WHERE `where`.
SqlStatement deleteWhere(const char *table, const SqlCondition &where);

// SELECT [DISTINCT] columns FROM table [WHERE] [GROUP BY] [ORDER BY] [LIMIT ? OFFSET ?].
// `columns`, `groupBy` and `orderBy` are expressions built by the caller from quoted
// names (never from outside input); limit and offset are bound.
struct Select {
    const char *table = nullptr;
    QStringList columns;
    bool distinct = false;
    std::optional<SqlCondition> where;
    QStringList groupBy;
    QStringList orderBy;
    std::optional<qint64> limit;
    qint64 offset = 0;

    SqlStatement build() const;
};

} // namespace sql

// Thrown by every statement on a database that was closed after it connected.
class DatabaseStateError : public std::logic_error
{
public:
    DatabaseStateError();
    static const char *const closedMessage;
};

// The schema steps a database runs on the connection it is opening.
struct SqlMigration {
    std::function<void(SqliteConnection &)> onConfigure;                    // first, outside any transaction
    std::function<void(SqliteConnection &)> onCreate;                       // user version 0: a new file
    std::function<void(SqliteConnection &, int from, int to)> onUpgrade;    // stored version differs
    std::function<void(SqliteConnection &)> beforeOpen;                     // every successful opening
};

// One database file. Statements of one object run one at a time (a mutex serialises
// them, so a transaction holds the database until it ends), on the calling thread.
//
// Connecting happens at the first statement: the file is opened (created when missing),
// its user version read and the connection configured (`onConfigure`; a failure there
// leaves it unconnected, as a failed opening does); 0 runs `onCreate`, another value than `schemaVersion`
// runs `onUpgrade`; then `beforeOpen`, then the version is written when it differed —
// all of it in one transaction. A file that cannot be opened is tried again at the next
// statement; a failed creation or upgrade is kept and every later statement fails with it.
class SqlDatabase
{
public:
    enum class State { Unconnected, Connected, Closed };

    SqlDatabase(QString path, int schemaVersion, SqlMigration migration);
    virtual ~SqlDatabase();
    SqlDatabase(const SqlDatabase &) = delete;
    SqlDatabase &operator=(const SqlDatabase &) = delete;

    const QString &path() const { return m_path; }
    int schemaVersion() const { return m_schemaVersion; }
    State state() const;

    // A statement whose rows (if any) are not wanted.
    void customStatement(const QString &sql, const std::vector<SqlValue> &args = {});
    std::vector<SqlRow> customSelect(const QString &sql, const std::vector<SqlValue> &args = {});

    std::vector<SqlRow> select(const SqlStatement &statement);
    // Hands each result row to `onRow` straight from the statement, for large reads;
    // stops early when `onRow` answers false.
    void selectEach(const SqlStatement &statement, const std::function<bool(const SqliteStatement &row)> &onRow);
    // Runs an INSERT, UPDATE or DELETE; gives the number of rows it changed.
    qint64 execute(const SqlStatement &statement);
    // Runs the statements in order as one transaction.
    void batch(const std::vector<SqlStatement> &statements);
    // Runs `sql` once for each of `rowCount` rows as one transaction, on one prepared
    // statement (kept for the next call); `bindRow` binds the values of a row.
    void batchEach(const QString &sql, qsizetype rowCount,
                   const std::function<void(SqliteStatement &statement, qsizetype row)> &bindRow);
    // The same without a transaction of its own: inside `transaction`, the rows join it.
    void runEach(const QString &sql, qsizetype rowCount,
                 const std::function<void(SqliteStatement &statement, qsizetype row)> &bindRow);
    // Runs `body` as one transaction: committed when it returns, rolled back (and the
    // failure passed on) when it throws. Transactions do not nest.
    void transaction(const std::function<void()> &body);

    // Runs `body` with SQLite's page cache allowed to grow to `kibibytes` (the cache
    // size also bounds the in-memory sorter of ORDER BY), then shrinks it back, so a
    // large sorted read neither spills to a temporary file nor keeps the memory.
    void withCacheSize(int kibibytes, const std::function<void()> &body);

    // Closing a connected database is final: every later statement throws
    // DatabaseStateError. Closing one that never connected changes nothing.
    void close() noexcept;

    // Deletes the file, and the journal, log and index SQLite keeps beside it, when
    // `holdsNothing` (run first, under this database's lock) says so; the database is then
    // unconnected again, and its next statement makes a new file. Inside a transaction, once
    // closed, or when `holdsNothing` throws, nothing is deleted. The companions go first and
    // a file that cannot be deleted stops the rest, so a log never outlives its database.
    // Gives whether the file is gone.
    bool removeFileIf(const std::function<bool()> &holdsNothing) noexcept;

private:
    SqliteConnection &connection(); // connects when needed; lock held by the caller
    SqliteStatement &prepared(const QString &sql);
    void runMigration(SqliteConnection &connection);
    qint64 runLocked(const SqlStatement &statement);

    const QString m_path;
    const int m_schemaVersion;
    const SqlMigration m_migration;

    mutable std::recursive_mutex m_mutex;
    State m_state = State::Unconnected;
    SqliteConnection m_connection;
    std::exception_ptr m_failedSetup;
    bool m_inTransaction = false;
    std::unordered_map<QString, SqliteStatement> m_statements;
};
