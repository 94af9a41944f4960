#include "database/voter_database.h"

#include "model/voter_reply_reader.h"

#include <QDebug>
#include <algorithm>

namespace {

const char *const kTable = VotersTable::tableName;

// Page cache allowed while reading a whole centre: enough to sort some 15,000 voters
// in memory (a voter row takes about 1 KiB).
constexpr int sortCacheKiB = 16 * 1024;

QString q(const char *name)
{
    return sql::quote(QLatin1String(name));
}

QString countOfId()
{
    return QLatin1String("COUNT(") + q("id") + QLatin1Char(')');
}

// Plain numbers first, by value; then everything else (a serial with other characters,
// an empty or missing one), by text.
QStringList serialOrder()
{
    const QString serial = q("serial_no");
    const QString isNumber = serial + QLatin1String(" <> '' AND ") + serial + QLatin1String(" NOT GLOB '*[^0-9]*'");
    return {QLatin1String("CASE WHEN ") + isNumber + QLatin1String(" THEN 0 ELSE 1 END ASC"),
            QLatin1String("CASE WHEN ") + isNumber + QLatin1String(" THEN CAST(") + serial
                + QLatin1String(" AS INTEGER) END ASC"),
            serial + QLatin1String(" ASC")};
}

QStringList allColumns()
{
    QStringList names;
    for (const SqlColumn &c : VotersTable::columns())
        names << q(c.name);
    return names;
}

// Every field present, none included, so each statement names all 26 columns.
VotersCompanion fullChange(const VoterModel &r)
{
    VotersCompanion c = VotersCompanion::insert(r.id, r.voterNo);
    c.serialNo = r.serialNo;
    c.nameBn = r.nameBn;
    c.name = r.name;
    c.fatherBn = r.fatherBn;
    c.father = r.father;
    c.motherBn = r.motherBn;
    c.mother = r.mother;
    c.occupation = r.occupation;
    c.dob = r.dob;
    c.address = r.address;
    c.divisionBn = r.divisionBn;
    c.districtBn = r.districtBn;
    c.constituencyId = r.constituencyId;
    c.constituencyName = r.constituencyName;
    c.cityNameBn = r.cityNameBn;
    c.upazillaNameBn = r.upazillaNameBn;
    c.unionNameBn = r.unionNameBn;
    c.postNameBn = r.postNameBn;
    c.wardNo = r.wardNo;
    c.center = r.center;
    c.centerId = r.centerId;
    c.areaName = r.areaName;
    c.voteFor = r.voteFor;
    c.ocrText = r.ocrText;
    return c;
}

void checkOrThrow(const SqlColumnValues &columns, bool isInserting)
{
    VerificationResult result = VotersTable::validateIntegrity(columns, isInserting);
    if (!result.isValid())
        throw InvalidDataError(result);
}

qint64 firstInteger(const std::vector<SqlRow> &rows)
{
    if (rows.empty() || rows.front().size() == 0)
        return 0;
    const SqlValue &v = rows.front().at(0);
    return std::holds_alternative<qint64>(v) ? std::get<qint64>(v) : 0;
}

} // namespace

VoterDatabase::VoterDatabase(const QString &filePath) : SqlDatabase(filePath, schemaVersionNumber, migration()) {}

SqlMigration VoterDatabase::migration()
{
    SqlMigration m;
    m.onConfigure = [](SqliteConnection &c) {
        // A file system without shared memory keeps its rollback journal: the mode answered
        // is then not "wal", which is no failure.
        c.execute(QStringLiteral("PRAGMA journal_mode=WAL"));
        c.execute(QStringLiteral("PRAGMA synchronous=NORMAL"));
    };
    m.onCreate = [](SqliteConnection &c) { c.execute(VotersTable::createStatement()); };
    m.onUpgrade = [](SqliteConnection &c, int from, int to) {
        if (from < to) {
            c.execute(sql::dropTable(VotersTable::tableName));
            c.execute(VotersTable::createStatement());
        }
    };
    m.beforeOpen = [](SqliteConnection &) {};
    return m;
}

bool VoterDatabase::hasCenterData(const QString &centerId)
{
    // Whether the count would be above 0, without counting: the first row found answers.
    // (`id` is never NULL, so any row counts.)
    const SqlCondition where = sql::equals("center_id", centerId);
    const QString exists = QLatin1String("SELECT EXISTS(SELECT 1 FROM ") + q(kTable) + QLatin1String(" WHERE ")
                         + where.sql + QLatin1Char(')');
    return firstInteger(select({exists, where.args})) > 0;
}

qint64 VoterDatabase::getVoterCountByCenter(const QString &centerId)
{
    sql::Select s;
    s.table = kTable;
    s.columns = {countOfId()};
    s.where = sql::equals("center_id", centerId);
    return firstInteger(select(s.build()));
}

std::vector<CachedCenter> VoterDatabase::getAllCachedCenters()
{
    sql::Select s;
    s.table = kTable;
    s.distinct = true;
    s.columns = {q("center_id"), q("center"), countOfId()};
    s.groupBy = {q("center_id"), q("center")};
    s.orderBy = {countOfId() + QLatin1String(" DESC")};
    std::vector<CachedCenter> out;
    for (const SqlRow &row : select(s.build())) {
        CachedCenter c;
        if (!isNull(row.at(0)))
            c.centerId = sqlValueText(row.at(0));
        if (!isNull(row.at(1)))
            c.centerName = sqlValueText(row.at(1));
        if (std::holds_alternative<qint64>(row.at(2)))
            c.voterCount = std::get<qint64>(row.at(2));
        out.push_back(std::move(c));
    }
    return out;
}

qint64 VoterDatabase::tableRowCount()
{
    sql::Select s;
    s.table = kTable;
    s.columns = {QStringLiteral("COUNT(*)")};
    return firstInteger(select(s.build()));
}

bool VoterDatabase::removeFileIfEmpty() noexcept
{
    return removeFileIf([this] { return tableRowCount() == 0; });
}

qint64 VoterDatabase::deleteVotersByCenter(const QString &centerId)
{
    return execute(sql::deleteWhere(kTable, sql::equals("center_id", centerId)));
}

std::vector<Voter> VoterDatabase::searchVotersByCenter(const QString &centerId)
{
    std::vector<Voter> voters;
    std::optional<VotersTable::Reader> reader;
    eachVoterByCenter(centerId, [&](const SqliteStatement &row, qsizetype expected) {
        if (!reader) {
            reader.emplace(row);
            voters.reserve(size_t(expected));
        }
        voters.push_back(reader->read(row));
    });
    return voters;
}

void VoterDatabase::eachVoterByCenter(const QString &centerId,
                                      const std::function<void(const SqliteStatement &, qsizetype)> &onRow)
{
    sql::Select s;
    s.table = kTable;
    s.columns = allColumns();
    s.where = sql::equals("center_id", centerId);
    // Serial numbers are texts: ordered as numbers (1, 2, ... 10, 11 rather than 1, 10,
    // 100), and a serial that is not a plain number comes after all numbers, by text.
    s.orderBy = serialOrder();
    // The row cap is applied while reading rather than as LIMIT: with a LIMIT SQLite
    // sorts through a top-N b-tree, about three times slower than its plain sorter on
    // a whole centre. The rows returned are the same.
    withCacheSize(sortCacheKiB, [&] {
        // The file holds one centre as a rule: its row count (a cheap walk of the
        // table's pages) sizes the result once instead of growing it a dozen times.
        const qsizetype expected = qsizetype(std::min(readLimit, tableRowCount()));
        qint64 read = 0;
        selectEach(s.build(), [&](const SqliteStatement &row) {
            onRow(row, expected);
            return ++read < readLimit;
        });
    });
}

void VoterDatabase::insertVotersBatch(const std::vector<VoterModel> &records)
{
    // The integrity check refuses only a missing or null `id` or `voter_no`, and a
    // record always carries an integer id and a voter number text: no record can be
    // refused, so the rows are bound straight from the records, each text encoded once.
    static const QString statement = sql::insertOrReplace(kTable, fullChange(VoterModel{}).toColumns()).sql;
    batchEach(statement, qsizetype(records.size()), [&records](SqliteStatement &s, qsizetype row) {
        voter_fields::forEach(records[size_t(row)], [&s](int index, const auto &field) {
            using Field = std::decay_t<decltype(field)>;
            const int parameter = index + 1;
            if constexpr (std::is_same_v<Field, qint64>)
                s.bindInteger(parameter, field);
            else if constexpr (std::is_same_v<Field, QString>)
                s.bindText(parameter, field);
            else if (field)
                s.bindText(parameter, *field);
            else
                s.bindNull(parameter);
        });
    });
}

void VoterDatabase::importRows(const VoterRows &rows, const QString &centerId, bool replace,
                               const std::function<void(qsizetype)> &afterChunk)
{
    static const QString statement = sql::insertOrReplace(kTable, fullChange(VoterModel{}).toColumns()).sql;
    const qsizetype count = qsizetype(rows.size());
    transaction([&] {
        if (replace)
            execute(sql::deleteWhere(kTable, sql::equals("center_id", centerId)));
        for (qsizetype first = 0; first < count; first += importChunk) {
            runEach(statement, std::min(importChunk, count - first), [&](SqliteStatement &s, qsizetype k) {
                const VoterRows::Field *fields = rows.row(size_t(first + k));
                for (int i = 0; i < voter_fields::count; ++i) {
                    const VoterRows::Field &f = fields[i];
                    // An integer in a text column is stored as its digits: the same row as its text.
                    switch (f.kind) {
                    case VoterRows::Field::Kind::Null:
                        s.bindNull(i + 1);
                        break;
                    case VoterRows::Field::Kind::Integer:
                        s.bindInteger(i + 1, f.integer);
                        break;
                    case VoterRows::Field::Kind::Text:
                        s.bindUtf8(i + 1, f.text, qsizetype(f.size));
                        break;
                    }
                }
            });
            if (afterChunk)
                afterChunk(first);
        }
    });
}

bool VoterDatabase::updateVoter(const VoterModel &record, QString *error) noexcept
{
    if (error)
        error->clear();
    try {
        SqlColumnValues columns = fullChange(record).toColumns();
        columns.erase(columns.begin()); // every column but `id`
        checkOrThrow(columns, false);
        const SqlCondition where = sql::equals("id", record.id) &&
                                   sql::equals("constituency_id", record.constituencyId.value_or(QString()));
        return execute(sql::update(kTable, columns, where)) > 0;
    } catch (const std::exception &failure) {
        const QString text = QString::fromUtf8(failure.what());
#ifndef NDEBUG
        qDebug().noquote() << "Update voter error: " + text;
#endif
        if (error)
            *error = text;
        return false;
    } catch (...) {
        if (error)
            *error = QStringLiteral("unknown error");
        return false;
    }
}

VoterModel VoterDatabase::voterToModel(const Voter &voter)
{
    return voter_fields::convert<VoterModel>(voter);
}
