#pragma once

// A thin RAII layer over the SQLite C API: one connection, its prepared
// statements and the values that travel through them. Every value reaches SQL
// as a bound parameter; nothing here splices values into statement text.
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// A failure reported by SQLite, or by this layer on its behalf. `code()` is SQLite's
// extended result code (0 when the layer refused on its own).
class SqlError : public std::runtime_error
{
public:
    explicit SqlError(const std::string &message, int code = 0);
    int code() const { return m_code; }

private:
    int m_code;
};

// A value bound to or read from a statement: NULL, an integer, a real or a text.
using SqlValue = std::variant<std::monostate, qint64, double, QString>;

SqlValue toSqlValue(const std::optional<QString> &text);
inline bool isNull(const SqlValue &value) { return std::holds_alternative<std::monostate>(value); }
// The value as it reads in a message: "null", digits or the text itself.
QString sqlValueText(const SqlValue &value);

// One prepared statement. Move-only; finalized when destroyed.
class SqliteStatement
{
public:
    SqliteStatement() = default;
    SqliteStatement(sqlite3 *db, const QString &sql); // throws SqlError
    ~SqliteStatement();
    SqliteStatement(SqliteStatement &&other) noexcept;
    SqliteStatement &operator=(SqliteStatement &&other) noexcept;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    int parameterCount() const;
    // Binds parameter `index` (1-based).
    void bind(int index, const SqlValue &value);
    // Binds `values` to parameters 1..n; their count must match the statement's. Texts
    // are encoded into buffers this statement keeps for its next run, so binding a row
    // of a batch allocates nothing once the buffers have grown.
    void bindAll(const std::vector<SqlValue> &values);
    // Single values without a SqlValue in between, for batches of many rows. A text is
    // encoded to UTF-8 once, into this statement's buffer for `index`, and read by
    // SQLite in place (the buffer lives until the next bind of that parameter).
    void bindInteger(int index, qint64 value);
    void bindText(int index, QStringView text);
    void bindNull(int index);
    // UTF-8 bytes read by SQLite in place: they must stay as they are until the next
    // step or reset of this statement. Nothing is copied or converted.
    void bindUtf8(int index, const char *bytes, qsizetype size);

    // Runs one step: true when a row is ready to read, false when the statement is done.
    bool step();
    // Makes the statement ready to run again and clears its bindings.
    void reset() noexcept;

    int columnCount() const;
    QString columnName(int column) const;
    SqlValue value(int column) const;
    // Direct reads for large results (no SqlValue in between).
    bool isNull(int column) const;
    bool isInteger(int column) const;
    qint64 integer(int column) const;
    QString text(int column) const; // a NULL reads as ""
    // The column's UTF-8 bytes, valid until the next step or reset.
    QByteArrayView utf8(int column) const;

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    std::vector<QByteArray> m_textBuffers; // UTF-8 of the bound texts, one per parameter
};

// One open SQLite connection. Move-only; closed when destroyed. Not for use from two
// threads at once (SqlDatabase serialises its own use).
class SqliteConnection
{
public:
    SqliteConnection() = default;
    // Opens `path` read-write, creating the file when it is missing. Throws SqlError.
    static SqliteConnection open(const QString &path);
    // Opens `path` read-write only when the file is there; never creates it. Throws SqlError.
    static SqliteConnection openExisting(const QString &path);
    // Opens `path` for reading only; never creates the file, writes to it or makes a journal
    // beside it. `immutable`: the file is read as it stands, without a lock or a
    // shared-memory index (right only when no journal or log lies beside it); else SQLite
    // reads what a log beside it holds. Throws SqlError.
    static SqliteConnection openForReading(const QString &path, bool immutable);
    // Attaches `path` as the schema `schema` for reading only, in the way openForReading
    // opens a file; the path and the name reach SQL as bound parameters. Only on a
    // connection from openForReading (SQLite reads the path as a URI there). Throws SqlError.
    void attachForReading(const QString &path, bool immutable, const QString &schema);
    ~SqliteConnection();
    SqliteConnection(SqliteConnection &&other) noexcept;
    SqliteConnection &operator=(SqliteConnection &&other) noexcept;
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    bool isOpen() const { return m_db != nullptr; }

    // Runs statements without parameters (schema changes, BEGIN/COMMIT). Throws SqlError.
    void execute(const QString &sql);
    SqliteStatement prepare(const QString &sql);

    // Rows changed by the last INSERT, UPDATE or DELETE.
    qint64 changes() const;
    bool inTransaction() const;

    int userVersion();
    void setUserVersion(int version);

    // Closes the connection; true when SQLite released it cleanly. Safe to call twice.
    bool close() noexcept;

private:
    explicit SqliteConnection(sqlite3 *db) : m_db(db) {}
    sqlite3 *m_db = nullptr;
};

// The column names of one result set, shared by its rows.
class SqlColumns
{
public:
    explicit SqlColumns(std::vector<QString> names);
    const std::vector<QString> &names() const { return m_names; }
    // The position of `name`, or -1.
    int indexOf(const QString &name) const;

private:
    std::vector<QString> m_names;
    QHash<QString, int> m_index;
};

// One result row: values by position or by column name.
class SqlRow
{
public:
    SqlRow(std::shared_ptr<const SqlColumns> columns, std::vector<SqlValue> values);

    int size() const { return int(m_values.size()); }
    const SqlValue &at(int column) const { return m_values.at(column); }
    // The value of the column named `name`, or nullptr when the result has no such column.
    const SqlValue *find(const QString &name) const;
    const std::vector<QString> &columnNames() const { return m_columns->names(); }

private:
    std::shared_ptr<const SqlColumns> m_columns;
    std::vector<SqlValue> m_values;
};
