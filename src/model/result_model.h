#pragma once

#include "model/result_party_counts.h"

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// One row of a seat's result sheets (its district, an upazila or a polling centre),
// or a country / seat sum built from such rows. Set once, never changed: lists of
// them are shared between the state object and the screens.
//
// Built by name with designated initializers; `id` and `fileName` default to absent,
// the three centre counts to 0 (each may be given as std::nullopt).
struct ResultModel {
    std::optional<qint64> id;
    QString name;
    std::optional<QString> fileName;
    qint64 totalNum = 0;
    qint64 castingNum = 0;
#define VELMORA_X(field, initial, second) qint64 field = 0;
    VELMORA_RESULT_PARTY_COUNTS(VELMORA_X)
#undef VELMORA_X
    std::optional<qint64> totalCenter = 0;
    std::optional<qint64> totalEnrolled = 0;
    std::optional<qint64> totalSubmitted = 0;

    // Strict reader of a sheet row: exact keys ("centerId" | "resultId", the first of
    // "centerName" | "upazillaName" | "constituencyName" | "districtName"), integers only,
    // the four camel-case counts also under their snake-case key. Throws JsonError.
    static ResultModel fromJson(const nlohmann::json &json);
    static ResultModel fromJson(const nlohmann::ordered_json &json);
    // 55 entries: "id", "object" (the name), "fileName", "totalNum", "castingNum", the 47
    // counts, "totalCenter", "totalEnrolled", "totalSubmitted"; absent fields as null.
    nlohmann::ordered_json toJson() const;

    // The count at `position` (0..46) in the records' party order.
    qint64 partyCount(std::size_t position) const;
    // The count of the party with this initial ("BNP", "JP-JP"); none for an unknown initial.
    std::optional<qint64> votesOf(QStringView initial) const;
};

// Member pointers to the 47 counts, in the records' order.
inline constexpr std::array<qint64 ResultModel::*, kResultPartyCountTotal> resultModelCountMembers = {{
#define VELMORA_X(field, initial, second) &ResultModel::field,
    VELMORA_RESULT_PARTY_COUNTS(VELMORA_X)
#undef VELMORA_X
}};

inline qint64 ResultModel::partyCount(std::size_t position) const
{
    return this->*resultModelCountMembers[position];
}
