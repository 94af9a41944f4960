/*
 * Compares the vote counts of a seat's sheets party by party and produces finished text cells,
 * once for the seat as a whole and once per upazila name. Both builders first list the parties
 * with a vote in some row, then pick one row per sheet kind by file name and emit a row for each
 * party those sheets give votes to. Nothing is kept between calls except the list of party
 * initials.
 */
#include "service/result_cross_check.h"

#include "data/political_parties.h"
#include "service/global_function.h"
#include "service/local_function.h"

#include <QSet>

namespace cross_check {

QString districtSheet()
{
    return QStringLiteral("জেলা");
}

QString upazilaSheet()
{
    return QStringLiteral("উপজেলা");
}

QString centreSheet()
{
    return QStringLiteral("সেন্টার");
}

const QStringList &allPartyInitials()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QStringList initials = [] {
        QStringList out;
        for (const auto &party : politicalPartiesList())
            out.append(QString::fromStdString(party["initial"].get<std::string>()));
        return out;
    }();
    return initials;
}

qint64 getVoteCount(const ResultModel *row, const QString &initial)
{
    if (!row)
        return 0;
    // A missing row, an unknown initial and a real zero all come back as 0, so callers test the
    // row pointer when the difference matters.
    return row->votesOf(initial.toUpper()).value_or(0);
}

const ResultModel *getResultByFileName(const QList<ResultModel> &results, const QString &fileName)
{
    for (const auto &row : results)
        if (row.fileName && *row.fileName == fileName)
            return &row;
    return nullptr;
}

bool partyHasVotes(const QList<ResultModel> &results, const QString &initial)
{
    for (const auto &row : results)
        if (getVoteCount(&row, initial) > 0)
            return true;
    return false;
}

QStringList uniqueUpazillas(const QList<ResultModel> &results)
{
    QStringList names;
    // The set only answers whether a name was seen; the list keeps the order of first appearance,
    // which a QSet would lose.
    QSet<QString> seen;
    for (const auto &row : results)
        if (!seen.contains(row.name)) {
            seen.insert(row.name);
            names.append(row.name);
        }
    return names;
}

QList<ResultModel> getResultsByUpazilla(const QList<ResultModel> &results, const QString &name)
{
    QList<ResultModel> out;
    for (const auto &row : results)
        if (row.name == name)
            out.append(row);
    return out;
}

bool partyHasVotesInUpazilla(const QString &initial, const QList<ResultModel> &rows)
{
    return partyHasVotes(rows, initial);
}

QString seatCountText(qint64 count)
{
    // With Indian grouping, 1234567 becomes "১২,৩৪,৫৬৭", while 0 and negative counts become a
    // dash.
    return count < 1 ? QStringLiteral("-") : englishToBanglaDigit(currencyDigit(count));
}

QString upazilaCountText(qint64 count)
{
    return count < 1 ? QStringLiteral("০") : englishToBanglaDigit(currencyDigit(count));
}

namespace {

QStringList partiesWithVotes(const QList<ResultModel> &rows)
{
    QStringList parties;
    // Walking the party table rather than the rows gives every result table the same party order.
    for (const QString &initial : allPartyInitials())
        if (partyHasVotes(rows, initial))
            parties.append(initial);
    return parties;
}

} // namespace

std::optional<Table> constituencyTable(const QList<ResultModel> &results)
{
    const QStringList parties = partiesWithVotes(results);
    // An empty result list also ends here, which is what makes results.first() below valid.
    if (parties.isEmpty())
        return std::nullopt;
    // Missing sheets have no column, yet count 0 in the comparison.
    const ResultModel *sheets[] = {getResultByFileName(results, districtSheet()),
                                   getResultByFileName(results, upazilaSheet()),
                                   getResultByFileName(results, centreSheet())};
    const QString headers[] = {districtSheet(), upazilaSheet(), centreSheet()};

    Table table;
    table.title = results.first().name;
    table.partyCountText = QString::number(parties.size()) + QStringLiteral(" Parties");
    table.headers << QStringLiteral("পার্টি");
    for (int k = 0; k < 3; ++k)
        if (sheets[k])
            table.headers << headers[k];
    table.headers << QStringLiteral("ম্যাচ");

    for (qsizetype p = 0; p < parties.size(); ++p) {
        const QString &initial = parties[p];
        const qint64 d = getVoteCount(sheets[0], initial);
        const qint64 u = getVoteCount(sheets[1], initial);
        const qint64 c = getVoteCount(sheets[2], initial);
        // Possible although the party has votes: partyHasVotes looks at all rows, while these
        // counts come only from the first row of each sheet kind.
        if (d == 0 && u == 0 && c == 0)
            continue;
        // The comparison covers all three sheets: 120, 120 and an absent centre sheet give 120,
        // 120, 0 and no match. Shading follows the position p among the listed parties, so a
        // skipped party still uses up a position and two neighbouring rows can share a shade.
        Row row{initial, getPartyOfficialName(initial), {}, d == u && u == c, p % 2 == 1};
        const qint64 counts[] = {d, u, c};
        for (int k = 0; k < 3; ++k)
            if (sheets[k])
                row.counts << seatCountText(counts[k]);
        table.rows.append(std::move(row));
    }
    return table;
}

UpazilaTables upazilaTables(const QList<ResultModel> &results)
{
    UpazilaTables out;
    const QStringList names = uniqueUpazillas(results);
    // True only for an empty input. Rows without votes leave it false with no tables, so the two
    // cases can be told apart.
    out.noRows = names.isEmpty();
    for (const QString &name : names) {
        const QList<ResultModel> group = getResultsByUpazilla(results, name);
        const QStringList parties = partiesWithVotes(group);
        if (parties.isEmpty())
            continue;
        // Both pointers refer into group, which must stay alive and unchanged while they are used.
        const ResultModel *upazila = getResultByFileName(group, upazilaSheet());
        const ResultModel *centre = getResultByFileName(group, centreSheet());
        Table table;
        table.title = name;
        table.partyCountText = QString::number(parties.size()) + QStringLiteral(" দল");
        // Both sheet columns are present even when a sheet is missing; its cells then read "০",
        // unlike the seat table, which drops the column.
        table.headers << QStringLiteral("পার্টি") << upazilaSheet() << centreSheet() << QStringLiteral("ম্যাচ");
        for (qsizetype p = 0; p < parties.size(); ++p) {
            const QString &initial = parties[p];
            const qint64 u = getVoteCount(upazila, initial);
            const qint64 c = getVoteCount(centre, initial);
            if (u == 0 && c == 0)
                continue;
            table.rows.append(Row{initial, getPartyOfficialName(initial), {upazilaCountText(u), upazilaCountText(c)},
                                  u == c, p % 2 == 1});
        }
        // Added even if every party was skipped, as when the only votes under this name are in a
        // district row; the table then has headers but no rows.
        out.tables.append(std::move(table));
    }
    return out;
}

} // namespace cross_check
