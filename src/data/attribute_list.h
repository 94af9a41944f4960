#pragma once

// The answer lists of the voter survey (blood group, religion, ethnicity, income range,
// where the voter lives, standing, residence, occupation status, physical condition).
// Each is a constant JSON array built at its first use; a row has "id" (1.. in list
// order), "title" (the English text the voter record stores and the service receives),
// "title_bn" and, in most lists, "icon" (an asset path).
#include <QString>
#include <nlohmann/json.hpp>

// The first row of `list` whose `key` holds exactly `value` (case-sensitive, whole
// text); null when no row does. The row is the list's own, so its address identifies it.
const nlohmann::ordered_json *rowWhere(const nlohmann::ordered_json &list, const char *key, const QString &value);

inline const nlohmann::ordered_json *rowByTitle(const nlohmann::ordered_json &list, const QString &title)
{
    return rowWhere(list, "title", title);
}
