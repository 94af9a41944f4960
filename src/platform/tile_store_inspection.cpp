#include "platform/tile_store_inspection.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <sqlite3.h>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace TileStoreInspection {

namespace {

// Every connection's page cache, set explicitly: SQLite takes the size a file's header
// asks for, without bound (a check of a 600 MB store whose header asked for it held
// 634 MB). This is SQLite's own default, in KiB.
constexpr const char *boundPageCacheSql = "PRAGMA cache_size = -2000";

bool isDamage(int rc)
{
    const int primary = rc & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

QString text(sqlite3_stmt *stmt, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)));
}

// What our own look at the store's file found, before SQLite opens it.
struct Look {
    Finding finding;
    Identity identity;
    qint64 size = 0;
    QByteArray header; // its first 100 bytes (fewer when shorter)
};

#ifdef Q_OS_WIN
// No FIFO can sit where a file is on Windows; the identity stays unknown there.
Look lookAt(const QString &file)
{
    Look look;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        look.finding = f.exists() ? Finding{Finding::Unusable, QStringLiteral("it cannot be read: ") + f.errorString()}
                                  : Finding{Finding::Missing, {}};
        return look;
    }
    look.size = f.size();
    look.header = f.read(100);
    return look;
}
#else
Look lookAt(const QString &file)
{
    Look look;
    // Not blocking: should a FIFO have been put there since it was looked at, the open
    // answers at once; never following: a link put there since is not read through.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            look.finding = {Finding::Missing, {}};
        else if (error == ELOOP)
            look.finding = {Finding::Damaged, QStringLiteral("%1 is a link, which the tile cache does not follow")
                                                  .arg(QFileInfo(file).fileName())};
        else
            look.finding = {Finding::Unusable, QStringLiteral("it cannot be read: ") + QString::fromLocal8Bit(std::strerror(error))};
        return look;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        look.finding = {Finding::Unusable, QStringLiteral("it cannot be read: ") + QString::fromLocal8Bit(std::strerror(errno))};
    } else if (!S_ISREG(status.st_mode)) {
        look.finding = {Finding::NotRegular, QStringLiteral("%1 is no regular file").arg(QFileInfo(file).fileName())};
    } else {
        look.identity = {quint64(status.st_dev), quint64(status.st_ino)};
        look.size = status.st_size;
        look.header.resize(100);
        const ssize_t got = ::pread(fd, look.header.data(), 100, 0);
        if (got < 0)
            look.finding = {Finding::Unusable, QStringLiteral("it cannot be read: ") + QString::fromLocal8Bit(std::strerror(errno))};
        look.header.resize(got < 0 ? 0 : qsizetype(got));
    }
    ::close(fd);
    return look;
}
#endif

// Why a file of `size` bytes starting with `header` cannot be ours, or nothing when it can.
std::optional<QString> headerDamage(qint64 size, const QByteArray &header)
{
    if (header.size() < 100 || !header.startsWith(QByteArray("SQLite format 3\0", 16)))
        return QStringLiteral("it is no SQLite file");
    const auto byte = [&](int i) { return quint32(quint8(header[i])); };
    const quint32 pageSize = byte(16) << 8 | byte(17);
    const qint64 page = pageSize == 1 ? 65536 : pageSize;
    if (page < 512 || page > 65536 || (page & (page - 1)) != 0 || size % page != 0)
        return QStringLiteral("its size is no whole number of pages");
    const quint32 pages = byte(28) << 24 | byte(29) << 16 | byte(30) << 8 | byte(31);
    const bool pagesValid = header.mid(24, 4) == header.mid(92, 4) && pages > 0;
    if (pagesValid && qint64(pages) * page > size)
        return QStringLiteral("it is cut short: %1 of %2 pages").arg(size / page).arg(pages);
    return std::nullopt;
}

// Whether the schema on `db` holds nothing but what this engine makes: the table "tiles"
// as it declares it and the index of its key, or nothing at all (`hasTiles` tells which).
// Any other object runs or costs something at our reads and writes (a trigger may never
// end, and a store that never answers keeps the program from exiting).
Finding schemaFinding(sqlite3 *db, bool *hasTiles)
{
    QString kind;
    QString tableSql;
    QStringList others;
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT type, name, sql FROM sqlite_master", -1, &stmt, nullptr);
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        if ((rc = sqlite3_step(stmt)) != SQLITE_ROW)
            break;
        const QString type = text(stmt, 0);
        const QString name = text(stmt, 1);
        if (name == QLatin1String("tiles")) {
            kind = type;
            tableSql = text(stmt, 2);
        } else if (!(type == QLatin1String("index") && name == QLatin1String("sqlite_autoindex_tiles_1")
                     && sqlite3_column_type(stmt, 2) == SQLITE_NULL)) {
            others.append(QStringLiteral("%1 \"%2\"").arg(type, name));
        }
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        return failure(db, rc, QStringLiteral("its schema cannot be read: "));
    // The same declaration makes the same columns; a check, a default or a hidden
    // generated column would run at every write. Another is told apart by its columns.
    if (kind == QLatin1String("table") && tableSql != QLatin1String(tilesTableSql)) {
        QStringList columns;
        rc = sqlite3_prepare_v2(db, "SELECT name, upper(type), \"notnull\", pk FROM pragma_table_info('tiles')", -1, &stmt,
                                nullptr);
        while (rc == SQLITE_OK || rc == SQLITE_ROW) {
            if ((rc = sqlite3_step(stmt)) != SQLITE_ROW)
                break;
            columns.append(QStringLiteral("%1 %2 %3 %4")
                               .arg(text(stmt, 0), text(stmt, 1))
                               .arg(sqlite3_column_int(stmt, 2))
                               .arg(sqlite3_column_int(stmt, 3)));
        }
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            return failure(db, rc, QStringLiteral("its table cannot be read: "));
        const QStringList ours{QStringLiteral("address TEXT 0 1"), QStringLiteral("bytes BLOB 1 0")};
        if (columns != ours)
            return {Finding::Damaged,
                    QStringLiteral("its table \"tiles\" has other columns: ") + columns.join(QStringLiteral(", "))};
        return {Finding::Damaged, QStringLiteral("its table \"tiles\" is not declared as ours: ") + tableSql.left(200)};
    }
    if (!kind.isEmpty() && kind != QLatin1String("table"))
        return {Finding::Damaged, QStringLiteral("its \"tiles\" is a %1, not a table").arg(kind)};
    if (!others.isEmpty())
        return {Finding::Damaged,
                QStringLiteral("it holds what the tile cache did not make: ") + others.join(QStringLiteral(", ")).left(200)};
    *hasTiles = kind == QLatin1String("table");
    return {};
}

} // namespace

Identity identityOf(const QString &path)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return {};
#else
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return {quint64(status.st_dev), quint64(status.st_ino)};
#endif
}

std::optional<Finding> foreignFileAt(const QString &file)
{
    for (const char *suffix : fileSuffixes) {
        const QString name = file + QLatin1String(suffix);
        const QString shown = QFileInfo(name).fileName();
#ifdef Q_OS_WIN
        const QFileInfo info(name);
        if (info.isSymLink())
            return Finding{Finding::Damaged, QStringLiteral("%1 is a link (to %2), which the tile cache does not follow")
                                                 .arg(shown, info.symLinkTarget())};
        if (info.exists() && !info.isFile())
            return Finding{Finding::NotRegular, QStringLiteral("%1 is no regular file").arg(shown)};
#else
        struct stat status {};
        if (::lstat(QFile::encodeName(name).constData(), &status) != 0)
            continue; // none there (or none we may see, which the open will tell)
        // SQLite opens the store where a link named tiles.sqlite points, creating it there
        // when missing, and refuses a link in place of its -wal or -shm file, which would keep
        // the store unusable for good: such a store is set aside, the link never followed.
        if (S_ISLNK(status.st_mode))
            return Finding{Finding::Damaged, QStringLiteral("%1 is a link (to %2), which the tile cache does not follow")
                                                 .arg(shown, QFileInfo(name).symLinkTarget())};
        if (!S_ISREG(status.st_mode)) {
            const char *kind = S_ISFIFO(status.st_mode)  ? "a FIFO"
                               : S_ISDIR(status.st_mode) ? "a folder"
                               : S_ISSOCK(status.st_mode) ? "a socket"
                                                          : "a device";
            return Finding{Finding::NotRegular, QStringLiteral("%1 is %2, no regular file").arg(shown, QLatin1String(kind))};
        }
#endif
    }
    return std::nullopt;
}

void Closer::operator()(sqlite3 *db) const
{
    sqlite3_close_v2(db);
}

int openConnection(const QByteArray &path, int flags, Connection &db)
{
    sqlite3 *handle = nullptr;
    int rc = sqlite3_open_v2(path.constData(), &handle, flags | SQLITE_OPEN_EXRESCODE, nullptr);
    db.reset(handle);
    if (handle)
        sqlite3_extended_result_codes(handle, 1);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(handle, boundPageCacheSql, nullptr, nullptr, nullptr);
    return rc;
}

QString sqliteWhy(sqlite3 *db, int rc)
{
    if (db && sqlite3_extended_errcode(db) == rc)
        return QString::fromUtf8(sqlite3_errmsg(db));
    return QString::fromUtf8(sqlite3_errstr(rc));
}

Finding failure(sqlite3 *db, int rc, const QString &what)
{
    const QString why = what + sqliteWhy(db, rc);
    if (isDamage(rc))
        return {Finding::Damaged, why};
    if (rc == SQLITE_READONLY_ROLLBACK || rc == SQLITE_READONLY_RECOVERY)
        return {Finding::HotJournal, why};
    return {Finding::Unusable, why};
}

Inspection inspect(const QString &file)
{
    Inspection out;
    if (const auto foreign = foreignFileAt(file)) {
        out.finding = *foreign;
        return out;
    }
    Look look = lookAt(file);
    out.identity = look.identity;
    if (look.finding.kind != Finding::Sound) {
        out.finding = look.finding;
        return out;
    }
    if (look.size == 0) {
        out.finding = {Finding::Missing, {}};
        return out;
    }
    // A crash in the middle of a write may leave the header half written (a page count the
    // file does not reach yet): only SQLite, rolling the journal back, tells what the file
    // is then. Without a journal the header is judged at once, before SQLite reads anything.
    const std::optional<QString> damage = headerDamage(look.size, look.header);
    const bool journal = QFileInfo(file + QLatin1String("-journal")).size() > 0;
    if (damage && !journal) {
        out.finding = {Finding::Damaged, *damage};
        return out;
    }
    const QByteArray path = QFile::encodeName(file);
    int rc = openConnection(path, SQLITE_OPEN_READONLY, out.reader);
    if (rc == SQLITE_OK && out.identity.known() && identityOf(file) != out.identity)
        out.finding = {Finding::Swapped, QStringLiteral("another file was put in its place while it was looked at")};
    else if (rc != SQLITE_OK)
        out.finding = failure(out.reader.get(), rc, QStringLiteral("it cannot be read: "));
    else
        out.finding = schemaFinding(out.reader.get(), &out.hasTiles);
    // The journal was no crash's (SQLite read the file without rolling anything back). One
    // that another program is writing keeps the file busy, and busy is no damage.
    if (damage && out.finding.kind == Finding::Sound)
        out.finding = {Finding::Damaged, *damage};
    if (out.finding.kind != Finding::Sound)
        out.reader.reset();
    return out;
}

Finding checkPages(const QString &file, const Identity &inspected, PageCheck &check)
{
    if (const auto foreign = foreignFileAt(file))
        return *foreign;
    Connection db;
    int rc = openConnection(QFile::encodeName(file), SQLITE_OPEN_READONLY, db);
    if (rc != SQLITE_OK)
        return failure(db.get(), rc, QStringLiteral("it cannot be checked: "));
    if (inspected.known() && identityOf(file) != inspected)
        return {Finding::Swapped, QStringLiteral("another file was put in its place before its pages were checked")};
    {
        std::lock_guard lock(check.mutex);
        check.db = db.get();
    }
    // sqlite3_interrupt() is forgotten when no statement runs yet; this catches the
    // moment before the check starts.
    sqlite3_progress_handler(
        db.get(), 1, [](void *c) { return static_cast<PageCheck *>(c)->cancelled.load() ? 1 : 0; }, &check);
    sqlite3_stmt *stmt = nullptr;
    rc = sqlite3_prepare_v2(db.get(), "PRAGMA quick_check(1)", -1, &stmt, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(stmt);
    Finding found;
    if (rc == SQLITE_ROW) {
        const QString said = text(stmt, 0);
        if (said != QLatin1String("ok"))
            found = {Finding::Damaged, QStringLiteral("it is damaged inside: ") + said.left(200)};
    } else if (check.cancelled) {
        found = {Finding::Broken, {}};
    } else {
        found = failure(db.get(), rc,
                        isDamage(rc) ? QStringLiteral("it is damaged inside: ") : QStringLiteral("it cannot be checked: "));
    }
    sqlite3_finalize(stmt);
    {
        std::lock_guard lock(check.mutex);
        check.db = nullptr;
    }
    return found;
}

} // namespace TileStoreInspection
