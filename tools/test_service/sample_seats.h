#pragma once

// The 300 seats as every sample endpoint names them: the lookup tree, the result list
// and the candidate sheet all read this one list, so a seat has the same number and
// the same Bangla name everywhere. It follows the program's seat table (September
// 2025 numbering): a district's seats are numbered in order, "-" and the number in
// Bangla digits are added only where the district has more than one seat, and seat
// 265 keeps its published spelling "ফেনী-১" beside "ফেণী-২" and "ফেণী-৩".
#include <string>
#include <vector>

namespace sample {

struct SampleDistrict {
    int id;       // 101..164, in seat order
    int division; // 1..8, see lookupTree()
    std::string nameBn;
    std::string nameEn;
    int firstSeat;
    int seats;
};

struct SampleSeat {
    int number;         // 1..300
    int district;       // index into sampleDistricts()
    int inDistrict;     // 1.. within the district
    std::string nameBn; // "নেত্রকোণা-১", "খাগড়াছড়ি"
    std::string nameEn; // "Netrokona-1", "Khagrachhari"
};

const std::vector<SampleDistrict> &sampleDistricts();
const std::vector<SampleSeat> &sampleSeats();

// The seat with `number` (1..300); the first seat for a number out of range.
const SampleSeat &sampleSeat(int number);

// `n` in Bangla digits.
std::string banglaNumber(long long n);

} // namespace sample
