/*
 * Reads one seat's result from JSON into a model and writes it back. The counts and readInt() go
 * through readNumber(), which finds a key in up to three spellings and turns its value into a
 * 64-bit figure, with 0 for anything it cannot read. The party counts run over two parallel
 * tables, one of JSON keys and one of model members, matched by index. The seat itself is handled
 * more strictly: a value that is not an object, or a name that is not a text, raises an error.
 */
#include "model/constituency_result_model.h"

#include "model/json_read.h"

#include <cctype>
#include <cmath>
#include <limits>

namespace {

constexpr qint64 kHighest = std::numeric_limits<qint64>::max();
constexpr qint64 kLowest = std::numeric_limits<qint64>::min();

// An optional sign and decimal digits; anything else is no integer. A figure beyond
// 64 bits is held at the nearest bound rather than read as some other number, so that
// the count checks refuse it as they refuse any count beyond what a count can be.
std::optional<qint64> parseDecimal(const QString &text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // An empty text or a lone sign has no digits and is no number.
    if (i == text.size())
        return std::nullopt;
    // Accumulate as a negative figure so that the lowest 64-bit value fits.
    qint64 value = 0;
    bool beyond = false;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // For "12" the value runs 0, -1, -12. After an overflow it is no longer usable, so the
        // arithmetic stops, but the loop goes on: a stray character later in the text still makes
        // the whole text no number.
        if (!beyond
            && (__builtin_mul_overflow(value, qint64(10), &value)
                || __builtin_sub_overflow(value, qint64(c - u'0'), &value)))
            beyond = true;
    }
    if (beyond)
        return negative ? kLowest : kHighest;
    if (negative)
        return value;
    // Reached for the text 9223372036854775808, which fits only as a negative figure; negating it
    // would overflow.
    if (value == kLowest)
        return kHighest;
    return -value;
}

template <typename J>
qint64 numberOf(const J &v)
{
    if (v.is_number_unsigned()) { // before is_number_integer(), which holds for unsigned too
        const auto u = v.template get<quint64>();
        return u <= quint64(kHighest) ? qint64(u) : kHighest;
    }
    if (v.is_number_integer())
        return v.template get<qint64>();
    if (v.is_number_float()) {
        // NaN and values out of range must be sorted out before the cast, which is undefined for
        // them.
        const double d = v.template get<double>();
        // Truncated toward zero; beyond 64 bits held at the bound, as above.
        if (std::isnan(d))
            return 0;
        // Both bounds are powers of two and exact as doubles. The lower one still fits in 64 bits,
        // the upper one is one too many, hence < here and >= below. In between, -12.9 becomes -12.
        if (d < -9223372036854775808.0)
            return kLowest;
        if (d >= 9223372036854775808.0)
            return kHighest;
        return qint64(d);
    }
    if (v.is_string()) {
        QString text = QString::fromStdString(v.template get<std::string>());
        // Drops grouping commas, so "1,234,567" reads as 1234567. "12.5" is no integer and counts
        // as 0.
        text.remove(u',');
        return parseDecimal(text.trimmed()).value_or(0);
    }
    return 0;
}

template <typename J>
const J *valueOf(const J &json, const std::string &key)
{
    // A null counts as absent, which lets callers go on to their next key. The pointer leads into
    // the given JSON and must not outlive it.
    auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return nullptr;
    return &*it;
}

template <typename J>
qint64 readNumber(const J &json, const std::string &key)
{
    if (!json.is_object())
        return 0;
    const J *v = valueOf(json, key);
    // Other spellings are tried only when the key is absent or null: "totalNum", then "totalnum",
    // then "TOTALNUM". A "TotalNum" is not found, and an unreadable value under the first spelling
    // gives 0 without a further search.
    if (!v) {
        std::string lower = key;
        for (char &c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        v = valueOf(json, lower);
    }
    if (!v) {
        std::string upper = key;
        for (char &c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        v = valueOf(json, upper);
    }
    return v ? numberOf(*v) : 0;
}

template <typename J>
QString idText(const J &v)
{
    if (v.is_string())
        return QString::fromStdString(v.template get<std::string>());
    // Tested before the signed case, which holds for unsigned numbers too, so that an id above the
    // signed range keeps its digits.
    if (v.is_number_unsigned())
        return QString::number(v.template get<quint64>());
    if (v.is_number_integer())
        return QString::number(v.template get<qint64>());
    // Anything else is kept as its JSON text, so true becomes "true" and 12.0 becomes "12.0".
    return QString::fromStdString(v.dump());
}

template <typename J>
ConstituencyResultModel readSeat(const J &json)
{
    if (!json.is_object())
        throw JsonError("seat result is not a JSON object");
    ConstituencyResultModel m;
    // The first key with a value wins: a null "constituencyId" next to an "id" of 7 gives "7".
    // With none of them the id keeps its default.
    for (const char *key : {"constituencyId", "constituencyID", "id"}) {
        if (const J *v = valueOf(json, key)) {
            m.constituencyId = idText(*v);
            break;
        }
    }
    for (const char *key : {"constituencyName", "constituency", "name"}) {
        if (const J *v = valueOf(json, key)) {
            // A name of the wrong type is an error at once; the remaining keys are not tried in
            // its place.
            if (!v->is_string())
                json_read::fail(key, "a text");
            m.constituencyName = QString::fromStdString(v->template get<std::string>());
            break;
        }
    }
    m.totalNum = readNumber(json, "totalNum");
    m.castingNum = readNumber(json, "castingNum");
    // Index i must mean the same party in both tables, or votes would land under another party.
    for (std::size_t i = 0; i < kResultPartyCountTotal; ++i)
        m.*constituencyResultModelCountMembers[i] = readNumber(json, resultPartyCounts[i].key);
    m.totalCenter = readNumber(json, "totalCenter");
    m.totalEnrolled = readNumber(json, "totalEnrolled");
    m.totalSubmitted = readNumber(json, "totalSubmitted");
    return m;
}

} // namespace

ConstituencyResultModel ConstituencyResultModel::fromJson(const nlohmann::json &json)
{
    return readSeat(json);
}

ConstituencyResultModel ConstituencyResultModel::fromJson(const nlohmann::ordered_json &json)
{
    return readSeat(json);
}

qint64 ConstituencyResultModel::readInt(const nlohmann::json &json, const std::string &key)
{
    return readNumber(json, key);
}

qint64 ConstituencyResultModel::readInt(const nlohmann::ordered_json &json, const std::string &key)
{
    return readNumber(json, key);
}

nlohmann::ordered_json ConstituencyResultModel::toJson() const
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    // Written under the first of the spellings readSeat() looks for, so the output can be read
    // back.
    out["constituencyId"] = constituencyId.toStdString();
    out["constituencyName"] = constituencyName.toStdString();
    out["totalNum"] = totalNum;
    out["castingNum"] = castingNum;
    for (std::size_t i = 0; i < kResultPartyCountTotal; ++i)
        out[resultPartyCounts[i].key] = partyCount(i);
    out["totalCenter"] = totalCenter;
    out["totalEnrolled"] = totalEnrolled;
    out["totalSubmitted"] = totalSubmitted;
    return out;
}

std::optional<qint64> ConstituencyResultModel::votesOf(QStringView initial) const
{
    const int position = resultPartyCountPosition(initial);
    // An unknown initial gives no value, which keeps it distinct from a party that has 0 votes.
    if (position < 0)
        return std::nullopt;
    return partyCount(std::size_t(position));
}
