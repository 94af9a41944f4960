/*
 * Downloads a CSV sheet of candidates and finds the row of a seat in it. load() fetches the body
 * and passes it to a worker thread, where read() checks the encoding, splits the CSV and ties
 * header names to cells; a watcher then brings the outcome back to the receiver's side.
 * findCandidate builds on load(), picks a row with findSeat and turns it into a model by way of
 * JSON. Failures travel as error text in the outcome, and from findCandidate as an empty
 * candidate.
 */
#include "service/candidate_sheet.h"

#include "api/plain_get.h"
#include "api/utf8_check.h"
#include "config/settings.h"
#include "model/json_read.h"
#include "service/csv_reader.h"
#include "service/print.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFutureWatcher>
#include <QHash>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

CandidateRow::CandidateRow(std::initializer_list<std::pair<QString, QString>> cells)
{
    for (const auto &[name, cell] : cells)
        set(name, cell);
}

// A repeated name keeps its first place and takes the later cell: a=1, b=2, a=3 leaves a=3, b=2.
void CandidateRow::set(const QString &name, const QString &cell)
{
    for (auto &entry : cells_) {
        if (entry.first == name) {
            entry.second = cell;
            return;
        }
    }
    cells_.emplace_back(name, cell);
}

// Keeps a missing column (nullopt) apart from an empty cell; text() merges the two.
std::optional<QString> CandidateRow::value(QStringView name) const
{
    for (const auto &[key, cell] : cells_)
        if (key == name)
            return cell;
    return std::nullopt;
}

QString CandidateRow::text(QStringView name) const
{
    return value(name).value_or(QString());
}

// Every cell becomes a JSON string, even one that looks like a number, so whoever reads the object
// must accept numbers as text. Column order is kept.
nlohmann::ordered_json CandidateRow::toJson() const
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const auto &[key, cell] : cells_)
        out[key.toStdString()] = cell.toStdString();
    return out;
}

std::optional<CandidateSheet> CandidateSheet::read(const QByteArray &body, Cells cells, QString *error)
{
    const std::string_view bytes(body.constData(), std::size_t(body.size()));
    // Checked on the raw bytes, because QString::fromUtf8 replaces bad sequences silently and the
    // damage would pass as text.
    if (const auto bad = firstInvalidUtf8(bytes)) {
        if (error)
            *error = QStringLiteral("FormatException: invalid UTF-8 at byte %1 of the candidate sheet").arg(*bad);
        return std::nullopt;
    }
    QString text = QString::fromUtf8(body);
    // A byte order mark left in place would become part of the first column's name, and no lookup
    // of that name would match.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    std::vector<CsvRow> table = readCsv(text);
    if (table.empty()) {
        if (error)
            *error = QStringLiteral("The candidate sheet has no header row");
        return std::nullopt;
    }
    // Includes the header row, so names with stray blanks are still found; it therefore has to run
    // before the header is copied.
    if (cells == Cells::Trimmed) {
        for (CsvRow &row : table)
            for (QString &cell : row)
                cell = cell.trimmed();
    }

    // An empty table has already returned, so size() - 1 cannot wrap below zero; it leaves out the
    // header row.
    if (table.front().size() > maxColumns || table.size() - 1 > std::size_t(maxRows)) {
        // qWarning rather than Print: this may run on a worker thread.
        qWarning().noquote() << QStringLiteral("The candidate sheet has %1 columns and %2 rows; at most %3 and %4 are read")
                         .arg(table.front().size())
                         .arg(table.size() - 1)
                         .arg(maxColumns)
                         .arg(maxRows);
        if (error)
            *error = QStringLiteral("Failed to load Google Sheet");
        return std::nullopt;
    }

    CandidateSheet sheet;
    sheet.header = table.front();
    // Where each distinct name takes its cell from, worked out once for the sheet: the
    // name keeps its first place and takes the cell of its last column.
    std::vector<std::pair<QString, qsizetype>> columns;
    {
        // Maps a name to its position in `columns`. The header id, name, id gives (id, 2), (name,
        // 1).
        QHash<QString, std::size_t> place;
        for (qsizetype c = 0; c < sheet.header.size(); ++c) {
            const auto it = place.constFind(sheet.header[c]);
            if (it == place.cend()) {
                place.insert(sheet.header[c], columns.size());
                columns.emplace_back(sheet.header[c], c);
            } else {
                columns[*it].second = c;
            }
        }
    }
    sheet.rows.reserve(table.size() - 1);
    for (std::size_t r = 1; r < table.size(); ++r) {
        const CsvRow &cellsOfRow = table[r];
        // Filled directly instead of through set(): the names in `columns` are distinct already,
        // so searching the row for each cell would be wasted. Cells beyond the header's width are
        // ignored.
        CandidateRow row;
        // A short row's missing cells read as empty: one ragged line must not cost the whole sheet.
        for (const auto &[name, c] : columns)
            row.cells_.emplace_back(name, c < cellsOfRow.size() ? cellsOfRow[c] : QString());
        sheet.rows.push_back(std::move(row));
    }
    return sheet;
}

bool CandidateSheet::namesACardColumn() const
{
    for (const QString &name : cardColumns)
        if (header.contains(name))
            return true;
    return false;
}

void CandidateSheet::load(Cells cells, QObject *receiver, std::function<void(Outcome)> done)
{
    // Shared, so that the handlers below copy a pointer instead of the caller's function and all
    // it holds.
    auto callback = std::make_shared<std::function<void(Outcome)>>(std::move(done));
    const QPointer<QObject> guard(receiver);
    PlainGet::get(Settings::instance().candidateSheetUrl, receiver, [cells, callback, guard, receiver](PlainResult result) {
        auto deliver = [callback](Outcome outcome) {
            if (*callback)
                (*callback)(std::move(outcome));
        };
        Outcome outcome;
        if (!result.reply) {
            outcome.error = result.error;
        } else if (result.reply->status != 200) {
            outcome.error = QStringLiteral("Failed to load Google Sheet");
        } else {
            // Reading a large sheet takes a while: off the UI thread. The watcher belongs to
            // the receiver, so a receiver that goes away in the meantime hears nothing.
            if (receiver && !guard)
                return;
            // A null receiver is allowed; the application object then owns the watcher.
            QObject *owner = receiver ? receiver : QCoreApplication::instance();
            auto *watcher = new QFutureWatcher<Outcome>(owner);
            // Connected before setFuture, so that a task which ends quickly cannot finish unheard.
            QObject::connect(watcher, &QFutureWatcher<Outcome>::finished, watcher, [watcher, deliver] {
                // Deferred, because the watcher is still emitting this signal and its result is
                // read on the next line.
                watcher->deleteLater();
                deliver(watcher->result());
            });
            watcher->setFuture(QtConcurrent::run([body = std::move(result.reply->body), cells] {
                Outcome o;
                // An exception that left the task would be thrown again on the receiver's side by
                // result(); here it becomes error text.
                try {
                    o.sheet = read(body, cells, &o.error);
                } catch (const std::exception &e) {
                    o.error = QStringLiteral("The candidate sheet cannot be read: ") + QString::fromUtf8(e.what());
                }
                return o;
            }));
            return;
        }
        // Reached only when the download failed or the status was not 200; a fetched sheet is
        // delivered by the watcher, read errors included.
        deliver(std::move(outcome));
    });
}

// Rows are tried in order and either id or name is enough, so an earlier row matching by name wins
// over a later one matching by id. The pointer returned is valid only while `rows` lives
// unchanged.
const CandidateRow *CandidateSheet::findSeat(const std::vector<CandidateRow> &rows, const QString &constituencyId,
                                             const QString &constituencyName)
{
    const QString wantedId = constituencyId.trimmed();
    const QString wantedName = normalizeBengali(constituencyName);
    for (const CandidateRow &row : rows) {
        const std::optional<QString> id = row.value(u"constituency");
        if (id) {
            const QString rowId = id->trimmed();
            // An empty cell never matches, or a blank row would answer a lookup with a blank id.
            if (!rowId.isEmpty() && rowId == wantedId)
                return &row;
        }
        const std::optional<QString> name = row.value(u"constituencyBn");
        if (name) {
            const QString rowName = normalizeBengali(*name);
            if (!rowName.isEmpty() && rowName == wantedName)
                return &row;
        }
    }
    return nullptr;
}

void CandidateSheet::findCandidate(const QString &constituencyId, const QString &constituencyName, QObject *receiver,
                                   std::function<void(std::optional<CandidateModel>)> done)
{
    auto callback = std::make_shared<std::function<void(std::optional<CandidateModel>)>>(std::move(done));
    load(Cells::Trimmed, receiver, [constituencyId, constituencyName, callback](Outcome outcome) {
        std::optional<CandidateModel> candidate;
        if (outcome.sheet) {
            // `row` points into the outcome's sheet, so it is converted before this handler
            // returns. A failed load, no match and a JsonError all give an empty candidate; the
            // first and last also leave a debug line.
            if (const CandidateRow *row = findSeat(outcome.sheet->rows, constituencyId, constituencyName)) {
                try {
                    candidate = CandidateModel::fromJson(row->toJson());
                } catch (const JsonError &e) {
                    Print::debug(QStringLiteral("Candidate lookup: ") + QString::fromUtf8(e.what()));
                }
            }
        } else {
            Print::debug(QStringLiteral("Candidate lookup: ") + outcome.error);
        }
        if (*callback)
            (*callback)(std::move(candidate));
    });
}

QString normalizeBengali(const QString &text)
{
    QString s = text.trimmed();
    // These three letters can be stored as a base letter plus the sign U+09BC or as one code
    // point; folding them to one form makes equal names compare equal. Unicode's NFC would not do
    // it, since it excludes these code points from composition.
    s.replace(QStringLiteral(u"\u09A1\u09BC"), QStringLiteral(u"\u09DC"));
    s.replace(QStringLiteral(u"\u09A2\u09BC"), QStringLiteral(u"\u09DD"));
    s.replace(QStringLiteral(u"\u09AF\u09BC"), QStringLiteral(u"\u09DF"));
    QString out;
    out.reserve(s.size());
    // True inside a run of blanks, so the run yields one space: "A", two spaces, a tab, "B"
    // becomes "A B".
    bool inBlank = false;
    for (QChar c : s) {
        if (c.isSpace()) {
            if (!inBlank)
                out += u' ';
            inBlank = true;
        } else {
            out += c;
            inBlank = false;
        }
    }
    return out;
}

QUrl candidatePhotoUrl(const QString &constituencyBn)
{
    // Folder and name are encoded separately, so a "/" in the name becomes "%2F" and opens no new
    // path level. No separator is added between them: the folder address has to end with the one
    // it needs.
    const QByteArray folder = QUrl(Settings::instance().candidateFolderUrl()).toEncoded();
    return QUrl::fromEncoded(folder + QUrl::toPercentEncoding(constituencyBn) + QByteArrayLiteral(".png"),
                             QUrl::StrictMode);
}
