#pragma once

#include "model/result_party_counts.h"

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// One seat of the whole-country result list ("/api/result/map"). Set once, never changed.
// Built by name with designated initializers; the three centre counts default to 0.
// A record with an empty `constituencyId` stands for "no seat" (the map's not-found result).
struct ConstituencyResultModel {
    QString constituencyId;
    QString constituencyName;
    qint64 totalNum = 0;
    qint64 castingNum = 0;
#define VELMORA_X(field, initial, second) qint64 field = 0;
    VELMORA_RESULT_PARTY_COUNTS(VELMORA_X)
#undef VELMORA_X
    qint64 totalCenter = 0;
    qint64 totalEnrolled = 0;
    qint64 totalSubmitted = 0;

    // Lenient reader: the id from "constituencyId" | "constituencyID" | "id" in its text
    // form, the name from "constituencyName" | "constituency" | "name" (must be a text,
    // else JsonError), every number through readInt. Nothing else fails.
    static ConstituencyResultModel fromJson(const nlohmann::json &json);
    static ConstituencyResultModel fromJson(const nlohmann::ordered_json &json);
    // 54 entries: "constituencyId", "constituencyName", "totalNum", "castingNum", the 47
    // counts, "totalCenter", "totalEnrolled", "totalSubmitted".
    nlohmann::ordered_json toJson() const;

    // The value under `key`, else under the key in lower case, else in upper case (the
    // first with a value decides): an integer as is, a real truncated toward zero, a text
    // without its commas and outer blanks read as a decimal integer; anything else gives 0.
    // A figure beyond 64 bits gives the nearest 64-bit bound, not 0, so that a list holding
    // it is refused (result_logic::checkCounts) instead of read with a count that differs.
    // Never fails.
    static qint64 readInt(const nlohmann::json &json, const std::string &key);
    static qint64 readInt(const nlohmann::ordered_json &json, const std::string &key);

    qint64 partyCount(std::size_t position) const;
    std::optional<qint64> votesOf(QStringView initial) const;
};

inline constexpr std::array<qint64 ConstituencyResultModel::*, kResultPartyCountTotal>
    constituencyResultModelCountMembers = {{
#define VELMORA_X(field, initial, second) &ConstituencyResultModel::field,
        VELMORA_RESULT_PARTY_COUNTS(VELMORA_X)
#undef VELMORA_X
    }};

inline qint64 ConstituencyResultModel::partyCount(std::size_t position) const
{
    return this->*constituencyResultModelCountMembers[position];
}
