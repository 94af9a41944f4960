#pragma once

// A centre's rows as the voter list keeps them in memory: made once per roll (off the
// UI thread: a roll of 5,000 voters takes some milliseconds to read), never changed
// afterwards. The texts the searches compare are kept (with their normalised forms) in
// two buffers, and the fields that repeat from row to row (the areas, the centre, the
// occupation) once per distinct value; a VoterModel is made only for a row that is
// shown, from those, without decoding anything.
#include "model/voter_model.h"
#include "tansirel/prepared_candidates.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <array>
#include <memory>
#include <vector>

class VoterDatabase;

class VoterRoll
{
public:
    // The texts of the ranked search, in its selectors' order: OCR text, voter number,
    // name, father, mother, serial number ("" for none). Its items are row numbers.
    using Prepared = std::shared_ptr<const PreparedCandidates<qsizetype>>;
    static constexpr int searchedFieldCount = 6;
    // The fields of the advanced search: serial number, Bangla name, father's and
    // mother's Bangla names, date of birth, address.
    static constexpr int advancedFieldCount = 6;

    static std::shared_ptr<const VoterRoll> fromRecords(const QList<VoterModel> &records);
    // The rows of `centerId` in `database` in its serial order (VoterDatabase::
    // searchVotersByCenter), read without a record in between. Throws what the database throws.
    static std::shared_ptr<const VoterRoll> read(VoterDatabase &database, const QString &centerId);

    qsizetype size() const { return qsizetype(m_ids.size()); }
    bool isEmpty() const { return m_ids.empty(); }
    // Row `row` as a record.
    VoterModel record(qsizetype row) const;

    const Prepared &prepared() const { return m_prepared; }
    // A searched text as stored ("" for none), and lower-cased and trimmed as compared.
    QStringView searchedText(qsizetype row, int field) const { return m_prepared->original(row, field + 1); }
    QStringView searchedTextNormalized(qsizetype row, int field) const
    {
        return m_prepared->normalized(row, field + 1);
    }
    // An advanced-search text as stored, "" for none.
    QStringView advancedText(qsizetype row, int field) const;

private:
    struct Builder;

    bool isNone(qsizetype row, int field) const { return m_none[size_t(row)] >> field & 1u; }

    std::vector<qint64> m_ids;
    std::vector<quint32> m_none;       // per row, a bit per field that holds none
    Prepared m_prepared;
    QString m_advanced;                // the advanced texts, one after another
    std::vector<quint32> m_advancedAt; // advancedFieldCount offsets per row, and the end
    QList<QString> m_values;           // the distinct values of the repeating fields
    std::vector<quint32> m_repeated;   // per row, the value of each repeating field
};
