/*
 * Builds a centre's voter roll in two passes and turns single rows back into records. fromRecords
 * and read feed rows, field by field, into a Builder that packs their UTF-8 into one byte array;
 * finish then makes from it the prepared search texts, the joined advanced texts and the table of
 * distinct repeated values. The builder's bytes are gone once loading ends, so record gathers each
 * field from whichever of those stores kPlaces names. Null and empty text are stored alike there,
 * and the bits in m_none tell them apart.
 */
#include "model/voter_roll.h"

#include "database/voter_database.h"

#include <QHash>
#include <numeric>

namespace {

// Field numbers (voter_fields order) of the searched texts (in the ranked search's
// selector order), the advanced texts, and the fields that repeat from row to row.
constexpr std::array<int, VoterRoll::searchedFieldCount> kSearched = {25, 2, 4, 6, 8, 1};
constexpr std::array<int, VoterRoll::advancedFieldCount> kAdvanced = {1, 3, 5, 7, 10, 11};
// The position in this list, not the field number, is the slot in m_repeated: field 14 is slot 3.
constexpr std::array<int, 14> kRepeated = {9, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};

// Where each field of a record comes from.
enum class Source : quint8 { id, searched, advanced, repeated };
struct Place {
    Source source = Source::id;
    int index = 0;
};

// Inverts the three lists into a lookup by field number. Together they cover fields 1 to 25; field
// 0 is in none of them and keeps the default Source::id. A text field dropped from its list would
// also be taken for the id, and record would lose its text.
constexpr std::array<Place, voter_fields::count> places()
{
    std::array<Place, voter_fields::count> out{};
    for (int i = 0; i < int(kRepeated.size()); ++i)
        out[size_t(kRepeated[size_t(i)])] = {Source::repeated, i};
    for (int i = 0; i < int(kAdvanced.size()); ++i)
        out[size_t(kAdvanced[size_t(i)])] = {Source::advanced, i};
    for (int i = 0; i < int(kSearched.size()); ++i) // the serial number is both: read from here
        out[size_t(kSearched[size_t(i)])] = {Source::searched, i};
    return out;
}
constexpr std::array<Place, voter_fields::count> kPlaces = places();

} // namespace

// Collects the rows as UTF-8, then makes the roll's texts of them.
struct VoterRoll::Builder {
    VoterRoll &roll;
    QByteArray bytes;                // every field's UTF-8, one after another
    std::vector<quint32> starts;     // per row and field, where its bytes start (and the end)

    void reserve(qsizetype rows)
    {
        roll.m_ids.reserve(size_t(rows));
        roll.m_none.reserve(size_t(rows));
        starts.reserve(size_t(rows) * voter_fields::count + 1);
    }
    // Has to come before the row's other fields: it takes the row's first slot in starts, with no
    // bytes, and adds the m_none entry that none() marks.
    void beginRow(qint64 id)
    {
        roll.m_ids.push_back(id);
        roll.m_none.push_back(1u); // the id's bit: never read
        starts.push_back(quint32(bytes.size()));
    }
    void text(int field, const char *utf8, qsizetype size)
    {
        starts.push_back(quint32(bytes.size()));
        bytes.append(utf8, size);
        (void)field;
    }
    void none(int field)
    {
        // A null takes a slot too, of zero length; without it the slots of all later fields would
        // shift by one.
        starts.push_back(quint32(bytes.size()));
        roll.m_none.back() |= 1u << field;
    }
    void text(int field, const std::optional<QString> &value)
    {
        if (!value) {
            none(field);
            return;
        }
        const QByteArray utf8 = value->toUtf8();
        text(field, utf8.constData(), utf8.size());
    }

    QByteArrayView bytesOf(qsizetype row, int field) const
    {
        // A field ends where the next slot starts, even across rows. With "12" in field 1 of the
        // first row, starts begins 0, 0, 2, so field 1 is bytes 0 to 2 and the id before it is
        // empty. The very last field has no next slot and ends with the bytes.
        const size_t at = size_t(row) * voter_fields::count + size_t(field);
        const quint32 from = starts[at];
        const quint32 to = at + 1 < starts.size() ? starts[at + 1] : quint32(bytes.size());
        return QByteArrayView(bytes.constData() + from, to - from);
    }
    QString textOf(qsizetype row, int field) const
    {
        const QByteArrayView utf8 = bytesOf(row, field);
        return QString::fromUtf8(utf8.data(), utf8.size());
    }

    void finish()
    {
        const qsizetype rows = roll.size();
        // The searches' texts, made once for every search of this roll.
        QList<qsizetype> numbers(rows);
        std::iota(numbers.begin(), numbers.end(), qsizetype(0));
        QList<FuzzySelector<qsizetype>> selectors;
        // One selector per entry, in the order of kSearched, because searchedText finds a text by
        // the same position.
        for (const int field : kSearched)
            selectors.append([this, field](const qsizetype &row) { return textOf(row, field); });
        roll.m_prepared = PreparedCandidates<qsizetype>::prepare(numbers, selectors);

        roll.m_advancedAt.reserve(size_t(rows) * advancedFieldCount + 1);
        roll.m_repeated.reserve(size_t(rows) * kRepeated.size());
        QHash<QByteArray, quint32> distinct;
        for (qsizetype row = 0; row < rows; ++row) {
            for (const int field : kAdvanced) {
                roll.m_advancedAt.push_back(quint32(roll.m_advanced.size()));
                roll.m_advanced.append(textOf(row, field));
            }
            for (const int field : kRepeated) {
                const QByteArrayView utf8 = bytesOf(row, field);
                // The key reads the builder's bytes in place: they outlive the table.
                const QByteArray key = QByteArray::fromRawData(utf8.data(), utf8.size());
                // A new value gets the next index in m_values: "A", "B", "A" store two strings and
                // the indexes 0, 1, 0. A null has no bytes, so it shares the entry of the empty
                // text.
                auto it = distinct.constFind(key);
                if (it == distinct.constEnd()) {
                    it = distinct.insert(key, quint32(roll.m_values.size()));
                    roll.m_values.append(QString::fromUtf8(utf8.data(), utf8.size()));
                }
                roll.m_repeated.push_back(it.value());
            }
        }
        // The closing offset gives the last advanced text its end, since advancedText reads the
        // offset after the one it wants.
        roll.m_advancedAt.push_back(quint32(roll.m_advanced.size()));
    }
};

std::shared_ptr<const VoterRoll> VoterRoll::fromRecords(const QList<VoterModel> &records)
{
    auto roll = std::make_shared<VoterRoll>();
    Builder b{*roll, {}, {}};
    b.reserve(records.size());
    for (const VoterModel &record : records) {
        voter_fields::forEach(record, [&](int index, const auto &field) {
            using Type = std::decay_t<decltype(field)>;
            if constexpr (std::is_same_v<Type, qint64>)
                b.beginRow(field);
            else if constexpr (std::is_same_v<Type, QString>)
                b.text(index, std::optional<QString>(field));
            else
                b.text(index, field);
        });
    }
    b.finish();
    return roll;
}

std::shared_ptr<const VoterRoll> VoterRoll::read(VoterDatabase &database, const QString &centerId)
{
    auto roll = std::make_shared<VoterRoll>();
    Builder b{*roll, {}, {}};
    database.eachVoterByCenter(centerId, [&](const SqliteStatement &row, qsizetype expected) {
        // True just for the first row, which is when the expected number of rows becomes known;
        // later rows find an id stored.
        if (roll->m_ids.empty())
            b.reserve(expected);
        b.beginRow(row.integer(0));
        for (int column = 1; column < voter_fields::count; ++column) {
            if (row.isNull(column)) {
                b.none(column);
                continue;
            }
            // The builder copies these bytes straight away, so the view is not needed after this
            // step.
            const QByteArrayView utf8 = row.utf8(column);
            b.text(column, utf8.data(), utf8.size());
        }
    });
    b.finish();
    return roll;
}

VoterModel VoterRoll::record(qsizetype row) const
{
    VoterModel record;
    voter_fields::forEach(record, [&](int index, auto &field) {
        using Type = std::decay_t<decltype(field)>;
        const Place place = kPlaces[size_t(index)];
        if constexpr (std::is_same_v<Type, qint64>) {
            field = m_ids[size_t(row)];
        } else {
            QString text;
            switch (place.source) {
            case Source::searched:
                text = searchedText(row, place.index).toString();
                break;
            case Source::advanced:
                text = advancedText(row, place.index).toString();
                break;
            case Source::repeated:
                // Each row has 14 slots here: row 2, field 14 (slot 3) reads m_repeated[2 * 14 +
                // 3], entry 31, and that is the index into m_values.
                text = m_values[m_repeated[size_t(row) * kRepeated.size() + size_t(place.index)]];
                break;
            case Source::id:
                break;
            }
            // A plain QString cannot hold a null, so one comes back as ""; an optional field is
            // reset when its bit is set.
            if constexpr (std::is_same_v<Type, QString>)
                field = std::move(text);
            else if (isNone(row, index))
                field.reset();
            else
                field = std::move(text);
        }
    });
    return record;
}

QStringView VoterRoll::advancedText(qsizetype row, int field) const
{
    // Row 2, field 3 is entry 2 * 6 + 3 = 15, so its text runs from offset 15 to offset 16 of the
    // table. Offsets count UTF-16 units, not bytes.
    const size_t at = size_t(row) * advancedFieldCount + size_t(field);
    return QStringView(m_advanced).mid(m_advancedAt[at], m_advancedAt[at + 1] - m_advancedAt[at]);
}
