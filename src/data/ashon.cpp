/*
 * Expands a compact table of districts into a JSON list with one row per seat. The ids are not
 * written down but counted while walking the table, so the order of the districts and their seat
 * counts decide them. The list is built at the first call and then shared by const reference.
 */
#include "data/ashon.h"

#include "service/global_function.h"

#include <QString>

namespace {

// `seats` is the number of rows a district makes and also shifts the ids of the districts after
// it: the first has 2 and takes 001 and 002, so the next starts at 003. Changing a count or moving
// a line renumbers what follows.
struct District {
    int seats;
    const char *name;
    const char *nameBn;
};

// Districts in seat order; each owns the next run of ids.
constexpr District kDistricts[] = {
    {2, "Panchagarh", "পঞ্চগড়"},
    {3, "Thakurgaon", "ঠাকুরগাঁও"},
    {6, "Dinajpur", "দিনাজপুর"},
    {4, "Nilphamari", "নীলফামারী"},
    {3, "Lalmonirhat", "লালমনিরহাট"},
    {6, "Rangpur", "রংপুর"},
    {4, "Kurigram", "কুড়িগ্রাম"},
    {5, "Gaibandha", "গাইবান্ধা"},
    {2, "Joypurhat", "জয়পুরহাট"},
    {7, "Bogura", "বগুড়া"},
    {3, "Chapai Nawabganj", "চাঁপাইনবাবগঞ্জ"},
    {6, "Naogaon", "নওগাঁ"},
    {6, "Rajshahi", "রাজশাহী"},
    {4, "Natore", "নাটোর"},
    {6, "Sirajganj", "সিরাজগঞ্জ"},
    {5, "Pabna", "পাবনা"},
    {2, "Meherpur", "মেহেরপুর"},
    {4, "Kushtia", "কুষ্টিয়া"},
    {2, "Chuadanga", "চুয়াডাঙ্গা"},
    {4, "Jhenaidah", "ঝিনাইদহ"},
    {6, "Jashore", "যশোর"},
    {2, "Magura", "মাগুরা"},
    {2, "Narail", "নড়াইল"},
    {3, "Bagerhat", "বাগেরহাট"},
    {6, "Khulna", "খুলনা"},
    {4, "Satkhira", "সাতক্ষীরা"},
    {2, "Barguna", "বরগুনা"},
    {4, "Patuakhali", "পটুয়াখালী"},
    {4, "Bhola", "ভোলা"},
    {6, "Barishal", "বরিশাল"},
    {2, "Jhalokathi", "ঝালকাঠি"},
    {3, "Pirojpur", "পিরোজপুর"},
    {8, "Tangail", "টাংগাইল"},
    {5, "Jamalpur", "জামালপুর"},
    {3, "Sherpur", "শেরপুর"},
    {11, "Mymensingh", "ময়মনসিংহ"},
    {5, "Netrokona", "নেত্রকোণা"},
    {6, "Kishoreganj", "কিশোরগঞ্জ"},
    {3, "Manikganj", "মানিকগঞ্জ"},
    {3, "Munshiganj", "মুন্সীগঞ্জ"},
    {20, "Dhaka", "ঢাকা"},
    {6, "Gazipur", "গাজীপুর"},
    {5, "Narsingdi", "নরসিংদী"},
    {5, "Narayanganj", "নারায়ণগঞ্জ"},
    {2, "Rajbari", "রাজবাড়ী"},
    {4, "Faridpur", "ফরিদপুর"},
    {3, "Gopalganj", "গোপালগঞ্জ"},
    {3, "Madaripur", "মাদারীপুর"},
    {3, "Shariatpur", "শরীয়তপুর"},
    {5, "Sunamganj", "সুনামগঞ্জ"},
    {6, "Sylhet", "সিলেট"},
    {4, "Moulvibazar", "মৌলভীবাজার"},
    {4, "Habiganj", "হবিগঞ্জ"},
    {6, "Brahmanbaria", "ব্রাহ্মণবাড়িয়া"},
    {11, "Cumilla", "কুমিল্লা"},
    {5, "Chandpur", "চাঁদপুর"},
    {3, "Feni", "ফেণী"},
    {6, "Noakhali", "নোয়াখালী"},
    {4, "Lakshmipur", "লক্ষ্মীপুর"},
    {16, "Chattogram", "চট্টগ্রাম"},
    {4, "Cox\u2019s Bazar", "কক্সবাজার"},
    {1, "Khagrachhari", "খাগড়াছড়ি"},
    {1, "Rangamati", "রাংগামাটি"},
    {1, "Bandarban", "বান্দরবান"},
};

// Seat 265, Feni's first, has always been spelled with NA (ফেনী) while its two
// neighbours use NNA (ফেণী); the published list keeps that, and so do we.
constexpr int kFeniFirstSeat = 265;
constexpr const char *kFeniFirstSeatBn = "ফেনী-১";

} // namespace

const nlohmann::ordered_json &ashonList()
{
    // The lambda runs once, at first use; ordered_json keeps the keys of a row in the order they
    // are written below.
    static const nlohmann::ordered_json table = [] {
        nlohmann::ordered_json rows = nlohmann::ordered_json::array();
        // Runs on across districts while `k` starts again at 1 in each: 264 seats come before
        // Feni, so its first is 265, and the last district ends at 300.
        int id = 0;
        for (const District &d : kDistricts) {
            for (int k = 1; k <= d.seats; ++k) {
                ++id;
                std::string name = d.name;
                std::string nameBn = d.nameBn;
                // A district with a single seat keeps its bare name: id 298 is "Khagrachhari",
                // with no "-1".
                if (d.seats > 1) {
                    name += "-" + std::to_string(k);
                    nameBn += "-" + englishToBanglaDigit(k).toStdString();
                }
                // Comes after the suffix step because the constant is a whole name with its
                // number; set earlier, it would get a second one. The test goes by id, so it holds
                // only while the seats ahead of Feni add up to 264.
                if (id == kFeniFirstSeat)
                    nameBn = kFeniFirstSeatBn;
                // The id is a text padded to three digits, so 7 becomes "007" and text order
                // agrees with seat order.
                rows.push_back({{"constituencyNameBn", nameBn},
                                {"constituencyName", name},
                                {"constituencyId", QStringLiteral("%1").arg(id, 3, 10, QLatin1Char('0')).toStdString()}});
            }
        }
        return rows;
    }();
    return table;
}
