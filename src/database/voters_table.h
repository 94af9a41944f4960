#pragma once

// The `voters` table of a centre database: its description, the row record
// `Voter` and the change record `VotersCompanion`.
//
// Table "voters": the 26 voter columns in field order (`id` INTEGER NOT NULL,
// `voter_no` TEXT NOT NULL, the other 24 TEXT NULL), primary key (`id`,
// `constituency_id`), nothing else.
#include "database/sql_database.h"
#include "model/voter_model.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <concepts>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

// One row of `voters`.
struct Voter {
    qint64 id = 0;
    std::optional<QString> serialNo;
    QString voterNo;
    std::optional<QString> nameBn;
    std::optional<QString> name;
    std::optional<QString> fatherBn;
    std::optional<QString> father;
    std::optional<QString> motherBn;
    std::optional<QString> mother;
    std::optional<QString> occupation;
    std::optional<QString> dob;
    std::optional<QString> address;
    std::optional<QString> divisionBn;
    std::optional<QString> districtBn;
    std::optional<QString> constituencyId;
    std::optional<QString> constituencyName;
    std::optional<QString> cityNameBn;
    std::optional<QString> upazillaNameBn;
    std::optional<QString> unionNameBn;
    std::optional<QString> postNameBn;
    std::optional<QString> wardNo;
    std::optional<QString> center;
    std::optional<QString> centerId;
    std::optional<QString> areaName;
    std::optional<QString> voteFor;
    std::optional<QString> ocrText;

    // All 26 fields equal (texts exactly; none equals only none).
    bool operator==(const Voter &) const = default;
    // "Voter(id: 1, serialNo: null, voterNo: 1234, …)".
    QString toString() const;
    // The 26 JSON keys in order; a none writes null.
    nlohmann::ordered_json toJson() const;
    // `id` and `voter_no` always; every nullable column only when its field is set.
    SqlColumnValues toColumns() const;
};

std::size_t qHash(const Voter &voter, std::size_t seed = 0) noexcept;

template <>
struct std::hash<Voter> {
    std::size_t operator()(const Voter &voter) const noexcept { return qHash(voter); }
};

// A value of a change: absent (the column is left alone) or present (it is written;
// a present none writes NULL).
template <typename T>
class Value
{
public:
    Value() = default;
    template <typename U>
        requires std::constructible_from<T, U &&>
    Value(U &&value) : m_present(true), m_value(std::forward<U>(value))
    {
    }
    static Value absent() { return Value(); }

    bool present() const { return m_present; }
    const T &value() const { return m_value; }
    bool operator==(const Value &) const = default;

private:
    bool m_present = false;
    T m_value{};
};

// A set of changes to one row of `voters`.
struct VotersCompanion {
    Value<qint64> id;
    Value<std::optional<QString>> serialNo;
    Value<QString> voterNo;
    Value<std::optional<QString>> nameBn;
    Value<std::optional<QString>> name;
    Value<std::optional<QString>> fatherBn;
    Value<std::optional<QString>> father;
    Value<std::optional<QString>> motherBn;
    Value<std::optional<QString>> mother;
    Value<std::optional<QString>> occupation;
    Value<std::optional<QString>> dob;
    Value<std::optional<QString>> address;
    Value<std::optional<QString>> divisionBn;
    Value<std::optional<QString>> districtBn;
    Value<std::optional<QString>> constituencyId;
    Value<std::optional<QString>> constituencyName;
    Value<std::optional<QString>> cityNameBn;
    Value<std::optional<QString>> upazillaNameBn;
    Value<std::optional<QString>> unionNameBn;
    Value<std::optional<QString>> postNameBn;
    Value<std::optional<QString>> wardNo;
    Value<std::optional<QString>> center;
    Value<std::optional<QString>> centerId;
    Value<std::optional<QString>> areaName;
    Value<std::optional<QString>> voteFor;
    Value<std::optional<QString>> ocrText;
    Value<qint64> rowid; // never set by the system

    // An insert: `id` and `voterNo` present, everything else absent until set.
    static VotersCompanion insert(qint64 id, QString voterNo);

    // Present values only, in column order ("rowid" last when present).
    SqlColumnValues toColumns() const;
    // "VotersCompanion(id: Value(1), serialNo: Value.absent(), …, rowid: Value.absent())".
    QString toString() const;

    bool operator==(const VotersCompanion &) const = default;
};

// What the integrity check found: one entry per examined field.
struct VerificationResult {
    struct Entry {
        QLatin1String field;  // the field name, such as "voterNo"
        bool valid = true;
        QLatin1String reason; // why it failed; empty when valid
    };
    std::vector<Entry> entries;

    bool isValid() const;
    // "voterNo: must not be null; id: is required" for the failing entries.
    QString failures() const;
};

// Raised when a change fails the integrity check; no SQL has run.
class InvalidDataError : public SqlError
{
public:
    explicit InvalidDataError(const VerificationResult &result);
};

// The description of `voters` that statements are built from.
class VotersTable
{
public:
    static constexpr const char *tableName = "voters"; // also its alias

    // The 26 columns in order.
    static const std::vector<SqlColumn> &columns();
    // (`id`, `constituency_id`), in that order.
    static const std::vector<const char *> &primaryKey();
    // CREATE TABLE IF NOT EXISTS "voters" (…, PRIMARY KEY ("id", "constituency_id")).
    static QString createStatement();

    // Checks a change before an insert (`isInserting`) or an update: a NULL in `id` or
    // `voter_no` fails; on insert a missing `id` or `voter_no` fails too.
    static VerificationResult validateIntegrity(const SqlColumnValues &change, bool isInserting = false);
    static VerificationResult validateIntegrity(const VotersCompanion &change, bool isInserting = false);
    static VerificationResult validateIntegrity(const Voter &row, bool isInserting = false);

    // Reads one result row (columns named "<prefix>.<column>" when a prefix is given).
    // `id` must be an integer and `voter_no` a text; throws SqlError otherwise.
    static Voter map(const SqlRow &row, const QString &tablePrefix = {});

    // Reads rows straight from a running statement; finds the columns once. A text
    // equal to the same column's text in the previous row shares that row's string,
    // so the names of centre, union, seat and so on are held once per read.
    class Reader
    {
    public:
        explicit Reader(const SqliteStatement &statement, const QString &tablePrefix = {});
        Voter read(const SqliteStatement &row);

    private:
        QString text(const SqliteStatement &row, int index);

        std::array<int, voter_fields::count> m_positions{};
        std::array<QByteArray, voter_fields::count> m_lastBytes;
        std::array<QString, voter_fields::count> m_lastText;
    };
};
