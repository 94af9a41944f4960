// The service root and the remote version file.
#include "test_service.h"

#include <nlohmann/json.hpp>

namespace {

const RouteRegistrar coreRoutes("core", [](TestService &service, httplib::Server &server) {
    server.Get("/", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("Velmora service is running", "text/plain");
    });
    server.Get("/files/velmora/version.json", [&service](const httplib::Request &, httplib::Response &res) {
        const auto &o = service.options();
        nlohmann::ordered_json v = {
            {"statusCode", 200},
            {"latestAppVersion", o.updateAvailable ? "9.9.0" : "1.0.0"},
            {"forceUpdate", o.forceUpdate},
            {"updateNotice", o.updateAvailable ? "নতুন সংস্করণে ভোটার তালিকা দ্রুত লোড হয়।" : ""},
            {"bannerImg", ""},
            {"whatsNew", o.updateAvailable ? "ভোটার স্লিপ ও ফটো কার্ডে উন্নতি" : ""},
            {"showElectionResult", true},
            {"showOverviewMap", true},
            {"showElectionService", true},
            {"allowVoterListPublic", true},
        };
        TestService::replyJson(res, v.dump());
    });
    // Lets a running service (scripts/run) be switched from outside:
    //   /__control/failure?path=/api/x&mode=notfound|servererror|unavailable|slowheaders|slowbody|truncated|malformed|none&delay=ms
    //   /__control/update?available=1&force=0
    server.Get("/__control/failure", [&service](const httplib::Request &req, httplib::Response &res) {
        static const std::map<std::string, TestService::Failure> modes = {
            {"none", TestService::Failure::None},
            {"notfound", TestService::Failure::NotFound},
            {"servererror", TestService::Failure::ServerError},
            {"unavailable", TestService::Failure::Unavailable},
            {"slowheaders", TestService::Failure::SlowHeaders},
            {"slowbody", TestService::Failure::SlowBody},
            {"truncated", TestService::Failure::TruncatedBody},
            {"malformed", TestService::Failure::Malformed},
        };
        auto mode = modes.find(req.get_param_value("mode"));
        if (!req.has_param("path") || mode == modes.end()) {
            res.status = 400;
            return;
        }
        const int delay = req.has_param("delay") ? std::atoi(req.get_param_value("delay").c_str()) : 0;
        service.setFailure(req.get_param_value("path"), mode->second, delay);
        res.set_content("ok", "text/plain");
    });
    server.Get("/__control/update", [&service](const httplib::Request &req, httplib::Response &res) {
        service.options().updateAvailable = req.get_param_value("available") == "1";
        service.options().forceUpdate = req.get_param_value("force") == "1";
        res.set_content("ok", "text/plain");
    });
});

} // namespace
