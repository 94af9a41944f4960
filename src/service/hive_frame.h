#pragma once

// The frame format of the key-value box file: one frame per change, appended.
//
//   offset 0   4 bytes   L, the frame's size in bytes (this field and the checksum included)
//   offset 4   1 byte    key type: 0 number key (then 4 bytes), 1 text key (then 1 byte n, n bytes UTF-8)
//   ...                  the value as a type byte and its payload; nothing when the frame deletes the key
//   L - 4      4 bytes   CRC-32 (IEEE 802.3, as zlib computes it) of the first L - 4 bytes
//
// All numbers little-endian; counts and byte counts are unsigned 32-bit.
#include "model/box_value.h"

#include <QByteArray>
#include <QtGlobal>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

namespace HiveFrame {

// A number key or a text key (UTF-8). The two kinds never match each other.
using Key = std::variant<quint32, std::string>;

// Value type bytes.
enum ValueType : quint8 {
    nullType = 0,
    intType = 1,
    doubleType = 2,
    boolType = 3,
    stringType = 4,
    byteListType = 5,
    intListType = 6,
    doubleListType = 7,
    boolListType = 8,
    stringListType = 9,
    listType = 10,
    mapType = 11,
    hiveListType = 12,
    dateTimeType = 16,
    bigIntType = 17,
    dateTimeWithTimezoneType = 18,
};

// A frame whose checksum is right but whose content the format does not define
// (an unknown key or value type, a count running past the frame, and so on).
class FormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The smallest frame: length, key type, an empty text key, checksum.
constexpr quint32 minimumLength = 8;

// How deep values may nest: the frame's value is at depth 0, the items of a list and
// the keys and values of a map one deeper than their container. The writer refuses
// what the reader would, so the box never holds a frame it cannot open again.
constexpr int maximumDepth = 512;

// The frame that stores `value` under `key`, or that deletes `key` when `value` is null.
// JSON values are written as the decoded JSON of this system is: null, whole number,
// fractional number, true/false, text, any list (type 10), map (type 11); a binary
// value as a list of bytes. Throws std::invalid_argument for a text key longer than
// 255 bytes, a value nested deeper than maximumDepth, or a frame larger than the
// length field can hold.
QByteArray encode(const Key &key, const nlohmann::json *value);

// The length of the valid frame that starts at `offset` in `data` (at least 4 bytes
// left, L at least 8, the frame fits, the checksum matches), or 0 when there is none.
quint32 validLength(const char *data, qint64 size, qint64 offset);

struct Decoded {
    Key key;
    bool deletes = false;
    nlohmann::json value; // null when the frame deletes the key
    // The value with its map keys as written, when some map key is not a text (JSON
    // cannot hold such keys); none otherwise.
    std::optional<BoxValue> typed;
};

// Reads a frame that validLength accepted. Throws FormatError. Map keys are typed values
// in the format; in `value` a key that is not a text is read as its text form (5, 1.5,
// true, null, a list or map as its JSON), and `typed` keeps it as written.
Decoded decode(const char *frame, quint32 length);

QString keyText(const Key &key);

} // namespace HiveFrame
