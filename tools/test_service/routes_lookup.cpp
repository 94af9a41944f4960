// The area lookup tree (sealed bulk data): every division, district and seat, and three
// seats down to their vote centres. See sample_lookup.h for the tree and its centre ids.
#include "sample_lookup.h"
#include "test_service.h"

namespace {

const RouteRegistrar lookupRoutes("lookup", [](TestService &, httplib::Server &server) {
    server.Get("/api/data/object/lookup", [](const httplib::Request &, httplib::Response &res) {
        static const std::string body = sample::lookupTree().dump();
        TestService::replySealed(res, body);
    });
});

} // namespace
