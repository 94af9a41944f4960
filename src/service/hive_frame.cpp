/*
 * Turns one box entry, a key with or without a value, into a frame of bytes and back. A frame is a
 * little-endian length counting the whole frame, the key, the value if there is one, and a CRC-32
 * of everything before it. encode() builds it through Writer. For reading, validLength() must
 * first accept the bytes at an offset, and decode() then parses them with Reader. Reader's value()
 * is a template over the kind of result: plain JSON first, and typed values in a second pass only
 * when a map key that is not a text was met.
 */
#include "service/hive_frame.h"

#include <QString>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <limits>
#include <zlib.h>

namespace HiveFrame {
namespace {

using nlohmann::json;

constexpr quint8 numberKey = 0;
constexpr quint8 textKey = 1;

quint32 crc32Of(const char *data, quint32 size)
{
    // The inner call, with a null buffer, gives zlib's start value for the checksum.
    return quint32(::crc32(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(data), size));
}

// ---------------------------------------------------------------- writing

class Writer
{
public:
    QByteArray bytes;

    void u8(quint8 v) { bytes.append(char(v)); }
    void u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        bytes.append(b, 4);
    }
    void f64(double v)
    {
        quint64 bits;
        // Copying the bytes gets at the bits of the double without breaking aliasing rules; they
        // are stored little-endian on every host.
        std::memcpy(&bits, &v, 8);
        char b[8];
        qToLittleEndian(bits, b);
        bytes.append(b, 8);
    }
    void count(size_t n)
    {
        // Counts are stored in 32 bits. Without the check 2^32 + 1 items would be written as a
        // count of 1.
        if (n > std::numeric_limits<quint32>::max())
            throw std::invalid_argument("a value in the box cannot hold more than 2^32 - 1 items or bytes");
        u32(quint32(n));
    }
    void text(const std::string &s)
    {
        count(s.size());
        bytes.append(s.data(), qsizetype(s.size()));
    }

    // Writes a type byte and then the content, calling itself for items and map values. The
    // outermost value has depth 0 and each level adds one, just as Reader::value() counts, so
    // nesting accepted here is accepted there.
    void value(const json &v, int depth)
    {
        if (depth > maximumDepth)
            throw std::invalid_argument("a value nested more than " + std::to_string(maximumDepth)
                                        + " levels deep cannot be stored: the box could not read it back");
        switch (v.type()) {
        case json::value_t::null:
        case json::value_t::discarded:
            u8(nullType);
            break;
        case json::value_t::boolean:
            u8(boolType);
            u8(v.get<bool>() ? 1 : 0);
            break;
        case json::value_t::number_integer:
            u8(intType);
            // Whole numbers are stored as doubles too, exact up to 2^53. Only the type byte tells
            // 5 from 5.0.
            f64(double(v.get<json::number_integer_t>()));
            break;
        case json::value_t::number_unsigned:
            u8(intType);
            f64(double(v.get<json::number_unsigned_t>()));
            break;
        case json::value_t::number_float:
            u8(doubleType);
            f64(v.get<double>());
            break;
        case json::value_t::string:
            u8(stringType);
            text(v.get_ref<const json::string_t &>());
            break;
        // Written as a byte list, which Reader gives back as a list of numbers, not as binary.
        case json::value_t::binary: {
            const auto &b = v.get_binary();
            u8(byteListType);
            count(b.size());
            bytes.append(reinterpret_cast<const char *>(b.data()), qsizetype(b.size()));
            break;
        }
        case json::value_t::array:
            u8(listType);
            count(v.size());
            for (const json &item : v)
                value(item, depth + 1);
            break;
        case json::value_t::object:
            u8(mapType);
            count(v.size());
            for (auto it = v.begin(); it != v.end(); ++it) {
                // JSON object keys are texts, but the format puts a type byte before each map key,
                // and Reader accepts a key of any value type.
                u8(stringType);
                text(it.key());
                value(it.value(), depth + 1);
            }
            break;
        }
    }
};

// ---------------------------------------------------------------- reading

bool validUtf8(const char *p, size_t n)
{
    const auto *s = reinterpret_cast<const unsigned char *>(p);
    size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        quint32 cp;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // i + extra is the index of the sequence's last byte, so a sequence cut short by the end
        // is refused before its bytes are read.
        if (i + size_t(extra) >= n)
            return false;
        for (int k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Indexed by the number of following bytes: a smaller code point was encoded longer than
        // needed. Surrogates and values above 0x10FFFF are refused as well.
        static const quint32 smallest[] = {0, 0x80, 0x800, 0x10000};
        if (cp < smallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += size_t(extra) + 1;
    }
    return true;
}

// A whole number as the file holds it, held at the 64-bit limits.
struct Whole {
    // Selects which of the two numbers counts; whole() sets it only from 2^63 up, where qint64
    // ends.
    bool isUnsigned = false;
    qint64 value = 0;
    quint64 unsignedValue = 0;
};

class Reader;

// What the reader builds: the JSON the box hands out (map keys in their text form), or
// values with typed map keys, as written.
struct JsonOut {
    using Value = json;
    static Value null() { return json(); }
    static Value whole(const Whole &w) { return w.isUnsigned ? json(w.unsignedValue) : json(w.value); }
    static Value real(double v) { return json(v); }
    static Value boolean(bool v) { return json(v); }
    static Value text(std::string v) { return json(std::move(v)); }
    static Value byte(quint8 v) { return json(v); }
    struct List {
        json items = json::array();
        void add(Value v) { items.push_back(std::move(v)); }
        Value done() { return std::move(items); }
    };
    struct Map {
        json entries = json::object();
        // Defined after Reader, whose members it calls; at this point that class is only declared.
        void add(Reader &reader, Value key, Value value);
        Value done() { return std::move(entries); }
    };
};

struct TypedOut {
    using Value = BoxValue;
    static Value null() { return BoxValue(); }
    // From 2^63 up the number becomes a double here, while JsonOut keeps it as an unsigned
    // integer.
    static Value whole(const Whole &w) { return w.isUnsigned ? BoxValue(double(w.unsignedValue)) : BoxValue(w.value); }
    static Value real(double v) { return BoxValue(v); }
    static Value boolean(bool v) { return BoxValue(v); }
    static Value text(std::string v) { return BoxValue(std::move(v)); }
    static Value byte(quint8 v) { return BoxValue(qint64(v)); }
    struct List {
        BoxValue::List items;
        void add(Value v) { items.push_back(std::move(v)); }
        Value done() { return BoxValue::list(std::move(items)); }
    };
    struct Map {
        BoxValue::Map entries;
        // The reader is taken only so that value() can call both kinds of map alike. Keys are kept
        // as they are, so nothing is spelled out and the key budget is not touched.
        void add(Reader &, Value key, Value value) { entries.push_back({std::move(key), std::move(value)}); }
        Value done() { return BoxValue::anyMap(std::move(entries)); }
    };
};

// Walks over the bytes between a frame's length field and its checksum. m_p never passes m_end,
// because need() or count() compares a size with what is left before the bytes are used; a new
// read method must do the same.
class Reader
{
public:
    // The budget for spelled-out keys: 100 bytes to read allow 8 * 100 + 4096 = 4896 bytes of key
    // text.
    Reader(const char *data, quint32 size)
        : m_p(data), m_end(data + size), m_begin(data), m_keyTextBudget(8 * size_t(size) + 4096)
    {
    }

    size_t left() const { return size_t(m_end - m_p); }
    size_t position() const { return size_t(m_p - m_begin); }
    const char *at() const { return m_p; }
    void rewind(const char *to) { m_p = to; }
    // A map key that is not a text was met.
    bool sawTypedKey() const { return m_sawTypedKey; }

    [[noreturn]] void fail(const std::string &what) const
    {
        // The reader starts after the 4-byte length, which is added back so that the message
        // counts from the start of the frame.
        throw FormatError(what + " (at byte " + std::to_string(position() + 4) + " of the frame)");
    }

    // The text form of a typed map key: a key that is not a text is spelled out as JSON.
    // Keys that hold such keys are spelled out again, each level escaping the one below,
    // so the text could double with every level; all the spelled-out keys of one frame
    // together get a budget linear in the frame's size, far above what any real value needs.
    std::string mapKeyText(const json &key)
    {
        // Text keys are returned as they are and use none of the budget. Others become compact
        // JSON: the number 5 gives "5", a null gives "null".
        if (key.is_string())
            return key.get<std::string>();
        m_sawTypedKey = true;
        std::string text = key.dump(-1, ' ', false, json::error_handler_t::replace);
        // Compared before the subtraction, as the budget is unsigned and would wrap round to a
        // huge number.
        if (text.size() > m_keyTextBudget)
            fail("map keys that are not texts spell out to more text than the frame holds");
        m_keyTextBudget -= text.size();
        return text;
    }

    void need(size_t n) const
    {
        if (left() < n)
            fail("the value runs past the end of the frame");
    }
    quint8 u8()
    {
        need(1);
        return quint8(*m_p++);
    }
    quint32 u32()
    {
        need(4);
        const quint32 v = qFromLittleEndian<quint32>(m_p);
        m_p += 4;
        return v;
    }
    double f64()
    {
        need(8);
        const quint64 bits = qFromLittleEndian<quint64>(m_p);
        m_p += 8;
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    std::string bytes(size_t n, bool utf8)
    {
        need(n);
        if (utf8 && !validUtf8(m_p, n))
            fail("a text is not valid UTF-8");
        std::string s(m_p, n);
        m_p += n;
        return s;
    }
    // A count of items of at least `itemSize` bytes each, checked against what is left.
    quint32 count(size_t itemSize)
    {
        const quint32 n = u32();
        // Stops a wrong count before any item is read: 1000 items of 8 bytes need 8000 bytes left.
        // For items of varying length the callers pass the smallest size one can have.
        if (size_t(n) * itemSize > left())
            fail("a count runs past the end of the frame");
        return n;
    }

    Whole whole()
    {
        // A fraction is dropped towards zero: 2.9 gives 2 and -2.9 gives -2. Infinities and NaN
        // pass through trunc() unchanged and are refused by the next check.
        const double d = std::trunc(f64());
        if (!std::isfinite(d))
            fail("a whole number is not finite");
        // 2^63 and 2^64 are exact doubles. Beyond them the number is held at the
        // limit: 2^64 - 1 is written as the double 2^64.
        if (d < -9223372036854775808.0)
            return {false, std::numeric_limits<qint64>::min(), 0};
        // The limits are tested before the casts, since converting a double that does not fit the
        // integer type is undefined behaviour.
        if (d < 9223372036854775808.0)
            return {false, qint64(d), 0};
        if (d < 18446744073709551616.0)
            return {true, 0, quint64(d)};
        return {true, 0, std::numeric_limits<quint64>::max()};
    }

    // Reads one value, type byte first, and builds it through Out, so that the JSON and the typed
    // pass follow the same bytes in the same way. Typed lists carry no type byte per item; plain
    // lists and maps call this again with the depth raised by one.
    template <typename Out>
    typename Out::Value value(int depth)
    {
        if (depth > maximumDepth)
            fail("values are nested too deeply");
        const quint8 type = u8();
        switch (type) {
        case nullType:
            return Out::null();
        case intType:
            return Out::whole(whole());
        case doubleType:
            return Out::real(f64());
        case boolType:
            return Out::boolean(u8() != 0);
        case stringType:
            return Out::text(bytes(u32(), true));
        case byteListType:
            return items<Out>(count(1), [this] { return Out::byte(u8()); });
        case intListType:
            return items<Out>(count(8), [this] { return Out::whole(whole()); });
        case doubleListType:
            return items<Out>(count(8), [this] { return Out::real(f64()); });
        case boolListType:
            return items<Out>(count(1), [this] { return Out::boolean(u8() != 0); });
        case stringListType:
            // Each text takes at least the 4 bytes of its own length.
            return items<Out>(count(4), [this] { return Out::text(bytes(u32(), true)); });
        case listType:
            return items<Out>(count(1), [this, depth] { return value<Out>(depth + 1); });
        case mapType: {
            // An entry is a key and a value of at least one type byte each, hence 2.
            const quint32 n = count(2);
            typename Out::Map map;
            for (quint32 i = 0; i < n; ++i) {
                // The key is read in a statement of its own because C++ does not fix the order in
                // which arguments are evaluated; with both reads inside the call the value could
                // be read first.
                auto key = value<Out>(depth + 1);
                map.add(*this, std::move(key), value<Out>(depth + 1));
            }
            return map.done();
        }
        case hiveListType:
            fail("the value is a list of references to box entries, which this program does not use");
        case dateTimeType:
            return Out::whole(whole()); // milliseconds since 1970
        case dateTimeWithTimezoneType: {
            const Whole ms = whole();
            // Read only to move past it: the result keeps the milliseconds and not the time zone
            // flag.
            u8(); // 1 = UTC
            return Out::whole(ms);
        }
        case bigIntType: {
            // Not checked as UTF-8, since only digits and a minus sign pass the next test.
            const std::string digits = bytes(u8(), false);
            // Accepts "12" and "-12"; refuses an empty text, "-" and "1-2". This keeps stoll()
            // from throwing std::invalid_argument, which is not caught here.
            const bool wellFormed = !digits.empty() && digits.find_first_not_of("-0123456789") == std::string::npos
                                    && digits.find('-', 1) == std::string::npos && digits != "-";
            if (!wellFormed)
                fail("a big whole number is not decimal text");
            try {
                size_t used = 0;
                // "9223372036854775807" still fits; one more throws out_of_range, and the number
                // is returned as text.
                const long long v = std::stoll(digits, &used);
                if (used == digits.size())
                    return Out::whole({false, qint64(v), 0});
            } catch (const std::out_of_range &) {
            }
            return Out::text(digits); // beyond 64 bits: kept as its decimal text
        }
        default:
            fail("the value type " + std::to_string(type) + " is not defined by the box format");
        }
    }

private:
    template <typename Out, typename Item>
    typename Out::Value items(quint32 n, Item item)
    {
        typename Out::List list;
        for (quint32 i = 0; i < n; ++i)
            list.add(item());
        return list.done();
    }

    const char *m_p;
    const char *m_end;
    const char *m_begin;
    size_t m_keyTextBudget;
    bool m_sawTypedKey = false;
};

void JsonOut::Map::add(Reader &reader, Value key, Value value)
{
    // A text key "5" and a number key 5 share one JSON name, and the later one wins here. The
    // number key also sets the flag that makes decode() read the typed form.
    entries[reader.mapKeyText(key)] = std::move(value);
}

} // namespace

// Builds the frame in one buffer, leaving room for the length until the size is known. Key "a"
// with a null value takes 4 bytes of length, 3 of key (type, size, letter), 1 of value type and 4
// of checksum: 12 in all. It uses no shared state, which is what lets HiveBox::prepare() run on a
// worker thread.
QByteArray encode(const Key &key, const json *value)
{
    Writer w;
    w.u32(0); // the length, filled in below
    if (const auto *number = std::get_if<quint32>(&key)) {
        w.u8(numberKey);
        w.u32(*number);
    } else {
        const std::string &text = std::get<std::string>(key);
        // The size of a text key is stored in a single byte.
        if (text.size() > 255)
            throw std::invalid_argument("a box key may have at most 255 bytes of UTF-8");
        w.u8(textKey);
        w.u8(quint8(text.size()));
        w.bytes.append(text.data(), qsizetype(text.size()));
    }
    // Without a value the frame ends after the key, which decode() reads as a deletion.
    if (value)
        w.value(*value, 0);
    // The 4 bytes added are the checksum, which is not in the buffer yet.
    const qint64 length = qint64(w.bytes.size()) + 4;
    if (length > qint64(std::numeric_limits<quint32>::max()))
        throw std::invalid_argument("a box frame cannot be larger than 4 GB");
    // The length has to be in place before the checksum is taken, because the checksum covers it.
    qToLittleEndian(quint32(length), w.bytes.data());
    w.u32(crc32Of(w.bytes.constData(), quint32(length - 4)));
    return w.bytes;
}

// Gives the length of the whole, undamaged frame at offset, or 0 when there is none, so a caller
// can step from frame to frame and stop at the first 0.
quint32 validLength(const char *data, qint64 size, qint64 offset)
{
    const qint64 left = size - offset;
    if (left < 4)
        return 0;
    const quint32 length = qFromLittleEndian<quint32>(data + offset);
    // Must come before the checksum is read: a damaged length could otherwise point past the end
    // of the data.
    if (length < minimumLength || qint64(length) > left)
        return 0;
    const quint32 stored = qFromLittleEndian<quint32>(data + offset + length - 4);
    return crc32Of(data + offset, length - 4) == stored ? length : 0;
}

Decoded decode(const char *frame, quint32 length)
{
    // Leaves out the length in front and the checksum behind, 4 bytes each. The subtraction counts
    // on a length that validLength() has accepted. For the 12-byte frame of key "a" with null, 4
    // bytes are left to read.
    Reader r(frame + 4, length - 8);
    Decoded d;
    const quint8 keyType = r.u8();
    if (keyType == numberKey) {
        d.key = r.u32();
    } else if (keyType == textKey) {
        d.key = r.bytes(r.u8(), true);
    } else {
        throw FormatError("the key type " + std::to_string(keyType) + " is not defined by the box format");
    }
    // A frame with nothing after its key deletes the entry. A stored null still has its type byte
    // and does not end here.
    if (r.left() == 0) {
        d.deletes = true;
        return d;
    }
    const char *start = r.at();
    d.value = r.value<JsonOut>(0);
    // The value must fill the frame exactly. A matching checksum proves only that the bytes are as
    // written, not that they make up a single value.
    if (r.left() != 0)
        r.fail("bytes are left over after the value");
    // Both forms are kept then: the JSON with keys spelled out for find(), the typed one for
    // findValue().
    if (r.sawTypedKey()) {
        // Read once more, keeping the keys as they were written.
        r.rewind(start);
        d.typed = r.value<TypedOut>(0);
    }
    return d;
}

QString keyText(const Key &key)
{
    // A number key 7 is shown as "7", so in messages it looks the same as the text key "7".
    if (const auto *number = std::get_if<quint32>(&key))
        return QString::number(*number);
    return QString::fromStdString(std::get<std::string>(key));
}

} // namespace HiveFrame
