#include "model/voter_reply_reader.h"

#include "api/api_error.h"
#include "api/encrypted_data.h"
#include "model/json_read.h"

#include <simdjson.h>

#include <array>
#include <cstring>
#include <string_view>

namespace {

namespace od = simdjson::ondemand;

// The streaming pass met something it leaves to the tree reading.
struct Defer {
};

[[noreturn]] void defer()
{
    throw Defer{};
}

template <typename T>
T take(simdjson::simdjson_result<T> &&result)
{
    T value;
    if (std::move(result).get(value) != simdjson::SUCCESS)
        defer();
    return value;
}

// The 26 keys by field index; the service sends them in this order, so the next
// field is tried first.
int fieldIndex(std::string_view key, int expected)
{
    const auto &keys = voter_fields::jsonKeys;
    auto is = [&](int i) { return i >= 0 && i < voter_fields::count && key == keys[size_t(i)]; };
    if (is(expected))
        return expected;
    for (int i = 0; i < voter_fields::count; ++i)
        if (is(i))
            return i;
    return -1;
}

// The five fields that take any value in its text form.
constexpr bool takesAnyValue(int index)
{
    return index == 1 || index == 2 || index == 14 || index == 20 || index == 22;
}

QString textOf(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

bool readNull(od::value &value)
{
    return take(value.is_null());
}

// Reads (and so checks) a value nobody keeps. `depth` counts the containers open
// around it.
void skip(od::value value, int depth)
{
    switch (take(value.type())) {
    case od::json_type::array:
        if (depth >= VoterReplyReader::maxDepth)
            defer();
        for (auto element : take(value.get_array()))
            skip(take(std::move(element)), depth + 1);
        return;
    case od::json_type::object:
        if (depth >= VoterReplyReader::maxDepth)
            defer();
        for (auto field : take(value.get_object())) {
            (void)take(field.unescaped_key());
            skip(take(field.value()), depth + 1);
        }
        return;
    case od::json_type::string:
        (void)take(value.get_string());
        return;
    case od::json_type::number:
        (void)take(value.get_number());
        return;
    case od::json_type::boolean:
        (void)take(value.get_bool());
        return;
    case od::json_type::null:
        if (!readNull(value))
            defer();
        return;
    }
    defer();
}

// Where each field of a record lives: `id`, `voterNo` and the 24 optional texts.
struct Slots {
    qint64 *id = nullptr;
    QString *voterNo = nullptr;
    std::array<std::optional<QString> *, voter_fields::count> texts{};

    explicit Slots(VoterModel &record)
    {
        voter_fields::forEach(record, [this](int index, auto &field) {
            using Field = std::decay_t<decltype(field)>;
            if constexpr (std::is_same_v<Field, qint64>)
                id = &field;
            else if constexpr (std::is_same_v<Field, QString>)
                voterNo = &field;
            else
                texts[size_t(index)] = &field;
        });
    }
};

// A number in its text form, as the JSON library prints integers; others are left to it.
QString integerText(od::value &value)
{
    switch (take(value.get_number_type())) {
    case od::number_type::signed_integer:
        return QString::number(take(value.get_int64()));
    case od::number_type::unsigned_integer:
        return QString::number(take(value.get_uint64()));
    default:
        defer(); // a float, printed by the JSON library's own rules
    }
}

// A value of a field that takes any value in its text form; nothing for null.
std::optional<QString> anyAsText(od::value &value, od::json_type type)
{
    switch (type) {
    case od::json_type::string:
        return textOf(take(value.get_string()));
    case od::json_type::number:
        return integerText(value);
    case od::json_type::boolean:
        return take(value.get_bool()) ? QStringLiteral("true") : QStringLiteral("false");
    case od::json_type::null:
        if (!readNull(value))
            defer();
        return std::nullopt;
    default:
        defer(); // a nested value, printed by the JSON library
    }
}

// One record, as VoterModel::fromJson reads it; anything it would refuse, and any
// value whose text form needs the JSON library's printing, goes to the tree reading.
// A key given twice counts with its last value, as in the tree.
VoterModel readRecord(od::object object, qint64 centerId, int depth)
{
    VoterModel record;
    Slots at(record);
    int expected = 0;
    for (auto field : object) {
        const std::string_view key = take(field.unescaped_key());
        od::value value = take(field.value());
        const int index = fieldIndex(key, expected);
        if (index < 0) {
            skip(value, depth);
            continue;
        }
        expected = index + 1;
        const od::json_type type = take(value.type());
        if (index == 0) { // "id": an integer or null
            if (type == od::json_type::null) {
                if (!readNull(value))
                    defer();
                *at.id = 0;
            } else if (type == od::json_type::number
                       && take(value.get_number_type()) == od::number_type::signed_integer) {
                *at.id = take(value.get_int64());
            } else {
                defer();
            }
        } else if (index == 2) { // "voterNo": any value, null reads as ""
            *at.voterNo = anyAsText(value, type).value_or(QString());
        } else if (takesAnyValue(index)) {
            *at.texts[size_t(index)] = anyAsText(value, type);
        } else if (type == od::json_type::string) {
            *at.texts[size_t(index)] = textOf(take(value.get_string()));
        } else if (type == od::json_type::null) {
            if (!readNull(value))
                defer();
            at.texts[size_t(index)]->reset();
        } else {
            defer(); // a text field refuses every other kind
        }
    }
    record.centerId = QString::number(centerId);
    return record;
}

VoterReply readStreaming(std::string &text, qint64 centerId)
{
    if (text.capacity() - text.size() < simdjson::SIMDJSON_PADDING)
        text.reserve(text.size() + simdjson::SIMDJSON_PADDING);
    od::parser parser;
    od::document document =
        take(parser.iterate(simdjson::padded_string_view(text.data(), text.size(), text.capacity())));
    if (take(document.type()) != od::json_type::array)
        defer();
    VoterReply reply;
    for (auto element : take(document.get_array())) {
        od::value value = take(std::move(element));
        if (take(value.type()) == od::json_type::object) {
            reply.records.push_back(readRecord(take(value.get_object()), centerId, 2));
        } else {
            skip(value, 1);
            reply.records.push_back(VoterModel{});
        }
    }
    // Nothing may follow the list but blanks.
    if (document.current_location().error() != simdjson::OUT_OF_BOUNDS)
        defer();
    return reply;
}

} // namespace

namespace VoterReplyReader {

VoterReply read(std::string &text, qint64 centerId)
{
    try {
        return readStreaming(text, centerId);
    } catch (const Defer &) {
        return readWithTree(text, centerId);
    }
}

VoterReply readWithTree(const std::string &text, qint64 centerId)
{
    // Refuses a container opened below `maxDepth` others before it is built.
    const nlohmann::json::parser_callback_t depthLimit = [](int depth, nlohmann::json::parse_event_t event,
                                                           nlohmann::json &) {
        if ((event == nlohmann::json::parse_event_t::object_start
             || event == nlohmann::json::parse_event_t::array_start)
            && depth >= maxDepth)
            throw ApiError::explained(BulkDataText::jsonDamaged,
                                      QStringLiteral("JSON nested deeper than %1 levels").arg(maxDepth));
        return true;
    };
    nlohmann::json list;
    try {
        list = nlohmann::json::parse(text, depthLimit);
    } catch (const nlohmann::json::exception &e) {
        throw ApiError::explained(BulkDataText::jsonDamaged, QString::fromUtf8(e.what()));
    }
    if (!list.is_array())
        throw ApiError::explained(BulkDataText::wrongKind,
                                  QStringLiteral("Expected a JSON list, got ") + QString::fromUtf8(list.type_name()));
    VoterReply reply;
    reply.records.reserve(list.size());
    try {
        for (const nlohmann::json &element : list) {
            if (!element.is_object()) {
                reply.records.push_back(VoterModel{});
                continue;
            }
            VoterModel record = VoterModel::fromJson(element);
            record.centerId = QString::number(centerId);
            reply.records.push_back(std::move(record));
        }
    } catch (const std::exception &e) {
        reply.records.clear();
        reply.recordError = QString::fromUtf8(e.what());
    }
    return reply;
}

} // namespace VoterReplyReader
