/*
 * Expands a compact list of districts into two tables, one of districts and one of seats, by
 * running a single seat counter through the list. The tables are built together on first use,
 * shared by all the accessors and left unchanged afterwards, so the references handed out stay
 * good. Row order alone fixes district ids and seat numbers: moving a row or changing a seat count
 * renumbers what follows.
 */
#include "sample_seats.h"

namespace sample {
namespace {

// English comes before Bangla here, but SampleDistrict takes Bangla first, so the names swap
// places when a row is copied.
struct Row {
    int division;
    int seats;
    const char *en;
    const char *bn;
};

// In seat order; each district owns the next run of seat numbers. Divisions:
// 1 Barishal, 2 Chattogram, 3 Dhaka, 4 Khulna, 5 Mymensingh, 6 Rajshahi, 7 Rangpur, 8 Sylhet.
const Row kDistricts[] = {
    {7, 2, "Panchagarh", "পঞ্চগড়"},
    {7, 3, "Thakurgaon", "ঠাকুরগাঁও"},
    {7, 6, "Dinajpur", "দিনাজপুর"},
    {7, 4, "Nilphamari", "নীলফামারী"},
    {7, 3, "Lalmonirhat", "লালমনিরহাট"},
    {7, 6, "Rangpur", "রংপুর"},
    {7, 4, "Kurigram", "কুড়িগ্রাম"},
    {7, 5, "Gaibandha", "গাইবান্ধা"},
    {6, 2, "Joypurhat", "জয়পুরহাট"},
    {6, 7, "Bogura", "বগুড়া"},
    {6, 3, "Chapai Nawabganj", "চাঁপাইনবাবগঞ্জ"},
    {6, 6, "Naogaon", "নওগাঁ"},
    {6, 6, "Rajshahi", "রাজশাহী"},
    {6, 4, "Natore", "নাটোর"},
    {6, 6, "Sirajganj", "সিরাজগঞ্জ"},
    {6, 5, "Pabna", "পাবনা"},
    {4, 2, "Meherpur", "মেহেরপুর"},
    {4, 4, "Kushtia", "কুষ্টিয়া"},
    {4, 2, "Chuadanga", "চুয়াডাঙ্গা"},
    {4, 4, "Jhenaidah", "ঝিনাইদহ"},
    {4, 6, "Jashore", "যশোর"},
    {4, 2, "Magura", "মাগুরা"},
    {4, 2, "Narail", "নড়াইল"},
    {4, 3, "Bagerhat", "বাগেরহাট"},
    {4, 6, "Khulna", "খুলনা"},
    {4, 4, "Satkhira", "সাতক্ষীরা"},
    {1, 2, "Barguna", "বরগুনা"},
    {1, 4, "Patuakhali", "পটুয়াখালী"},
    {1, 4, "Bhola", "ভোলা"},
    {1, 6, "Barishal", "বরিশাল"},
    {1, 2, "Jhalokathi", "ঝালকাঠি"},
    {1, 3, "Pirojpur", "পিরোজপুর"},
    {3, 8, "Tangail", "টাংগাইল"},
    {5, 5, "Jamalpur", "জামালপুর"},
    {5, 3, "Sherpur", "শেরপুর"},
    {5, 11, "Mymensingh", "ময়মনসিংহ"},
    {5, 5, "Netrokona", "নেত্রকোণা"},
    {3, 6, "Kishoreganj", "কিশোরগঞ্জ"},
    {3, 3, "Manikganj", "মানিকগঞ্জ"},
    {3, 3, "Munshiganj", "মুন্সীগঞ্জ"},
    {3, 20, "Dhaka", "ঢাকা"},
    {3, 6, "Gazipur", "গাজীপুর"},
    {3, 5, "Narsingdi", "নরসিংদী"},
    {3, 5, "Narayanganj", "নারায়ণগঞ্জ"},
    {3, 2, "Rajbari", "রাজবাড়ী"},
    {3, 4, "Faridpur", "ফরিদপুর"},
    {3, 3, "Gopalganj", "গোপালগঞ্জ"},
    {3, 3, "Madaripur", "মাদারীপুর"},
    {3, 3, "Shariatpur", "শরীয়তপুর"},
    {8, 5, "Sunamganj", "সুনামগঞ্জ"},
    {8, 6, "Sylhet", "সিলেট"},
    {8, 4, "Moulvibazar", "মৌলভীবাজার"},
    {8, 4, "Habiganj", "হবিগঞ্জ"},
    {2, 6, "Brahmanbaria", "ব্রাহ্মণবাড়িয়া"},
    {2, 11, "Cumilla", "কুমিল্লা"},
    {2, 5, "Chandpur", "চাঁদপুর"},
    {2, 3, "Feni", "ফেণী"},
    {2, 6, "Noakhali", "নোয়াখালী"},
    {2, 4, "Lakshmipur", "লক্ষ্মীপুর"},
    {2, 16, "Chattogram", "চট্টগ্রাম"},
    {2, 4, "Cox\u2019s Bazar", "কক্সবাজার"},
    {2, 1, "Khagrachhari", "খাগড়াছড়ি"},
    {2, 1, "Rangamati", "রাংগামাটি"},
    {2, 1, "Bandarban", "বান্দরবান"},
};

// Must stay in step with the rows: the 56 districts before ফেণী hold 264 seats, which makes its
// first seat 265.
constexpr int kFeniFirstSeat = 265;
constexpr const char *kFeniFirstSeatBn = "ফেনী-১";

struct Tables {
    std::vector<SampleDistrict> districts;
    std::vector<SampleSeat> seats;
};

const Tables &tables()
{
    // A local static is initialised once, even if several threads ask first at the same moment, so
    // readers need no lock.
    static const Tables t = [] {
        Tables out;
        int number = 0;
        for (const Row &row : kDistricts) {
            const int index = int(out.districts.size());
            // Runs before the seat loop moves the counter, so number + 1 is the district's first
            // seat. Bogura, the tenth row, has index 9 and id 110; 35 seats precede it, so it
            // starts at 36 and its sixth seat is 41.
            out.districts.push_back({101 + index, row.division, row.bn, row.en, number + 1, row.seats});
            for (int k = 1; k <= row.seats; ++k) {
                ++number;
                std::string bn = row.bn;
                std::string en = row.en;
                if (row.seats > 1) {
                    bn += "-" + banglaNumber(k);
                    en += "-" + std::to_string(k);
                }
                // Replaces the whole Bangla name after the suffix was added; the English one stays
                // "Feni-1".
                if (number == kFeniFirstSeat)
                    bn = kFeniFirstSeatBn;
                out.seats.push_back({number, index, k, bn, en});
            }
        }
        return out;
    }();
    return t;
}

} // namespace

const std::vector<SampleDistrict> &sampleDistricts()
{
    return tables().districts;
}

const std::vector<SampleSeat> &sampleSeats()
{
    return tables().seats;
}

const SampleSeat &sampleSeat(int number)
{
    const auto &seats = sampleSeats();
    // The range is tested before the cast, since 0 - 1 would turn into a huge index. Seat n sits
    // at index n - 1 because the builder numbers without gaps.
    return number >= 1 && number <= int(seats.size()) ? seats[std::size_t(number - 1)] : seats.front();
}

std::string banglaNumber(long long n)
{
    // U+09E6..U+09EF in UTF-8: E0 A7 A6..AF.
    std::string out;
    for (char c : std::to_string(n)) {
        // A minus sign is copied as it is, so -5 gives "-৫".
        if (c < '0' || c > '9') {
            out += c;
            continue;
        }
        out += "\xE0\xA7";
        // The digit picks the last byte: '6' gives 0xA6 + 6 = 0xAC, which is ৬.
        out += char(0xA6 + (c - '0'));
    }
    return out;
}

} // namespace sample
