// The session: "/api/auth/user" and "/api/user/profile/<id>", and the browser sign-in
// page "/web/?windowsSignIn=true" that shows the sample users' tokens to paste.
//
// Both API requests carry the token in the JSON body ("token") and in the bearer header;
// a token that is not a sample user's, or a bearer header naming another token, is
// refused with 401. The profile of another user is refused with 403.
#include "sample_enrolment.h"
#include "sample_users.h"
#include "test_service.h"

#include <map>
#include <mutex>

namespace sample {

namespace {

// Each entry holds the account name, the token, the numeric id, the reply of "/api/auth/user" and
// the profile before enrolments are applied. J::array spells out the lists, because nlohmann
// otherwise decides from the braces whether it has an array or an object.
std::vector<SampleUser> buildUsers()
{
    using J = nlohmann::ordered_json;
    std::vector<SampleUser> users;
    // The plainest account: no constituency in the user reply, and null for both profile parts.
    users.push_back({"visitor", "vlm-visitor-3c7e91a4d2", 5107,
                     J{{"userName", "রাকিব হাসান"}, {"role", J::array({"ROLE_VISITOR"})}, {"userId", 5107},
                       {"email", "rakib.hasan@example.com"}},
                     J{{"userId", 5107}, {"contributors", nullptr}, {"agent", nullptr}}});
    // Two areas in different constituencies, one with two centres and one with a single centre;
    // the user reply names only the first area's constituency.
    users.push_back(
        {"contributor", "vlm-contributor-8b24f06e15", 2045,
         J{{"userName", "ফারহানা আক্তার"}, {"role", J::array({"ROLE_CONTRIBUTOR"})}, {"userId", 2045},
           {"constituencyId", 156}, {"email", "farhana.akter@example.com"}},
         J{{"userId", 2045},
           {"contributors", J::array({J{{"id", 311}, {"areaCode", "NK1-5012"}, {"centerIds", J::array({5012, 5011})},
                                        {"constituencyId", 156}},
                                      J{{"id", 312}, {"areaCode", "GZ2-6101"}, {"centerIds", J::array({6101})},
                                        {"constituencyId", 194}}})},
           {"agent", nullptr}}});
    // The user reply gives the ids as strings, while the profile gives the same ids as numbers, so
    // a reader has to accept both. Contributors is an empty list here rather than null, which is a
    // third form of having none.
    users.push_back({"agent", "vlm-agent-5d93a7c2e8", 3310,
                     J{{"userName", "মোঃ সাইফুল ইসলাম"}, {"role", J::array({"ROLE_AGENT"})}, {"userId", "3310"},
                       {"constituencyId", "194"}, {"email", "saiful.islam@example.com"}},
                     J{{"userId", 3310},
                       {"contributors", J::array()},
                       {"agent", J{{"id", 88},
                                   {"name", "মোঃ সাইফুল ইসলাম"},
                                   {"phone", "01712-458903"},
                                   {"centerId", 6101},
                                   {"centerName", "টঙ্গী সরকারি কলেজ"},
                                   {"constituencyId", 194},
                                   {"constituencyName", "গাজীপুর-২"},
                                   {"isLeader", true}}}}});
    // Carries two roles at once. The second area has no "centerIds" key at all, which differs from
    // an empty list.
    users.push_back({"admin", "vlm-admin-e61f2b90c4", 1,
                     J{{"userName", "নুসরাত জাহান"}, {"role", J::array({"ROLE_ADMIN", "ROLE_CONTRIBUTOR"})},
                       {"userId", 1}, {"constituencyId", 41}, {"email", "nusrat.jahan@example.com"}},
                     J{{"userId", 1},
                       // Two areas: one with several centres, one that names none yet.
                       {"contributors", J::array({J{{"id", 401}, {"areaCode", "BG6-7041"},
                                                    {"centerIds", J::array({7041, 7042})}, {"constituencyId", 41}},
                                                  J{{"id", 402}, {"areaCode", "BG6-7099"}, {"constituencyId", 41}}})},
                       {"agent", nullptr}}});
    return users;
}

} // namespace

// The list is built on first use and then never changes, so the pointers that userByToken and
// userByName return into it stay valid.
const std::vector<SampleUser> &sampleUsers()
{
    static const std::vector<SampleUser> users = buildUsers();
    return users;
}

// An empty token matches nobody, whatever the list holds. authorised depends on this, since it
// passes an empty text when the body has no token.
const SampleUser *userByToken(const std::string &token)
{
    for (const auto &u : sampleUsers())
        if (!token.empty() && u.token == token)
            return &u;
    return nullptr;
}

// Looks for the short account name such as "agent", not the "userName" shown to people. The match
// is exact, and null means there is no such account.
const SampleUser *userByName(const std::string &name)
{
    for (const auto &u : sampleUsers())
        if (u.name == name)
            return &u;
    return nullptr;
}

namespace {

// Guards the table below, which tests change while request handlers read it; take it before each
// call to overrides().
std::mutex overridesMutex;

// Keyed by the service's address first and the request path second, so services in one process do
// not see each other's replies.
std::map<const TestService *, std::map<std::string, std::string>> &overrides()
{
    static std::map<const TestService *, std::map<std::string, std::string>> table;
    return table;
}

} // namespace

// No value removes the override, and removing one that was never set does no harm. An empty text
// is a value: it stays in the table and is sent as an empty reply.
void setSessionReply(TestService &service, const std::string &path, std::optional<std::string> body)
{
    std::lock_guard lock(overridesMutex);
    if (body)
        overrides()[&service][path] = *body;
    else
        overrides()[&service].erase(path);
}

// Returns true when it has answered, and the caller must then stop. The path has to match exactly,
// so a profile override holds for one user id only. The lock is kept until the reply is filled in,
// since the text belongs to the table.
static bool replyOverride(TestService &service, const std::string &path, httplib::Response &res)
{
    std::lock_guard lock(overridesMutex);
    const auto &mine = overrides()[&service];
    const auto it = mine.find(path);
    if (it == mine.end())
        return false;
    TestService::replyJson(res, it->second);
    return true;
}

// The table knows services only by address, and a later service may be created where an earlier
// one stood; dropping the entry keeps it from inheriting old replies.
static void forgetOverrides(TestService &service)
{
    std::lock_guard lock(overridesMutex);
    overrides().erase(&service);
}

} // namespace sample

namespace {

// The user both the body's "token" and the bearer header name; null when they disagree
// or name nobody.
const sample::SampleUser *authorised(const httplib::Request &req)
{
    // Stays empty when the body is valid JSON without a text "token"; the lookup at the end then
    // finds nobody.
    std::string token;
    try {
        const auto body = nlohmann::json::parse(req.body);
        if (body.is_object() && body.contains("token") && body["token"].is_string())
            token = body["token"].get<std::string>();
    } catch (const std::exception &) {
        // A body that is not JSON, including an empty one, counts as no user and so ends in a 401
        // rather than a server error.
        return nullptr;
    }
    const std::string bearer = req.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    // rfind with position 0 tests for the prefix at the start only. The header is compared when
    // text follows the prefix, and it can only rule a request out: the user is looked up by the
    // body's token.
    if (bearer.rfind(prefix, 0) == 0 && bearer.size() > prefix.size() && bearer.substr(prefix.size()) != token)
        return nullptr;
    return sample::userByToken(token);
}

// Repeats the HTTP status inside the JSON, so both come from the same argument and cannot drift
// apart.
void refuse(httplib::Response &res, int status, const char *error, const char *message)
{
    nlohmann::ordered_json body = {{"status", status}, {"error", error}, {"message", message}};
    TestService::replyJson(res, body.dump(), status);
}

// Works on the source text one byte at a time, so the ampersands it writes are not escaped again:
// "a<b&c" becomes "a&lt;b&amp;c". Bangla text passes unchanged, because no byte of a multi-byte
// UTF-8 character equals one of these ASCII signs.
std::string htmlEscape(const std::string &text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Initialising this object hands over the callback that sets up the session routes for a service.
// The two API handlers keep a reference to that service, so it must outlive them.
const RouteRegistrar authRoutes("auth", [](TestService &service, httplib::Server &server) {
    // A new service at an old one's address starts without its overrides.
    sample::forgetOverrides(service);
    // An override is checked before the token, so a test can stage any reply without valid
    // credentials. The profile route follows the same order.
    server.Post("/api/auth/user", [&service](const httplib::Request &req, httplib::Response &res) {
        if (sample::replyOverride(service, req.path, res))
            return;
        const auto *user = authorised(req);
        if (!user) {
            refuse(res, 401, "Unauthorized", "Invalid or expired token");
            return;
        }
        TestService::replyJson(res, user->userReply.dump());
    });
    server.Post(R"(/api/user/profile/([^/]+))", [&service](const httplib::Request &req, httplib::Response &res) {
        if (sample::replyOverride(service, req.path, res))
            return;
        const auto *user = authorised(req);
        if (!user) {
            refuse(res, 401, "Unauthorized", "Invalid or expired token");
            return;
        }
        // Runs after the token check, so an unknown user gets 401 and a known one asking for
        // someone else gets 403. The comparison is on text: for user 5107 the path id "05107" is
        // refused as well.
        if (req.matches[1].str() != std::to_string(user->userId)) {
            refuse(res, 403, "Forbidden", "Access denied");
            return;
        }
        // Unlike the user reply, which is sent as stored, the profile passes through
        // withEnrolments with this service and user first.
        TestService::replyJson(res, sample::withEnrolments(service, user->userId, user->profileReply).dump());
    });
    // The browser sign-in page: picks a sample user and shows that user's token.
    auto page = [](const httplib::Request &req, httplib::Response &res) {
        std::string html = "<!doctype html><html lang=\"bn\"><head><meta charset=\"utf-8\">"
                           "<title>Velmora sign-in</title></head><body style=\"font-family:sans-serif;max-width:720px;"
                           "margin:40px auto\"><h1>Velmora</h1>";
        // Only the exact text "true" shows the accounts; any other value, or none, gives the short
        // notice.
        if (req.get_param_value("windowsSignIn") == "true") {
            html += "<p>Copy the access token of the account and paste it into the app.</p><table border=\"1\" "
                    "cellpadding=\"8\" style=\"border-collapse:collapse\"><tr><th>Account</th><th>Name</th>"
                    "<th>Access token</th></tr>";
            // Each value is escaped before it goes into the markup. The userName lookup is on a
            // const object, where a missing key is not allowed, so every user in buildUsers needs
            // a text "userName".
            for (const auto &u : sample::sampleUsers())
                html += "<tr><td>" + htmlEscape(u.name) + "</td><td>" +
                        htmlEscape(u.userReply["userName"].get<std::string>()) + "</td><td><code>" +
                        htmlEscape(u.token) + "</code></td></tr>";
            html += "</table>";
        } else {
            html += "<p>Sign in from the app.</p>";
        }
        html += "</body></html>";
        res.set_content(html, "text/html; charset=utf-8");
    };
    // Both forms are registered because the server treats the path with and without the final
    // slash as different.
    server.Get("/web", page);
    server.Get("/web/", page);
});

} // namespace
