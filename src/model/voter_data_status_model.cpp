/*
 * Converts a seat's voter-data status between JSON and its struct. Both fromJson overloads go
 * through one template, so plain and ordered JSON are read by the same rules.
 */
#include "model/voter_data_status_model.h"

#include "model/json_read.h"

namespace {

template <typename J>
VoterDataStatusModel readStatus(const J &json)
{
    using namespace json_read;
    VoterDataStatusModel m;
    // Only the id loses the difference between missing and empty: a missing id is stored as an
    // empty text and written back as "", while a missing name stays absent and is written as null.
    m.constituencyId = optText(json, "constituencyId").value_or(QString());
    m.constituencyNameBn = optText(json, "constituencyNameBn");
    m.constituencyName = optText(json, "constituencyName");
    m.dataUploaded = optBool(json, "dataUploaded").value_or(false);
    m.ocrCompleted = optBool(json, "ocrCompleted").value_or(false);
    m.serviceActive = optBool(json, "serviceActive").value_or(false);
    return m;
}

nlohmann::ordered_json optionalText(const std::optional<QString> &text)
{
    // Both branches are spelled out as ordered_json because a std::string and nullptr have no
    // common type for the conditional operator.
    return text ? nlohmann::ordered_json(text->toStdString()) : nlohmann::ordered_json(nullptr);
}

} // namespace

VoterDataStatusModel VoterDataStatusModel::fromJson(const nlohmann::json &json)
{
    return readStatus(json);
}

VoterDataStatusModel VoterDataStatusModel::fromJson(const nlohmann::ordered_json &json)
{
    return readStatus(json);
}

nlohmann::ordered_json VoterDataStatusModel::toJson() const
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["constituencyId"] = constituencyId.toStdString();
    out["constituencyNameBn"] = optionalText(constituencyNameBn);
    out["constituencyName"] = optionalText(constituencyName);
    out["dataUploaded"] = dataUploaded;
    out["ocrCompleted"] = ocrCompleted;
    out["serviceActive"] = serviceActive;
    return out;
}
