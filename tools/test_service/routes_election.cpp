// The election-service lists.
//
//   GET  /api/agent/constituency/<seat>     sealed list, bearer token of a sample user
//   (GET /api/area/list/constituency/<seat> is served with the enrolment routes: one list per seat)
//   POST /api/contributor/list/<seat>       body exactly {"token": <a sample user's token>}
//   POST /api/emergency/list                body exactly {"token": <a sample user's token>}
//   /__control/election?name=agents|contributors|emergency&value=...
#include "candidate_sample.h"
#include "election_sample.h"
#include "sample_users.h"
#include "test_service.h"

#include <map>
#include <mutex>

using json = nlohmann::ordered_json;

namespace {

// Guards the table behind switches(), which control requests write while list requests read it.
std::mutex switchesMutex;
// Maps a service's address to its switches, list name to value. No lock is taken here: the caller
// holds switchesMutex while it uses the reference.
std::map<const TestService *, std::map<std::string, std::string>> &switches()
{
    static std::map<const TestService *, std::map<std::string, std::string>> table;
    return table;
}

// Returns a copy, made while the lock is still held, so the caller can use it after another
// request changes the switch. A switch that was never set gives the fallback; looking up an
// unknown service leaves an empty entry behind, which reads the same way.
std::string switchOf(const TestService &service, const std::string &name, const std::string &fallback)
{
    std::lock_guard lock(switchesMutex);
    const auto &mine = switches()[&service];
    const auto it = mine.find(name);
    return it == mine.end() ? fallback : it->second;
}

bool sampleSeat(int seat)
{
    return election_sample::isSampleSeat(seat);
}

// Seats count from 1 and the vector from 0, so seat 1 reads element 0. A number outside the list
// gives an empty name instead of reading past the end.
std::string seatName(int seat)
{
    const auto &seats = candidate_sample::seats();
    return seat >= 1 && seat <= int(seats.size()) ? seats[std::size_t(seat - 1)].nameBn : std::string();
}

// A body that is exactly {"token": <a sample user's token>}.
bool tokenBodyOk(const std::string &body)
{
    // With exceptions off, a broken body parses to a discarded value, which is not an object and
    // so fails the next check. The size check is what turns away extra members.
    const json doc = json::parse(body, nullptr, false);
    if (!doc.is_object() || doc.size() != 1 || !doc.contains("token") || !doc["token"].is_string())
        return false;
    return sample::userByToken(doc["token"].get<std::string>()) != nullptr;
}

// The rfind from position 0 is a starts-with test. A missing header reads as an empty string and
// fails it, so substr only runs when the prefix is there. The prefix is matched with its exact
// case and its single space.
bool bearerOk(const httplib::Request &req)
{
    const std::string header = req.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    return header.rfind(prefix, 0) == 0 && sample::userByToken(header.substr(prefix.size())) != nullptr;
}

// Returns nothing, which lets the handlers answer and leave in one return statement.
void unauthorized(httplib::Response &res)
{
    TestService::replyJson(res, R"({"message":"Unauthorized"})", 401);
}

// These tables are indexed with their lengths, 16 and 6, written out as the modulus in the code
// below. Changing the number of entries means changing those too.
const char *const kGiven[] = {"রফিকুল", "জাহিদুল", "কামরুল", "মনিরুল", "আশরাফুল", "সাইফুল", "মিজানুর", "হাবিবুর",
                              "আনিসুর", "নুরুল",   "শহিদুল", "ফজলুল",  "আজিজুল", "তৌহিদুল", "খায়রুল", "লুৎফুর"};
const char *const kFamily[] = {"ইসলাম", "হক", "আলম", "হাসান", "আমিন", "কবির"};
const char *const kFathers[] = {"আব্দুল করিম", "আব্দুল মজিদ", "আব্দুল বারী", "আব্দুল কাদের", "আব্দুল মান্নান",
                                "আব্দুল হালিম"};
const char *const kVillages[] = {"চরপাড়া", "নয়াপাড়া", "দক্ষিণপাড়া", "মধ্যপাড়া", "বটতলা", "কালীবাড়ি"};
const char *const kJobs[] = {"শিক্ষক", "ব্যবসায়ী", "কৃষক", "ছাত্র", "চাকরিজীবী", "ইমাম"};

// The given name changes with each i and the family name with each second one: i = 5 takes given
// name 5 and family name 2. A pair comes back only after 48 steps. The index must not be negative.
std::string fullName(int i)
{
    return std::string("মোঃ ") + kGiven[i % 16] + " " + kFamily[(i / 2) % 6];
}

// The same seat and index always give the same number. Seat 12 with index 3 gives 345000 + 444 +
// 303 = 345747 and so 01712-345747. For seats up to 300 and the indexes used here the second part
// has six digits without padding.
std::string mobile(int seat, int i)
{
    const int n = 345000 + seat * 37 + i * 101;
    return "0171" + std::to_string(seat % 10) + "-" + std::to_string(n % 1000000);
}

} // namespace

namespace election_sample {

// Finds the seat in the user's reply, where it may be a number or a text. Returns 0, which is no
// seat, for an unknown user, a reply that is not an object, a missing member, another type, or a
// text that does not start with a number.
int userSeat(const std::string &userName)
{
    const sample::SampleUser *user = sample::userByName(userName);
    if (!user || !user->userReply.is_object())
        return 0;
    const auto it = user->userReply.find("constituencyId");
    if (it == user->userReply.end())
        return 0;
    if (it->is_number_integer())
        return int(it->get<long long>());
    if (it->is_string())
        return std::atoi(it->get<std::string>().c_str());
    return 0;
}

bool isSampleSeat(int seat)
{
    // Must come before the loop: userSeat gives 0 for a user without a seat, and seat 0 would
    // otherwise match that.
    if (seat <= 0)
        return false;
    for (const char *name : {"contributor", "agent", "admin"})
        if (userSeat(name) == seat)
            return true;
    return false;
}

// Six agents for a seat of the sample users, an empty list for any other. The ids follow the seat,
// 1201 to 1206 for seat 12, and the result is the same on each call.
json agents(int seat)
{
    json out = json::array();
    if (!sampleSeat(seat))
        return out;
    for (int i = 0; i < 6; ++i) {
        // Steps by 3 so that neighbouring rows get different names. For seat 12 the rows use 12,
        // 15, 18 and so on.
        const int k = seat + i * 3;
        json a = {
            {"id", seat * 100 + i + 1},
            {"userName", "agent" + std::to_string(seat) + "_" + std::to_string(i + 1)},
            {"fullName", fullName(k)},
            {"fatherName", kFathers[k % 6]},
            {"areaName", kVillages[(k + 1) % 6]},
            {"mobileNumber", mobile(seat, i)},
            {"centerName", "কেন্দ্র " + candidate_sample::banglaDigits(i + 1)},
            {"constituencyId", seat},
        };
        // The second agent has no fullName member at all, the third has a null father's name and
        // the fourth a number for a phone: 1712000123 for seat 12. The other three rows are
        // complete.
        if (i == 1)
            a.erase("fullName");
        if (i == 2)
            a["fatherName"] = nullptr;
        if (i == 3)
            a["mobileNumber"] = 1712000000LL + seat * 10 + i;
        out.push_back(a);
    }
    return out;
}

// The enrolment routes serve this list through sample::seatAreas, and contributors() refers to its
// codes, so codes 1 to 4 must stay in step with the ones given there.
json areas(int seat)
{
    const std::string seatBn = seatName(seat);
    // The name is taken as JSON rather than as a string because the rows below also pass null and
    // a number.
    auto area = [&](const std::string &code, json name) {
        return json{{"areaCode", code}, {"areaName", std::move(name)}, {"constituencyId", seat}, {"constituencyName", seatBn}};
    };
    const std::string p = "A" + std::to_string(seat) + "-";
    // The codes are listed as 3, 1, 2, so the order of the list is not the order of the codes.
    json out = json::array({area(p + "3", "মধ্যপাড়া ইউনিয়ন"), area(p + "1", "চরপাড়া ইউনিয়ন"), area(p + "2", "বটতলা ওয়ার্ড")});
    if (sampleSeat(seat)) {
        out.push_back(area(p + "4", "চরপাড়া ইউনিয়ন")); // the name again: the first one stays
        // The next three rows have an empty name, a null name and a number as name, each with a
        // code of its own.
        out.push_back(area(p + "5", ""));
        out.push_back(area(p + "6", nullptr));
        out.push_back(area(p + "7", 12));
    }
    return out;
}

// Twenty contributors for a seat of the sample users, an empty list for any other. Ids run from
// 12001 to 12020 for seat 12. Area codes go round 1 to 4, codes that areas() lists for these
// seats.
json contributors(int seat)
{
    json out = json::array();
    if (!sampleSeat(seat))
        return out;
    for (int i = 0; i < 20; ++i) {
        // Drives the name, job, birth date and address. For seat 12 the first row has k = 36 and
        // is born 1981-01-10. Years stay within 1970 to 1994, months within 01 to 09 and days
        // within 10 to 18, so the dates are always real ones.
        const int k = seat * 3 + i;
        // Twelve of the twenty hold a role: 0..11, by turns master, area, seat.
        const bool shown = i < 12;
        json c = {
            {"id", seat * 1000 + i + 1},
            {"name", fullName(k)},
            {"userName", "con" + std::to_string(seat) + "_" + std::to_string(i + 1)},
            {"number", mobile(seat, i + 10)},
            {"occupation", kJobs[k % 6]},
            {"dob", "19" + std::to_string(70 + (k % 25)) + "-0" + std::to_string(1 + k % 9) + "-1" + std::to_string(k % 9)},
            {"address", std::string("গ্রাম: ") + kVillages[k % 6] + ", ডাকঘর: " + kVillages[(k + 2) % 6]},
            {"areaCode", "A" + std::to_string(seat) + "-" + std::to_string(1 + i % 4)},
            {"constituencyId", seat},
            {"masterCon", shown && i % 3 == 0},
            {"areaCon", shown && i % 3 == 1},
            {"constituencyCon", shown && i % 3 == 2},
        };
        // Rows 4 to 7 are all below 12, so the contributors with unusual fields each still hold a
        // role.
        if (i == 4)
            c["number"] = 1712000100LL + i; // a number, not a text
        if (i == 5)
            c["number"] = "";                // no phone line, no call icon
        if (i == 6)
            c["address"] = "";               // no address box
        if (i == 7)
            c["occupation"] = nullptr;
        // Row 13 has its three flags false before this line, so the text is the only thing that
        // could be mistaken for a role.
        if (i == 13)
            c["masterCon"] = "true";         // a text is no flag
        out.push_back(c);
    }
    return out;
}

// The same twelve contacts whatever the seat. One row has an empty upazilla, one has its number in
// Bengali digits, and one upazilla appears twice with different types. One division also shares
// its name with a district, so a name alone does not tell the level.
json emergencyContacts()
{
    struct Row {
        const char *division, *district, *upazilla, *type, *rank, *name, *number;
    };
    static const Row rows[] = {
        {"ঢাকা", "গাজীপুর", "কালিয়াকৈর", "Police", "ওসি", "মোঃ কামরুল হাসান", "01713-373001"},
        {"ঢাকা", "গাজীপুর", "শ্রীপুর", "Police", "এসআই", "মোঃ জাহিদুল ইসলাম", "01713-373002"},
        {"ঢাকা", "গাজীপুর", "", "RAB", "মেজর", "মোঃ আশরাফুল আলম", "01777-710101"},
        {"ঢাকা", "নারায়ণগঞ্জ", "রূপগঞ্জ", "Army", "ক্যাপ্টেন", "মোঃ সাইফুল কবির", "01769-000111"},
        {"ঢাকা", "নারায়ণগঞ্জ", "সোনারগাঁও", "Police", "ওসি", "মোঃ মনিরুল হক", "০১৭১৩-৩৭৩০০৫"},
        {"ময়মনসিংহ", "নেত্রকোণা", "মোহনগঞ্জ", "Police", "ওসি", "মোঃ নুরুল আমিন", "01713-373101"},
        {"ময়মনসিংহ", "নেত্রকোণা", "দুর্গাপুর", "RAB", "লেফটেন্যান্ট", "মোঃ শহিদুল ইসলাম", "01777-710202"},
        {"ময়মনসিংহ", "ময়মনসিংহ", "ত্রিশাল", "Army", "মেজর", "মোঃ ফজলুল হক", "01769-000222"},
        {"রাজশাহী", "বগুড়া", "শেরপুর", "Police", "ওসি", "মোঃ আজিজুল আলম", "01713-373201"},
        {"রাজশাহী", "বগুড়া", "ধুনট", "RAB", "মেজর", "মোঃ তৌহিদুল হাসান", "01777-710303"},
        {"রাজশাহী", "বগুড়া", "শেরপুর", "Army", "ক্যাপ্টেন", "মোঃ খায়রুল কবির", "01769-000333"},
        {"রাজশাহী", "নাটোর", "সিংড়া", "Police", "এসআই", "মোঃ লুৎফুর রহমান", "01713-373202"},
    };
    json out = json::array();
    // Ids follow the order of the rows from 1, so a row put in the middle renumbers those after
    // it.
    int id = 1;
    for (const Row &r : rows)
        out.push_back(json{{"id", id++},
                           {"division", r.division},
                           {"district", r.district},
                           {"upazilla", r.upazilla},
                           {"type", r.type},
                           {"rank", r.rank},
                           {"name", r.name},
                           {"number", r.number}});
    return out;
}

// Neither the name nor the value is checked. The handlers compare with the values they know and
// send the plain list for others.
void setSwitch(TestService &service, const std::string &name, const std::string &value)
{
    std::lock_guard lock(switchesMutex);
    switches()[&service][name] = value;
}

} // namespace election_sample

namespace {

const RouteRegistrar electionRoutes("election", [](TestService &service, httplib::Server &server) {
    {
        // A new service at an old one's address starts with the plain lists.
        std::lock_guard lock(switchesMutex);
        switches().erase(&service);
    }
    server.Get(R"(/api/agent/constituency/(\d+))", [&service](const httplib::Request &req, httplib::Response &res) {
        // The token is checked before the seat is looked at, so a caller without one gets 401 for
        // any seat.
        if (!bearerOk(req))
            return unauthorized(res);
        const int seat = std::atoi(req.matches[1].str().c_str());
        const json list = election_sample::agents(seat);
        // Only the shape changes: the bare list or the list under an agents member. Both go out
        // sealed.
        if (switchOf(service, "agents", "list") == "object")
            return TestService::replySealed(res, json{{"agents", list}}.dump());
        TestService::replySealed(res, list.dump());
    });
    server.Post(R"(/api/contributor/list/(\d+))", [&service](const httplib::Request &req, httplib::Response &res) {
        if (!tokenBodyOk(req.body))
            return unauthorized(res);
        const json list = election_sample::contributors(std::atoi(req.matches[1].str().c_str()));
        const std::string shape = switchOf(service, "contributors", "list");
        // The switch value doubles as the member name, so data sends the list under data and users
        // sends it under users.
        if (shape == "data" || shape == "users")
            return TestService::replyJson(res, json{{shape, list}}.dump());
        TestService::replyJson(res, list.dump());
    });
    server.Post("/api/emergency/list", [&service](const httplib::Request &req, httplib::Response &res) {
        if (!tokenBodyOk(req.body))
            return unauthorized(res);
        json list = election_sample::emergencyContacts();
        const std::string shape = switchOf(service, "emergency", "list");
        // An empty object stands where the list would be.
        if (shape == "dataObject")
            return TestService::replyJson(res, R"({"data":{}})");
        // Changes the fifth contact in this reply's own copy, so the next request starts from the
        // unchanged rows. The table must keep at least five of them.
        if (shape == "numericDivision")
            list[4]["division"] = 3;
        TestService::replyJson(res, list.dump());
    });
    server.Get("/__control/election", [&service](const httplib::Request &req, httplib::Response &res) {
        // Both parameters must be present, though either may be empty. An empty value is stored
        // and, matching no known shape, gives the plain list.
        if (!req.has_param("name") || !req.has_param("value")) {
            res.status = 400;
            return;
        }
        election_sample::setSwitch(service, req.get_param_value("name"), req.get_param_value("value"));
        res.set_content("ok", "text/plain");
    });
});

} // namespace
