/*
 * Reads a candidate row from JSON and writes it back. Both fromJson() overloads share one
 * template, so plain and ordered rows are treated alike.
 */
#include "model/candidate_model.h"

#include "model/json_read.h"

namespace {

template <typename J>
CandidateModel read(const J &row)
{
    using json_read::optText;
    // All five are read before the record exists, so a bad value leaves none behind.
    auto constituency = optText(row, "constituency");
    auto constituencyBn = optText(row, "constituencyBn");
    auto candidate = optText(row, "candidate");
    auto candidateBn = optText(row, "candidateBn");
    auto party = optText(row, "party");
    // Filled by position, and all five have the same type: the order must follow the struct's
    // members, because a swapped pair would still compile.
    return CandidateModel{std::move(constituency), std::move(constituencyBn), std::move(candidate),
                          std::move(candidateBn), std::move(party)};
}

nlohmann::ordered_json textOrNull(const std::optional<QString> &value)
{
    // Keeps absent and empty apart: no value becomes null, an empty text becomes "".
    return value ? nlohmann::ordered_json(value->toStdString()) : nlohmann::ordered_json(nullptr);
}

} // namespace

CandidateModel CandidateModel::fromJson(const nlohmann::json &row)
{
    return read(row);
}

CandidateModel CandidateModel::fromJson(const nlohmann::ordered_json &row)
{
    return read(row);
}

nlohmann::ordered_json CandidateModel::toJson() const
{
    // An ordered object keeps insertion order, so the assignments below fix the order of the keys
    // in the output.
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["constituency"] = textOrNull(constituency);
    out["constituencyBn"] = textOrNull(constituencyBn);
    out["candidate"] = textOrNull(candidate);
    out["candidateBn"] = textOrNull(candidateBn);
    out["party"] = textOrNull(party);
    return out;
}
