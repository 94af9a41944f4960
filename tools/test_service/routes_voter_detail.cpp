// One voter's full record (sample_voter_details.h).
//
//   GET  /api/voter/enc/<id>   the record, sealed (bulk-data format); 404 for an unknown id
//   GET  /api/voter/<id>       the same record as plain JSON; 404 for an unknown id
#include "sample_voter_details.h"
#include "test_service.h"

#include <cstdlib>

namespace {

void notFound(httplib::Response &res)
{
    TestService::replyJson(res, R"({"message":"Not Found"})", 404);
}

const RouteRegistrar voterDetailRoutes("voter-detail", [](TestService &service, httplib::Server &server) {
    sample::resetVoterDetails(service);
    server.Get(R"(/api/voter/enc/(\d+))", [&service](const httplib::Request &req, httplib::Response &res) {
        const auto record = sample::voterDetail(service, std::atoll(req.matches[1].str().c_str()));
        if (!record)
            return notFound(res);
        TestService::replySealed(res, record->dump());
    });
    server.Get(R"(/api/voter/(\d+))", [&service](const httplib::Request &req, httplib::Response &res) {
        const auto record = sample::voterDetail(service, std::atoll(req.matches[1].str().c_str()));
        if (!record)
            return notFound(res);
        TestService::replyJson(res, record->dump());
    });
});

} // namespace
