/*
 * Builds the made-up voter roll of one vote centre as a JSON array, repeatable for the same
 * centre, count and seed. The centre is resolved to a record and a seat area, its area path gives
 * the union and city, and a loop then draws one person per serial. Two generators run side by
 * side: one seeded from the centre alone decides ward and villages, the other also takes the seed
 * and decides names, occupation and birth date. Adding, removing or reordering a draw changes the
 * voters after it.
 */
#include "sample_voters.h"

#include "sample_lookup.h"
#include "sample_seats.h"

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace sample {
namespace {

struct Name {
    const char *bn;
    const char *en;
};

const std::vector<Name> maleGiven = {
    {"মোঃ রহিম", "Md. Rahim"},     {"আব্দুল করিম", "Abdul Karim"}, {"মোঃ জসিম উদ্দিন", "Md. Jasim Uddin"},
    {"নুরুল ইসলাম", "Nurul Islam"}, {"মোঃ শফিকুল", "Md. Shafiqul"}, {"আবুল কালাম", "Abul Kalam"},
    {"মোঃ হাবিবুর", "Md. Habibur"}, {"রফিকুল ইসলাম", "Rafiqul Islam"}, {"সুমন চন্দ্র", "Sumon Chandra"},
    {"মোঃ আনোয়ার", "Md. Anowar"},   {"মিজানুর রহমান", "Mizanur Rahman"}, {"বিপ্লব কুমার", "Biplob Kumar"},
};
const std::vector<Name> femaleGiven = {
    {"রহিমা খাতুন", "Rahima Khatun"}, {"ফাতেমা বেগম", "Fatema Begum"}, {"নাসরিন আক্তার", "Nasrin Akter"},
    {"শাহানা পারভীন", "Shahana Parvin"}, {"মোছাঃ রাশেদা", "Mst. Rasheda"}, {"হালিমা খাতুন", "Halima Khatun"},
    {"শিউলি রানী", "Shiuli Rani"},   {"আমেনা বেগম", "Amena Begum"},   {"জেসমিন আক্তার", "Jesmin Akter"},
};
const std::vector<const char *> occupations = {"কৃষক", "গৃহিণী", "ব্যবসা", "ছাত্র/ছাত্রী", "চাকরি", "দিনমজুর", "শিক্ষক"};

// The villages and voter-number prefix of each seat that goes down to the centres.
struct SeatArea {
    int seatNo;
    const char *divisionBn;
    const char *districtBn;
    // Must not begin with 0: the roll text passes the voter number through stoll, which would drop
    // that zero while voterNo kept it.
    const char *districtCode; // first two digits of the voter numbers
    std::vector<const char *> villages;
};

const std::vector<SeatArea> kSeatAreas = {
    {156, "ময়মনসিংহ", "নেত্রকোণা", "72", {"চরপাড়া", "ভবানীপুর", "শিবগঞ্জ", "বিজয়পুর", "তেঘরিয়া", "আড়াপাড়া"}},
    {194, "ঢাকা", "গাজীপুর", "33", {"দত্তপাড়া", "আউচপাড়া", "মরকুন", "হিমারদিঘী", "এরশাদনগর", "গাজীপুরা"}},
    {41, "রাজশাহী", "বগুড়া", "10", {"মালতীনগর", "জলেশ্বরীতলা", "সূত্রাপুর", "নারুলী", "কাটনারপাড়া", "ঠনঠনিয়া"}},
};

// A seat without an entry gets the first one, seat 156, so the caller has an area with villages to
// draw from.
const SeatArea &seatArea(int seatNo)
{
    for (const SeatArea &a : kSeatAreas)
        if (a.seatNo == seatNo)
            return a;
    return kSeatAreas.front();
}

// Cuts at " > " and gives at least one part, even for an empty path, so the caller may use front()
// and back(). In "A > B" the separator is found at 1, the search resumes at 4, and the parts are
// "A" and "B".
std::vector<std::string> split(const std::string &path)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = path.find(" > ", from);
        parts.push_back(path.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            return parts;
        from = at + 3;
    }
}

std::string padded(long long value, std::size_t width)
{
    std::string s = std::to_string(value);
    return std::string(width > s.size() ? width - s.size() : 0, '0') + s;
}

// A centre outside the lookup tree (the API client's own tests ask for any id) is
// placed beside Kullagora's centre 5012 under a name of its own.
LookupCentre placeOf(int centerId)
{
    if (const LookupCentre *known = lookupCentre(centerId))
        return *known;
    // Centre 5012 has to stay in the lookup tree: its record is the template here, and only the id
    // and the name are replaced.
    LookupCentre c = *lookupCentre(5012);
    c.id = centerId;
    c.nameBn = "ভোটকেন্দ্র " + banglaNumber(centerId);
    return c;
}

std::string twoDigits(unsigned v)
{
    return (v < 10 ? "0" : "") + std::to_string(v);
}

// Digits in Bangla, every other character as it is ("১২/০৩/১৯৭০").
std::string banglaDate(const std::string &dob)
{
    std::string out;
    for (char c : dob)
        out += c >= '0' && c <= '9' ? banglaNumber(c - '0') : std::string(1, c);
    return out;
}

// The roll's serial, four digits wide ("০০১২").
std::string padded4Bangla(int serial)
{
    // Padded while still ASCII, where one digit is one byte; a Bangla digit takes three bytes in
    // UTF-8, so size() would no longer count digits.
    std::string digits = std::to_string(serial);
    if (digits.size() < 4)
        digits.insert(0, 4 - digits.size(), '0');
    return banglaDate(digits);
}

} // namespace

nlohmann::ordered_json centreVoters(int centerId, int count, unsigned seed)
{
    const LookupCentre centre = placeOf(centerId);
    const SeatArea &area = seatArea(centre.seatNo);
    const std::vector<std::string> path = split(centre.areaPath);
    // A path ending in a ward has the union just before it, so such a path needs at least two
    // parts. "A > B > ward" gives union B and city A; "A > ward" gives union A and no city.
    const bool ward = path.back().rfind("ওয়ার্ড", 0) == 0;
    const std::string unionName = path[ward ? path.size() - 2 : path.size() - 1];
    const std::optional<std::string> city = path.size() > (ward ? 2u : 1u) ? std::optional(path.front()) : std::nullopt;
    std::mt19937 placeRng(unsigned(centerId) * 2654435761u);
    const int wardNo = ward ? 1 + int(placeRng() % 60) : 1 + int(placeRng() % 9);

    std::mt19937 rng(seed ^ unsigned(centerId));
    auto pick = [&rng](std::size_t n) { return std::size_t(rng() % n); };
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int i = 0; i < count; ++i) {
        const bool female = i % 2 == 1;
        const Name &self = female ? femaleGiven[pick(femaleGiven.size())] : maleGiven[pick(maleGiven.size())];
        const Name &father = maleGiven[pick(maleGiven.size())];
        const Name &mother = femaleGiven[pick(femaleGiven.size())];
        // Women at i = 1 and 5 take the fixed occupation without a draw, the one at i = 3 draws,
        // so voters do not all use up the same number of draws.
        const char *occupation = female && i % 3 ? "গৃহিণী" : occupations[pick(occupations.size())];
        pick(6); // once the village; kept so that every voter keeps their name
        // Days stop at 28 so that the date exists in every month; years run from 1950 to 2004.
        const std::string dob = twoDigits(1 + unsigned(pick(28))) + "/" + twoDigits(1 + unsigned(pick(12))) + "/"
                              + std::to_string(1950 + pick(55));
        // Drawn from placeRng, so the villages stay the same when only the seed changes.
        const std::string village = area.villages[placeRng() % area.villages.size()];
        // District code 72, centre 12 and i = 0 give "72" + "0012" + "000001", that is
        // 720012000001. A centre id above 9999 is not cut and makes the number longer.
        const std::string voterNo = std::string(area.districtCode) + padded(centerId, 4) + padded((long long)i + 1, 6);
        const std::string address = village + ", " + unionName + ", " + centre.upazila;
        nlohmann::ordered_json v;
        // The LL matters: centre 21475 times 100000 no longer fits a 32-bit int. The first voter
        // of centre 5012 gets 501200001.
        v["id"] = centerId * 100000LL + i + 1;
        v["serialNo"] = i + 1;
        v["voterNo"] = voterNo;
        v["nameBn"] = self.bn;
        v["name"] = self.en;
        v["fatherBn"] = father.bn;
        v["father"] = father.en;
        v["motherBn"] = mother.bn;
        v["mother"] = mother.en;
        v["occupation"] = occupation;
        v["dob"] = dob;
        v["address"] = address;
        v["divisionBn"] = area.divisionBn;
        v["districtBn"] = area.districtBn;
        v["constituencyId"] = centre.seatNo;
        v["constituencyName"] = centre.seatBn;
        v["cityNameBn"] = city ? nlohmann::ordered_json(*city) : nlohmann::ordered_json(nullptr);
        v["upazillaNameBn"] = centre.upazila;
        v["unionNameBn"] = unionName;
        v["postNameBn"] = centre.upazila;
        v["wardNo"] = wardNo;
        v["center"] = centre.nameBn;
        v["centerId"] = centerId;
        v["areaName"] = village;
        v["voteFor"] = nullptr;
        // The entry as the printed roll gives it, read back by text recognition.
        v["ocrText"] = padded4Bangla(i + 1) + ". নাম: " + self.bn + " ভোটার নং: " + banglaNumber(std::stoll(voterNo))
                     + " পিতা: " + father.bn + " মাতা: " + mother.bn + " পেশা: " + occupation
                     + ", জন্ম তারিখ: " + banglaDate(dob) + " ঠিকানা: " + address;
        list.push_back(std::move(v));
    }
    return list;
}

} // namespace sample
