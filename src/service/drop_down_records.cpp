/*
 * Turns JSON records into text for a drop-down and uses that text to search them. The search tries
 * the display value first and then the text of the whole record, which textForm and valueText
 * build by calling each other for nested values. Missing or non-text display values become empty
 * text.
 */
#include "service/drop_down_records.h"

#include <QStringList>

namespace DropDownRecords {
namespace {

QString valueText(const nlohmann::json &v)
{
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    if (v.is_object())
        return textForm(v);
    if (v.is_array()) {
        QStringList parts;
        for (const auto &e : v)
            parts << valueText(e);
        return QStringLiteral("[") + parts.join(QStringLiteral(", ")) + QStringLiteral("]");
    }
    // Strings, objects and arrays are handled above; numbers, booleans and null keep their JSON
    // spelling.
    return QString::fromStdString(v.dump());
}

} // namespace

QString displayText(const nlohmann::json &record, const QString &displayKey)
{
    if (!record.is_object())
        return {};
    const auto it = record.find(displayKey.toStdString());
    if (it == record.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

QString textForm(const nlohmann::json &record)
{
    if (!record.is_object())
        return valueText(record);
    QStringList parts;
    // nlohmann::json keeps keys sorted, so {"b": 1, "a": "x"} reads {a: x, b: 1}.
    for (auto it = record.begin(); it != record.end(); ++it)
        parts << QString::fromStdString(it.key()) + QStringLiteral(": ") + valueText(it.value());
    return QStringLiteral("{") + parts.join(QStringLiteral(", ")) + QStringLiteral("}");
}

bool sameRecord(const std::optional<nlohmann::json> &a, const std::optional<nlohmann::json> &b,
                const QString &displayKey)
{
    // Two absent records do not match each other.
    if (!a || a->is_null() || !b || b->is_null())
        return false;
    const std::string key = displayKey.toStdString();
    const auto va = a->is_object() ? a->find(key) : a->end();
    const auto vb = b->is_object() ? b->find(key) : b->end();
    const bool hasA = a->is_object() && va != a->end();
    const bool hasB = b->is_object() && vb != b->end();
    // Two records that both lack the key count as the same; if just one has it, they differ.
    if (!hasA || !hasB)
        return hasA == hasB;
    return *va == *vb;
}

bool hasChoice(const std::optional<nlohmann::json> &selected)
{
    return selected && selected->is_object() && !selected->empty();
}

std::vector<nlohmann::json> listable(const std::vector<nlohmann::json> &items)
{
    std::vector<nlohmann::json> out;
    out.reserve(items.size());
    for (const auto &item : items)
        if (!item.is_null())
            out.push_back(item);
    return out;
}

std::vector<nlohmann::json> filter(const std::vector<nlohmann::json> &items, const QString &displayKey,
                                   const QString &query)
{
    std::vector<nlohmann::json> out;
    for (const auto &item : items) {
        if (item.is_null())
            continue;
        // Letter case is ignored in the display text but counts in the whole record's text, where
        // key names are searched too: "age: 3" finds a record with age 30.
        if (query.isEmpty() || displayText(item, displayKey).contains(query, Qt::CaseInsensitive)
            || textForm(item).contains(query))
            out.push_back(item);
    }
    return out;
}

} // namespace DropDownRecords
