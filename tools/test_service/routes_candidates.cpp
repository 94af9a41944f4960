// The published candidate spreadsheet and the candidate photo repository.
//
//   /sheet/candidates.csv                                   the sheet as CSV (the query is ignored)
//   /sheet/hop/<n>                                          n redirects, then the sheet
//   /repo/main/static_data/velmora/candidates/<name>.png    the portrait of the seat named <name>
#include "candidate_sample.h"
#include "test_service.h"

namespace {

const RouteRegistrar candidateRoutes("candidates", [](TestService &, httplib::Server &server) {
    server.Get("/sheet/candidates.csv", [](const httplib::Request &, httplib::Response &res) {
        static const std::string csv = candidate_sample::sheetCsv();
        res.status = 200;
        res.set_content(csv, "text/csv; charset=utf-8");
    });
    server.Get(R"(/sheet/hop/(\d+))", [](const httplib::Request &req, httplib::Response &res) {
        const int left = std::atoi(req.matches[1].str().c_str());
        res.set_redirect(left > 0 ? "/sheet/hop/" + std::to_string(left - 1) : "/sheet/candidates.csv", 302);
    });
    // cpp-httplib hands over the path with its percent-escapes decoded: the UTF-8 name.
    server.Get(R"(/repo/main/static_data/velmora/candidates/(.+)\.png)",
               [](const httplib::Request &req, httplib::Response &res) {
                   const int seat = candidate_sample::seatByName(req.matches[1].str());
                   if (seat == 0) {
                       res.status = 404;
                       res.set_content("404: Not Found", "text/plain");
                       return;
                   }
                   res.status = 200;
                   res.set_content(candidate_sample::portraitPng(seat), "image/png");
               });
});

} // namespace
