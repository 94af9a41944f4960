/*
 * Builds SQL texts together with their bound values, and runs them on one SQLite connection opened
 * on demand. A statement call takes the lock, lets connection() open and migrate the file if that
 * has not happened yet, then fetches the prepared statement for the text, binds it, steps it and
 * resets it. The lock is recursive, so a callback may call back into the same object on its own
 * thread while other threads wait. Cached statements depend on the connection: it must exist
 * before one is prepared, and they are dropped before it closes.
 */
#include "database/sql_database.h"

#include <QFile>

SqlCondition operator&&(const SqlCondition &a, const SqlCondition &b)
{
    // The parentheses keep an OR inside either side from regrouping: "x = ?" and "y = ? OR z = ?"
    // give "(x = ?) AND (y = ? OR z = ?)". The values of a come before those of b, in the order of
    // their marks.
    SqlCondition both{QLatin1Char('(') + a.sql + QLatin1String(") AND (") + b.sql + QLatin1Char(')'), a.args};
    both.args.insert(both.args.end(), b.args.begin(), b.args.end());
    return both;
}

namespace sql {

// Identifiers cannot be bound as parameters, so names enter the text through here: a"b becomes
// "a""b".
QString quote(const QString &identifier)
{
    QString inner = identifier;
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

SqlCondition equals(const char *column, SqlValue value)
{
    return {quote(QLatin1String(column)) + QLatin1String(" = ?"), {std::move(value)}};
}

QString createTable(const char *table, const std::vector<SqlColumn> &columns, const std::vector<const char *> &primaryKey)
{
    QStringList parts;
    for (const SqlColumn &c : columns) {
        parts << quote(QLatin1String(c.name)) + (c.type == SqlType::Integer ? QLatin1String(" INTEGER") : QLatin1String(" TEXT")) +
                     (c.nullable ? QLatin1String(" NULL") : QLatin1String(" NOT NULL"));
    }
    if (!primaryKey.empty()) {
        QStringList key;
        for (const char *name : primaryKey)
            key << quote(QLatin1String(name));
        parts << QLatin1String("PRIMARY KEY (") + key.join(QLatin1String(", ")) + QLatin1Char(')');
    }
    return QLatin1String("CREATE TABLE IF NOT EXISTS ") + quote(QLatin1String(table)) + QLatin1String(" (") +
           parts.join(QLatin1String(", ")) + QLatin1Char(')');
}

QString dropTable(const char *table)
{
    return QLatin1String("DROP TABLE IF EXISTS ") + quote(QLatin1String(table));
}

// Names, marks and values grow in one loop, so the nth mark belongs to the nth column. When a row
// with the same key exists, SQLite deletes it first, so a column not named here gets its default
// and not its former value.
SqlStatement insertOrReplace(const char *table, const SqlColumnValues &values)
{
    QStringList names;
    QStringList marks;
    SqlStatement statement;
    statement.args.reserve(values.size());
    for (const auto &[name, value] : values) {
        names << quote(QLatin1String(name));
        marks << QStringLiteral("?");
        statement.args.push_back(value);
    }
    statement.sql = QLatin1String("INSERT OR REPLACE INTO ") + quote(QLatin1String(table)) + QLatin1String(" (") +
                    names.join(QLatin1String(", ")) + QLatin1String(") VALUES (") + marks.join(QLatin1String(", ")) +
                    QLatin1Char(')');
    return statement;
}

SqlStatement update(const char *table, const SqlColumnValues &values, const SqlCondition &where)
{
    // With no columns the text would read "SET WHERE", which is not SQL.
    if (values.empty())
        throw SqlError("an update needs at least one column");
    QStringList sets;
    SqlStatement statement;
    for (const auto &[name, value] : values) {
        sets << quote(QLatin1String(name)) + QLatin1String(" = ?");
        statement.args.push_back(value);
    }
    statement.sql = QLatin1String("UPDATE ") + quote(QLatin1String(table)) + QLatin1String(" SET ") +
                    sets.join(QLatin1String(", ")) + QLatin1String(" WHERE ") + where.sql;
    // The marks of SET stand before those of WHERE, so the condition's values must follow the
    // column values.
    statement.args.insert(statement.args.end(), where.args.begin(), where.args.end());
    return statement;
}

SqlStatement deleteWhere(const char *table, const SqlCondition &where)
{
    return {QLatin1String("DELETE FROM ") + quote(QLatin1String(table)) + QLatin1String(" WHERE ") + where.sql, where.args};
}

// Values are added in the order their marks appear: those of the condition, then limit, then
// offset. A condition with one value, limit 20 and offset 40 gives three values ending in 20, 40.
SqlStatement Select::build() const
{
    SqlStatement statement;
    QString text = distinct ? QStringLiteral("SELECT DISTINCT ") : QStringLiteral("SELECT ");
    text += columns.join(QLatin1String(", ")) + QLatin1String(" FROM ") + quote(QLatin1String(table));
    if (where) {
        text += QLatin1String(" WHERE ") + where->sql;
        statement.args = where->args;
    }
    if (!groupBy.isEmpty())
        text += QLatin1String(" GROUP BY ") + groupBy.join(QLatin1String(", "));
    if (!orderBy.isEmpty())
        text += QLatin1String(" ORDER BY ") + orderBy.join(QLatin1String(", "));
    // The offset counts only together with a limit; without one it is left out and all rows are
    // selected.
    if (limit) {
        text += QLatin1String(" LIMIT ? OFFSET ?");
        statement.args.push_back(*limit);
        statement.args.push_back(offset);
    }
    statement.sql = text;
    return statement;
}

} // namespace sql

// ---------------------------------------------------------------- database

const char *const DatabaseStateError::closedMessage =
    "Can't re-open a database after closing it. Please create a new database connection and open that instead.";

DatabaseStateError::DatabaseStateError() : std::logic_error(closedMessage) {}

SqlDatabase::SqlDatabase(QString path, int schemaVersion, SqlMigration migration)
    : m_path(std::move(path)), m_schemaVersion(schemaVersion), m_migration(std::move(migration))
{
}

SqlDatabase::~SqlDatabase()
{
    std::lock_guard lock(m_mutex);
    m_statements.clear();
    m_connection.close();
}

// Takes the lock, so it waits while another thread runs a statement or a transaction.
SqlDatabase::State SqlDatabase::state() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

// The checks go from final to usable: closed, setup failed earlier, already connected. Only then
// is the file opened, on a local connection that becomes the member once the migration has
// committed. The migration steps must therefore work on the connection handed to them; a statement
// through this object would find it unconnected and start another opening.
SqliteConnection &SqlDatabase::connection()
{
    if (m_state == State::Closed)
        throw DatabaseStateError();
    if (m_failedSetup)
        std::rethrow_exception(m_failedSetup);
    if (m_state == State::Connected)
        return m_connection;

    // Opening failures leave the object unconnected, so the next statement tries again.
    SqliteConnection opened = SqliteConnection::open(m_path);
    opened.userVersion(); // a file that is not a database fails here, before any change
    if (m_migration.onConfigure)
        m_migration.onConfigure(opened);
    try {
        runMigration(opened);
    } catch (...) {
        // Only a failure from the migration is kept; one from opening, reading the version or
        // onConfigure happens before this block and is not remembered.
        m_failedSetup = std::current_exception();
        throw;
    }
    m_connection = std::move(opened);
    m_state = State::Connected;
    return m_connection;
}

// With schema version 3, a file at version 1 runs onUpgrade(1, 3), then beforeOpen, and is then
// marked 3. A file with a higher version, say 4, also goes to onUpgrade, as (4, 3).
void SqlDatabase::runMigration(SqliteConnection &connection)
{
    connection.execute(QStringLiteral("BEGIN"));
    try {
        const int stored = connection.userVersion();
        if (stored == 0) {
            if (m_migration.onCreate)
                m_migration.onCreate(connection);
        } else if (stored != m_schemaVersion) {
            if (m_migration.onUpgrade)
                m_migration.onUpgrade(connection, stored, m_schemaVersion);
        }
        if (m_migration.beforeOpen)
            m_migration.beforeOpen(connection);
        // SQLite keeps the user version in the file and under the transaction, so a rollback takes
        // it back along with the schema changes.
        if (stored != m_schemaVersion)
            connection.setUserVersion(m_schemaVersion);
        connection.execute(QStringLiteral("COMMIT"));
    } catch (...) {
        // SQLite ends the transaction by itself on some errors, and a ROLLBACK would then fail. A
        // failure of the rollback is dropped so that the caller gets the first error.
        if (connection.inTransaction()) {
            try {
                connection.execute(QStringLiteral("ROLLBACK"));
            } catch (...) {
            }
        }
        throw;
    }
}

// The caller holds the lock and has called connection(). Entries stay until the connection closes,
// so values belong in parameters: written into the text, each new value would add an entry.
// References stay valid while others are added, as unordered_map does not move its elements.
SqliteStatement &SqlDatabase::prepared(const QString &sql)
{
    auto it = m_statements.find(sql);
    if (it == m_statements.end())
        it = m_statements.emplace(sql, m_connection.prepare(sql)).first;
    return it->second;
}

namespace {
// Leaves a cached statement ready for its next use, whatever happened.
struct ResetOnExit {
    SqliteStatement &statement;
    // Runs also when a step throws or a loop stops early. SQLite refuses new bindings on a
    // statement left partway, and an unfinished read keeps its read transaction open.
    ~ResetOnExit() { statement.reset(); }
};
} // namespace

qint64 SqlDatabase::runLocked(const SqlStatement &statement)
{
    SqliteConnection &c = connection();
    SqliteStatement &prepared = this->prepared(statement.sql);
    ResetOnExit guard{prepared};
    prepared.bindAll(statement.args);
    // Rows are passed over unread; the statement has done all its work only when step() gives
    // false.
    while (prepared.step()) {
    }
    return c.changes();
}

void SqlDatabase::customStatement(const QString &sql, const std::vector<SqlValue> &args)
{
    std::lock_guard lock(m_mutex);
    runLocked({sql, args});
}

std::vector<SqlRow> SqlDatabase::customSelect(const QString &sql, const std::vector<SqlValue> &args)
{
    return select({sql, args});
}

std::vector<SqlRow> SqlDatabase::select(const SqlStatement &statement)
{
    std::lock_guard lock(m_mutex);
    connection();
    SqliteStatement &prepared = this->prepared(statement.sql);
    ResetOnExit guard{prepared};
    prepared.bindAll(statement.args);

    std::vector<SqlRow> rows;
    const int count = prepared.columnCount();
    std::vector<QString> names;
    names.reserve(count);
    for (int i = 0; i < count; ++i)
        names.push_back(prepared.columnName(i));
    // One list of names is shared by all rows of the result instead of being copied into each.
    auto columns = std::make_shared<const SqlColumns>(std::move(names));
    while (prepared.step()) {
        std::vector<SqlValue> values;
        values.reserve(count);
        for (int i = 0; i < count; ++i)
            values.push_back(prepared.value(i));
        rows.emplace_back(columns, std::move(values));
    }
    return rows;
}

// The row handed over is the live cached statement, so it is good only during the call. The
// callback may run other statements here, but not the same text, which would rebind and reset this
// one in mid-read, and it must not close the database.
void SqlDatabase::selectEach(const SqlStatement &statement, const std::function<bool(const SqliteStatement &)> &onRow)
{
    std::lock_guard lock(m_mutex);
    connection();
    SqliteStatement &prepared = this->prepared(statement.sql);
    ResetOnExit guard{prepared};
    prepared.bindAll(statement.args);
    while (prepared.step()) {
        if (!onRow(prepared))
            break;
    }
}

qint64 SqlDatabase::execute(const SqlStatement &statement)
{
    std::lock_guard lock(m_mutex);
    return runLocked(statement);
}

void SqlDatabase::batch(const std::vector<SqlStatement> &statements)
{
    transaction([&] {
        // A batch usually repeats one statement text: keep its prepared form at hand
        // instead of looking it up for every row.
        const QString *lastText = nullptr;
        SqliteStatement *last = nullptr;
        for (const SqlStatement &statement : statements) {
            // Copies of one QString share their data, so equal pointers settle it without
            // comparing characters. Texts A, A, B, A cause three lookups.
            if (!last || !(lastText->constData() == statement.sql.constData() || *lastText == statement.sql)) {
                last = &prepared(statement.sql);
                lastText = &statement.sql;
            }
            ResetOnExit guard{*last};
            last->bindAll(statement.args);
            while (last->step()) {
            }
        }
    });
}

void SqlDatabase::batchEach(const QString &sql, qsizetype rowCount,
                            const std::function<void(SqliteStatement &, qsizetype)> &bindRow)
{
    transaction([&] { runEach(sql, rowCount, bindRow); });
}

// Outside a transaction SQLite commits each row by itself, so rows before a failing one stay
// stored.
void SqlDatabase::runEach(const QString &sql, qsizetype rowCount,
                          const std::function<void(SqliteStatement &, qsizetype)> &bindRow)
{
    std::lock_guard lock(m_mutex);
    connection();
    SqliteStatement &statement = prepared(sql);
    for (qsizetype row = 0; row < rowCount; ++row) {
        ResetOnExit guard{statement};
        bindRow(statement, row);
        while (statement.step()) {
        }
    }
}

void SqlDatabase::transaction(const std::function<void()> &body)
{
    std::lock_guard lock(m_mutex);
    SqliteConnection &c = connection();
    // Checked before BEGIN, so the outer transaction is still intact here; it is rolled back only
    // if its body lets this error through.
    if (m_inTransaction)
        throw SqlError("transactions do not nest");
    c.execute(QStringLiteral("BEGIN"));
    m_inTransaction = true;
    try {
        body();
        // The body may have closed the database, which discards the open transaction; that must
        // not pass for a commit.
        if (m_state == State::Closed)
            throw DatabaseStateError();
        m_connection.execute(QStringLiteral("COMMIT"));
        m_inTransaction = false;
    } catch (...) {
        // Cleared before the rollback is tried, so that a failing ROLLBACK does not block later
        // transactions.
        m_inTransaction = false;
        if (m_state == State::Connected && m_connection.inTransaction()) {
            try {
                m_connection.execute(QStringLiteral("ROLLBACK"));
            } catch (...) {
            }
        }
        throw;
    }
}

// Holds the lock until the body ends, so no other thread's statement runs with the changed cache.
void SqlDatabase::withCacheSize(int kibibytes, const std::function<void()> &body)
{
    std::lock_guard lock(m_mutex);
    SqliteConnection &c = connection();
    std::vector<SqlRow> current = select({QStringLiteral("PRAGMA cache_size"), {}});
    const SqlValue previous = current.empty() ? SqlValue() : current.front().at(0);
    // Without a number to go back to, the body runs with the cache size as it is.
    if (!std::holds_alternative<qint64>(previous)) {
        body();
        return;
    }
    // PRAGMA takes no parameters; both values are integers of our own.
    c.execute(QStringLiteral("PRAGMA cache_size = %1").arg(-qint64(kibibytes)));
    // A negative cache_size means kibibytes and a positive one pages, so the old value is put back
    // with its sign: 65536 sets -65536, and a former -2000 returns as -2000.
    const QString restore = QStringLiteral("PRAGMA cache_size = %1").arg(std::get<qint64>(previous));
    try {
        body();
    } catch (...) {
        // The body may have closed the database, and then there is no connection to restore.
        if (m_state == State::Connected) {
            try {
                m_connection.execute(restore);
            } catch (...) {
            }
        }
        throw;
    }
    if (m_state == State::Connected)
        m_connection.execute(restore);
}

bool SqlDatabase::removeFileIf(const std::function<bool()> &holdsNothing) noexcept
{
    std::lock_guard lock(m_mutex);
    if (m_state == State::Closed || m_inTransaction)
        return false;
    try {
        // Asked while the connection is still usable, so it may query this database. The lock is
        // kept until the files are gone, so no other thread can add rows through this object in
        // between.
        if (!holdsNothing())
            return false;
    } catch (...) {
        return false;
    }
    m_statements.clear();
    m_connection.close();
    // Set before the files are removed: even if one cannot be deleted, the next statement opens
    // the path afresh.
    m_state = State::Unconnected;
    for (const QLatin1String suffix : {QLatin1String("-journal"), QLatin1String("-wal"), QLatin1String("-shm"),
                                       QLatin1String("")}) {
        QFile file(m_path + suffix);
        // A file that does not exist counts as removed, so a missing journal or log does not stop
        // the loop before the database itself.
        if (file.exists() && !file.remove())
            return false;
    }
    return true;
}

void SqlDatabase::close() noexcept
{
    std::lock_guard lock(m_mutex);
    if (m_state != State::Connected)
        return;
    m_statements.clear();
    m_connection.close();
    m_state = State::Closed;
}
