// The voter-data status of every seat: GET /api/voter-data/files, a JSON list of 300
// objects {"constituencyId": "001".."300", "constituencyNameBn", "constituencyName",
// "dataUploaded", "ocrCompleted", "serviceActive"}, the flags varying from seat to seat,
// listed in a shuffled order (the app sorts). Seat 300 has no Bangla name, seat 299 no
// English one.
//
// Switches besides the usual failure switches: GET /__control/voter-data?mode=numeric
// (one seat's id comes as a number), mode=object (the reply is an object), mode=empty
// (an empty list), mode=normal.
#include "candidate_sample.h"
#include "sample_voter_data.h"
#include "test_service.h"

#include <map>
#include <mutex>

namespace {

std::mutex modeMutex;

std::map<const TestService *, std::string> &modes()
{
    static std::map<const TestService *, std::string> table;
    return table;
}

std::string modeOf(const TestService &service)
{
    std::lock_guard lock(modeMutex);
    const auto it = modes().find(&service);
    return it == modes().end() ? std::string("normal") : it->second;
}

const RouteRegistrar voterDataRoutes("voter-data", [](TestService &service, httplib::Server &server) {
    sample::setVoterDataMode(service, "normal");
    server.Get("/api/voter-data/files", [&service](const httplib::Request &, httplib::Response &res) {
        const std::string mode = modeOf(service);
        if (mode == "object") {
            TestService::replyJson(res, R"({"status":200,"message":"No files"})");
            return;
        }
        if (mode == "empty") {
            TestService::replyJson(res, "[]");
            return;
        }
        nlohmann::ordered_json list = sample::voterDataStatus();
        if (mode == "numeric")
            list[7]["constituencyId"] = 7;
        TestService::replyJson(res, list.dump());
    });
    server.Get("/__control/voter-data", [&service](const httplib::Request &req, httplib::Response &res) {
        const std::string mode = req.get_param_value("mode");
        if (mode != "normal" && mode != "numeric" && mode != "object" && mode != "empty") {
            res.status = 400;
            res.set_content("mode=normal|numeric|object|empty", "text/plain");
            return;
        }
        sample::setVoterDataMode(service, mode);
        res.set_content("ok", "text/plain");
    });
});

} // namespace

namespace sample {

nlohmann::ordered_json voterDataStatus()
{
    using J = nlohmann::ordered_json;
    const auto &seats = candidate_sample::seats();
    J list = J::array();
    // A fixed shuffle: seats by (n * 7) mod 300.
    for (int i = 0; i < 300; ++i) {
        const int n = (i * 7) % 300 + 1;
        const auto &seat = seats[size_t(n - 1)];
        char id[4];
        std::snprintf(id, sizeof id, "%03d", n);
        J row = {{"constituencyId", id},
                 {"constituencyNameBn", seat.nameBn},
                 {"constituencyName", seat.nameEn},
                 {"dataUploaded", n % 10 != 3},
                 {"ocrCompleted", n % 4 == 1 || n % 5 == 0},
                 {"serviceActive", n % 3 != 2}};
        if (n == 300)
            row["constituencyNameBn"] = nullptr;
        if (n == 299)
            row.erase("constituencyName");
        list.push_back(row);
    }
    return list;
}

void setVoterDataMode(TestService &service, const std::string &mode)
{
    std::lock_guard lock(modeMutex);
    modes()[&service] = mode;
}

} // namespace sample
