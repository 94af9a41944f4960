/*
 * Parses CSV text and compares the result with tables of expected values. The first test runs
 * readCsv on whole texts and checks how they split into rows and cells; the second gives single
 * cells to csvNumberText, which returns the number's canonical text or no value. The two meet in
 * the unquoted cells: 007 comes out of readCsv as 7, just as csvNumberText gives it, while a cell
 * with a closed quote keeps its characters.
 */
#include "service/csv_reader.h"

#include <gtest/gtest.h>

namespace {

// Turns the parsed cells into UTF-8 strings so that a whole result compares with the nested
// literals of a table in one step.
std::vector<std::vector<std::string>> rowsOf(const QString &text)
{
    std::vector<std::vector<std::string>> out;
    for (const CsvRow &row : readCsv(text)) {
        std::vector<std::string> cells;
        for (const QString &cell : row)
            cells.push_back(cell.toStdString());
        out.push_back(std::move(cells));
    }
    return out;
}

using Rows = std::vector<std::vector<std::string>>;

} // namespace

TEST(CsvReader, RowsCellsAndQuoting)
{
    struct Case {
        const char *name;
        QString text;
        // {} means no rows at all, {{""}} one row with one empty cell. Empty text gives the first,
        // a single CR LF the second.
        Rows rows;
    } cases[] = {
        {"two rows", "a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}},
        {"CR LF at the very end adds no row", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"bare LF is text: one single row", "a,b\nc,d\n", {{"a", "b\nc", "d\n"}}},
        {"lone CR is text", "a\rb,c", {{"a\rb", "c"}}},
        {"empty text gives no rows", "", {}},
        {"empty line inside gives one empty cell", "a\r\n\r\nb", {{"a"}, {""}, {"b"}}},
        {"only a line break", "\r\n", {{""}}},
        {"trailing comma gives an empty last cell", "a,", {{"a", ""}}},
        {"row of empty cells", ",,\r\nx", {{"", "", ""}, {"x"}}},
        {"quoted cell keeps commas and CR LF", "\"x,y\r\nz\",w", {{"x,y\r\nz", "w"}}},
        {"two quotes stand for one", "\"say \"\"হ্যাঁ\"\"\",b", {{"say \"হ্যাঁ\"", "b"}}},
        {"quote inside an unquoted cell is text", "ab\"c,d", {{"ab\"c", "d"}}},
        {"blank before the quote: quotes are text, comma splits", " \"a,b\"", {{" \"a", "b\""}}},
        {"text after a closing quote joins the cell", "\"007\"1\",x", {{"0071", "x"}}},
        {"stray quote then the end", "\"a\"b", {{"ab"}}},
        {"quote followed by a lone CR does not close", "\"a\"\rb\",c", {{"a\rb", "c"}}},
        {"unclosed quote runs to the end", "a,\"xy,z\r\nw", {{"a", "xy,z\r\nw"}}},
        {"unclosed quote is tried as a number", "a,\"123\r\n", {{"a", "123"}}},
        {"closed quote at the end of the text", "a,\"b\"", {{"a", "b"}}},
        {"unquoted cells keep their blanks", " ঢাকা-১৪ ,x ", {{" ঢাকা-১৪ ", "x "}}},
        {"numbers, unquoted", "007,+5, 12 ,2.50,1e3,0x1F", {{"7", "5", "12", "2.5", "1000.0", "31"}}},
        {"the same inside quotes stay text", "\"007\",\"+5\",\" 12 \",\"2.50\",\"1e3\",\"0x1F\"",
         {{"007", "+5", " 12 ", "2.50", "1e3", "0x1F"}}},
        {"Bangla digits are no digits", "০০৭,১২", {{"০০৭", "১২"}}},
        {"header cells follow the same rules", "007,\"007\"\r\n1,2", {{"7", "007"}, {"1", "2"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Example for the row with text after a closing quote: "007"1",x drops the quote after
        // 007, takes the 1 and ends at the quote before the comma. The cell is 0071 and not 71,
        // because a closed quoted cell is not tried as a number.
        EXPECT_EQ(rowsOf(c.text), c.rows);
    }
}

// Whole decimals that fit 64 bits keep every digit; larger ones go through a double and lose some.
// Hex is read as a 64-bit pattern, so sixteen F digits give -1, and a seventeenth digit makes it
// text. Doubles show a fraction or an exponent: 1e20 is written out, 1e21 is not.
TEST(CsvReader, NumberCellsTakeTheirCanonicalText)
{
    struct Case {
        // UTF-8 bytes. The no-break space row splits its literal because \xA0 directly followed by
        // 42 would be read as one longer hex escape.
        const char *cell;
        const char *text; // nullptr: stays text
    } cases[] = {
        {"007", "7"},
        {"-007", "-7"},
        {"+5", "5"},
        {"-0", "0"},
        {" 12 ", "12"},
        {"\r\n12\t", "12"},
        {"\xC2\xA0" "42", "42"}, // no-break space
        {"9223372036854775807", "9223372036854775807"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"9223372036854775808", "9223372036854776000.0"}, // beyond 64 bits: a double
        {"0x1F", "31"},
        {"0X1f", "31"},
        {"-0x10", "-16"},
        {"0xFFFFFFFFFFFFFFFF", "-1"},
        {"2.50", "2.5"},
        {"3.0", "3.0"},
        {"1e3", "1000.0"},
        {"1E3", "1000.0"},
        {"1.", "1.0"},
        {".5", "0.5"},
        {"-.5e1", "-5.0"},
        {"-0.0", "-0.0"},
        {"0.1", "0.1"},
        {"123456789.125", "123456789.125"},
        {"1e20", "100000000000000000000.0"},
        {"1e21", "1e+21"},
        {"1.5e300", "1.5e+300"},
        {"0.000001", "0.000001"},
        {"0.0000001", "1e-7"},
        {"1.5e-7", "1.5e-7"},
        {"1e400", "Infinity"},
        {"-1e400", "-Infinity"},
        {"1e-400", "0.0"},
        {"NaN", "NaN"},
        {"-NaN", "NaN"},
        {"Infinity", "Infinity"},
        {"+Infinity", "Infinity"},
        {"-Infinity", "-Infinity"},
        {"", nullptr},
        {"  ", nullptr},
        {"abc", nullptr},
        {"12a", nullptr},
        {"1 2", nullptr},
        {"1e", nullptr},
        {"e5", nullptr},
        {".", nullptr},
        {"+", nullptr},
        {"0x", nullptr},
        {"0xG1", nullptr},
        {"0x1FFFFFFFFFFFFFFFF", nullptr}, // more than 64 bits of hex
        {"0x1.8", nullptr},
        {"nan", nullptr},
        {"inf", nullptr},
        {"Infinityx", nullptr},
        {"১২", nullptr},
        {"1,5", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cell);
        const auto text = csvNumberText(QString::fromUtf8(c.cell));
        if (c.text) {
            // Stops the test here, since reading an empty optional on the next line would be
            // undefined.
            ASSERT_TRUE(text.has_value());
            EXPECT_EQ(text->toStdString(), c.text);
        } else {
            // The streamed text is evaluated just when the check fails, and then the optional does
            // hold a value.
            EXPECT_FALSE(text.has_value()) << text->toStdString();
        }
    }
}
