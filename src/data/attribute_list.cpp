/*
 * Walks an answer list front to back, so the lowest matching row wins. A row lacking the key is
 * passed over.
 */
#include "data/attribute_list.h"

const nlohmann::ordered_json *rowWhere(const nlohmann::ordered_json &list, const char *key, const QString &value)
{
    // Converted once to UTF-8, the encoding the JSON texts hold.
    const std::string wanted = value.toStdString();
    for (const auto &row : list) {
        // The type test must precede get_ref, which throws on a mismatch; a search under "id"
        // therefore finds nothing, as ids are numbers.
        const auto it = row.find(key);
        if (it != row.end() && it->is_string() && it->get_ref<const std::string &>() == wanted)
            return &row;
    }
    return nullptr;
}
