// Enrolment: the PIN check of the two roles, and the privacy page the more-options
// screen opens.
//
// POST /api/role/<role>/pin needs a sample user's bearer token and the body exactly
// {"userId": <that user's id, a number>, "pin": <text>}: 200 for the role's PIN,
// 403 for another PIN, 404 for a role other than "agent" and "contributor", 401 without
// a known token, 400 for any other body.
#include "sample_enrolment.h"
#include "sample_users.h"
#include "test_service.h"

namespace {

const sample::SampleUser *bearerUser(const httplib::Request &req)
{
    const std::string bearer = req.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    if (bearer.rfind(prefix, 0) != 0)
        return nullptr;
    return sample::userByToken(bearer.substr(prefix.size()));
}

void answer(httplib::Response &res, int status, const char *message)
{
    nlohmann::ordered_json body = {{"status", status}, {"message", message}};
    TestService::replyJson(res, body.dump(), status);
}

const RouteRegistrar enrolmentRoutes("enrolment", [](TestService &, httplib::Server &server) {
    server.Post(R"(/api/role/([^/]+)/pin)", [](const httplib::Request &req, httplib::Response &res) {
        const std::string role = req.matches[1].str();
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
        const bool wellFormed = body.is_object() && body.size() == 2 && body.contains("userId") &&
                                body.contains("pin") && body["userId"].is_number_integer() &&
                                body["pin"].is_string();
        if (!wellFormed || body["userId"].get<long long>() != user->userId) {
            answer(res, 400, "Bad request");
            return;
        }
        if (body["pin"].get<std::string>() != pin) {
            answer(res, 403, "Wrong PIN");
            return;
        }
        answer(res, 200, "PIN accepted");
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
