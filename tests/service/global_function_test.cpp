/*
 * Runs tables of inputs through free helper functions for digits, currency grouping, capitals,
 * dates, JSON and area names. The tests share no state and can run in any order. Some helpers are
 * meant to be chained: currencyDigit places the commas, and englishToBanglaDigit then changes the
 * digits and leaves the commas alone.
 */
#include "service/global_function.h"
#include "service/local_function.h"

#include <gtest/gtest.h>

// One table serves both directions because characters other than digits pass through unchanged. A
// row must not mix both kinds of digits, or the way back could not restore it.
TEST(DigitConversion, EnglishToBanglaAndBack)
{
    struct Case {
        QString ascii;
        QString bangla;
    };
    const Case cases[] = {
        {"2025", "২০২৫"},
        {"0123456789", "০১২৩৪৫৬৭৮৯"},
        {"Dhaka-05, 12:30", "Dhaka-০৫, ১২:৩০"},
        {"", ""},
        {"ভোটার 7", "ভোটার ৭"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(englishToBanglaDigit(c.ascii), c.bangla) << c.ascii.toStdString();
        EXPECT_EQ(banglaToEnglishDigit(c.bangla), c.ascii) << c.ascii.toStdString();
    }
}

TEST(DigitConversion, ValuesUseTheirTextForm)
{
    // The value is turned into text first and its digits are replaced after that, so the sign, the
    // ".0" of a whole double and the word null survive.
    EXPECT_EQ(englishToBanglaDigit(qint64(2025)), "২০২৫");
    EXPECT_EQ(englishToBanglaDigit(-42), "-৪২");
    EXPECT_EQ(englishToBanglaDigit(12.0), "১২.০");
    EXPECT_EQ(englishToBanglaDigit(12.5), "১২.৫");
    EXPECT_EQ(englishToBanglaDigit(nlohmann::json()), "null");
    EXPECT_EQ(englishToBanglaDigit(nlohmann::json(7)), "৭");
    // Digits that are already Bangla stay as they are.
    EXPECT_EQ(englishToBanglaDigit(nlohmann::json("৩ and 3")), "৩ and ৩");
}

// The last three digits form one group and the rest go in pairs from the right: 1234567 splits
// into 567, 34 and 12, giving 12,34,567. The minus sign is not counted as a digit.
TEST(CurrencyDigit, IndianGrouping)
{
    struct Case {
        qint64 n;
        const char *text;
    };
    const Case cases[] = {
        {0, "0"},          {7, "7"},           {100, "100"},           {999, "999"},
        {1000, "1,000"},   {12345, "12,345"},  {123456, "1,23,456"},   {1234567, "12,34,567"},
        {12345678, "1,23,45,678"}, {-1234567, "-12,34,567"}, {4294967296LL, "4,29,49,67,296"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(currencyDigit(c.n), QString::fromLatin1(c.text)) << c.n;
    // A double is rounded to a whole number before it is grouped.
    EXPECT_EQ(currencyDigit(1234.4), "1,234");
    EXPECT_EQ(currencyDigit(2.5), "2"); // half to even, no decimals
    EXPECT_EQ(englishToBanglaDigit(currencyDigit(qint64(123456))), "১,২৩,৪৫৬");
}

// A word begins at the start or after a blank, so the letters after an apostrophe or a hyphen stay
// small. The rest of a word is lowered, and double blanks are kept.
TEST(CapitalizeAllWord, Cases)
{
    EXPECT_EQ(capitalizeAllWord(""), "");
    EXPECT_EQ(capitalizeAllWord("dhaka  NORTH"), "Dhaka  North");
    EXPECT_EQ(capitalizeAllWord("cox's bazar"), "Cox's Bazar");
    EXPECT_EQ(capitalizeAllWord("a-b c"), "A-b C");
}

TEST(DateFormats, EnglishMonthsAndAsciiDigits)
{
    const QDateTime t(QDate(2025, 3, 5), QTime(15, 7));
    EXPECT_EQ(readableDateFormat(t), "05 Mar 2025");
    EXPECT_EQ(readableDateFormatWithTime(t), "05 Mar 2025 | 03:07 PM");
    // Hour 0 is shown as 12 AM on the 12-hour clock.
    EXPECT_EQ(readableDateFormatWithTime(QDateTime(QDate(2025, 12, 31), QTime(0, 5))), "31 Dec 2025 | 12:05 AM");
    // A missing time gives a placeholder, not an empty text.
    EXPECT_EQ(readableDateFormatWithTime(std::nullopt), "--");
}

TEST(PrettyJson, FiveBlanksPerLevel)
{
    EXPECT_EQ(prettyJson(nlohmann::json::parse(R"({"a":[1]})")), "{\n     \"a\": [\n          1\n     ]\n}");
}

// Blanks are trimmed and runs of them, tabs included, become one. A hyphen with digits at the very
// end becomes a blank and the number loses its leading zeros: -015 gives 15, and -000 still leaves
// one 0.
TEST(NormalizeAreaName, Steps)
{
    struct Case {
        const char *in;
        const char *out;
    };
    const Case cases[] = {
        {"  Cox's Bazar Sadar Upazila  ", "Cox's Bazar"},
        {"Dhaka North City Corporation", "Dhaka NorthCC"},
        {"Dhaka-015", "Dhaka 15"},
        {"Dhaka-03", "Dhaka 3"},
        {"Dhaka-000", "Dhaka 0"},
        {"Chandpur Paurashava", "Chandpur"},
        {"Comilla District", "Comilla"},
        {"Gazipur Zila", "Gazipur"},
        {"Savar Upazila", "Savar"},
        {"Kotwali Thana", "Kotwali"},
        {"Baliadi Union", "Baliadi"},
        {"Feni Sadar", "Feni"},
        {"Bogra Municipality", "Bogra"},
        {"Rangpur Pourashava", "Rangpur"},
        {"Savar  upazila", "Savar upazila"}, // case-sensitive
        {"Dhaka-3 North", "Dhaka-3 North"},  // only at the very end
        {"A \t  B", "A B"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(normalizeAreaName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(ConvertToMap, DeepCopiesMapsOnly)
{
    // Anything that is not an object, null included, gives an empty object, so the caller can look
    // up keys without a type check.
    EXPECT_EQ(convertToMap(nlohmann::json::array({1, 2})), nlohmann::json::object());
    EXPECT_EQ(convertToMap(nlohmann::json(5)), nlohmann::json::object());
    EXPECT_EQ(convertToMap(nlohmann::json()), nlohmann::json::object());
    // Nests objects inside a list and inside a list within that list, to show that the copy
    // reaches every depth. The null under x must stay as an entry.
    const auto in = nlohmann::json::parse(R"({"5": {"a": [1, {"b": 2}, [3, {"c": 4}]]}, "x": null})");
    const auto out = convertToMap(in);
    EXPECT_EQ(out, in);
    EXPECT_TRUE(out["5"].is_object());
    EXPECT_TRUE(out["x"].is_null());
}

// The exact binary value decides. 0.125 is stored exactly, so it is a true half and goes up to
// 0.13, and -0.25 goes away from zero to -0.3. Rounding can add a digit, as 99.9951 gives 100.00,
// and a small negative value keeps its sign as -0.00. This differs from currencyDigit, which
// rounds halves to even.
TEST(GlobalFunctionTest, FixedNotationRoundsHalvesAwayFromZero)
{
    struct Case {
        double value;
        int decimals;
        const char *expected;
    };
    const Case cases[] = {
        {12.25, 1, "12.3"},    {0.25, 1, "0.3"},     {0.125, 2, "0.13"},   {98.8, 2, "98.80"},
        {40.0, 2, "40.00"},    {-5.0, 1, "-5.0"},    {-0.25, 1, "-0.3"},   {1.005, 2, "1.00"}, // 1.00499... in binary
        {99.9951, 2, "100.00"}, {9.96, 1, "10.0"},    {0.0, 2, "0.00"},     {-0.001, 2, "-0.00"},
        {150.0, 1, "150.0"},   {std::nan(""), 1, "NaN"}, {INFINITY, 2, "Infinity"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(toFixedHalfUp(c.value, c.decimals), QString::fromLatin1(c.expected)) << c.value;
}
