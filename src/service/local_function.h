#pragma once

#include <QColor>
#include <QString>
#include <nlohmann/json.hpp>

struct ResultModel;

// Matches area names from different sources once the exact comparison failed:
// drops "District", "Upazila", "Sadar"... suffixes, " City Corporation" -> "CC",
// "Dhaka-05" -> "Dhaka 5", folds white space.
QString normalizeAreaName(const QString &name);

// A deep copy of a decoded JSON map; anything that is not a map gives an empty map.
nlohmann::json convertToMap(const nlohmann::json &value);

// Party fields by initial, with the table's fallbacks.
QString getPartyImage(const QString &initial);        // "assets/logo/logo.png"
QColor getPartyColor(const QString &initial);         // 0xFF95A5A6
QString getPartyOfficialName(const QString &initial); // the argument itself
QString getPartyMarka(const QString &initial);        // "--"

// The two alliances' shares of their joint vote in a result, as "66.67" (two decimals,
// ASCII digits, no "%"); "0.00" when neither alliance has a vote. Other parties are left out.
QString bnpJotResultPercent(const ResultModel &result);      // BNP, JAGPA, GOP
QString tessaranJotResultPercent(const ResultModel &result); // TKV, NCP, ABP, LDP, BNIP, BKA, BKM, KM, BDP
