#pragma once

// A value as the key-value box and the JSON reader hand it over, for the code that must
// tell their two kinds of map apart: the JSON reader's maps take text keys only, the
// box's maps take keys of any kind (also when every key is a text). Values are immutable
// and share their lists and maps: a copy refers to the same list or map.
#include <QtGlobal>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

class BoxValue
{
public:
    struct Entry;
    using List = std::vector<BoxValue>;
    using Map = std::vector<Entry>; // entries in their order

    enum class Kind { null, boolean, integer, real, text, list, textMap, anyMap };

    BoxValue() = default; // null
    BoxValue(std::nullptr_t) {}
    BoxValue(bool v) : v_(v) {}
    BoxValue(int v) : v_(qint64(v)) {}
    BoxValue(qint64 v) : v_(v) {}
    BoxValue(double v) : v_(v) {}
    BoxValue(const char *v) : v_(std::string(v)) {}
    BoxValue(std::string v) : v_(std::move(v)) {}

    static BoxValue list(List items);
    // Throws std::invalid_argument when a key is not a text.
    static BoxValue textMap(Map entries);
    static BoxValue anyMap(Map entries);

    // JSON objects become text-keyed maps.
    static BoxValue fromJson(const nlohmann::json &json);
    // As the box gives values back: every object becomes a map with keys of any kind.
    static BoxValue fromBoxJson(const nlohmann::json &json);
    // Maps to objects (a key that is not a text by its text form, see keyText); an object
    // keeps the last value of a repeated key.
    nlohmann::json toJson() const;

    Kind kind() const;
    bool isMap() const { return kind() == Kind::textMap || kind() == Kind::anyMap; }
    bool boolean() const { return std::get<bool>(v_); }
    qint64 integer() const { return std::get<qint64>(v_); }
    double real() const { return std::get<double>(v_); }
    const std::string &text() const { return std::get<std::string>(v_); }
    const List &items() const;
    const Map &entries() const;
    // The first value under a text key, or nullptr.
    const BoxValue *find(const std::string &key) const;

    // The list or map itself (not an equal one) is shared by both values.
    bool sharesWith(const BoxValue &other) const;

    // A key's text form: a text unchanged, a whole number in decimal, "true"/"false",
    // "null"; a real number in its shortest decimal form; a list or map as its JSON.
    static std::string keyText(const BoxValue &key);

    friend bool operator==(const BoxValue &a, const BoxValue &b);

private:
    struct ListBox {
        List items;
    };
    struct MapBox {
        Map entries;
        bool textKeys;
    };
    static BoxValue fromJsonImpl(const nlohmann::json &json, bool anyKeys, int depth);

    std::variant<std::monostate, bool, qint64, double, std::string, std::shared_ptr<const ListBox>,
                 std::shared_ptr<const MapBox>>
        v_;
};

struct BoxValue::Entry {
    BoxValue key;
    BoxValue value;
    friend bool operator==(const Entry &, const Entry &) = default;
};
