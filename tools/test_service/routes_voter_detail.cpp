// One voter's full record (sample_voter_details.h).
//
//   GET  /api/voter/enc/<id>   the record, sealed (bulk-data format); 404 for an unknown id
//   GET  /api/voter/<id>       the same record as plain JSON; 404 for an unknown id
//   POST /api/voter/<id>       saves a worker's changes (the 31-key body of the details
//                              screen): 200 with the record as now kept; 400 with
//                              {"status", "error", "message", "requestId"} for a body that
//                              is not a save (sample::saveBodyProblem); 404 for an unknown id.
//                              sample::setVoterSaveReply makes it answer something else.
#include "sample_voter_details.h"
#include "test_service.h"

#include <atomic>
#include <cstdlib>
#include <string>

namespace {

void notFound(httplib::Response &res)
{
    TestService::replyJson(res, R"({"message":"Not Found"})", 404);
}

std::string nextRequestId()
{
    static std::atomic<int> counter{0};
    return "req-" + std::to_string(4100 + ++counter);
}

void badRequest(httplib::Response &res, const std::string &problem)
{
    const nlohmann::ordered_json reply = {{"status", 400},
                                          {"error", "Bad Request"},
                                          {"message", problem},
                                          {"requestId", nextRequestId()}};
    TestService::replyJson(res, reply.dump(), 400);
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
    server.Post(R"(/api/voter/(\d+))", [&service](const httplib::Request &req, httplib::Response &res) {
        if (const auto reply = sample::voterSaveReply(service))
            return TestService::replyJson(res, reply->body, reply->status);
        const long long voterId = std::atoll(req.matches[1].str().c_str());
        const auto before = sample::voterDetail(service, voterId);
        if (!before)
            return notFound(res);
        const nlohmann::json body = nlohmann::json::parse(req.body, nullptr, false);
        if (body.is_discarded())
            return badRequest(res, "the body is not JSON");
        if (const auto problem = sample::saveBodyProblem(body, voterId))
            return badRequest(res, *problem);
        const auto after = sample::savedRecord(*before, body);
        sample::storeVoterDetail(service, voterId, after);
        TestService::replyJson(res, after.dump());
    });
});

} // namespace
