// Election results: the whole-country list and one seat's sheets, both sealed.
#include "result_sample.h"
#include "test_service.h"

#include <map>
#include <mutex>

namespace {

// Replies that tests put in place of the sample data, per running service (one lock
// for the table, which all services share).
std::mutex overridesMutex;

std::map<const TestService *, std::map<std::string, std::string>> &overrides()
{
    static std::map<const TestService *, std::map<std::string, std::string>> table;
    return table;
}

bool replyOverride(TestService &service, const std::string &path, httplib::Response &res)
{
    std::lock_guard lock(overridesMutex);
    const auto &mine = overrides()[&service];
    auto it = mine.find(path);
    if (it == mine.end())
        return false;
    TestService::replySealed(res, it->second);
    return true;
}

const RouteRegistrar resultRoutes("result", [](TestService &service, httplib::Server &server) {
    {
        // A new service at an old one's address starts without its overrides.
        std::lock_guard lock(overridesMutex);
        overrides().erase(&service);
    }
    server.Get("/api/result/map", [&service](const httplib::Request &req, httplib::Response &res) {
        if (replyOverride(service, req.path, res))
            return;
        TestService::replySealed(res, result_sample::mapJson(service.options().seed));
    });
    // The seat id as "054" or "54".
    server.Get(R"(/api/result/constituency/([^/]+))", [&service](const httplib::Request &req, httplib::Response &res) {
        if (replyOverride(service, req.path, res))
            return;
        const auto seat = result_sample::seatNumber(req.matches[1].str());
        if (!seat) {
            TestService::replyJson(res, R"({"message":"Not Found"})", 404);
            return;
        }
        TestService::replySealed(res, result_sample::constituency(service.options().seed, *seat).dump());
    });
});

} // namespace

namespace result_sample {

void setReply(TestService &service, const std::string &path, const std::string &json)
{
    std::lock_guard lock(overridesMutex);
    if (json.empty())
        overrides()[&service].erase(path);
    else
        overrides()[&service][path] = json;
}

} // namespace result_sample
