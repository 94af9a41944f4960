#pragma once

#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// ASCII digits to Bengali digits (U+09E6..U+09EF); everything else unchanged.
QString englishToBanglaDigit(const QString &value);
QString englishToBanglaDigit(qint64 value);
QString englishToBanglaDigit(int value);
QString englishToBanglaDigit(double value);
// Any decoded JSON value in its text form; a missing value gives "null".
QString englishToBanglaDigit(const nlohmann::json &value);

QString banglaToEnglishDigit(const QString &value);

// Indian grouping "#,##,##,###" with ASCII digits and no decimals (1234567 -> "12,34,567").
QString currencyDigit(qint64 number);
QString currencyDigit(double number);

// Lower-cases the text, then upper-cases its first character and every character after a blank.
QString capitalizeAllWord(const QString &text);

// JSON indented by five blanks per level (debug lines).
QString prettyJson(const nlohmann::json &value);

// "dd MMM yyyy" with English month abbreviations and ASCII digits.
QString readableDateFormat(const QDateTime &dateTime);
// "dd MMM yyyy | hh:mm a"; "--" for nothing.
QString readableDateFormatWithTime(const std::optional<QDateTime> &dateTime);

// `value` in fixed notation with `decimals` decimals (ASCII digits), rounded on its exact
// binary value with a half taken away from zero: 0.125 -> "0.13", 12.25 -> "12.3" (one
// decimal), -0.05 -> "-0.1"; the sign is kept
// also when the figure rounds to zero (-0.001 -> "-0.00"). Not a number: "NaN"; infinities "Infinity", "-Infinity".
QString toFixedHalfUp(double value, int decimals);
