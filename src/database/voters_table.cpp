/*
 * Converts voter records between their structs, lists of column names with values, and SQLite
 * result rows. One index ties it together: a field's position picks its column name, JSON key and
 * place in the companion, so the orders must agree. Writes go through toColumns, and
 * validateIntegrity checks such a list for missing or NULL required columns. Reads go through map,
 * which looks up names in each row, or through Reader, which resolves positions once and then
 * needs rows of that same column layout.
 */
#include "database/voters_table.h"

#include <QHashFunctions>
#include <cstring>
#include <type_traits>

namespace {

using voter_fields::columns;
using voter_fields::jsonKeys;

// Positions in the shared field order: they decide which columns are NOT NULL and which ones a
// Reader insists on, so they must move with the fields.
constexpr int idIndex = 0;
constexpr int voterNoIndex = 2;

QString valueText(qint64 v)
{
    return QString::number(v);
}
QString valueText(const QString &v)
{
    return v;
}
// A none prints as null without quotes, so it looks the same as a field holding the text "null".
QString valueText(const std::optional<QString> &v)
{
    return v ? *v : QStringLiteral("null");
}

SqlValue sqlValue(qint64 v)
{
    return v;
}
SqlValue sqlValue(const QString &v)
{
    return v;
}
SqlValue sqlValue(const std::optional<QString> &v)
{
    return toSqlValue(v);
}

// The companion's fields in the same order as a row's, so both walk with one index.
auto tieCompanion(const VotersCompanion &c)
{
    // The tuple holds references, so the companion must outlive it. Most fields share one type, so
    // two swapped names would still compile and put values under the wrong columns. The rowid is
    // left out because it has no place in the column list; callers add it themselves.
    return std::tie(c.id, c.serialNo, c.voterNo, c.nameBn, c.name, c.fatherBn, c.father, c.motherBn, c.mother,
                    c.occupation, c.dob, c.address, c.divisionBn, c.districtBn, c.constituencyId, c.constituencyName,
                    c.cityNameBn, c.upazillaNameBn, c.unionNameBn, c.postNameBn, c.wardNo, c.center, c.centerId,
                    c.areaName, c.voteFor, c.ocrText);
}

template <typename F>
void forEachCompanion(const VotersCompanion &c, F &&f)
{
    auto fields = tieCompanion(c);
    // The comma fold calls f from left to right, from index 0 up to count - 1, which keeps the
    // output in column order.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (f(int(I), std::get<I>(fields)), ...);
    }(std::make_index_sequence<voter_fields::count>{});
}

std::optional<QString> readText(const SqlValue &value)
{
    if (isNull(value))
        return std::nullopt;
    return sqlValueText(value);
}

} // namespace

// ---------------------------------------------------------------- Voter

QString Voter::toString() const
{
    QStringList items;
    voter_fields::forEach(*this, [&](int index, const auto &field) {
        items << QLatin1String(jsonKeys[index]) + QLatin1String(": ") + valueText(field);
    });
    return QLatin1String("Voter(") + items.join(QLatin1String(", ")) + QLatin1Char(')');
}

nlohmann::ordered_json Voter::toJson() const
{
    // The keys and their order come from VoterModel, so both records write the same JSON.
    return voter_fields::convert<VoterModel>(*this).toJson();
}

SqlColumnValues Voter::toColumns() const
{
    SqlColumnValues values;
    values.reserve(voter_fields::count);
    voter_fields::forEach(*this, [&](int index, const auto &field) {
        using Field = std::decay_t<decltype(field)>;
        // A none is skipped, not written as NULL: a change built from this list cannot clear a
        // column. A companion with a present none can.
        if constexpr (std::is_same_v<Field, std::optional<QString>>) {
            if (!field)
                return;
        }
        values.emplace_back(columns[index], sqlValue(field));
    });
    return values;
}

// Takes in the same fields that operator== compares, so equal voters hash alike for the same seed.
std::size_t qHash(const Voter &voter, std::size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    voter_fields::forEach(voter, [&](int, const auto &field) {
        using Field = std::decay_t<decltype(field)>;
        if constexpr (std::is_same_v<Field, std::optional<QString>>) {
            // A none hashes apart from "" so that the two seldom collide.
            seed = field ? combine(seed, ::qHash(*field)) : combine(seed, std::size_t(0x9e3779b9));
        } else {
            seed = combine(seed, ::qHash(field));
        }
    });
    return seed;
}

// ---------------------------------------------------------------- VotersCompanion

VotersCompanion VotersCompanion::insert(qint64 id, QString voterNo)
{
    VotersCompanion c;
    c.id = id;
    c.voterNo = std::move(voterNo);
    return c;
}

SqlColumnValues VotersCompanion::toColumns() const
{
    SqlColumnValues values;
    values.reserve(voter_fields::count);
    forEachCompanion(*this, [&](int index, const auto &value) {
        if (value.present())
            values.emplace_back(columns[index], sqlValue(value.value()));
    });
    // Comes after the table's own columns; validateIntegrity looks up only those, so it passes
    // over this entry.
    if (rowid.present())
        values.emplace_back("rowid", rowid.value());
    return values;
}

QString VotersCompanion::toString() const
{
    QStringList items;
    auto item = [&](const char *name, const auto &value) {
        items << QLatin1String(name) + QLatin1String(": ") +
                     (value.present() ? QLatin1String("Value(") + valueText(value.value()) + QLatin1Char(')')
                                      : QStringLiteral("Value.absent()"));
    };
    forEachCompanion(*this, [&](int index, const auto &value) { item(jsonKeys[index], value); });
    item("rowid", rowid);
    return QLatin1String("VotersCompanion(") + items.join(QLatin1String(", ")) + QLatin1Char(')');
}

// ---------------------------------------------------------------- integrity

bool VerificationResult::isValid() const
{
    // With no entries at all the result counts as valid.
    for (const Entry &e : entries) {
        if (!e.valid)
            return false;
    }
    return true;
}

QString VerificationResult::failures() const
{
    QStringList parts;
    for (const Entry &e : entries) {
        if (!e.valid)
            parts << QString(e.field) + QLatin1String(": ") + QString(e.reason);
    }
    return parts.join(QLatin1String("; "));
}

InvalidDataError::InvalidDataError(const VerificationResult &result)
    : SqlError("Invalid data: " + result.failures().toStdString())
{
}

// ---------------------------------------------------------------- table

const std::vector<SqlColumn> &VotersTable::columns()
{
    // Built on the first call and kept, so the returned reference stays usable.
    static const std::vector<SqlColumn> list = [] {
        std::vector<SqlColumn> out;
        for (int i = 0; i < voter_fields::count; ++i) {
            const bool integer = i == idIndex;
            // Index 0 gives a required integer, index 2 a required text; index 1, for one, gives a
            // text that may be NULL.
            const bool required = i == idIndex || i == voterNoIndex;
            out.push_back({voter_fields::columns[i], jsonKeys[i], integer ? SqlType::Integer : SqlType::Text, !required});
        }
        return out;
    }();
    return list;
}

const std::vector<const char *> &VotersTable::primaryKey()
{
    static const std::vector<const char *> key = {"id", "constituency_id"};
    return key;
}

QString VotersTable::createStatement()
{
    return sql::createTable(tableName, columns(), primaryKey());
}

// Looks only at presence and NULL, not at the type of a value. A column missing from the change
// gets an entry only when it is required and this is an insert.
VerificationResult VotersTable::validateIntegrity(const SqlColumnValues &change, bool isInserting)
{
    VerificationResult result;
    // Room for one entry per change plus the two required columns that may be missing.
    result.entries.reserve(change.size() + 2);
    size_t cursor = 0; // changes come in column order: look where the last one was found first
    for (const SqlColumn &column : columns()) {
        const SqlValue *value = nullptr;
        // Starts at the cursor and wraps round, so a list in another order is still searched
        // whole. With id, voter_no, name: id is found at 0 and the cursor becomes 1; serial_no
        // tries all three and leaves it at 1; voter_no is then found at once. An empty change
        // never reaches the modulo.
        for (size_t step = 0; step < change.size(); ++step) {
            const size_t i = (cursor + step) % change.size();
            const char *name = change[i].first;
            // Names taken from the shared column array match by pointer; the text comparison
            // serves names from elsewhere.
            if (name == column.name || qstrcmp(name, column.name) == 0) {
                value = &change[i].second;
                cursor = i + 1;
                break;
            }
        }
        if (value) {
            if (!column.nullable && isNull(*value))
                result.entries.push_back({QLatin1String(column.field), false, QLatin1String("must not be null")});
            else
                result.entries.push_back({QLatin1String(column.field), true, QLatin1String()});
        } else if (isInserting && !column.nullable) {
            result.entries.push_back({QLatin1String(column.field), false, QLatin1String("is required")});
        }
    }
    return result;
}

VerificationResult VotersTable::validateIntegrity(const VotersCompanion &change, bool isInserting)
{
    return validateIntegrity(change.toColumns(), isInserting);
}

VerificationResult VotersTable::validateIntegrity(const Voter &row, bool isInserting)
{
    // Fields that are none are dropped by toColumns and so get no entry.
    return validateIntegrity(row.toColumns(), isInserting);
}

Voter VotersTable::map(const SqlRow &row, const QString &tablePrefix)
{
    // Made once, so that reading without a prefix builds no names for each row.
    static const std::array<QString, voter_fields::count> plainNames = [] {
        std::array<QString, voter_fields::count> names;
        for (int i = 0; i < voter_fields::count; ++i)
            names[i] = QLatin1String(voter_fields::columns[i]);
        return names;
    }();
    Voter voter;
    voter_fields::forEach(voter, [&](int index, auto &field) {
        const QString name = tablePrefix.isEmpty() ? plainNames[index]
                                                   : tablePrefix + QLatin1Char('.') + plainNames[index];
        const SqlValue *value = row.find(name);
        using Field = std::decay_t<decltype(field)>;
        if constexpr (std::is_same_v<Field, qint64>) {
            // An id held as any other type is refused, not converted.
            if (!value || !std::holds_alternative<qint64>(*value))
                throw SqlError("column " + name.toStdString() + " must hold an integer");
            field = std::get<qint64>(*value);
        } else if constexpr (std::is_same_v<Field, QString>) {
            if (!value || isNull(*value))
                throw SqlError("column " + name.toStdString() + " must hold a text");
            field = sqlValueText(*value);
        } else {
            // A column the result lacks reads as none, just like a NULL.
            field = value ? readText(*value) : std::nullopt;
        }
    });
    return voter;
}

VotersTable::Reader::Reader(const SqliteStatement &statement, const QString &tablePrefix)
{
    std::vector<QString> names;
    for (int i = 0; i < statement.columnCount(); ++i)
        names.push_back(statement.columnName(i));
    const SqlColumns columns(std::move(names));
    for (int i = 0; i < voter_fields::count; ++i) {
        QString name = QLatin1String(voter_fields::columns[i]);
        if (!tablePrefix.isEmpty())
            name = tablePrefix + QLatin1Char('.') + name;
        // A column the result lacks gets a negative position, which read takes as none for the
        // optional fields.
        m_positions[i] = columns.indexOf(name);
    }
    if (m_positions[idIndex] < 0 || m_positions[voterNoIndex] < 0)
        throw SqlError("the result lacks id or voter_no");
}

// Compares raw UTF-8 with the column's last text, so a repeat costs neither decoding nor a new
// string. Needs a column that is present and not NULL. NULL rows do not come here, so "A", NULL,
// "A" still shares one string.
QString VotersTable::Reader::text(const SqliteStatement &row, int index)
{
    const QByteArrayView bytes = row.utf8(m_positions[index]);
    QByteArray &last = m_lastBytes[index];
    // A null buffer means no text has been kept yet. Sizes are compared first so that memcmp stays
    // within both buffers.
    if (!last.isNull() && last.size() == bytes.size() && std::memcmp(last.constData(), bytes.data(), bytes.size()) == 0)
        return m_lastText[index];
    m_lastText[index] = QString::fromUtf8(bytes);
    last.resize(bytes.size()); // keeps its buffer when the new text is not longer
    // The view does not own its bytes, so they are copied for comparison with a later row.
    std::memcpy(last.data(), bytes.data(), bytes.size());
    return m_lastText[index];
}

Voter VotersTable::Reader::read(const SqliteStatement &row)
{
    Voter voter;
    voter_fields::forEach(voter, [&](int index, auto &field) {
        const int at = m_positions[index];
        using Field = std::decay_t<decltype(field)>;
        if constexpr (std::is_same_v<Field, qint64>) {
            if (!row.isInteger(at))
                throw SqlError("column id must hold an integer");
            field = row.integer(at);
        } else if constexpr (std::is_same_v<Field, QString>) {
            if (row.isNull(at))
                throw SqlError("column voter_no must hold a text");
            field = text(row, index);
        } else {
            // The position is tested first, as a negative one must not reach the statement.
            if (at >= 0 && !row.isNull(at))
                field = text(row, index);
        }
    });
    return voter;
}
