#pragma once

// The calculations behind ProviderResult, kept free of the download and the
// notifications so that they can be tested and measured on their own.
#include "model/constituency_result_model.h"
#include "model/result_model.h"
#include "model/voter_data_status_model.h"

#include <QList>
#include <QString>
#include <optional>

// One entry of a party ranking: the party's initial ("BNP", "JP-JP") and its votes.
struct PartyVoteEntry {
    QString name;
    qint64 votes = 0;
    bool operator==(const PartyVoteEntry &) const = default;
};

namespace result_logic {

// The largest value any figure of a reply, or a sum of figures, may have: far beyond
// any electorate, yet 47 such figures still add up without leaving 64 bits.
inline constexpr qint64 countLimit = 1'000'000'000'000'000;

// Refuses (JsonError) a reply's rows when any figure (voters, votes cast, a party count, a
// centre count) is below zero, or when for any one figure the rows add up beyond
// `countLimit`. Rows that pass can be summed in any order and any subset, and a row's
// counts added together, without overflow.
void checkCounts(const QList<ResultModel> &rows);
void checkCounts(const QList<ConstituencyResultModel> &seats);

// Ascending by name, code unit by code unit; rows of equal name keep their order.
void sortByName(QList<ResultModel> &rows);
// Ascending by id compared as text ("10" < "100" < "9"); equal ids keep their order.
void sortByConstituencyId(QList<ConstituencyResultModel> &seats);
void sortByConstituencyId(QList<VoterDataStatusModel> &seats);

// The country's sum: "Bangladesh", totalNum, castingNum and the 47 counts summed over
// every seat; no id, no file name, the three centre counts 0 (not summed). A sum that
// would leave 64 bits throws JsonError (checkCounts keeps loaded lists clear of that).
ResultModel countrySum(const QList<ConstituencyResultModel> &seats);

// A seat's sum over its centre rows only. Name and the three centre counts come from
// the first seat of `mapResults` whose id equals `seatId` as text; with none, the name
// is "Constituency" and the three centre counts are absent.
ResultModel constituencySum(const QList<ResultModel> &centres, const QList<ConstituencyResultModel> &mapResults,
                            const QString &seatId);

// The parties with votes above 0, most votes first; equal votes keep the records' party order.
QList<PartyVoteEntry> partyRanking(const ResultModel &sum);

// The seats whose lower-cased id, Bangla name or English name contains the lower-cased
// query (not trimmed), in their order; every seat for an empty query. Always a new list.
QList<VoterDataStatusModel> filterConstituencies(const QList<VoterDataStatusModel> &all, const QString &query);

// Sums over the whole-country list (0 for an empty list); held at the 64-bit bounds
// rather than wrapping.
qint64 totalSubmitted(const QList<ConstituencyResultModel> &seats);
qint64 totalEnrolled(const QList<ConstituencyResultModel> &seats);
qint64 totalCenter(const QList<ConstituencyResultModel> &seats);

// None for no seat; else the name of the first listed seat with that id as text, else the id itself.
std::optional<QString> constituencyName(const QList<ConstituencyResultModel> &seats, const std::optional<QString> &id);

} // namespace result_logic
