// Enrolment: the PIN check of the two roles, the options of the two enrolment forms,
// the two enrolment posts, and the privacy page the more-options screen opens.
//
// POST /api/role/<role>/pin needs a sample user's bearer token and the body exactly
// {"userId": <that user's id, a number>, "pin": <text>}: 200 for the role's PIN,
// 403 for another PIN, 404 for a role other than "agent" and "contributor", 401 without
// a known token, 400 for any other body.
#include "election_sample.h"
#include "sample_enrolment.h"
#include "sample_lookup.h"
#include "sample_users.h"
#include "test_service.h"

#include <map>
#include <mutex>

namespace {

// What one service has accepted so far. A user can gather several area records but has one agent
// record, which the next agent post replaces.
struct Enrolments {
    std::map<long long, std::vector<nlohmann::ordered_json>> areas; // by user id
    std::map<long long, nlohmann::ordered_json> agents;
};

// Guards the table behind enrolments(). The two posts write it and withEnrolments reads it,
// possibly on different threads.
std::mutex enrolmentsMutex;

// Takes no lock, so the caller must hold enrolmentsMutex while it uses the reference or anything
// reached through it.
std::map<const TestService *, Enrolments> &enrolments()
{
    static std::map<const TestService *, Enrolments> table;
    return table;
}

// Returns null when the header is missing, does not start with the exact prefix, or carries an
// unknown token. The callers turn each of these into the same 401.
const sample::SampleUser *bearerUser(const httplib::Request &req)
{
    const std::string bearer = req.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    if (bearer.rfind(prefix, 0) != 0)
        return nullptr;
    return sample::userByToken(bearer.substr(prefix.size()));
}

// The status goes into the JSON body as well as the HTTP reply, so the two always agree.
void answer(httplib::Response &res, int status, const std::string &message)
{
    nlohmann::ordered_json body = {{"status", status}, {"message", message}};
    TestService::replyJson(res, body.dump(), status);
}

// Each Bengali digit takes several bytes in UTF-8, so the table holds strings and the result is
// appended piece by piece. The number must not be negative, since a minus sign has no place in the
// table.
std::string banglaDigits(int n)
{
    static const char *digits[] = {"০", "১", "২", "৩", "৪", "৫", "৬", "৭", "৮", "৯"};
    std::string out;
    for (char c : std::to_string(n))
        out += digits[c - '0'];
    return out;
}

// Gives a string without its quotes and anything else as JSON text. The number 5 and the text "5"
// thus compare equal, which the id and code checks rely on.
std::string text(const nlohmann::json &value)
{
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// The body is an object with exactly `keys`, each of the JSON type its checker accepts.
bool hasExactly(const nlohmann::json &body,
                const std::vector<std::pair<const char *, bool (*)(const nlohmann::json &)>> &keys)
{
    // Equal size together with each key being found leaves no room for extra members, as long as
    // the listed keys differ. A body that failed to parse is not an object and stops here.
    if (!body.is_object() || body.size() != keys.size())
        return false;
    for (const auto &[key, check] : keys) {
        const auto it = body.find(key);
        if (it == body.end() || !check(*it))
            return false;
    }
    return true;
}

// True for whole numbers only; 1.0 is a float in JSON terms and does not pass.
bool isInt(const nlohmann::json &v) { return v.is_number_integer(); }
bool isText(const nlohmann::json &v) { return v.is_string(); }
bool isBool(const nlohmann::json &v) { return v.is_boolean(); }
// Takes both types because seatCentres hands out some ids as numbers and some as texts, and a form
// may send back what it got.
bool isId(const nlohmann::json &v) { return v.is_number_integer() || v.is_string(); }

const RouteRegistrar enrolmentRoutes("enrolment", [](TestService &service, httplib::Server &server) {
    {
        // The table is keyed by address, so a new service placed where an old one lay would
        // otherwise start with that one's enrolments.
        std::lock_guard lock(enrolmentsMutex);
        enrolments().erase(&service);
    }
    server.Post(R"(/api/role/([^/]+)/pin)", [](const httplib::Request &req, httplib::Response &res) {
        const std::string role = req.matches[1].str();
        // A null PIN marks an unknown role. It is answered first, so such a role gets 404 even
        // without a token.
        const char *pin = role == "agent" ? sample::agentPin : role == "contributor" ? sample::contributorPin : nullptr;
        if (!pin) {
            answer(res, 404, "Not Found");
            return;
        }
        const auto *user = bearerUser(req);
        if (!user) {
            answer(res, 401, "Invalid or expired token");
            return;
        }
        const auto body = nlohmann::json::parse(req.body, nullptr, false);
        // The order matters: hasExactly has to confirm that userId is a whole number before it is
        // read as one. The id must also be that of the token's owner, so a user cannot check a PIN
        // for someone else.
        if (!hasExactly(body, {{"userId", isInt}, {"pin", isText}}) || body["userId"].get<long long>() != user->userId) {
            answer(res, 400, "Bad request");
            return;
        }
        // The left side is a std::string, so this compares the characters and not the pointers.
        if (body["pin"].get<std::string>() != pin) {
            answer(res, 403, "Wrong PIN");
            return;
        }
        answer(res, 200, "PIN accepted");
    });

    // The pattern takes any text up to a slash, even none. Whatever is not a seat number is
    // answered with an empty list.
    server.Get(R"(/api/area/list/constituency/([^/]*))", [](const httplib::Request &req, httplib::Response &res) {
        const auto seat = sample::enrolmentSeat(req.matches[1].str());
        TestService::replyJson(res, (seat ? sample::seatAreas(*seat) : nlohmann::ordered_json::array()).dump());
    });
    // Handles a bad seat like the area list above, with an empty list.
    server.Get(R"(/api/vote-center/list/constituency/([^/]*))", [](const httplib::Request &req, httplib::Response &res) {
        const auto seat = sample::enrolmentSeat(req.matches[1].str());
        TestService::replyJson(res, (seat ? sample::seatCentres(*seat) : nlohmann::ordered_json::array()).dump());
    });

    // The checks go from token to body to area, and nothing is stored until all have passed. The
    // last two both answer 400, with different messages.
    server.Post("/api/contributor/add", [&service](const httplib::Request &req, httplib::Response &res) {
        const auto *user = bearerUser(req);
        if (!user) {
            answer(res, 401, "Invalid or expired token");
            return;
        }
        const auto body = nlohmann::json::parse(req.body, nullptr, false);
        // The seat is wanted as a text here, although the area list gives it as a number.
        if (!hasExactly(body, {{"userId", isInt}, {"areaCode", isText}, {"masterCon", isBool}, {"areaCon", isBool},
                               {"constituencyCon", isBool}, {"constituencyId", isText}, {"name", isText},
                               {"phone", isText}})
            || body["userId"].get<long long>() != user->userId) {
            answer(res, 400, "অনুরোধটি সঠিক নয়");
            return;
        }
        const auto seat = sample::enrolmentSeat(body["constituencyId"].get<std::string>());
        const std::string code = body["areaCode"].get<std::string>();
        // Holds a copy of the matching area, because the list it comes from is gone after the
        // loop. It stays empty for a bad seat as well as for a code the seat does not have, so one
        // check covers both.
        std::optional<nlohmann::ordered_json> area;
        if (seat)
            for (const auto &a : sample::seatAreas(*seat))
                if (text(a["areaCode"]) == code)
                    area = a;
        if (!area) {
            answer(res, 400, "এলাকাটি এই আসনের নয়");
            return;
        }
        nlohmann::ordered_json record = {{"id", 900},
                                         {"areaCode", code},
                                         {"centerIds", nlohmann::ordered_json::array()},
                                         {"constituencyId", *seat}};
        // Collects the seat's reachable centres whose area path begins with the chosen area's
        // name. An area with an empty name matches all of them.
        for (const auto &c : sample::lookupCentres())
            if (c.seatNo == *seat && c.reachable && c.areaPath.rfind(text((*area)["areaName"]), 0) == 0)
                record["centerIds"].push_back(c.id);
        {
            // Counting and adding happen under one lock, so two posts at once cannot get the same
            // id. A user's first record gets 900, the second 901. The same area sent twice is
            // stored twice.
            std::lock_guard lock(enrolmentsMutex);
            auto &mine = enrolments()[&service].areas[user->userId];
            record["id"] = 900 + int(mine.size());
            mine.push_back(record);
        }
        answer(res, 201, "Enrolled");
    });

    server.Post("/api/agent/add", [&service](const httplib::Request &req, httplib::Response &res) {
        const auto *user = bearerUser(req);
        if (!user) {
            answer(res, 401, "Invalid or expired token");
            return;
        }
        const auto body = nlohmann::json::parse(req.body, nullptr, false);
        // The email and nid members must be present, but an empty text passes, since only types
        // are checked.
        if (!hasExactly(body, {{"userId", isInt}, {"name", isText}, {"phone", isText}, {"email", isText},
                               {"nid", isText}, {"constituencyId", isText}, {"centerName", isText},
                               {"centerId", isId}, {"isLeader", isBool}})
            || body["userId"].get<long long>() != user->userId) {
            answer(res, 400, "অনুরোধটি সঠিক নয়");
            return;
        }
        const auto seat = sample::enrolmentSeat(body["constituencyId"].get<std::string>());
        // Ids are compared as text, so a centre listed with a number also matches when the form
        // sends it as a string. As above, a bad seat and an unknown centre both leave this empty.
        std::optional<nlohmann::ordered_json> centre;
        if (seat)
            for (const auto &c : sample::seatCentres(*seat))
                if (text(c["id"]) == text(body["centerId"]))
                    centre = c;
        if (!centre) {
            answer(res, 400, "কেন্দ্রটি এই আসনের নয়");
            return;
        }
        // The centre's id and name come from the seat's list and not from the body, so the record
        // keeps the listed type and spelling whatever was posted. The record's own id follows the
        // seat, 712 for seat 12.
        nlohmann::ordered_json record = {{"id", 700 + *seat},
                                         {"name", body["name"]},
                                         {"phone", body["phone"]},
                                         {"email", body["email"]},
                                         {"nid", body["nid"]},
                                         {"centerId", (*centre)["id"]},
                                         {"centerName", (*centre)["centerName"]},
                                         {"constituencyId", *seat},
                                         {"isLeader", body["isLeader"]}};
        {
            std::lock_guard lock(enrolmentsMutex);
            // Assigning replaces an earlier agent record of the same user, unlike the areas, which
            // add up.
            enrolments()[&service].agents[user->userId] = record;
        }
        answer(res, 201, "Enrolled");
    });

    server.Get("/api/ui/policy", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("<!doctype html><html lang=\"bn\"><head><meta charset=\"utf-8\"><title>গোপনীয়তা নীতি"
                        "</title></head><body style=\"font-family:sans-serif;max-width:720px;margin:40px auto\">"
                        "<h1>গোপনীয়তা নীতি</h1><p>Velmora ভোটারের তথ্য শুধু প্রচারণার কাজে ব্যবহার করে এবং "
                        "কারও সাথে ভাগ করে না।</p></body></html>",
                        "text/html; charset=utf-8");
    });
});

} // namespace

namespace sample {

// Accepts 1 to 300 in plain digits. Leading zeros pass, so 0012 is seat 12, while 0, 301, a sign
// or a space gives nothing. The limit of four characters also keeps stoi from overflowing.
std::optional<int> enrolmentSeat(const std::string &id)
{
    if (id.empty() || id.size() > 4)
        return std::nullopt;
    for (char c : id)
        if (c < '0' || c > '9')
            return std::nullopt;
    const int n = std::stoi(id);
    if (n < 1 || n > 300)
        return std::nullopt;
    return n;
}

// The area post checks codes against this same list, so what a form was offered is what it may
// send. Seat 12, if no sample user has it, gets ids 121 to 123 with codes S12-1 to S12-3, and then
// 129.
nlohmann::ordered_json seatAreas(int seat)
{
    // The seats of the sample users have the areas their contributors are listed under.
    if (election_sample::isSampleSeat(seat))
        return election_sample::areas(seat);
    using J = nlohmann::ordered_json;
    J out = J::array();
    for (int i = 1; i <= 3; ++i)
        out.push_back(J{{"id", seat * 10 + i},
                        {"areaName", "ওয়ার্ড নং " + banglaDigits(i)},
                        {"areaCode", "S" + std::to_string(seat) + "-" + std::to_string(i)},
                        {"constituencyId", seat}});
    // Repeats the name of the first ward under another id and code, so a name does not identify an
    // area here.
    out.push_back(J{{"id", seat * 10 + 9}, {"areaName", "ওয়ার্ড নং ১"}, {"areaCode", "S" + std::to_string(seat) + "-9"},
                    {"constituencyId", seat}});
    return out;
}

// Lists only reachable centres of the seat, in the order of lookupCentres. The agent post checks
// against this list too, so a centre left out here cannot be chosen there.
nlohmann::ordered_json seatCentres(int seat)
{
    using J = nlohmann::ordered_json;
    J out = J::array();
    int n = 0;
    for (const auto &c : lookupCentres()) {
        if (c.seatNo != seat || !c.reachable)
            continue;
        // Each third listed centre has its id as a text. The counter moves only for centres that
        // are kept, so skipped ones do not shift the pattern.
        J id = (n++ % 3 == 2) ? J(std::to_string(c.id)) : J(c.id);
        out.push_back(J{{"id", id}, {"centerName", c.nameBn}, {"constituencyId", seat}});
    }
    // The first centre is listed again at the end with the same name and another id, 99012 for
    // seat 12. An empty list has no first element to copy, hence the check.
    if (!out.empty()) {
        J again = out.front();
        again["id"] = 99000 + seat;
        out.push_back(again);
    }
    return out;
}

// Works on its own copy of the profile and returns it, unchanged if the service or user has no
// enrolments. The lock is held throughout because the records are read in place. It must not be
// called with enrolmentsMutex already held.
nlohmann::ordered_json withEnrolments(const TestService &service, long long userId, nlohmann::ordered_json profile)
{
    std::lock_guard lock(enrolmentsMutex);
    const auto mine = enrolments().find(&service);
    if (mine == enrolments().end())
        return profile;
    const auto areas = mine->second.areas.find(userId);
    if (areas != mine->second.areas.end()) {
        // Indexing a missing member creates it as null, which is then replaced by an empty array.
        // An existing array is kept and the new records go after its own.
        if (!profile["contributors"].is_array())
            profile["contributors"] = nlohmann::ordered_json::array();
        for (const auto &a : areas->second)
            profile["contributors"].push_back(a);
    }
    // A stored agent record takes the place of whatever agent the profile had.
    const auto agent = mine->second.agents.find(userId);
    if (agent != mine->second.agents.end())
        profile["agent"] = agent->second;
    return profile;
}

} // namespace sample
