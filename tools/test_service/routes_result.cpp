// Election results: the whole-country list and one seat's sheets, both sealed.
#include "result_sample.h"
#include "test_service.h"

namespace {

const RouteRegistrar resultRoutes("result", [](TestService &service, httplib::Server &server) {
    server.Get("/api/result/map", [&service](const httplib::Request &, httplib::Response &res) {
        TestService::replySealed(res, result_sample::mapJson(service.options().seed));
    });
    // The seat id as "054" or "54".
    server.Get(R"(/api/result/constituency/([^/]+))", [&service](const httplib::Request &req, httplib::Response &res) {
        const auto seat = result_sample::seatNumber(req.matches[1].str());
        if (!seat) {
            TestService::replyJson(res, R"({"message":"Not Found"})", 404);
            return;
        }
        TestService::replySealed(res, result_sample::constituency(service.options().seed, *seat).dump());
    });
});

} // namespace
