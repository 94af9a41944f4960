/*
 * Formats numbers, dates, JSON and words as display text. The digit converters for numbers and
 * JSON first make ASCII text and then pass it to the QString overload, which swaps the digits.
 * Rounding and grouping work on decimal text rather than on arithmetic, so the digits shown are
 * exact.
 */
#include "service/global_function.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {
constexpr char16_t kBanglaZero = 0x09E6;

QString dartDoubleText(double v)
{
    // The text form of a real keeps a decimal point for whole values ("12.0").
    if (std::isnan(v))
        return QStringLiteral("NaN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Whole values below 1e21 are written out with ".0"; others take the shortest text that reads
    // back to the same value, so 2.5 stays "2.5".
    if (v == std::floor(v) && std::fabs(v) < 1e21)
        return QString::number(v, 'f', 1);
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}
} // namespace

QString englishToBanglaDigit(const QString &value)
{
    QString out = value;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            c = QChar(char16_t(kBanglaZero + (u - u'0')));
    }
    return out;
}

QString englishToBanglaDigit(qint64 value)
{
    return englishToBanglaDigit(QString::number(value));
}

QString englishToBanglaDigit(int value)
{
    return englishToBanglaDigit(QString::number(value));
}

QString englishToBanglaDigit(double value)
{
    return englishToBanglaDigit(dartDoubleText(value));
}

QString englishToBanglaDigit(const nlohmann::json &value)
{
    // A string is unwrapped first because dump would put quotes around it.
    if (value.is_string())
        return englishToBanglaDigit(QString::fromStdString(value.get<std::string>()));
    if (value.is_number_float())
        return englishToBanglaDigit(value.get<double>());
    return englishToBanglaDigit(QString::fromStdString(value.dump()));
}

QString banglaToEnglishDigit(const QString &value)
{
    QString out = value;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u >= kBanglaZero && u <= kBanglaZero + 9)
            c = QChar(char16_t(u'0' + (u - kBanglaZero)));
    }
    return out;
}

QString currencyDigit(qint64 number)
{
    const bool negative = number < 0;
    // Work on the magnitude as text so that INT64_MIN is safe.
    QString digits = QString::number(number);
    if (negative)
        digits.remove(0, 1);
    QString out;
    const int n = int(digits.size());
    if (n <= 3) {
        out = digits;
    } else {
        out = digits.right(3);
        int i = n - 3;
        // The last three digits stand alone and the rest is taken in pairs from the right:
        // 12345678 starts as "678", then becomes "45,678", "23,45,678" and "1,23,45,678".
        while (i > 0) {
            const int take = std::min(2, i);
            out.prepend(digits.mid(i - take, take) + ',');
            i -= take;
        }
    }
    return negative ? '-' + out : out;
}

QString currencyDigit(double number)
{
    // No decimals: round half to even, as the number formatter does.
    return currencyDigit(qint64(std::nearbyint(number)));
}

QString capitalizeAllWord(const QString &text)
{
    if (text.isEmpty())
        return text;
    QString out = text.toLower();
    out[0] = out[0].toUpper();
    for (qsizetype i = 1; i < out.size(); ++i) {
        // Only a blank starts a new word, so "ANNE-MARIE doe" becomes "Anne-marie Doe".
        if (out[i - 1] == ' ')
            out[i] = out[i].toUpper();
    }
    return out;
}

QString prettyJson(const nlohmann::json &value)
{
    // The replace handler puts U+FFFD in place of invalid UTF-8, where the default handler would
    // throw.
    return QString::fromStdString(value.dump(5, ' ', false, nlohmann::json::error_handler_t::replace));
}

QString readableDateFormat(const QDateTime &dateTime)
{
    static const QLocale en(QLocale::English, QLocale::UnitedStates);
    return en.toString(dateTime, QStringLiteral("dd MMM yyyy"));
}

QString readableDateFormatWithTime(const std::optional<QDateTime> &dateTime)
{
    if (!dateTime)
        return QStringLiteral("--");
    // The fixed locale keeps month names and digits independent of the system's settings. With AP
    // the hour runs on the 12-hour clock: 15:05 reads "03:05 PM".
    static const QLocale en(QLocale::English, QLocale::UnitedStates);
    return en.toString(*dateTime, QStringLiteral("dd MMM yyyy | hh:mm AP"));
}

QString toFixedHalfUp(double value, int decimals)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // The upper limit also keeps the reads below within the 1100 decimals printed.
    decimals = std::clamp(decimals, 0, 20);
    // The exact decimal expansion of the double (at most 1074 digits after the point), so
    // that the digit after the last one kept is the true one.
    std::vector<char> buffer(1500);
    // The largest double has 309 digits before the point, so with the point, 1100 decimals and the
    // terminator 1411 characters are needed.
    std::snprintf(buffer.data(), buffer.size(), "%.1100f", std::fabs(value));
    std::string digits(buffer.data());
    const auto point = digits.find('.');
    std::string whole = digits.substr(0, point);
    std::string fraction = digits.substr(point + 1, size_t(decimals));
    // One digit decides, since the expansion is exact: 12.25 to one decimal keeps "122", sees the
    // next '5' and becomes "123", which reads 12.3.
    const bool roundUp = digits[point + 1 + size_t(decimals)] >= '5';
    std::string kept = whole + fraction;
    if (roundUp) {
        int i = int(kept.size()) - 1;
        for (; i >= 0; --i) {
            if (kept[size_t(i)] == '9') {
                kept[size_t(i)] = '0';
            } else {
                ++kept[size_t(i)];
                break;
            }
        }
        // The carry ran through every digit: 9.75 to no decimals keeps "9", turns it into "0" and
        // needs a leading '1' to give "10".
        if (i < 0)
            kept.insert(kept.begin(), '1');
    }
    // The point's place is counted from the end, so a digit added in front falls into the whole
    // part.
    std::string out = kept.substr(0, kept.size() - size_t(decimals));
    if (decimals > 0)
        out += "." + kept.substr(kept.size() - size_t(decimals));
    // signbit also sees the sign of negative zero, which a comparison with 0 would miss.
    if (std::signbit(value))
        out.insert(out.begin(), '-');
    return QString::fromStdString(out);
}
