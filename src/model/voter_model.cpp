/*
 * Converts a voter record from and to JSON by walking voter_fields::forEach, where a field's
 * position picks its key and its C++ type picks the conversion. Both fromJson overloads share one
 * template, so plain and ordered JSON follow the same rules.
 */
#include "model/voter_model.h"

#include "model/json_read.h"

#include <type_traits>

namespace {

// The five fields the service sends as numbers or texts alike.
constexpr bool takesAnyValue(int index)
{
    // serialNo, voterNo, constituencyId, wardNo, centerId
    return index == 1 || index == 2 || index == 14 || index == 20 || index == 22;
}

template <typename J>
VoterModel read(const J &json)
{
    if (!json.is_object())
        throw JsonError("voter record is not a JSON object");
    // Filled locally, so a JsonError from a later field leaves the caller no half-read record.
    VoterModel model;
    voter_fields::forEach(model, [&](int index, auto &field) {
        const char *key = voter_fields::jsonKeys[index];
        using Field = std::decay_t<decltype(field)>;
        // Chosen at compile time because the three field types need different assignments; the
        // index test below only separates optional texts.
        if constexpr (std::is_same_v<Field, qint64>) {
            field = json_read::optInt(json, key).value_or(0);
        } else if constexpr (std::is_same_v<Field, QString>) {
            field = json_read::optAnyAsText(json, key).value_or(QString());
        } else if (takesAnyValue(index)) {
            field = json_read::optAnyAsText(json, key);
        } else {
            field = json_read::optText(json, key);
        }
    });
    return model;
}

} // namespace

VoterModel VoterModel::fromJson(const nlohmann::json &json)
{
    return read(json);
}

VoterModel VoterModel::fromJson(const nlohmann::ordered_json &json)
{
    return read(json);
}

nlohmann::ordered_json VoterModel::toJson() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    voter_fields::forEach(*this, [&](int index, const auto &field) {
        const char *key = voter_fields::jsonKeys[index];
        using Field = std::decay_t<decltype(field)>;
        if constexpr (std::is_same_v<Field, qint64>) {
            json[key] = field;
        } else if constexpr (std::is_same_v<Field, QString>) {
            json[key] = field.toStdString();
        } else {
            // A none keeps its key with null, while an empty text writes "". A serialNo read from
            // the number 12 goes out as the text "12".
            json[key] = field ? nlohmann::ordered_json(field->toStdString()) : nlohmann::ordered_json();
        }
    });
    return json;
}
