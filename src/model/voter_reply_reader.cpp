#include "model/voter_reply_reader.h"

#include "api/api_error.h"
#include "api/encrypted_data.h"
#include "model/json_read.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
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

constexpr int kCenterIdField = 22;

// The five fields that take any value in its text form.
constexpr bool takesAnyValue(int index)
{
    return index == 1 || index == 2 || index == 14 || index == 20 || index == 22;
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

using Field = VoterRows::Field;

// What the texts of the rows point into.
struct Storage {
    std::unique_ptr<od::parser> parser; // the streaming pass's texts, unescaped
    std::string centre;                 // the centre id as text
    std::deque<std::string> made;       // texts made here (very large numbers, the tree reading's)
};

const char kTrue[] = "true";
const char kFalse[] = "false";

// A number in its text form, as the JSON library prints integers; others are left to it.
Field integerField(od::value &value, Storage &storage)
{
    switch (take(value.get_number_type())) {
    case od::number_type::signed_integer:
        return Field::ofInteger(take(value.get_int64()));
    case od::number_type::unsigned_integer:
        return Field::ofText(storage.made.emplace_back(std::to_string(take(value.get_uint64()))));
    default:
        defer(); // a float, printed by the JSON library's own rules
    }
}

// A value of a field that takes any value in its text form; nothing for null.
Field anyAsText(od::value &value, od::json_type type, Storage &storage)
{
    switch (type) {
    case od::json_type::string:
        return Field::ofText(take(value.get_string()));
    case od::json_type::number:
        return integerField(value, storage);
    case od::json_type::boolean:
        return take(value.get_bool()) ? Field::ofText(kTrue, 4) : Field::ofText(kFalse, 5);
    case od::json_type::null:
        if (!readNull(value))
            defer();
        return Field();
    default:
        defer(); // a nested value, printed by the JSON library
    }
}

// The fields of an empty record: id 0, voter number "", nothing else.
void emptyRow(Field *row)
{
    std::fill(row, row + voter_fields::count, Field());
    row[0] = Field::ofInteger(0);
    row[2] = Field::ofText("", 0);
}

// One record, as VoterModel::fromJson reads it; anything it would refuse, and any
// value whose text form needs the JSON library's printing, goes to the tree reading.
// A key given twice counts with its last value, as in the tree.
void readRecord(od::object object, Field *row, Storage &storage, int depth)
{
    emptyRow(row);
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
                row[0] = Field::ofInteger(0);
            } else if (type == od::json_type::number
                       && take(value.get_number_type()) == od::number_type::signed_integer) {
                row[0] = Field::ofInteger(take(value.get_int64()));
            } else {
                defer();
            }
        } else if (index == 2) { // "voterNo": any value, null reads as ""
            const Field text = anyAsText(value, type, storage);
            row[2] = text.kind == Field::Kind::Null ? Field::ofText("", 0) : text;
        } else if (takesAnyValue(index)) {
            row[index] = anyAsText(value, type, storage);
        } else if (type == od::json_type::string) {
            row[index] = Field::ofText(take(value.get_string()));
        } else if (type == od::json_type::null) {
            if (!readNull(value))
                defer();
            row[index] = Field();
        } else {
            defer(); // a text field refuses every other kind
        }
    }
    row[kCenterIdField] = Field::ofText(storage.centre);
}

} // namespace

// Fills the rows of a VoterRows.
struct VoterRowsBuilder {
    static VoterRows streaming(std::string &text, qint64 centerId)
    {
        if (text.capacity() - text.size() < simdjson::SIMDJSON_PADDING)
            text.reserve(text.size() + simdjson::SIMDJSON_PADDING);
        auto storage = std::make_shared<Storage>();
        storage->parser = std::make_unique<od::parser>();
        storage->centre = std::to_string(centerId);
        od::document document = take(
            storage->parser->iterate(simdjson::padded_string_view(text.data(), text.size(), text.capacity())));
        if (take(document.type()) != od::json_type::array)
            defer();
        VoterRows rows;
        for (auto element : take(document.get_array())) {
            od::value value = take(std::move(element));
            rows.m_fields.resize(rows.m_fields.size() + voter_fields::count);
            Field *row = rows.m_fields.data() + rows.m_fields.size() - voter_fields::count;
            if (take(value.type()) == od::json_type::object) {
                readRecord(take(value.get_object()), row, *storage, 2);
            } else {
                skip(value, 1);
                emptyRow(row);
            }
        }
        // Nothing may follow the list but blanks.
        if (document.current_location().error() != simdjson::OUT_OF_BOUNDS)
            defer();
        rows.m_storage = std::move(storage);
        return rows;
    }

    // The tree reading's records as rows.
    static VoterRows ofReply(const VoterReply &reply)
    {
        auto storage = std::make_shared<Storage>();
        VoterRows rows;
        rows.recordError = reply.recordError;
        rows.m_fields.reserve(reply.records.size() * voter_fields::count);
        for (const VoterModel &record : reply.records) {
            voter_fields::forEach(record, [&](int, const auto &field) {
                using Type = std::decay_t<decltype(field)>;
                if constexpr (std::is_same_v<Type, qint64>) {
                    rows.m_fields.push_back(Field::ofInteger(field));
                } else if constexpr (std::is_same_v<Type, QString>) {
                    rows.m_fields.push_back(Field::ofText(storage->made.emplace_back(field.toStdString())));
                } else {
                    rows.m_fields.push_back(field ? Field::ofText(storage->made.emplace_back(field->toStdString()))
                                                  : Field());
                }
            });
        }
        rows.m_storage = std::move(storage);
        return rows;
    }
};

VoterRows::Field VoterRows::Field::ofInteger(qint64 value)
{
    Field f;
    f.integer = value;
    f.kind = Kind::Integer;
    return f;
}

VoterRows::Field VoterRows::Field::ofText(const char *bytes, std::size_t size)
{
    Field f;
    f.text = bytes;
    f.size = std::uint32_t(size);
    f.kind = Kind::Text;
    return f;
}

std::optional<QString> VoterRows::Field::toText() const
{
    switch (kind) {
    case Kind::Integer:
        return QString::number(integer);
    case Kind::Text:
        return QString::fromUtf8(text, qsizetype(size));
    case Kind::Null:
        break;
    }
    return std::nullopt;
}

VoterModel VoterRows::record(std::size_t i) const
{
    VoterModel record;
    const Field *fields = row(i);
    voter_fields::forEach(record, [fields](int index, auto &field) {
        using Type = std::decay_t<decltype(field)>;
        const Field &value = fields[index];
        if constexpr (std::is_same_v<Type, qint64>)
            field = value.kind == Field::Kind::Integer ? value.integer : 0;
        else if constexpr (std::is_same_v<Type, QString>)
            field = value.toText().value_or(QString());
        else
            field = value.toText();
    });
    return record;
}

namespace {

} // namespace

namespace VoterReplyReader {

VoterRows readRows(std::string &text, qint64 centerId)
{
    try {
        return VoterRowsBuilder::streaming(text, centerId);
    } catch (const Defer &) {
        return VoterRowsBuilder::ofReply(readWithTree(text, centerId));
    }
}

VoterReply read(std::string &text, qint64 centerId)
{
    const VoterRows rows = readRows(text, centerId);
    VoterReply reply;
    reply.recordError = rows.recordError;
    reply.records.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        reply.records.push_back(rows.record(i));
    return reply;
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
