/*
 * Makes up repeatable election figures for the 300 seats and renders them as JSON. The work
 * happens in generate: a random stream seeded from the seed and the seat picks the seat's size,
 * upazilas and party shares, then a separate stream per centre fills that centre's sheet, which is
 * added to one upazila and to the district. constituency renders the three levels of one seat,
 * while mapJson sums the centre sheets of all seats and caches the text per seed under a mutex.
 * The order of random draws is part of the result: adding, dropping or moving one changes whatever
 * follows it in that stream.
 */
#include "result_sample.h"

#include "sample_seats.h"

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace result_sample {
namespace {

using Json = nlohmann::ordered_json;

// The wire keys of the 47 party counts, in the service's order.
constexpr std::array<const char *, 47> kParties = {
    "tkv", "bnp",   "ncp",   "iab",   "abp",   "ldp",   "jagpa", "bnip", "bka",      "bkm", "km",  "gop",
    "bdp", "bjp",   "bwp",   "gf",    "bsd",   "cpb",   "ksjl",  "bnm",  "zp",       "jasod", "jp", "indp1",
    "indp2", "indp3", "indp4", "indp5", "npp", "bsp",   "muktijot", "gsa", "ajd",    "jpJp", "blp", "brp",
    "bnf", "ndm",   "bmjp",  "bwpR",  "gf2",   "bjpB",  "ioj",   "bmlB", "bkp",      "nap", "gp"};

// Gives a key's position in kParties, which is also its slot in Sheet::votes and in the share
// arrays. Callers index with the result unchecked, so each key they pass has to be in the table;
// -1 means it is not.
int party(const char *key)
{
    for (size_t i = 0; i < kParties.size(); ++i)
        if (std::string(kParties[i]) == key)
            return int(i);
    return -1;
}

// generate picks from this list by seat number and upazila index, modulo its length, so adding or
// removing a name renames upazilas in many seats.
constexpr const char *kUpazilas[] = {
    "মির্জাপুর", "কালিয়াকৈর", "শিবপুর",   "রায়পুরা",   "বেলাবো",    "মনোহরদী",  "কাপাসিয়া", "শ্রীপুর",
    "ধামরাই",   "সাভার",     "কেরানীগঞ্জ", "দোহার",     "সিঙ্গাইর",  "হরিরামপুর", "ঘিওর",     "দৌলতপুর",
    "শিবালয়",   "সাটুরিয়া",  "লৌহজং",    "শ্রীনগর",   "গজারিয়া",  "নবীনগর",   "কসবা",     "আখাউড়া",
    "সরাইল",    "নাসিরনগর",  "চৌদ্দগ্রাম", "দেবিদ্বার",  "মুরাদনগর",  "হোমনা",    "দাউদকান্দি", "বরুড়া",
    "লাকসাম",   "চান্দিনা",   "বুড়িচং",    "বেগমগঞ্জ",  "সেনবাগ",   "চাটখিল",   "হাতিয়া",   "রামগতি",
    "রামগঞ্জ",   "মিরসরাই",   "সীতাকুণ্ড",  "ফটিকছড়ি",  "হাটহাজারী", "রাউজান",   "পটিয়া",    "আনোয়ারা",
    "বাঁশখালী",  "সাতকানিয়া", "চকরিয়া",   "মহেশখালী", "উলিপুর",   "চিলমারী",  "পীরগঞ্জ",   "মিঠাপুকুর",
    "বদরগঞ্জ",  "গোবিন্দগঞ্জ", "সাঘাটা",   "শেরপুর",   "ধুনট",     "সোনাতলা",  "শিবগঞ্জ",  "গোদাগাড়ী",
    "তানোর",    "বাঘা",      "চারঘাট",   "পুঠিয়া",   "সিংড়া",    "বড়াইগ্রাম", "উল্লাপাড়া", "বেলকুচি",
    "ঈশ্বরদী",   "ভাঙ্গুড়া",   "কালীগঞ্জ",  "কোটচাঁদপুর", "মনিরামপুর", "কেশবপুর",  "ডুমুরিয়া", "পাইকগাছা",
    "কলাপাড়া",  "গলাচিপা",   "লালমোহন",  "বোরহানউদ্দিন", "গৌরনদী", "বাকেরগঞ্জ", "মুক্তাগাছা", "ফুলপুর",
    "ত্রিশাল",   "গফরগাঁও",   "ভালুকা",   "মোহনগঞ্জ",  "ভৈরব",     "কটিয়াদী",  "বাজিতপুর",  "ছাতক",
    "জগন্নাথপুর", "বিয়ানীবাজার", "গোলাপগঞ্জ", "শ্রীমঙ্গল", "কুলাউড়া",  "নবীগঞ্জ",  "চুনারুঘাট", "মাধবপুর",
};

// Police-station areas for the seats of the two big cities.
constexpr const char *kCityAreas[] = {
    "মিরপুর", "মোহাম্মদপুর", "ধানমন্ডি", "গুলশান", "উত্তরা", "পল্লবী", "তেজগাঁও", "রমনা",
    "লালবাগ", "যাত্রাবাড়ী", "খিলগাঁও", "বাড্ডা", "ডেমরা", "কদমতলী", "পাঁচলাইশ", "ডবলমুরিং",
    "হালিশহর", "পাহাড়তলী", "চান্দগাঁও", "বাকলিয়া", "পতেঙ্গা", "কোতোয়ালী",
};

constexpr const char *kVillages[] = {
    "চরপাড়া",   "কাশিমপুর",  "বড়বাড়ী",  "মহিষালবাড়ী", "রসুলপুর",   "শ্যামপুর",  "গোবিন্দপুর", "দক্ষিণপাড়া",
    "উত্তরপাড়া", "নলডাঙ্গা",  "বাগমারা",  "পাঁচবিবি",   "মাধবপুর",   "রামচন্দ্রপুর", "নারায়ণপুর", "শাহজাদপুর",
    "আমতলী",    "বটতলা",    "হাজীপুর",  "কৃষ্ণপুর",   "দেওয়ানগঞ্জ", "ফুলবাড়ী",   "সোনাপুর",   "মোহনপুর",
    "কামারপাড়া", "খানপুর",   "বালুচর",   "আলীনগর",    "ইসলামপুর",  "দাসপাড়া",   "পূর্বপাড়া",  "বেলতলী",
    "নোয়াপাড়া", "সুলতানপুর", "হরিণমারী", "চন্দ্রপুর",   "ধনপুর",     "কাজীপাড়া",  "মধুপুর",    "শিমুলতলী",
};

constexpr const char *kCentreKinds[] = {
    "সরকারি প্রাথমিক বিদ্যালয়", "উচ্চ বিদ্যালয়", "বালিকা উচ্চ বিদ্যালয়", "দাখিল মাদ্রাসা",
    "আলিম মাদ্রাসা",          "ডিগ্রি কলেজ",   "ইউনিয়ন পরিষদ কার্যালয়", "কমিউনিটি ক্লিনিক",
};

// splitmix64: the same figures on every platform for a seed.
struct Rng {
    // Each stream owns its state; nothing is shared, so centres can be generated without affecting
    // the seat's own draws.
    uint64_t state;
    explicit Rng(uint64_t a, uint64_t b = 0, uint64_t c = 0)
        : state(a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull) * 0xBF58476D1CE4E5B9ull ^ c * 0x94D049BB133111EBull)
    {
    }
    // Unsigned wrap-around is intended here and in the constructor; it is well defined and gives
    // the same bits everywhere.
    uint64_t next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Needs hi >= lo, since the modulus is their distance plus one. range(3, 7) takes next()
    // modulo 5 and yields 3 to 7.
    int range(int lo, int hi) { return lo + int(next() % uint64_t(hi - lo + 1)); } // inclusive
    // Keeps the top 53 bits, as many as a double holds exactly, so the result is at least 0 and
    // always below 1. Comparing it with 1.0 therefore always succeeds and with 0.0 never does,
    // which generate relies on.
    double unit() { return double(next() >> 11) / double(1ull << 53); }
};

// Writes a non-negative number in Bangla digits; a minus sign would fall outside the digit table.
// The zero padding is done on the ASCII text because a Bangla digit takes several bytes and size()
// would miscount: 7 with width 3 becomes "007", then "০০৭".
std::string banglaDigits(int value, int width = 0)
{
    static const char *digits[] = {"০", "১", "২", "৩", "৪", "৫", "৬", "৭", "৮", "৯"};
    std::string ascii = std::to_string(value);
    while (int(ascii.size()) < width)
        ascii.insert(ascii.begin(), '0');
    std::string out;
    for (char c : ascii)
        out += digits[c - '0'];
    return out;
}

struct SeatInfo {
    std::string districtBn;
    std::string nameBn;
    int k; // seat number within the district
};

// Entry seat - 1 belongs to a seat number, so the order of sampleSeats decides which name each
// number gets. The table is built once, on first use.
const std::vector<SeatInfo> &seatTable()
{
    static const std::vector<SeatInfo> table = [] {
        // Named as the lookup tree and the candidate sheet name the seats.
        std::vector<SeatInfo> seats;
        for (const sample::SampleSeat &seat : sample::sampleSeats())
            seats.push_back({sample::sampleDistricts()[std::size_t(seat.district)].nameBn, seat.nameBn, seat.inDistrict});
        return seats;
    }();
    return table;
}

// One row of figures at any level. votes runs parallel to kParties, and the three centre totals
// count centres, so a single centre holds 0 or 1 in each.
struct Sheet {
    std::string name;
    int64_t id = 0;
    int64_t totalNum = 0;
    int64_t castingNum = 0;
    std::array<int64_t, 47> votes{};
    int64_t totalCenter = 0;
    int64_t totalEnrolled = 0;
    int64_t totalSubmitted = 0;

    // Sums the figures only; name and id stay those of the receiving sheet.
    void add(const Sheet &o)
    {
        totalNum += o.totalNum;
        castingNum += o.castingNum;
        for (size_t i = 0; i < votes.size(); ++i)
            votes[i] += o.votes[i];
        totalCenter += o.totalCenter;
        totalEnrolled += o.totalEnrolled;
        totalSubmitted += o.totalSubmitted;
    }
};

// Seats with something special for the map and the tables (besides 13, 110 and 207,
// which have no sheet in yet and so no votes).
constexpr int kSeatWithTiedLeaders = 150;
// The exception applies only while the caller leaves the number of centres to the seat; an
// override gives this seat centres too.
constexpr int kSeatWithoutCentres = 299;

struct SeatSheets {
    Sheet district;
    std::vector<Sheet> upazilas;
    std::vector<Sheet> centres;
};

// Vote shares of a seat: a leader, a runner-up and a handful of smaller parties.
std::array<double, 47> seatShares(Rng &rng)
{
    struct Weighted {
        const char *key;
        int weight;
    };
    static const Weighted leaders[] = {{"bnp", 42}, {"tkv", 30}, {"ncp", 7}, {"iab", 6},   {"jp", 4},  {"indp1", 3},
                                       {"jagpa", 2}, {"gop", 2}, {"ldp", 1}, {"bkm", 1}, {"indp2", 1}, {"abp", 1}};
    // Weighted draw that can leave one key out. With "bnp" left out the weights add up to 58; a
    // draw of 35 passes "tkv" (35 - 30 = 5) and stops at "ncp" (5 - 7 < 0). The total must skip
    // the same key as the loop, or the draw could run past the end.
    auto pick = [&](const char *except) {
        int total = 0;
        for (const auto &w : leaders)
            total += std::string(w.key) == (except ? except : "") ? 0 : w.weight;
        int r = rng.range(0, total - 1);
        for (const auto &w : leaders) {
            if (except && std::string(w.key) == except)
                continue;
            if ((r -= w.weight) < 0)
                return w.key;
        }
        return leaders[0].key;
    };
    std::array<double, 47> shares{};
    const char *leader = pick(nullptr);
    const char *second = pick(leader);
    // The ranges do not overlap: the leader starts at 0.36 or more and the runner-up below 0.32.
    // These are raw weights that are scaled further down.
    shares[party(leader)] = 0.36 + rng.unit() * 0.20;
    shares[party(second)] = 0.20 + rng.unit() * 0.12;
    // The two alliances' main parties stand everywhere.
    for (const char *major : {"bnp", "tkv"})
        if (shares[party(major)] == 0)
            shares[party(major)] = 0.06 + rng.unit() * 0.12;
    static const char *minor[] = {"ncp", "iab", "jp",  "jagpa", "gop", "bkm", "km",  "ldp", "abp", "indp1",
                                  "indp2", "cpb", "bsd", "zp",  "gf",  "jasod", "bdp", "bka", "bnip", "ioj"};
    const int minors = rng.range(3, 7);
    // The same party may be drawn twice, or already be the leader or runner-up, so the shares are
    // added up rather than overwritten.
    for (int i = 0; i < minors; ++i)
        shares[party(minor[rng.range(0, int(std::size(minor)) - 1)])] += 0.005 + rng.unit() * 0.05;
    // Scales the raw weights so that together they make up the valid part of the ballots. A raw
    // 0.40 with a sum of 1.25 and a valid part of 0.98 ends as 0.3136.
    double sum = 0;
    for (double s : shares)
        sum += s;
    // What is left over stays out of the parties: rejected ballots, 1-3 % of the cast.
    const double valid = 0.97 + rng.unit() * 0.02;
    for (double &s : shares)
        s = s / sum * valid;
    return shares;
}

// Builds all sheets of one seat, numbered 1 to 300; the number is used as an index unchecked. The
// same arguments give the same sheets, so callers may generate a seat again instead of storing it.
SeatSheets generate(unsigned seed, int seat, int centresOverride)
{
    const SeatInfo &info = seatTable()[size_t(seat - 1)];
    Rng rng(seed, uint64_t(seat), 1);
    SeatSheets out;

    const bool city = info.districtBn == "ঢাকা" || info.districtBn == "চট্টগ্রাম";
    // An override skips this draw, which shifts the rest of the seat's stream: the upazila count
    // and party shares then differ from those of the seat without an override.
    int centres = centresOverride > 0 ? centresOverride : (city ? rng.range(95, 150) : rng.range(110, 210));
    // One seat has no centre sheet at all: its list of centres comes back empty.
    if (seat == kSeatWithoutCentres && centresOverride <= 0)
        centres = 0;
    // There is at least one upazila even for a seat without centres; the modulo below and the
    // front() and back() calls depend on it.
    const int upazilas = city ? rng.range(1, 2) : rng.range(1, 4);
    for (int u = 0; u < upazilas; ++u) {
        Sheet s;
        if (city)
            s.name = kCityAreas[(size_t(seat) * 3 + size_t(u) * 5) % std::size(kCityAreas)];
        else if (u == 0 && info.k == 1)
            s.name = info.districtBn + " সদর";
        else
            s.name = kUpazilas[(size_t(seat) * 7 + size_t(u) * 13) % std::size(kUpazilas)];
        // The last digit is the upazila index, at most 3, so ids stay unique: seat 54 has 50540 to
        // 50543 at most. District ids start at 40001 and centre ids above 100000, so the levels do
        // not collide.
        s.id = 50000 + seat * 10 + u;
        out.upazilas.push_back(s);
    }

    // Most seats have every centre in; some are still counting, three have nothing yet.
    double submittedShare = 1.0;
    // True for seats 13, 110 and 207.
    if (seat % 97 == 13)
        submittedShare = 0.0;
    else if (rng.unit() < 0.25)
        submittedShare = 0.4 + rng.unit() * 0.55;

    const std::array<double, 47> base = seatShares(rng);
    // The seat's two largest parties (for the seat whose leaders tie).
    std::pair<size_t, size_t> leaders{0, 1};
    // Finds the two largest shares in one pass. A new largest party pushes the old one down to
    // second place, and the check against leaders.first keeps one party from taking both places.
    for (size_t p = 0; p < base.size(); ++p) {
        if (base[p] > base[leaders.first]) {
            leaders.second = leaders.first;
            leaders.first = p;
        } else if (p != leaders.first && base[p] > base[leaders.second]) {
            leaders.second = p;
        }
    }
    for (int c = 1; c <= centres; ++c) {
        // A stream of its own makes the centre's name and size independent of how many centres
        // come before it. The third value starts at 1001, clear of the 1 used for the seat's
        // stream.
        Rng crng(seed, uint64_t(seat), 1000 + uint64_t(c));
        Sheet s;
        const std::string village = kVillages[crng.next() % std::size(kVillages)];
        s.name = banglaDigits(c, 3) + ". " + village + " " + kCentreKinds[crng.next() % std::size(kCentreKinds)];
        // Ids stay unique between seats as long as a seat has no more than 400 centres; the seat's
        // own draw gives at most 210.
        s.id = 100000 + int64_t(seat) * 400 + c;
        s.totalNum = city ? crng.range(2600, 4800) : crng.range(1500, 3600);
        s.totalCenter = 1;
        const bool submitted = crng.unit() < submittedShare;
        // A submitted centre counts as enrolled without a further draw; of the others about 85 %
        // are enrolled.
        s.totalEnrolled = submitted || crng.unit() < 0.85 ? 1 : 0;
        if (submitted) {
            s.totalSubmitted = 1;
            s.castingNum = int64_t(double(s.totalNum) * (0.45 + crng.unit() * 0.35));
            for (size_t p = 0; p < base.size(); ++p) {
                if (base[p] <= 0)
                    continue;
                // Varies each party by up to a quarter either way around the seat's share. A share
                // of 0.40 becomes 0.30 to 0.50 in a centre, and the vote count is rounded down.
                const double local = base[p] * (0.75 + crng.unit() * 0.5);
                s.votes[p] = int64_t(double(s.castingNum) * local);
            }
            // In one seat the two leaders tie, centre by centre.
            if (seat == kSeatWithTiedLeaders)
                s.votes[leaders.second] = s.votes[leaders.first];
            // Keep the parties within the ballots cast.
            int64_t sum = 0;
            for (int64_t v : s.votes)
                sum += v;
            // The local variation or the forced tie can push the sum above the ballots, so the
            // ballots are raised to fit. With 1,000 cast and 1,030 party votes, castingNum becomes
            // 1,030 to 1,050.
            if (sum > s.castingNum)
                s.castingNum = sum + crng.range(0, 20);
        }
        // Hands the centres out to the upazilas in turn. Both additions must come before the sheet
        // is moved into the list.
        out.upazilas[size_t(c - 1) % out.upazilas.size()].add(s);
        out.district.add(s);
        out.centres.push_back(std::move(s));
    }
    out.district.name = info.districtBn;
    out.district.id = 40000 + seat;

    // A few deliberate disagreements between the sheets, for the cross-check tables.
    if (seat % 37 == 4)
        out.upazilas.front().votes[size_t(party("bnp"))] += 7;
    // These changes come after all adding up and leave the centre sheets alone, so the centres
    // remain the reference. Seat 115 gets both this one and the one above.
    if (seat % 53 == 9)
        out.district.votes[size_t(party("tkv"))] -= 12;
    if (seat % 61 == 17)
        out.upazilas.back().castingNum += 25;
    return out;
}

// The row's keys, then its figures. The object is filled as the list that it is (keys
// are known to be distinct), which keeps generating 300 seats quick.
Json figures(const Sheet &s, std::initializer_list<std::pair<const char *, Json>> keys)
{
    Json::object_t object;
    auto &entries = static_cast<std::vector<std::pair<const std::string, Json>> &>(object);
    // The 52 are two ballot totals, 47 parties and three centre counts. Reserving them avoids
    // regrowth, which would copy every key because the keys are const.
    entries.reserve(keys.size() + 52);
    for (const auto &[key, value] : keys)
        entries.emplace_back(key, value);
    entries.emplace_back("totalNum", s.totalNum);
    entries.emplace_back("castingNum", s.castingNum);
    for (size_t i = 0; i < kParties.size(); ++i)
        entries.emplace_back(kParties[i], s.votes[i]);
    entries.emplace_back("totalCenter", s.totalCenter);
    entries.emplace_back("totalEnrolled", s.totalEnrolled);
    entries.emplace_back("totalSubmitted", s.totalSubmitted);
    return Json(std::move(object));
}

} // namespace

// The length limit keeps n at 999 or less, so it cannot overflow. "054" runs through 0, 5 and 54;
// "000" and "301" pass the digit check but fail the range.
std::optional<int> seatNumber(const std::string &id)
{
    if (id.empty() || id.size() > 3)
        return std::nullopt;
    int n = 0;
    for (char c : id) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n < 1 || n > 300)
        return std::nullopt;
    return n;
}

// The returned reference stays valid after the lock is released, because entries are never removed
// or changed and std::map does not move them. The lock is held while generating, so simultaneous
// first requests build the list once and the later ones wait.
const std::string &mapJson(unsigned seed)
{
    static std::mutex mutex;
    static std::map<unsigned, std::string> cache;
    std::lock_guard lock(mutex);
    auto it = cache.find(seed);
    if (it != cache.end())
        return it->second;
    Json list = Json::array();
    for (int seat = 1; seat <= 300; ++seat) {
        // Sums the centres rather than taking the district sheet, so the deliberate disagreements
        // do not reach the map. A seat without centres still gets a row, with every figure 0.
        Sheet total;
        for (const Sheet &c : generate(seed, seat, 0).centres)
            total.add(c);
        list.push_back(figures(total, {{"constituencyId", seat}, {"constituencyName", seatTable()[size_t(seat - 1)].nameBn}}));
    }
    return cache.emplace(seed, list.dump()).first->second;
}

// The seat must already be within 1 to 300, as seatNumber ensures. The district list always has
// exactly one row, and the centre list may be empty.
Json constituency(unsigned seed, int seat, int centres)
{
    const SeatSheets sheets = generate(seed, seat, centres);
    Json district = Json::array();
    district.push_back(figures(sheets.district, {{"resultId", sheets.district.id},
                                                 {"districtName", sheets.district.name},
                                                 {"fileName", "জেলা"}}));
    Json upazilas = Json::array();
    for (const Sheet &u : sheets.upazilas)
        upazilas.push_back(figures(u, {{"resultId", u.id}, {"upazillaName", u.name}, {"fileName", "উপজেলা"}}));
    Json centreRows = Json::array();
    for (const Sheet &c : sheets.centres)
        centreRows.push_back(figures(c, {{"centerId", c.id}, {"centerName", c.name}, {"fileName", "সেন্টার"}}));
    return {{"districtResult", std::move(district)}, {"upazillaResult", std::move(upazilas)}, {"centerResult", std::move(centreRows)}};
}

} // namespace result_sample
