#pragma once

// Strict readers for decoded JSON records: a value of the wrong kind fails the
// whole record with a JsonError that names the key. An integer field refuses
// 12.0; a text field refuses 12.
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

class JsonError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

namespace json_read {

using nlohmann::json;

[[noreturn]] inline void fail(const char *key, const char *expected)
{
    throw JsonError(std::string("\"") + key + "\" must be " + expected);
}

template <typename J>
const J *find(const J &obj, const char *key)
{
    if (!obj.is_object())
        throw JsonError("record is not a JSON object");
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null())
        return nullptr;
    return &*it;
}

template <typename J>
std::optional<QString> optText(const J &obj, const char *key)
{
    const J *v = find(obj, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        fail(key, "a text");
    return QString::fromStdString(v->template get<std::string>());
}

template <typename J>
QString text(const J &obj, const char *key)
{
    auto v = optText(obj, key);
    if (!v)
        fail(key, "present");
    return *v;
}

template <typename J>
std::optional<qint64> optInt(const J &obj, const char *key)
{
    const J *v = find(obj, key);
    if (!v)
        return std::nullopt;
    // is_number_integer() holds for unsigned values too: test those first, so that
    // one above INT64_MAX fails instead of wrapping to a negative number.
    if (v->is_number_unsigned()) {
        if (v->template get<quint64>() <= quint64(INT64_MAX))
            return qint64(v->template get<quint64>());
        fail(key, "an integer that fits in 64 bits");
    }
    if (v->is_number_integer())
        return v->template get<qint64>();
    fail(key, "an integer");
}

template <typename J>
qint64 integer(const J &obj, const char *key)
{
    auto v = optInt(obj, key);
    if (!v)
        fail(key, "present");
    return *v;
}

template <typename J>
std::optional<double> optNumber(const J &obj, const char *key)
{
    const J *v = find(obj, key);
    if (!v)
        return std::nullopt;
    if (!v->is_number())
        fail(key, "a number");
    return v->template get<double>();
}

template <typename J>
std::optional<bool> optBool(const J &obj, const char *key)
{
    const J *v = find(obj, key);
    if (!v)
        return std::nullopt;
    if (!v->is_boolean())
        fail(key, "true or false");
    return v->template get<bool>();
}

// A field that takes any value in its text form (numbers as their digits).
template <typename J>
std::optional<QString> optAnyAsText(const J &obj, const char *key)
{
    const J *v = find(obj, key);
    if (!v)
        return std::nullopt;
    if (v->is_string())
        return QString::fromStdString(v->template get<std::string>());
    return QString::fromStdString(v->dump());
}

} // namespace json_read
