/*
 * Keeps one hand-written table of three seats and derives two views from it, each built on first
 * use and then shared read-only for the life of the process. buildTree() joins the table to the
 * national divisions, districts and seats to give the nested JSON of lookupTree(). buildCentres()
 * flattens the same table into the list behind lookupCentres() and lookupCentre(), which adds
 * voter counts and readable paths that the JSON does not carry. Because both start from
 * detailedSeats(), a centre added there shows up in the tree and can be looked up by id.
 */
#include "sample_lookup.h"

#include "sample_seats.h"

#include <optional>

namespace sample {
namespace {

using json = nlohmann::ordered_json;

// ---- The country: divisions and districts ------------------------------------------

struct Division {
    int id;
    const char *bn;
    const char *en;
};

// The ids must stay 1 to 8 in this order, because buildTree() finds a division by position, at id
// - 1.
const Division divisions[] = {
    {1, "বরিশাল", "Barishal"},     {2, "চট্টগ্রাম", "Chattogram"}, {3, "ঢাকা", "Dhaka"},     {4, "খুলনা", "Khulna"},
    {5, "ময়মনসিংহ", "Mymensingh"}, {6, "রাজশাহী", "Rajshahi"},     {7, "রংপুর", "Rangpur"}, {8, "সিলেট", "Sylhet"},
};

// ---- The seats that go down to the centres ------------------------------------------

struct C {
    long long id;
    const char *name;
    // Not written to the JSON; it reaches callers through LookupCentre, where it sets the size of
    // the centre's roll.
    int voters;
};
struct W {
    int id;
    const char *name;
    std::vector<C> centres;
};
// An absent list and an empty one differ: std::nullopt leaves the key out of the JSON, while an
// empty vector writes an empty array. Both lists may be present, as in union 40107, which has two
// wards and one centre directly under it.
struct U {
    int id;
    const char *name;
    std::optional<std::vector<W>> wards;
    std::optional<std::vector<C>> centres;
};
struct Ci {
    int id;
    const char *name;
    std::vector<U> unions;
};
// The optional lists follow the same rule as in U: 20201 has no unions, so its JSON has no
// "unions" key at all, and 20102 likewise has no "cities".
struct Uz {
    int id;
    const char *name;
    const char *nameEn; // as the boundary tables name it
    std::optional<std::vector<U>> unions;
    std::optional<std::vector<Ci>> cities;
};
struct Seat {
    int seatNo;
    std::vector<Uz> upazilas;
};

// Centre ids must be unique over the whole table, since lookupCentre() returns the first match.
// Voter ids are built on them too: voter 610100001 divided by 100000 gives centre 6101, and the
// remainder 1 is the first voter on its roll.
const std::vector<Seat> &detailedSeats()
{
    static const std::vector<Seat> seats = {
        {156,
         {
             {20101, "দুর্গাপুর", "Durgapur",
              std::vector<U>{
                  {40101, "কুল্লাগড়া", std::nullopt,
                   std::vector<C>{{5011, "রানীখং উচ্চ বিদ্যালয়", 640},
                                  {5012, "কুল্লাগড়া সরকারি প্রাথমিক বিদ্যালয়", 1200},
                                  {5013, "বহেরাতলী সরকারি প্রাথমিক বিদ্যালয়", 48}}},
                  {40102, "চণ্ডীগড়", std::nullopt,
                   std::vector<C>{{5021, "চণ্ডীগড় উচ্চ বিদ্যালয়", 910}, {5022, "শ্যামগঞ্জ দাখিল মাদ্রাসা", 375}}},
                  {40103, "বিরিশিরি", std::nullopt,
                   std::vector<C>{{5031, "বিরিশিরি মিশন উচ্চ বিদ্যালয়", 1480},
                                  {5032, "বিরিশিরি সরকারি প্রাথমিক বিদ্যালয়", 520}}},
                  {40104, "গাঁওকান্দিয়া", std::nullopt,
                   std::vector<C>{{5041, "গাঁওকান্দিয়া সরকারি প্রাথমিক বিদ্যালয়", 430},
                                  {5042, "বিজয়পুর উচ্চ বিদ্যালয়", 36}}},
                  {40105, "বাকলজোড়া", std::nullopt, std::vector<C>{{5051, "বাকলজোড়া উচ্চ বিদ্যালয়", 780}}},
              },
              std::vector<Ci>{
                  {30101, "দুর্গাপুর পৌরসভা",
                   {{40106, "দুর্গাপুর পৌরসভা",
                     std::vector<W>{
                         {60101, "ওয়ার্ড নং ১",
                          {{5061, "দুর্গাপুর সরকারি প্রাথমিক বিদ্যালয়", 820}, {5062, "সুসং সরকারি কলেজ", 1650}}},
                         {60102, "ওয়ার্ড নং ২", {{5063, "দুর্গাপুর মহিলা ডিগ্রি কলেজ", 990}}},
                         {60103, "ওয়ার্ড নং ৩",
                          {{5064, "সুসং আদর্শ বিদ্যানিকেতন", 610}, {5065, "দুর্গাপুর পাইলট উচ্চ বিদ্যালয়", 1320}}},
                     },
                     std::nullopt}}},
              }},
             {20102, "কলমাকান্দা", "Kalmakanda",
              std::vector<U>{
                  {40107, "কলমাকান্দা",
                   std::vector<W>{
                       {60104, "ওয়ার্ড নং ১", {{5071, "কলমাকান্দা সরকারি প্রাথমিক বিদ্যালয়", 560}}},
                       {60105, "ওয়ার্ড নং ২",
                        {{5072, "কলমাকান্দা পাইলট উচ্চ বিদ্যালয়", 1100}, {5073, "কলমাকান্দা সরকারি কলেজ", 870}}},
                   },
                   std::vector<C>{{5079, "কলমাকান্দা ইউনিয়ন পরিষদ ভবন", 42}}},
                  {40108, "পোগলা", std::nullopt,
                   std::vector<C>{{5081, "পোগলা উচ্চ বিদ্যালয়", 690},
                                  {5082, "জগন্নাথপুর সরকারি প্রাথমিক বিদ্যালয়", 310}}},
                  {40109, "লেংগুড়া", std::nullopt, std::vector<C>{{5091, "লেংগুড়া উচ্চ বিদ্যালয়", 455}}},
              },
              std::nullopt},
         }},
        {194,
         {
             {20201, "গাজীপুর সদর", "Gazipur Sadar", std::nullopt,
              std::vector<Ci>{
                  {30201, "গাজীপুর সিটি কর্পোরেশন",
                   {
                       {40201, "টঙ্গী পূর্ব",
                        std::vector<W>{
                            {60201, "ওয়ার্ড নং ৪৭",
                             {{6101, "টঙ্গী সরকারি কলেজ", 5000},
                              {6102, "টঙ্গী পাইলট স্কুল অ্যান্ড গার্লস কলেজ", 2400}}},
                            {60202, "ওয়ার্ড নং ৪৮",
                             {{6103, "শহীদ স্মৃতি উচ্চ বিদ্যালয়", 1850},
                              {6104, "দত্তপাড়া সরকারি প্রাথমিক বিদ্যালয়", 960}}},
                            {60203, "ওয়ার্ড নং ৫১", {{6105, "হিমারদিঘী সরকারি প্রাথমিক বিদ্যালয়", 1270}}},
                        },
                        std::nullopt},
                       {40202, "টঙ্গী পশ্চিম",
                        std::vector<W>{
                            {60204, "ওয়ার্ড নং ৫৪", {{6111, "আউচপাড়া উচ্চ বিদ্যালয়", 2100}}},
                            {60205, "ওয়ার্ড নং ৫৫",
                             {{6112, "মরকুন সরকারি প্রাথমিক বিদ্যালয়", 1430},
                              {6113, "টঙ্গী বাজার দাখিল মাদ্রাসা", 720}}},
                        },
                        std::nullopt},
                   }},
              }},
         }},
        {41,
         {
             {20301, "বগুড়া সদর", "Bogra Sadar",
              std::vector<U>{
                  {40301, "শাখারিয়া",
                   std::vector<W>{
                       {60301, "ওয়ার্ড নং ১", {{7011, "শাখারিয়া সরকারি প্রাথমিক বিদ্যালয়", 540}}},
                       {60302, "ওয়ার্ড নং ২", {{7012, "ধাওয়াকোলা উচ্চ বিদ্যালয়", 815}}},
                   },
                   std::nullopt},
                  {40302, "এরুলিয়া", std::nullopt,
                   std::vector<C>{{7021, "এরুলিয়া উচ্চ বিদ্যালয়", 1040},
                                  {7022, "মহিষবাথান সরকারি প্রাথমিক বিদ্যালয়", 395}}},
                  {40303, "নুনগোলা", std::vector<W>{}, std::vector<C>{{7031, "নুনগোলা দাখিল মাদ্রাসা", 660}}},
              },
              std::vector<Ci>{
                  {30301, "বগুড়া পৌরসভা",
                   {{40304, "বগুড়া পৌরসভা", std::nullopt,
                     std::vector<C>{{7041, "বগুড়া জিলা স্কুল", 2300},
                                    {7042, "সরকারি আজিজুল হক কলেজ", 3100},
                                    {7043, "বগুড়া সরকারি বালিকা উচ্চ বিদ্যালয়", 1760},
                                    {7044, "করোনেশন ইনস্টিটিউশন", 1180}}}}},
              }},
         }},
    };
    return seats;
}

json centresJson(const std::vector<C> &centres)
{
    json list = json::array();
    // Each braced list of pairs that start with a string becomes a JSON object, and ordered_json
    // keeps the keys in the order written.
    for (const C &c : centres)
        list.push_back({{"id", c.id}, {"nameBn", c.name}});
    return list;
}

json unionJson(const U &u)
{
    json out = {{"id", u.id}, {"nameBn", u.name}};
    // Tests presence, not size: union 40303 has an empty ward list and so gets "wards": [] beside
    // its "centers".
    if (u.wards) {
        json wards = json::array();
        for (const W &w : *u.wards)
            wards.push_back({{"id", w.id}, {"nameBn", w.name}, {"centers", centresJson(w.centres)}});
        out["wards"] = std::move(wards);
    }
    if (u.centres)
        out["centers"] = centresJson(*u.centres);
    return out;
}

json upazilaJson(const Uz &uz)
{
    json out = {{"id", uz.id}, {"nameBn", uz.name}, {"nameEn", uz.nameEn}};
    if (uz.unions) {
        json unions = json::array();
        for (const U &u : *uz.unions)
            unions.push_back(unionJson(u));
        out["unions"] = std::move(unions);
    }
    if (uz.cities) {
        json cities = json::array();
        // Unions under a city have the same shape as those directly under the upazila, so
        // unionJson() serves both.
        for (const Ci &city : *uz.cities) {
            json unions = json::array();
            for (const U &u : city.unions)
                unions.push_back(unionJson(u));
            cities.push_back({{"id", city.id}, {"nameBn", city.name}, {"unions", std::move(unions)}});
        }
        out["cities"] = std::move(cities);
    }
    return out;
}

// Returns null for a seat outside the table, which buildTree() takes as "no levels below the
// seat". The pointer stays valid because the table is static and const.
const Seat *detailedSeat(int seatNo)
{
    for (const Seat &seat : detailedSeats())
        if (seat.seatNo == seatNo)
            return &seat;
    return nullptr;
}

// Works in two passes: first every division with an empty district list, then each district with
// its finished seats, appended to its division. Districts therefore keep the order of
// sampleDistricts() within a division.
json buildTree()
{
    json tree = json::array();
    for (const Division &division : divisions)
        tree.push_back({{"id", division.id}, {"nameBn", division.bn}, {"nameEn", division.en}, {"districts", json::array()}});
    for (const SampleDistrict &district : sampleDistricts()) {
        json seats = json::array();
        // A district's seats are a consecutive run, with the end excluded: a first seat of 10 and
        // a count of 3 gives 10, 11 and 12.
        for (int seatNo = district.firstSeat; seatNo < district.firstSeat + district.seats; ++seatNo) {
            // The node's own id is offset from the seat number, so seat 156 has "id" 1156 and
            // "constituencyId" 156.
            json seat = {{"id", 1000 + seatNo}, {"constituencyId", seatNo}, {"nameBn", sampleSeat(seatNo).nameBn}};
            if (const Seat *detail = detailedSeat(seatNo)) {
                json upazilas = json::array();
                for (const Uz &uz : detail->upazilas)
                    upazilas.push_back(upazilaJson(uz));
                // The key is spelled with a double "l", unlike the names in this code; it is part
                // of the reply's format. Seats without detail do not get the key.
                seat["upazillas"] = std::move(upazilas);
            }
            seats.push_back(std::move(seat));
        }
        // Turns the division id into an array position, so the district's division must be between
        // 1 and 8.
        tree[district.division - 1]["districts"].push_back({{"id", district.id},
                                                             {"nameBn", district.nameBn},
                                                             {"nameEn", district.nameEn},
                                                             {"constituencies", std::move(seats)}});
    }
    return tree;
}

std::string seatName(int seatNo)
{
    return sampleSeat(seatNo).nameBn;
}

// Appends one entry per centre, those in wards first. The path is the prefix and the union's name,
// and a ward centre also gets " > " and the ward's name. The flag before the voter count is true
// for ward centres; a centre directly under the union gets it only if the union has no wards. So
// in union 40107 centre 5071 has true and 5079 has false.
void collectUnion(const U &u, const std::string &prefix, int seatNo, const std::string &upazila,
                  std::vector<LookupCentre> &out)
{
    const std::string path = prefix + u.name;
    // An empty ward list counts as none here, so centre 7031 of union 40303 gets true although the
    // JSON shows a "wards" key.
    const bool hasWards = u.wards && !u.wards->empty();
    if (u.wards)
        for (const W &w : *u.wards)
            for (const C &c : w.centres)
                out.push_back({c.id, c.name, seatNo, seatName(seatNo), upazila, path + " > " + w.name, true, c.voters});
    if (u.centres)
        for (const C &c : *u.centres)
            out.push_back({c.id, c.name, seatNo, seatName(seatNo), upazila, path, !hasWards, c.voters});
}

// Follows the table's order, and within an upazila takes its unions before its cities. Only city
// unions get a prefix, the city's name, so their paths start one level higher.
std::vector<LookupCentre> buildCentres()
{
    std::vector<LookupCentre> out;
    for (const Seat &seat : detailedSeats())
        for (const Uz &uz : seat.upazilas) {
            if (uz.unions)
                for (const U &u : *uz.unions)
                    collectUnion(u, "", seat.seatNo, uz.name, out);
            if (uz.cities)
                for (const Ci &city : *uz.cities)
                    for (const U &u : city.unions)
                        collectUnion(u, std::string(city.name) + " > ", seat.seatNo, uz.name, out);
        }
    return out;
}

} // namespace

const std::vector<LookupCentre> &lookupCentres()
{
    static const std::vector<LookupCentre> centres = buildCentres();
    return centres;
}

// A linear search, which is enough for a table this small. Returns null for an unknown id;
// otherwise the pointer stays valid for the rest of the process, as the list never changes once
// built.
const LookupCentre *lookupCentre(long long id)
{
    for (const LookupCentre &c : lookupCentres())
        if (c.id == id)
            return &c;
    return nullptr;
}

// Callers get a reference to the one shared tree and must copy it before changing anything.
// Concurrent first calls are fine: the language runs the initialiser of a local static once and
// makes the others wait.
const nlohmann::ordered_json &lookupTree()
{
    static const json tree = buildTree();
    return tree;
}

} // namespace sample
