// The published candidate spreadsheet and the candidate photo repository.
//
//   /sheet/candidates.csv                                   the sheet as CSV (the query is ignored)
//   /sheet/hop/<n>                                          n redirects, then the sheet
//   /repo/main/static_data/velmora/candidates/<name>.png    the portrait of the seat named <name>
//   /__control/sheet?variant=normal|headerOnly|badUtf8|shortRow|noParty|noSeatId
#include "candidate_sample.h"
#include "test_service.h"

#include <map>
#include <mutex>

namespace {

// Guards the table behind variants(). Request handlers run on the server's worker threads, so each
// read and write of the table takes this lock.
std::mutex variantsMutex;
// The table is a function-local static, built on the first call. It takes no lock itself, so the
// caller must hold variantsMutex for as long as it uses the reference.
std::map<const TestService *, candidate_sample::SheetVariant> &variants()
{
    static std::map<const TestService *, candidate_sample::SheetVariant> table;
    return table;
}

// Looks up with find rather than the index operator, so reading adds no entry. A service without
// an entry gets the normal sheet.
candidate_sample::SheetVariant variantOf(const TestService &service)
{
    std::lock_guard lock(variantsMutex);
    const auto it = variants().find(&service);
    return it == variants().end() ? candidate_sample::SheetVariant::normal : it->second;
}

std::string sheetBody(candidate_sample::SheetVariant variant)
{
    using candidate_sample::SheetVariant;
    // Built on the first call and then kept. The cases below that edit the text work on a copy, so
    // one variant never leaks into another.
    static const std::string csv = candidate_sample::sheetCsv();
    switch (variant) {
    case SheetVariant::normal:
        return csv;
    case SheetVariant::headerOnly:
        // The cut stops before the first line end, so the line end is put back to leave one
        // complete header line.
        return csv.substr(0, csv.find("\r\n")) + "\r\n";
    case SheetVariant::badUtf8: {
        std::string bad = csv;
        // C3 opens a two-byte UTF-8 sequence and 28 cannot continue it, so the text is no longer
        // valid UTF-8. The offset counts from the header's CRLF, which puts the bytes 38 bytes
        // into the first seat's row.
        bad.insert(csv.find("\r\n") + 40, "\xC3\x28");
        return bad;
    }
    case SheetVariant::shortRow: {
        // Two cells where nine belong, after the fifth seat.
        std::string out = csv;
        // Each search starts two bytes on, past the CRLF found before. The first round finds the
        // end of the header and the sixth the end of the fifth seat's row. The short row goes in
        // ahead of that CRLF, which then ends the short row.
        std::size_t at = 0;
        for (int i = 0; i < 6; ++i)
            at = out.find("\r\n", at + 2);
        out.insert(at, "\r\n999,999");
        return out;
    }
    case SheetVariant::noParty:
        return candidate_sample::sheetCsv("party");
    case SheetVariant::noSeatId:
        return candidate_sample::sheetCsv("constituencyId");
    }
    // Each case returns, so only a value without a case gets here.
    return csv;
}

const RouteRegistrar candidateRoutes("candidates", [](TestService &service, httplib::Server &server) {
    // A service made where an earlier one lay starts with the whole sheet.
    candidate_sample::setSheetVariant(service, candidate_sample::SheetVariant::normal);
    // The variant is read on each request, so a switch shows from the next fetch on. The handler
    // keeps a reference to the service, which must outlive the server's use of it.
    server.Get("/sheet/candidates.csv", [&service](const httplib::Request &, httplib::Response &res) {
        res.status = 200;
        res.set_content(sheetBody(variantOf(service)), "text/csv; charset=utf-8");
    });
    server.Get("/__control/sheet", [&service](const httplib::Request &req, httplib::Response &res) {
        using candidate_sample::SheetVariant;
        static const std::map<std::string, SheetVariant> names = {
            {"normal", SheetVariant::normal},     {"headerOnly", SheetVariant::headerOnly},
            {"badUtf8", SheetVariant::badUtf8},   {"shortRow", SheetVariant::shortRow},
            {"noParty", SheetVariant::noParty},   {"noSeatId", SheetVariant::noSeatId},
        };
        // A missing parameter reads as an empty string, which is not in the map, so it gets 400
        // like an unknown name and the variant stays as it was.
        const auto it = names.find(req.get_param_value("variant"));
        if (it == names.end()) {
            res.status = 400;
            return;
        }
        candidate_sample::setSheetVariant(service, it->second);
        res.set_content("ok", "text/plain");
    });
    server.Get(R"(/sheet/hop/(\d+))", [](const httplib::Request &req, httplib::Response &res) {
        // /sheet/hop/2 leads to /sheet/hop/1, then /sheet/hop/0, then the sheet.
        const int left = std::atoi(req.matches[1].str().c_str());
        res.set_redirect(left > 0 ? "/sheet/hop/" + std::to_string(left - 1) : "/sheet/candidates.csv", 302);
    });
    // cpp-httplib hands over the path with its percent-escapes decoded: the UTF-8 name.
    server.Get(R"(/repo/main/static_data/velmora/candidates/(.+)\.png)",
               [](const httplib::Request &req, httplib::Response &res) {
                   // Seat 0 stands for a name that no seat has.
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

// Adds the service's entry or overwrites it, under the same lock that variantOf takes.
void candidate_sample::setSheetVariant(TestService &service, SheetVariant variant)
{
    std::lock_guard lock(variantsMutex);
    variants()[&service] = variant;
}
