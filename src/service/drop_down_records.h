#pragma once

// The rules behind the searchable drop-down: what a record shows, which record is the
// chosen one, and which records a search keeps. Records are JSON objects.
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace DropDownRecords {

// The value under `displayKey` when it is a text; anything else shows as "".
QString displayText(const nlohmann::json &record, const QString &displayKey);

// "{key: value, ...}": the whole record as text, texts without quotes.
QString textForm(const nlohmann::json &record);

// The same record: `a` is present and both have equal values under `displayKey`.
bool sameRecord(const std::optional<nlohmann::json> &a, const std::optional<nlohmann::json> &b,
                const QString &displayKey);

// Whether the drop-down offers a clear button for `selected`: a record that is not empty.
bool hasChoice(const std::optional<nlohmann::json> &selected);

// The items that can be listed: entries that are none (JSON null) left out.
std::vector<nlohmann::json> listable(const std::vector<nlohmann::json> &items);

// The records a search keeps: display text containing `query` with letter case
// ignored, or the whole record's text form containing it. An empty query keeps all.
std::vector<nlohmann::json> filter(const std::vector<nlohmann::json> &items, const QString &displayKey,
                                   const QString &query);

} // namespace DropDownRecords
