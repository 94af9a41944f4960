/*
 * Reads optional fields out of JSON replies and shapes them for display. Lookups by key for single
 * fields go through present, which treats a missing key and a null value alike, so the fallbacks
 * in textOr and agentRow cover both cases. Input of an unexpected type yields a fallback or
 * nothing.
 */
#include "service/election_service_records.h"

namespace ElectionRecords {

QString textForm(const nlohmann::json &value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::string:
        return QString::fromStdString(value.get<std::string>());
    case nlohmann::json::value_t::null:
        return QStringLiteral("null");
    case nlohmann::json::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case nlohmann::json::value_t::number_integer:
        return QString::number(value.get<qint64>());
    // Read as unsigned, so values above the signed 64-bit maximum keep their digits.
    case nlohmann::json::value_t::number_unsigned:
        return QString::number(value.get<quint64>());
    default:
        return QString::fromStdString(value.dump());
    }
}

const nlohmann::json *present(const nlohmann::json &record, const char *key)
{
    if (!record.is_object())
        return nullptr;
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return nullptr;
    // The pointer refers into the record itself, so the record must outlive it and stay unchanged
    // while it is used.
    return &*it;
}

QString textOr(const nlohmann::json &record, const char *key, const QString &fallback)
{
    const nlohmann::json *value = present(record, key);
    return value ? textForm(*value) : fallback;
}

QString initialOf(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("?") : QString(name.at(0)).toUpper();
}

nlohmann::ordered_json agentRow(const nlohmann::json &agent)
{
    static const nlohmann::json na = "N/A";
    auto pick = [&agent](const char *key) -> const nlohmann::json * { return present(agent, key); };
    // The ordered type keeps the keys in the order they are added here, not sorted.
    nlohmann::ordered_json row = nlohmann::ordered_json::object();
    const nlohmann::json *name = pick("fullName");
    // Only a missing or null "fullName" falls back to "userName"; an empty text counts as present
    // and is kept.
    if (!name)
        name = pick("userName");
    row["name"] = name ? *name : nlohmann::json("");
    const nlohmann::json *father = pick("fatherName");
    row["fatherName"] = father ? *father : na;
    const nlohmann::json *village = pick("areaName");
    row["village"] = village ? *village : na;
    const nlohmann::json *mobile = pick("mobileNumber");
    row["mobile"] = mobile ? *mobile : na;
    return row;
}

std::optional<nlohmann::json> listIn(const nlohmann::json &reply, std::initializer_list<const char *> keys)
{
    if (reply.is_array())
        return reply;
    if (!reply.is_object())
        return std::nullopt;
    for (const char *key : keys) {
        const auto it = reply.find(key);
        // The first value that is not null decides, and later keys are not tried: with keys "a"
        // and "b", {"a": null, "b": [1]} gives [1], but {"a": {}, "b": [1]} gives nothing.
        if (it != reply.end() && !it->is_null())
            return it->is_array() ? std::optional<nlohmann::json>(*it) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace ElectionRecords
