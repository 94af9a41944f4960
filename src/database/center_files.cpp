#include "database/center_files.h"

#include "service/print.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

namespace {

// A rollback journal or a write-ahead log lies beside the file: what it holds is not all in
// the file itself.
bool hasCompanions(const QString &path)
{
    return QFileInfo::exists(path + QStringLiteral("-wal")) || QFileInfo::exists(path + QStringLiteral("-journal"));
}

// The key's file read through a connection that changes nothing: with no journal or log
// beside the file, the file holds everything and is read as immutable (no lock, no
// shared-memory index, nothing made beside it; a WAL file opened only for reading would
// otherwise leave its log and index behind); else read-only, so that SQLite reads what the
// log holds. Every row of `statement` goes to `onRow`.
void readWithoutChanging(const QString &key, const SqlStatement &statement,
                         const std::function<void(const SqliteStatement &row)> &onRow,
                         const CenterDatabaseFactory &factory)
{
    if (const std::shared_ptr<VoterDatabase> open = factory.getOpenDatabaseForCenter(key)) {
        open->selectEach(statement, [&](const SqliteStatement &row) {
            onRow(row);
            return true;
        });
        return;
    }
    const QString path = CenterDatabaseFactory::_dbFile(key);
    if (!QFileInfo(path).isFile())
        throw SqlError("cannot read " + path.toStdString() + ": no such file");
    SqliteConnection connection = SqliteConnection::openForReading(path, !hasCompanions(path));
    SqliteStatement query = connection.prepare(statement.sql);
    query.bindAll(statement.args);
    while (query.step())
        onRow(query);
}

std::function<bool(const QString &)> &removeFileHook()
{
    static std::function<bool(const QString &)> hook;
    return hook;
}

} // namespace

void CenterFiles::setRemoveFileForTests(std::function<bool(const QString &path)> remove)
{
    removeFileHook() = std::move(remove);
}

QStringList CenterFiles::paths(const QString &key)
{
    const QString main = CenterDatabaseFactory::_dbFile(key);
    return {main + QStringLiteral("-journal"), main + QStringLiteral("-wal"), main + QStringLiteral("-shm"), main};
}

QStringList CenterFiles::storedKeys()
{
    static const QString prefix = QStringLiteral("center_");
    static const QString suffix = QStringLiteral(".sqlite");
    QStringList keys;
    const QStringList names = QDir(CenterDatabaseFactory::_appDocDir())
                                  .entryList({prefix + QLatin1Char('*') + suffix}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        const QString key = name.mid(prefix.size(), name.size() - prefix.size() - suffix.size());
        if (CenterDatabaseFactory::isValidKey(key) && CenterDatabaseFactory::_dbFileNameFor(key) == name)
            keys.append(key);
    }
    return keys;
}

QStringList CenterFiles::remove(const QString &key, CenterDatabaseFactory &factory)
{
    const QStringList files = paths(key);
    factory.closeDatabaseForCenter(key);
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QFileInfo info(files[i]);
        // A link is removed as the name it is, never followed.
        if (!info.exists() && !info.isSymLink())
            continue;
        QFile file(files[i]);
        const bool removed = removeFileHook() ? removeFileHook()(files[i]) : file.remove();
        if (!removed) {
            Print::throttled(QStringLiteral("Offline data: %1 could not be deleted: %2").arg(files[i], file.errorString()));
            QStringList left;
            for (qsizetype j = i; j < files.size(); ++j)
                if (QFileInfo::exists(files[j]) || QFileInfo(files[j]).isSymLink())
                    left << files[j];
            return left;
        }
    }
    return {};
}

std::vector<CachedCenter> CenterFiles::storedCentres(const QString &key, const CenterDatabaseFactory &factory)
{
    // As getAllCachedCenters asks it.
    const SqlStatement groups{QStringLiteral("SELECT DISTINCT \"center_id\", \"center\", COUNT(\"id\") FROM \"voters\" "
                                             "GROUP BY \"center_id\", \"center\" ORDER BY COUNT(\"id\") DESC"),
                              {}};
    std::vector<CachedCenter> out;
    readWithoutChanging(
        key, groups,
        [&](const SqliteStatement &row) {
            CachedCenter c;
            if (!row.isNull(0))
                c.centerId = sqlValueText(row.value(0));
            if (!row.isNull(1))
                c.centerName = sqlValueText(row.value(1));
            if (row.isInteger(2))
                c.voterCount = row.integer(2);
            out.push_back(std::move(c));
        },
        factory);
    return out;
}

qint64 CenterFiles::distinctVoters(const QStringList &keys, const QString &centerId, const CenterDatabaseFactory &factory)
{
    if (keys.isEmpty())
        return 0;
    // SQLite attaches ten databases to one connection unless built otherwise.
    constexpr qsizetype mostFiles = 10;
    if (keys.size() > mostFiles)
        throw SqlError("a centre kept in " + std::to_string(keys.size()) + " files is not counted in one statement");
    // What a reading connection may take as immutable: a file nobody here holds open (that
    // nothing writes meanwhile) with no journal or log beside it.
    auto file = [&](const QString &key) {
        const QString path = CenterDatabaseFactory::_dbFile(key);
        if (!QFileInfo(path).isFile())
            throw SqlError("cannot read " + path.toStdString() + ": no such file");
        return std::pair{path, !factory.getOpenDatabaseForCenter(key) && !hasCompanions(path)};
    };
    const auto [first, firstImmutable] = file(keys.front());
    SqliteConnection connection = SqliteConnection::openForReading(first, firstImmutable);
    // The schema names are ours ("f1", "f2" …); the paths go in as bound parameters.
    QString sql = QStringLiteral("SELECT count(*) FROM (SELECT \"id\", \"constituency_id\" FROM \"main\".\"voters\" "
                                 "WHERE \"center_id\" = ?1");
    for (qsizetype i = 1; i < keys.size(); ++i) {
        const auto [path, immutable] = file(keys[i]);
        const QString schema = QStringLiteral("f%1").arg(i);
        connection.attachForReading(path, immutable, schema);
        sql += QStringLiteral(" UNION SELECT \"id\", \"constituency_id\" FROM \"%1\".\"voters\" WHERE \"center_id\" = ?1")
                   .arg(schema);
    }
    sql += QLatin1Char(')');
    SqliteStatement count = connection.prepare(sql);
    count.bind(1, SqlValue(centerId));
    if (!count.step() || !count.isInteger(0))
        throw SqlError("the count of the voters gave no number");
    return count.integer(0);
}

bool CenterFiles::holdsOtherCentres(VoterDatabase &database, const QString &key)
{
    const auto rows = database.customSelect(
        QStringLiteral("SELECT 1 FROM \"voters\" WHERE \"center_id\" IS NOT ? LIMIT 1"), {SqlValue(key)});
    return !rows.empty();
}
