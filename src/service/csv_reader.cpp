/*
 * Splits CSV text into rows of cells in one forward pass and rewrites unquoted cells that read as
 * numbers. Each such cell goes to csvNumberText, which tries readInteger, then readDouble with
 * doubleText for the output; a cell that neither accepts keeps its text. A properly closed quoted
 * cell skips this step, so quoting is what keeps the zeros of "007". No input is reported as an
 * error, and rows may differ in length.
 */
#include "service/csv_reader.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

// White space around a number cell: the ASCII controls and blank, NEL, the Unicode
// space separators, the line and paragraph separators and the byte-order mark.
bool isBlank(char16_t c)
{
    if ((c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680)
        return true;
    if (c >= 0x2000 && c <= 0x200A)
        return true;
    return c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

QStringView trimBlanks(QStringView s)
{
    // The result is a view into the caller's text, not a copy. The begin < end tests stop both
    // loops on an all-blank text, which gives an empty view.
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isBlank(s[begin].unicode()))
        ++begin;
    while (end > begin && isBlank(s[end - 1].unicode()))
        --end;
    return s.mid(begin, end - begin);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The shortest text that reads back to `v`: a whole value keeps ".0", exponent
// form for magnitudes from 1e21 up and below 1e-6 ("1e+21", "1.5e-7").
QString doubleText(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NaN");
    if (std::isinf(v))
        return v < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    // Negative zero also compares equal to 0, so its sign has to come from signbit.
    if (v == 0)
        return std::signbit(v) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    char buf[64];
    // Without a precision, to_chars writes the fewest digits that read back to the same value. 150
    // gives "1.5e+02", which is split below into digits "15", exp 2 and k 2.
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
    const std::string sci(buf, res.ptr);
    const auto ePos = sci.find('e');
    std::string digits;
    for (std::size_t i = 0; i < ePos; ++i)
        if (sci[i] != '.')
            digits += sci[i];
    const int exp = std::stoi(sci.substr(ePos + 1));
    const int k = int(digits.size());

    std::string out = std::signbit(v) ? "-" : "";
    // The branches place the point from exp. 150 pads one zero for "150.0"; 12.5 (digits "125",
    // exp 1) splits into "12" and "5"; 0.0015 (exp -3) puts two zeros after "0."; 1.5e-7 stays in
    // exponent form, its exponent written without the padding zero.
    if (exp >= 21 || exp < -6) {
        out += digits[0];
        if (k > 1)
            out += "." + digits.substr(1);
        out += exp >= 0 ? "e+" : "e-";
        out += std::to_string(std::abs(exp));
    } else if (exp >= k - 1) {
        out += digits + std::string(std::size_t(exp - (k - 1)), '0') + ".0";
    } else if (exp >= 0) {
        out += digits.substr(0, std::size_t(exp + 1)) + "." + digits.substr(std::size_t(exp + 1));
    } else {
        out += "0." + std::string(std::size_t(-exp - 1), '0') + digits;
    }
    return QString::fromLatin1(out);
}

// Optional sign, then decimal digits or 0x/0X and hex digits. A decimal value beyond
// 64 bits is left to the double reader; a hex value up to 2^64 - 1 wraps into the
// signed range, a longer one is no number at all.
enum class IntRead { NotInteger, Value, TooLarge };

IntRead readInteger(const std::string &s, qint64 &value)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    if (i >= s.size())
        return IntRead::NotInteger;
    // A bare "0x" has no digits after the prefix, so it falls to the decimal loop, where the "x"
    // makes it NotInteger.
    if (s.size() - i > 2 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        std::uint64_t acc = 0;
        for (std::size_t j = i + 2; j < s.size(); ++j) {
            const int h = hexValue(s[j]);
            if (h < 0)
                return IntRead::NotInteger;
            // Tested before the shift, which would otherwise push the top four bits out. Leading
            // zeros do not count towards the limit.
            if (acc > (std::numeric_limits<std::uint64_t>::max() >> 4))
                return IntRead::TooLarge;
            acc = (acc << 4) | std::uint64_t(h);
        }
        // Unsigned negation is defined for every value: "-0x10" gives -16, and
        // "0xFFFFFFFFFFFFFFFF" gives -1.
        const std::uint64_t magnitude = negative ? (~acc + 1) : acc;
        value = qint64(magnitude);
        return IntRead::Value;
    }
    std::uint64_t acc = 0;
    // The negative side reaches one further, to -2^63.
    const std::uint64_t limit = negative ? std::uint64_t(std::numeric_limits<qint64>::max()) + 1
                                         : std::uint64_t(std::numeric_limits<qint64>::max());
    bool overflow = false;
    for (std::size_t j = i; j < s.size(); ++j) {
        if (!isDigit(s[j]))
            return IntRead::NotInteger;
        const std::uint64_t d = std::uint64_t(s[j] - '0');
        // Rearranged from acc * 10 + d > limit so that the test itself cannot overflow. With acc
        // at 922337203685477580, a 7 still fits a positive value and an 8 does not. The loop runs
        // on after an overflow, because a later non-digit still means NotInteger.
        if (!overflow && acc > (limit - d) / 10)
            overflow = true;
        if (!overflow)
            acc = acc * 10 + d;
    }
    if (overflow)
        return IntRead::TooLarge;
    value = negative ? qint64(~acc + 1) : qint64(acc);
    return IntRead::Value;
}

// Optional sign, then NaN, Infinity, or digits with an optional point and more
// digits (or a point and digits) and an optional exponent.
std::optional<double> readDouble(const std::string &s)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    const std::string body = s.substr(i);
    if (body == "NaN")
        return std::numeric_limits<double>::quiet_NaN();
    if (body == "Infinity")
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();

    // The form is checked by hand before from_chars, which would also take spellings such as "inf"
    // and "nan". "5." and ".5" pass; "." alone does not.
    std::size_t j = 0;
    std::size_t intDigits = 0;
    std::size_t fracDigits = 0;
    while (j < body.size() && isDigit(body[j]))
        ++j, ++intDigits;
    if (j < body.size() && body[j] == '.') {
        ++j;
        while (j < body.size() && isDigit(body[j]))
            ++j, ++fracDigits;
    }
    if (intDigits + fracDigits == 0)
        return std::nullopt;
    const std::size_t mantissaEnd = j;
    long long exponent = 0;
    if (j < body.size() && (body[j] == 'e' || body[j] == 'E')) {
        ++j;
        bool expNegative = false;
        if (j < body.size() && (body[j] == '+' || body[j] == '-')) {
            expNegative = body[j] == '-';
            ++j;
        }
        std::size_t expDigits = 0;
        while (j < body.size() && isDigit(body[j])) {
            // Stops growing once it has ten digits at most, so a very long exponent cannot
            // overflow; its remaining digits are still consumed.
            if (exponent < 1000000000)
                exponent = exponent * 10 + (body[j] - '0');
            ++j, ++expDigits;
        }
        if (expDigits == 0)
            return std::nullopt;
        if (expNegative)
            exponent = -exponent;
    }
    if (j != body.size())
        return std::nullopt;

    double v = 0;
    const auto res = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
    // from_chars leaves v unset here, and the same code covers too large and too small. The power
    // of ten of the first non-zero digit plus the exponent tells them apart: "1e400" gives 0 +
    // 400, so infinity; "0.001e-400" gives -3 - 400, so zero.
    if (res.ec == std::errc::result_out_of_range) {
        // Beyond the double range: decide from the place of the first significant digit.
        long long magnitude = 0;
        bool found = false;
        for (std::size_t p = 0; p < mantissaEnd && !found; ++p) {
            if (!isDigit(body[p]) || body[p] == '0')
                continue;
            found = true;
            magnitude = p < intDigits ? (long long)(intDigits - p - 1) : -(long long)(p - intDigits);
        }
        v = found && magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (res.ec != std::errc() || res.ptr != body.data() + body.size()) {
        return std::nullopt;
    }
    return negative ? -v : v;
}

} // namespace

std::optional<QString> csvNumberText(QStringView cell)
{
    const QStringView t = trimBlanks(cell);
    if (t.isEmpty())
        return std::nullopt;
    std::string s;
    s.reserve(std::size_t(t.size()));
    for (QChar c : t) {
        if (c.unicode() >= 0x80)
            return std::nullopt; // only ASCII forms a number
        s += char(c.unicode());
    }
    qint64 value = 0;
    // Integers go first so that they stay exact and gain no ".0": "007" becomes "7" and "0x1F"
    // becomes "31". The double reader then turns "12.50" into "12.5" and "1e3" into "1000.0".
    switch (readInteger(s, value)) {
    case IntRead::Value:
        return QString::number(value);
    case IntRead::TooLarge:
        if (s.find_first_of("xX") != std::string::npos)
            return std::nullopt;
        break;
    case IntRead::NotInteger:
        break;
    }
    if (const auto d = readDouble(s))
        return doubleText(*d);
    return std::nullopt;
}

std::vector<CsvRow> readCsv(QStringView text)
{
    std::vector<CsvRow> rows;
    const qsizetype n = text.size();
    if (n == 0)
        return rows;

    // Only the pair CR LF ends a row. A lone CR or LF is ordinary cell text, so "a,b\nc" is one
    // row of two cells.
    auto isRowEnd = [&](qsizetype i) { return i + 1 < n && text[i] == u'\r' && text[i + 1] == u'\n'; };

    CsvRow row;
    qsizetype i = 0;
    while (true) {
        // One cell starting at i (possibly empty).
        QString cell;
        bool closedQuote = false;
        // A quote opens a quoted cell only as its very first character; after a blank it is plain
        // text.
        if (i < n && text[i] == u'"') {
            ++i;
            while (i < n) {
                const QChar c = text[i];
                if (c != u'"') {
                    cell += c;
                    ++i;
                    continue;
                }
                // The doubled quote is tested before the closing one, so "a"",b" reads as a",b in
                // a single cell.
                if (i + 1 < n && text[i + 1] == u'"') {
                    cell += u'"';
                    i += 2;
                    continue;
                }
                // A quote closes the cell only before a comma, a row end or the end of the text.
                // In "a"b" the middle quote is dropped and the cell is ab.
                if (i + 1 == n || text[i + 1] == u',' || isRowEnd(i + 1)) {
                    closedQuote = true;
                    ++i;
                    break;
                }
                // A stray quote: dropped, and the quoted text goes on.
                ++i;
            }
        } else {
            const qsizetype start = i;
            while (i < n && text[i] != u',' && !isRowEnd(i))
                ++i;
            cell = text.mid(start, i - start).toString();
        }
        // A quoted cell that is never closed runs to the end of the text and is still tried as a
        // number.
        if (!closedQuote) {
            if (auto number = csvNumberText(cell))
                cell = *number;
        }
        row.append(std::move(cell));

        // Also reached after a trailing comma: the text "a," gives two cells, the last one empty.
        if (i >= n) {
            rows.push_back(std::move(row));
            break;
        }
        // Both ways of reading a cell stop at the end, a comma or CR LF, so whatever is not a
        // comma here is a two-character row end.
        if (text[i] == u',') {
            ++i;
            continue;
        }
        // CR LF ends the row; at the very end of the text it adds none.
        i += 2;
        rows.push_back(std::move(row));
        row = CsvRow();
        // A final CR LF adds no row, but a blank line in the middle gives a row with one empty
        // cell.
        if (i >= n)
            break;
    }
    return rows;
}
