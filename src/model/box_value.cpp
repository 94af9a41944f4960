/*
 * Builds, converts, searches and compares immutable values held in one variant, with lists and
 * maps behind shared pointers to const boxes. Both JSON readers run through fromJsonImpl(),
 * differing only in the kind of map an object becomes; toJson() goes the other way and drops that
 * difference. kind() derives the type from the variant's index, and the other methods branch on it
 * before they use an accessor, since items(), entries() and the like throw std::bad_variant_access
 * on the wrong kind.
 */
#include "model/box_value.h"

#include <limits>
#include <stdexcept>

namespace {

// Hostile documents cannot take the reader deeper than this (the stack stays small).
constexpr int maxNesting = 64;

} // namespace

BoxValue BoxValue::list(List items)
{
    BoxValue v;
    // The box is const from here on, which is what lets copies share it without one seeing a
    // change made through another.
    v.v_ = std::make_shared<const ListBox>(ListBox{std::move(items)});
    return v;
}

BoxValue BoxValue::textMap(Map entries)
{
    // Checked before the box is made, so a bad key leaves no map behind. An empty map passes.
    for (const auto &e : entries)
        if (e.key.kind() != Kind::text)
            throw std::invalid_argument("a text-keyed map takes text keys only");
    BoxValue v;
    v.v_ = std::make_shared<const MapBox>(MapBox{std::move(entries), true});
    return v;
}

BoxValue BoxValue::anyMap(Map entries)
{
    BoxValue v;
    v.v_ = std::make_shared<const MapBox>(MapBox{std::move(entries), false});
    return v;
}

BoxValue BoxValue::fromJson(const nlohmann::json &json)
{
    return fromJsonImpl(json, false, 0);
}

BoxValue BoxValue::fromBoxJson(const nlohmann::json &json)
{
    return fromJsonImpl(json, true, 0);
}

BoxValue BoxValue::fromJsonImpl(const nlohmann::json &json, bool anyKeys, int depth)
{
    // The outermost value has depth 0, so a number inside 64 arrays is still read at depth 64, and
    // one inside 65 throws.
    if (depth > maxNesting)
        throw std::runtime_error("the value is nested deeper than " + std::to_string(maxNesting) + " levels");
    switch (json.type()) {
    case nlohmann::json::value_t::boolean:
        return BoxValue(json.get<bool>());
    case nlohmann::json::value_t::number_integer:
        return BoxValue(qint64(json.get<std::int64_t>()));
    case nlohmann::json::value_t::number_unsigned: {
        const auto u = json.get<std::uint64_t>();
        // Above the signed range the value becomes a real and may lose its last digits:
        // 9223372036854775807 stays an integer, 9223372036854775808 turns into a double.
        if (u > std::uint64_t(std::numeric_limits<qint64>::max()))
            return BoxValue(double(u));
        return BoxValue(qint64(u));
    }
    case nlohmann::json::value_t::number_float:
        return BoxValue(json.get<double>());
    case nlohmann::json::value_t::string:
        return BoxValue(json.get<std::string>());
    case nlohmann::json::value_t::array: {
        List items;
        items.reserve(json.size());
        for (const auto &item : json)
            items.push_back(fromJsonImpl(item, anyKeys, depth + 1));
        return list(std::move(items));
    }
    case nlohmann::json::value_t::object: {
        Map entries;
        entries.reserve(json.size());
        // nlohmann::json keeps its objects sorted by key, so the entries come out in key order and
        // not in the order of the source text.
        for (auto it = json.begin(); it != json.end(); ++it)
            entries.push_back({BoxValue(it.key()), fromJsonImpl(it.value(), anyKeys, depth + 1)});
        return anyKeys ? anyMap(std::move(entries)) : textMap(std::move(entries));
    }
    // Null ends here, and so do the library's binary and discarded values.
    default:
        return BoxValue();
    }
}

nlohmann::json BoxValue::toJson() const
{
    switch (kind()) {
    case Kind::null:
        return nullptr;
    case Kind::boolean:
        return boolean();
    case Kind::integer:
        return std::int64_t(integer());
    case Kind::real:
        return real();
    case Kind::text:
        return text();
    case Kind::list: {
        nlohmann::json out = nlohmann::json::array();
        for (const auto &item : items())
            out.push_back(item.toJson());
        return out;
    }
    case Kind::textMap:
    case Kind::anyMap: {
        nlohmann::json out = nlohmann::json::object();
        // Assignment overwrites, so keys with the same text form collapse: with the integer key 1
        // followed by the text key "1", only the second value remains.
        for (const auto &e : entries())
            out[keyText(e.key)] = e.value.toJson();
        return out;
    }
    }
    return nullptr;
}

BoxValue::Kind BoxValue::kind() const
{
    // The numbers are the positions of the alternatives in v_; reordering the variant means
    // changing them here too. Both kinds of map share the last alternative and are told apart by
    // textKeys.
    switch (v_.index()) {
    case 0:
        return Kind::null;
    case 1:
        return Kind::boolean;
    case 2:
        return Kind::integer;
    case 3:
        return Kind::real;
    case 4:
        return Kind::text;
    case 5:
        return Kind::list;
    default:
        return std::get<std::shared_ptr<const MapBox>>(v_)->textKeys ? Kind::textMap : Kind::anyMap;
    }
}

const BoxValue::List &BoxValue::items() const
{
    return std::get<std::shared_ptr<const ListBox>>(v_)->items;
}

const BoxValue::Map &BoxValue::entries() const
{
    return std::get<std::shared_ptr<const MapBox>>(v_)->entries;
}

const BoxValue *BoxValue::find(const std::string &key) const
{
    if (!isMap())
        return nullptr;
    // A linear search that takes the first match, whereas toJson() keeps the last one. Only text
    // keys are compared, so "1" does not find the integer key 1. The pointer leads into the shared
    // map and is good only while some value still holds that map.
    for (const auto &e : entries())
        if (e.key.kind() == Kind::text && e.key.text() == key)
            return &e.value;
    return nullptr;
}

bool BoxValue::sharesWith(const BoxValue &other) const
{
    if (v_.index() != other.v_.index())
        return false;
    // Comparing shared pointers compares addresses, so two lists built separately from equal items
    // do not count as shared.
    if (const auto *l = std::get_if<std::shared_ptr<const ListBox>>(&v_))
        return *l == std::get<std::shared_ptr<const ListBox>>(other.v_);
    if (const auto *m = std::get_if<std::shared_ptr<const MapBox>>(&v_))
        return *m == std::get<std::shared_ptr<const MapBox>>(other.v_);
    // Plain values have no box to share, so the answer is false even when they are equal.
    return false;
}

std::string BoxValue::keyText(const BoxValue &key)
{
    switch (key.kind()) {
    case Kind::text:
        return key.text();
    case Kind::integer:
        return std::to_string(key.integer());
    case Kind::boolean:
        return key.boolean() ? "true" : "false";
    case Kind::null:
        return "null";
    default:
        // Reals, lists and maps use their JSON text, which keeps the real 2.0 ("2.0") apart from
        // the integer 2 ("2").
        return key.toJson().dump();
    }
}

bool operator==(const BoxValue &a, const BoxValue &b)
{
    // Kinds are not converted: the integer 1 differs from the real 1.0, and a text-keyed map
    // differs from an any-keyed one with the same entries.
    if (a.kind() != b.kind())
        return false;
    switch (a.kind()) {
    case BoxValue::Kind::null:
        return true;
    case BoxValue::Kind::boolean:
        return a.boolean() == b.boolean();
    case BoxValue::Kind::integer:
        return a.integer() == b.integer();
    case BoxValue::Kind::real:
        return a.real() == b.real();
    case BoxValue::Kind::text:
        return a.text() == b.text();
    case BoxValue::Kind::list:
        return a.items() == b.items();
    case BoxValue::Kind::textMap:
    case BoxValue::Kind::anyMap:
        // Compared entry by entry in order, so the same pairs in another order make unequal maps.
        return a.entries() == b.entries();
    }
    return false;
}
