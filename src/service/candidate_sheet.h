#pragma once

// The published candidate spreadsheet: download, rows, seat lookup and photo address.
//
// The candidate screens:
//   CandidateSheet::load(CandidateSheet::Cells::AsRead, this,
//       [this, generation](CandidateSheet::Outcome outcome) { ... outcome.sheet->rows ... });
// The photo card:
//   CandidateSheet::findCandidate(voter.constituencyId, voter.constituencyName, this,
//       [this, generation](std::optional<CandidateModel> candidate) { ... });
//   candidatePhotoUrl(*candidate->constituencyBn)
//
// Nothing is cached: every call downloads and reads the whole sheet. Nothing is shown
// to the user here; callers decide.
#include "model/candidate_model.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

// One data row of the sheet: each distinct header name with the row's cell in that
// column, in header order. A name the header repeats keeps its first place and the
// cell of its last column. A row shorter than the header reads its missing cells as
// empty; cells beyond the header's width are dropped.
class CandidateRow
{
public:
    CandidateRow() = default;
    CandidateRow(std::initializer_list<std::pair<QString, QString>> cells);

    // Adds a column, or replaces the cell of a name already present (in place).
    void set(const QString &name, const QString &cell);

    const std::vector<std::pair<QString, QString>> &cells() const { return cells_; }

    // The cell under `name`; nothing when the sheet has no such column (names are
    // compared exactly: letter case and blanks count).
    std::optional<QString> value(QStringView name) const;
    // The same with an empty text for a missing column.
    QString text(QStringView name) const;

    // A JSON object of texts in header order (what CandidateModel::fromJson reads).
    nlohmann::ordered_json toJson() const;

    bool operator==(const CandidateRow &) const = default;

private:
    friend struct CandidateSheet; // builds rows column by column, names already distinct
    std::vector<std::pair<QString, QString>> cells_;
};

struct CandidateSheetOutcome;

struct CandidateSheet {
    // How cell texts reach the rows: the candidate screens take them as read, the
    // photo card trims white space off the header names and the cells.
    enum class Cells { AsRead, Trimmed };

    QStringList header;             // the header row's cells, in sheet order
    std::vector<CandidateRow> rows; // every row after it, in sheet order, none dropped

    // The columns a candidate card cannot do without.
    static inline const QStringList cardColumns = {QStringLiteral("candidateBn"), QStringLiteral("constituencyBn"),
                                                   QStringLiteral("party")};
    // The header names at least one card column (exactly). A text that names none (an
    // error or sign-in page served with 200, another sheet) is not the candidate sheet; a
    // sheet that lacks only some of them still is (its cards show grey).
    bool namesACardColumn() const;

    // The real sheet has about 20 columns and 300 rows; beyond these it is not ours.
    static constexpr qsizetype maxColumns = 200;
    static constexpr int maxRows = 10000;

    // Reads a downloaded body: strict UTF-8, a leading byte-order mark dropped, the
    // CSV dialect of csv_reader.h. Fails (nothing, `error` set) on malformed UTF-8, on
    // a text that gives no row at all, and with "Failed to load Google Sheet" on a sheet
    // wider than maxColumns or longer than maxRows data rows. Linear in the sheet's size.
    static std::optional<CandidateSheet> read(const QByteArray &body, Cells cells, QString *error = nullptr);

    using Outcome = CandidateSheetOutcome;
    // GET of Settings::candidateSheetUrl (PlainGet: no credential, at most 5 redirects,
    // the request limit), then read on a worker thread. A status other than exactly 200
    // fails with "Failed to load Google Sheet". `done` runs once on the UI thread, after
    // the call has returned, unless `receiver` has gone.
    static void load(Cells cells, QObject *receiver, std::function<void(Outcome)> done);

    // The row of a voter's seat: the first row, in sheet order, whose trimmed
    // "constituency" is not empty and equals the trimmed `constituencyId`, or whose
    // normalised "constituencyBn" is not empty and equals the normalised
    // `constituencyName`. Nothing when no row matches.
    static const CandidateRow *findSeat(const std::vector<CandidateRow> &rows, const QString &constituencyId,
                                        const QString &constituencyName);

    // The photo card's lookup: loads the sheet (trimmed cells), finds the seat and
    // makes the record. Nothing when the download or the reading fails or no row
    // matches; nothing is shown either way.
    static void findCandidate(const QString &constituencyId, const QString &constituencyName, QObject *receiver,
                              std::function<void(std::optional<CandidateModel>)> done);
};

struct CandidateSheetOutcome {
    std::optional<CandidateSheet> sheet; // set on success
    QString error;                       // else why not
};

// Bangla seat names from different hands: trimmed; ড, ঢ and য followed by the nukta
// (U+09BC) become the single letters ড় ঢ় য়; every run of white space one blank.
QString normalizeBengali(const QString &text);

// The candidate's photo: the candidate folder under the repository base
// (Settings::candidateFolderUrl) + the seat's Bangla name exactly as the sheet gives
// it + ".png". The name is one path segment, percent-encoded as UTF-8: a "/", "?",
// "#" or "%" in it stays part of the file name and cannot reach another path.
QUrl candidatePhotoUrl(const QString &constituencyBn);
