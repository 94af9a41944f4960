#pragma once

// The sample candidate spreadsheet: one alliance candidate for each of the 300 seats
// (sample people, not real ones) and a drawn portrait per seat. Deterministic.
//
// Seats are named as the seat table names them (sample_seats.h: "ঢাকা-১৪", a district
// of one seat without a number, "বান্দরবান"), with ড় ঢ় য় as single letters, as the
// published sheet writes them (voter records often spell them with a separate nukta).
#include <string>

class TestService;
#include <vector>

namespace candidate_sample {

struct Seat {
    int number = 0;            // 1..300
    std::string nameBn;        // "ঢাকা-১৪"
    std::string nameEn;        // "Dhaka-14"
    std::string candidateBn;
    std::string candidateEn;
    std::string party;         // initial of an alliance party, mostly "TKV"
    std::string partyFullName;
};

const std::vector<Seat> &seats();

// The columns of the sheet, in order.
const std::vector<std::string> &columns();

// The sheet as the spreadsheet's CSV export gives it: CR LF between rows, cells
// quoted only where they hold ",", '"' or a line break; "constituencyId" zero-padded
// ("007", unquoted, so readers take it for the number 7), "constituency" the plain number.
// `dropColumn`: a column left out of every row.
std::string sheetCsv(const std::string &dropColumn = {});

// The seat whose Bangla name is exactly `nameBn`, or 0.
int seatByName(const std::string &nameBn);

// A head-and-shoulders portrait on a transparent ground, PNG bytes (400 x 400).
std::string portraitPng(int seat);

std::string banglaDigits(int value);

// What the sheet address answers on one running service (tests and /__control/sheet):
//   normal      the 300 seats
//   headerOnly  the header row alone
//   badUtf8     the sheet with one byte that is not UTF-8
//   shortRow    the sheet with one row of two cells in the middle
//   noParty     the sheet without its "party" column
//   noSeatId    the sheet without its "constituencyId" column
// A 500 or a silent server come from the failure switches (path "/sheet/").
enum class SheetVariant { normal, headerOnly, badUtf8, shortRow, noParty, noSeatId };
void setSheetVariant(TestService &service, SheetVariant variant);

} // namespace candidate_sample
