/*
 * Wraps SQLite's C handles in move-only owners and turns its result codes into SqlError
 * exceptions. A connection opens the file and prepares statements; a statement is then bound,
 * stepped row by row and read column by column, and must be reset before it is bound again. Texts
 * cross the border as UTF-8: several bind paths hand SQLite a pointer instead of a copy, so the
 * lifetime of those bytes shapes much of the code. SqlColumns and SqlRow hold results detached
 * from the statement, with one name index shared between rows.
 */
#include "database/sqlite.h"

#include <QFileInfo>
#include <QStringEncoder>
#include <QUrl>
#include <sqlite3.h>

namespace {

std::string describe(sqlite3 *db, int rc)
{
    // The handle's own message says more than the generic text for the code, but an open that runs
    // out of memory leaves no handle to ask.
    const char *text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return std::string(text ? text : "unknown error") + " (code " + std::to_string(rc) + ")";
}

// Reads the message and extended code from the handle's latest error, so call it before any other
// SQLite call on that handle can replace them.
[[noreturn]] void fail(sqlite3 *db, int rc, const QString &context = {})
{
    std::string message = describe(db, rc);
    if (!context.isEmpty())
        message += ", while running: " + context.toStdString();
    throw SqlError(message, db ? sqlite3_extended_errcode(db) : rc);
}

} // namespace

SqlError::SqlError(const std::string &message, int code) : std::runtime_error(message), m_code(code) {}

// Keeps a missing text apart from an empty one: nullopt becomes NULL, while "" stays a text of
// length 0.
SqlValue toSqlValue(const std::optional<QString> &text)
{
    if (!text)
        return std::monostate{};
    return *text;
}

QString sqlValueText(const SqlValue &value)
{
    if (std::holds_alternative<qint64>(value))
        return QString::number(std::get<qint64>(value));
    // QString::number keeps six significant digits by default, so 1234567.5 reads as
    // "1.23457e+06": fit for a message, not for storing the value again.
    if (std::holds_alternative<double>(value))
        return QString::number(std::get<double>(value));
    if (std::holds_alternative<QString>(value))
        return std::get<QString>(value);
    return QStringLiteral("null");
}

// ---------------------------------------------------------------- statement

SqliteStatement::SqliteStatement(sqlite3 *db, const QString &sql) : m_db(db)
{
    const QByteArray utf8 = sql.toUtf8();
    const char *tail = nullptr;
    // The byte length is passed along, and `tail` comes back pointing just past the first
    // statement.
    int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, &tail);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        fail(db, rc, sql);
    }
    // SQLite reports success with a null statement when the text holds only blanks or comments.
    if (!m_stmt)
        throw SqlError("empty statement: " + sql.toStdString());
    // One statement per call: a second one in the text would be skipped without a word.
    if (tail && *tail) {
        sqlite3_stmt *next = nullptr;
        // For "SELECT 1; " the text has 10 bytes and the tail starts at offset 9, so 1 byte is
        // left to compile.
        const qsizetype rest = utf8.size() - (tail - utf8.constData());
        const int tailRc = sqlite3_prepare_v2(db, tail, int(rest), &next, nullptr);
        // Compiling the rest tells harmless trailing text from a second statement: blanks or a
        // comment give SQLITE_OK and no statement, and pass. Both handles are finalized by hand
        // because a constructor that throws never reaches its destructor.
        if (tailRc != SQLITE_OK || next) {
            sqlite3_finalize(next);
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
            throw SqlError("more than one statement in: " + sql.toStdString());
        }
    }
}

SqliteStatement::~SqliteStatement()
{
    // Runs before the members are destroyed, so SQLite lets go of the text buffers while they
    // still exist. A null handle, as after a move, is a no-op.
    sqlite3_finalize(m_stmt);
}

// Moving the vector hands over its storage, so texts already bound in place keep their addresses.
// The source's handle is cleared so that it is not finalized twice.
SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : m_db(other.m_db), m_stmt(other.m_stmt), m_textBuffers(std::move(other.m_textBuffers))
{
    other.m_db = nullptr;
    other.m_stmt = nullptr;
}

SqliteStatement &SqliteStatement::operator=(SqliteStatement &&other) noexcept
{
    if (this != &other) {
        // The old statement goes first, since it may still point into the buffers replaced below.
        sqlite3_finalize(m_stmt);
        m_db = other.m_db;
        m_stmt = other.m_stmt;
        m_textBuffers = std::move(other.m_textBuffers);
        other.m_db = nullptr;
        other.m_stmt = nullptr;
    }
    return *this;
}

int SqliteStatement::parameterCount() const
{
    // SQLite answers with the highest parameter index, not the number of places in the text: a
    // lone "?5" gives 5, and a name used twice counts once.
    return sqlite3_bind_parameter_count(m_stmt);
}

void SqliteStatement::bind(int index, const SqlValue &value)
{
    int rc = SQLITE_OK;
    if (std::holds_alternative<qint64>(value)) {
        rc = sqlite3_bind_int64(m_stmt, index, std::get<qint64>(value));
    } else if (std::holds_alternative<double>(value)) {
        rc = sqlite3_bind_double(m_stmt, index, std::get<double>(value));
    } else if (std::holds_alternative<QString>(value)) {
        const QByteArray utf8 = std::get<QString>(value).toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy, needed because `utf8` dies at the end
        // of this branch.
        rc = sqlite3_bind_text64(m_stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
    } else {
        rc = sqlite3_bind_null(m_stmt, index);
    }
    if (rc != SQLITE_OK)
        fail(m_db, rc);
}

void SqliteStatement::bindAll(const std::vector<SqlValue> &values)
{
    if (int(values.size()) != parameterCount())
        throw SqlError("statement takes " + std::to_string(parameterCount()) + " values, got " +
                       std::to_string(values.size()));
    // The vector only grows. Growing moves the QByteArrays but not the bytes they own, so texts
    // bound earlier stay valid.
    if (m_textBuffers.size() < values.size())
        m_textBuffers.resize(values.size());
    // Stateless, so that half a surrogate pair at the end of one text cannot carry over into the
    // next.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    for (size_t i = 0; i < values.size(); ++i) {
        const QString *text = std::get_if<QString>(&values[i]);
        if (!text) {
            bind(int(i) + 1, values[i]);
            continue;
        }
        // The buffer outlives the step: SQLite reads it in place (no copy of its own),
        // and the next bindAll or the statement's end replaces it.
        QByteArray &buffer = m_textBuffers[i];
        // requiredSpace is a worst-case size; the true length comes from the end pointer, and only
        // that many bytes are bound.
        buffer.resize(encoder.requiredSpace(text->size()));
        const char *end = encoder.appendToBuffer(buffer.data(), *text);
        const qsizetype length = end - buffer.constData();
        const int rc = sqlite3_bind_text64(m_stmt, int(i) + 1, length ? buffer.constData() : "",
                                           sqlite3_uint64(length), SQLITE_STATIC, SQLITE_UTF8);
        if (rc != SQLITE_OK)
            fail(m_db, rc);
    }
}

void SqliteStatement::bindInteger(int index, qint64 value)
{
    const int rc = sqlite3_bind_int64(m_stmt, index, value);
    if (rc != SQLITE_OK)
        fail(m_db, rc);
}

void SqliteStatement::bindText(int index, QStringView text)
{
    // Checked before the index is used to size and address the buffers; parameter 3 uses slot 2.
    if (index < 1 || index > parameterCount())
        throw SqlError("statement has no parameter " + std::to_string(index));
    if (m_textBuffers.size() < size_t(index))
        m_textBuffers.resize(size_t(index));
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    QByteArray &buffer = m_textBuffers[size_t(index) - 1];
    buffer.resize(encoder.requiredSpace(text.size()));
    const char *end = encoder.appendToBuffer(buffer.data(), text);
    const qsizetype length = end - buffer.constData();
    const int rc = sqlite3_bind_text64(m_stmt, index, length ? buffer.constData() : "", sqlite3_uint64(length),
                                       SQLITE_STATIC, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        fail(m_db, rc);
}

void SqliteStatement::bindUtf8(int index, const char *bytes, qsizetype size)
{
    // SQLite binds NULL for a null pointer whatever the length, so an empty text is given a real
    // address to stay a text.
    const int rc = sqlite3_bind_text64(m_stmt, index, size ? bytes : "", sqlite3_uint64(size), SQLITE_STATIC,
                                       SQLITE_UTF8);
    if (rc != SQLITE_OK)
        fail(m_db, rc);
}

void SqliteStatement::bindNull(int index)
{
    const int rc = sqlite3_bind_null(m_stmt, index);
    if (rc != SQLITE_OK)
        fail(m_db, rc);
}

// Only a row or a normal end returns. Any other code, a busy database included, throws with the
// statement's SQL.
bool SqliteStatement::step()
{
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(m_db, rc, QString::fromUtf8(sqlite3_sql(m_stmt)));
}

void SqliteStatement::reset() noexcept
{
    if (m_stmt) {
        // The result is dropped on purpose: sqlite3_reset repeats the error of the last step,
        // which step() has already thrown. Reset alone keeps the bindings, so they are cleared
        // separately, and a parameter not bound again then reads as NULL.
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString SqliteStatement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

SqlValue SqliteStatement::value(int column) const
{
    // The type is asked before anything is read, because reading a column as text may convert it
    // and leave its reported type undefined.
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(m_stmt, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_stmt, column);
    case SQLITE_NULL:
        return std::monostate{};
    default:
        // Text (and, should one appear, a blob) read as UTF-8 with its exact length.
        return text(column);
    }
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

bool SqliteStatement::isInteger(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_INTEGER;
}

qint64 SqliteStatement::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

QByteArrayView SqliteStatement::utf8(int column) const
{
    // The text is fetched before its size: the call may convert the value to UTF-8, and the size
    // must describe that form. An integer 42 gives "42" and 2 bytes.
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    const int size = sqlite3_column_bytes(m_stmt, column);
    return QByteArrayView(bytes, size);
}

QString SqliteStatement::text(int column) const
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    const int size = sqlite3_column_bytes(m_stmt, column);
    return QString::fromUtf8(bytes, size);
}

// ---------------------------------------------------------------- connection

namespace {

// Opens `name` (a path, or a URI with SQLITE_OPEN_URI); `path` names the file in errors.
sqlite3 *openWith(const QByteArray &name, const QString &path, int flags)
{
    sqlite3 *db = nullptr;
    // No per-call locking inside SQLite: a connection is used by one caller at a time
    // (SqlDatabase serialises its statements with its own mutex).
    int rc = sqlite3_open_v2(name.constData(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails. The message is built first
        // because its text belongs to that handle, which must still be closed.
        std::string message = "cannot open " + path.toStdString() + ": " + describe(db, rc);
        sqlite3_close_v2(db);
        throw SqlError(message, rc);
    }
    // From here on calls return the detailed codes, such as 2067 for a broken UNIQUE constraint
    // instead of the general 19.
    sqlite3_extended_result_codes(db, 1);
    return db;
}

sqlite3 *openWith(const QString &path, int flags)
{
    return openWith(path.toUtf8(), path, flags);
}

// The URI that opens `path` for reading only: percent-encoded, so that no character of the
// path can add a parameter of its own.
QByteArray readingUri(const QString &path, bool immutable)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // A drive path needs the extra slash: "C:/data/a b.db" becomes
    // "file:/C:/data/a%20b.db?mode=ro". A "?" in a file name turns into "%3F" and stays part of
    // the path.
    return QByteArrayLiteral("file:") + (absolute.startsWith(QLatin1Char('/')) ? "" : "/") +
           QUrl::toPercentEncoding(absolute, "/:") +
           (immutable ? QByteArrayLiteral("?immutable=1") : QByteArrayLiteral("?mode=ro"));
}

} // namespace

SqliteConnection SqliteConnection::open(const QString &path)
{
    return SqliteConnection(openWith(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
}

SqliteConnection SqliteConnection::openExisting(const QString &path)
{
    return SqliteConnection(openWith(path, SQLITE_OPEN_READWRITE));
}

SqliteConnection SqliteConnection::openForReading(const QString &path, bool immutable)
{
    return SqliteConnection(openWith(readingUri(path, immutable), path, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI));
}

void SqliteConnection::attachForReading(const QString &path, bool immutable, const QString &schema)
{
    SqliteStatement attach = prepare(QStringLiteral("ATTACH DATABASE ? AS ?"));
    const QByteArray uri = readingUri(path, immutable);
    attach.bind(1, QString::fromUtf8(uri));
    attach.bind(2, schema);
    // ATTACH yields no rows, so a single step completes it; a failure to attach throws here.
    attach.step();
}

SqliteConnection::~SqliteConnection()
{
    close();
}

SqliteConnection::SqliteConnection(SqliteConnection &&other) noexcept : m_db(other.m_db)
{
    other.m_db = nullptr;
}

SqliteConnection &SqliteConnection::operator=(SqliteConnection &&other) noexcept
{
    if (this != &other) {
        // Closes the connection held so far, which would otherwise leak once the handle is
        // overwritten.
        close();
        m_db = other.m_db;
        other.m_db = nullptr;
    }
    return *this;
}

void SqliteConnection::execute(const QString &sql)
{
    if (!m_db)
        throw SqlError("the connection is closed");
    char *error = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    // Unlike prepare, this runs every statement in the text in turn and stops at the first
    // failure; outside a transaction, the ones before it stay in effect.
    int rc = sqlite3_exec(m_db, utf8.constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        std::string message = std::string(error ? error : sqlite3_errstr(rc)) + " (code " + std::to_string(rc) +
                              "), while running: " + sql.toStdString();
        // SQLite allocated the message, so it is freed here, after being copied and before the
        // throw.
        sqlite3_free(error);
        throw SqlError(message, sqlite3_extended_errcode(m_db));
    }
}

SqliteStatement SqliteConnection::prepare(const QString &sql)
{
    if (!m_db)
        throw SqlError("the connection is closed");
    return SqliteStatement(m_db, sql);
}

qint64 SqliteConnection::changes() const
{
    return m_db ? sqlite3_changes64(m_db) : 0;
}

bool SqliteConnection::inTransaction() const
{
    // Asks SQLite instead of tracking BEGIN and COMMIT, since some errors make it roll back by
    // itself. Autocommit is off exactly while a transaction is open.
    return m_db && !sqlite3_get_autocommit(m_db);
}

int SqliteConnection::userVersion()
{
    // A database whose version was never set answers 0.
    SqliteStatement statement = prepare(QStringLiteral("PRAGMA user_version"));
    if (!statement.step())
        throw SqlError("PRAGMA user_version gave no row");
    SqlValue v = statement.value(0);
    return std::holds_alternative<qint64>(v) ? int(std::get<qint64>(v)) : 0;
}

void SqliteConnection::setUserVersion(int version)
{
    // PRAGMA takes no parameters; the value is our own integer.
    execute(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

bool SqliteConnection::close() noexcept
{
    // Counting an already closed or moved-from connection as success lets the destructor and move
    // assignment call this without checking.
    if (!m_db)
        return true;
    // close_v2 releases the handle even while a statement is still alive somewhere.
    int rc = sqlite3_close_v2(m_db);
    m_db = nullptr;
    return rc == SQLITE_OK;
}

// ---------------------------------------------------------------- rows

SqlColumns::SqlColumns(std::vector<QString> names) : m_names(std::move(names))
{
    m_index.reserve(int(m_names.size()));
    // Insert overwrites, so walking backwards leaves the lowest position: for id, name, id the
    // entry for "id" is first 2, then 0.
    for (int i = int(m_names.size()) - 1; i >= 0; --i)
        m_index.insert(m_names[i], i); // the first of equal names wins
}

int SqlColumns::indexOf(const QString &name) const
{
    return m_index.value(name, -1);
}

SqlRow::SqlRow(std::shared_ptr<const SqlColumns> columns, std::vector<SqlValue> values)
    : m_columns(std::move(columns)), m_values(std::move(values))
{
}

const SqlValue *SqlRow::find(const QString &name) const
{
    int i = m_columns->indexOf(name);
    // The upper bound covers a row with fewer values than column names. The pointer leads into
    // this row's own values and lasts no longer than they do.
    return i < 0 || i >= int(m_values.size()) ? nullptr : &m_values[i];
}
