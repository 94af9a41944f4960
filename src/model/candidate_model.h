#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// One row of the candidate spreadsheet as the photo card keeps it. Each field is
// the row's text under its key, unchanged (not trimmed, an empty text stays empty),
// or nothing when the row has no value there.
struct CandidateModel {
    std::optional<QString> constituency;   // "constituency": the seat as a voter record's seat id
    std::optional<QString> constituencyBn; // "constituencyBn": the Bangla seat name, also the photo's name
    std::optional<QString> candidate;      // "candidate"
    std::optional<QString> candidateBn;    // "candidateBn": the candidate's Bangla name
    std::optional<QString> party;          // "party": the party's initial

    // Reads exactly the five keys; a missing key or null gives nothing, every other
    // key is ignored. A value that is neither text nor null (a number included)
    // throws JsonError, as does a row that is not an object: no record is made.
    static CandidateModel fromJson(const nlohmann::json &row);
    static CandidateModel fromJson(const nlohmann::ordered_json &row);

    // Always the five keys, in the order above; an absent field as null.
    nlohmann::ordered_json toJson() const;
};
