#pragma once

// The CSV dialect of the published candidate spreadsheet's export.
//
//  - Cells are separated by ","; nothing is trimmed.
//  - Outside quotes a row ends only at CR LF; a lone CR or LF is text of the cell.
//  - A cell is quoted only when '"' is its very first character. Inside it "," and
//    CR LF are text and "" stands for one '"'. A '"' elsewhere in an unquoted cell is text.
//  - A quoted cell ends at a '"' followed by ",", CR LF or the end of the text. After
//    any other '"' the next character joins the cell and the quoted text goes on
//    ("007"1", reads 0071). A quoted cell never closed runs to the end of the text.
//  - Every cell except a properly closed quoted one is tried as a number; a number
//    cell gives its canonical text: 007 -> 7, +5 -> 5, " 12 " -> 12, 2.50 -> 2.5,
//    1e3 -> 1000.0, 0x1F -> 31. Bangla digits are not digits here.
//  - A CR LF at the very end adds no row; an empty text gives no rows, an empty line
//    inside the text a row of one empty cell.
//  - Reading never fails: malformed quoting still gives rows.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <vector>

using CsvRow = QStringList;

std::vector<CsvRow> readCsv(QStringView text);

// The canonical text of a cell that reads as a number (white space around it,
// line breaks included, does not count), or nothing when the cell is text.
//   integer: optional sign, then decimal digits or 0x/0X and hex digits -> plain
//            decimal ("-7"); a decimal integer beyond 64 bits reads as a double;
//   double:  optional sign, then digits with a point and/or exponent, NaN or
//            Infinity -> the shortest text that reads back to the same value, a
//            whole value with ".0", exponent form only from 1e21 up and below 1e-6.
std::optional<QString> csvNumberText(QStringView cell);
