#include "service/candidate_sheet.h"

#include "api/plain_get.h"
#include "api/utf8_check.h"
#include "config/settings.h"
#include "model/json_read.h"
#include "service/csv_reader.h"
#include "service/print.h"

#include <memory>

CandidateRow::CandidateRow(std::initializer_list<std::pair<QString, QString>> cells)
{
    for (const auto &[name, cell] : cells)
        set(name, cell);
}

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
    if (const auto bad = firstInvalidUtf8(bytes)) {
        if (error)
            *error = QStringLiteral("FormatException: invalid UTF-8 at byte %1 of the candidate sheet").arg(*bad);
        return std::nullopt;
    }
    QString text = QString::fromUtf8(body);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    std::vector<CsvRow> table = readCsv(text);
    if (table.empty()) {
        if (error)
            *error = QStringLiteral("The candidate sheet has no header row");
        return std::nullopt;
    }
    if (cells == Cells::Trimmed) {
        for (CsvRow &row : table)
            for (QString &cell : row)
                cell = cell.trimmed();
    }

    CandidateSheet sheet;
    sheet.header = table.front();
    const qsizetype width = sheet.header.size();
    sheet.rows.reserve(table.size() - 1);
    for (std::size_t r = 1; r < table.size(); ++r) {
        const CsvRow &cellsOfRow = table[r];
        CandidateRow row;
        // A short row's missing cells read as empty: one ragged line must not cost the whole sheet.
        for (qsizetype c = 0; c < width; ++c)
            row.set(sheet.header[c], c < cellsOfRow.size() ? cellsOfRow[c] : QString());
        sheet.rows.push_back(std::move(row));
    }
    return sheet;
}

void CandidateSheet::load(Cells cells, QObject *receiver, std::function<void(Outcome)> done)
{
    auto callback = std::make_shared<std::function<void(Outcome)>>(std::move(done));
    PlainGet::get(Settings::instance().candidateSheetUrl, receiver, [cells, callback](PlainResult result) {
        Outcome outcome;
        if (!result.reply) {
            outcome.error = result.error;
        } else if (result.reply->status != 200) {
            outcome.error = QStringLiteral("Failed to load Google Sheet");
        } else {
            outcome.sheet = read(result.reply->body, cells, &outcome.error);
        }
        if (*callback)
            (*callback)(std::move(outcome));
    });
}

const CandidateRow *CandidateSheet::findSeat(const std::vector<CandidateRow> &rows, const QString &constituencyId,
                                             const QString &constituencyName)
{
    const QString wantedId = constituencyId.trimmed();
    const QString wantedName = normalizeBengali(constituencyName);
    for (const CandidateRow &row : rows) {
        const std::optional<QString> id = row.value(u"constituency");
        if (id) {
            const QString rowId = id->trimmed();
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
    s.replace(QStringLiteral(u"\u09A1\u09BC"), QStringLiteral(u"\u09DC"));
    s.replace(QStringLiteral(u"\u09A2\u09BC"), QStringLiteral(u"\u09DD"));
    s.replace(QStringLiteral(u"\u09AF\u09BC"), QStringLiteral(u"\u09DF"));
    QString out;
    out.reserve(s.size());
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
    const QByteArray folder = QUrl(Settings::instance().candidateFolderUrl()).toEncoded();
    return QUrl::fromEncoded(folder + QUrl::toPercentEncoding(constituencyBn) + QByteArrayLiteral(".png"),
                             QUrl::StrictMode);
}
