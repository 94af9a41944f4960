#pragma once

// The service's records as the election-service lists show them (polling agents,
// contributors, emergency contacts): JSON objects read by key, each value shown in its
// text form. Pure functions, shared by the list states and their rows.
#include <QString>
#include <nlohmann/json.hpp>
#include <initializer_list>
#include <optional>

namespace ElectionRecords {

// A value as text: a text unchanged, a whole number in decimal digits, true and false as
// "true" and "false", null as "null"; a list or an object as its JSON text.
QString textForm(const nlohmann::json &value);

// The value under `key` when the record is an object that has it and it is not null.
const nlohmann::json *present(const nlohmann::json &record, const char *key);
// textForm of the value under `key`, or `fallback` when it is missing or null.
QString textOr(const nlohmann::json &record, const char *key, const QString &fallback);

// The list a reply (status 200 or 201) carries: the reply itself when it is a list, else
// the value under the first of `keys` present and not null, when that is a list. Nothing
// for anything else: an object without such a list is a refusal or another answer, not
// an empty list.
std::optional<nlohmann::json> listIn(const nlohmann::json &reply, std::initializer_list<const char *> keys);

// The avatar letter: the first UTF-16 unit of `name` upper-cased, "?" for an empty name.
QString initialOf(const QString &name);

// The row record of one polling agent: "name" ("fullName", else "userName", else ""),
// "fatherName", "village" (from "areaName") and "mobile" (from "mobileNumber"), each of
// the last three "N/A" when missing or null. Values are copied as they are.
nlohmann::ordered_json agentRow(const nlohmann::json &agent);

} // namespace ElectionRecords
