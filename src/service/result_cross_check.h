#pragma once

// The cross-check tables of one seat: its district, upazila and centre sheets set side by
// side party by party, with a mark for whether they agree. Worked out here; the cards
// that draw them only lay the cells out.
#include "model/result_model.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace cross_check {

// Sheet kinds, by the row's file name (exact text).
QString districtSheet(); // "জেলা"
QString upazilaSheet();  // "উপজেলা"
QString centreSheet();   // "সেন্টার"

// The initials of the party table, in the table's order (GOP after JP).
const QStringList &allPartyInitials();

// The count of `initial` (upper-cased) in `row`; 0 for no row or an unknown initial.
qint64 getVoteCount(const ResultModel *row, const QString &initial);
// The first row whose file name equals `fileName`, or null.
const ResultModel *getResultByFileName(const QList<ResultModel> &results, const QString &fileName);
// Some row, of any kind, has a count above 0 for the party.
bool partyHasVotes(const QList<ResultModel> &results, const QString &initial);

// The distinct row names in the order they first appear.
QStringList uniqueUpazillas(const QList<ResultModel> &results);
// The rows named exactly `name`, in list order.
QList<ResultModel> getResultsByUpazilla(const QList<ResultModel> &results, const QString &name);
bool partyHasVotesInUpazilla(const QString &initial, const QList<ResultModel> &rows);

// Count texts: Indian grouping in Bangla digits; below 1 the seat table writes "-",
// the upazila tables "০".
QString seatCountText(qint64 count);
QString upazilaCountText(qint64 count);

struct Row {
    QString initial;
    QString partyName;   // the party's Bangla name
    QStringList counts;  // one per sheet column
    bool match = false;  // the sheets agree for this party
    bool shaded = false; // odd position among the parties with votes
};

struct Table {
    QString title;
    QString partyCountText; // "12 Parties" / "12 দল"
    QStringList headers;    // "পার্টি", the sheet columns, "ম্যাচ"
    QList<Row> rows;
};

// The seat table; none when no party has votes (the "No data available" card).
std::optional<Table> constituencyTable(const QList<ResultModel> &results);

struct UpazilaTables {
    bool noRows = true;  // nothing at all to compare: the "No data available" card
    QList<Table> tables; // one per name whose rows give some party votes
};
UpazilaTables upazilaTables(const QList<ResultModel> &results);

} // namespace cross_check
