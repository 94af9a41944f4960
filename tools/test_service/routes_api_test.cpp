// Endpoints for the API client's own tests: replies of a chosen status and body,
// a redirect, and sealed bulk data in every shape the client must handle.
//
//   /api/test/reply?status=400&type=application/json&body=...   (GET or POST) the body as given
//   /api/test/echo                                                (POST) {"receivedKeys": [the body's keys]}
//   /api/test/redirect?to=<address>                               302 to the address
//   /api/test/sealed/<variant>[?count=N&centerId=C]               (GET or POST) sealed bulk data
#include "sample_voters.h"
#include "seal.h"
#include "test_service.h"

#include <zip.h>

#include <functional>
#include <map>
#include <memory>

namespace {

using json = nlohmann::ordered_json;

const char *const kCentreName = "কুল্লাগড়া সরকারি প্রাথমিক বিদ্যালয়";

// The fallback applies only when the parameter is absent; text that is not a number comes out of
// atoi as 0.
int intParam(const httplib::Request &req, const char *name, int fallback)
{
    return req.has_param(name) ? std::atoi(req.get_param_value(name).c_str()) : fallback;
}

// A whole-number "centerId" in a POST body wins over the query parameter, while the count is read
// from the parameters for both methods. Parsing without exceptions turns a malformed body into a
// value that is not an object, so the request falls back to the parameter or 5012.
json votersFor(const httplib::Request &req)
{
    int centerId = intParam(req, "centerId", 5012);
    if (req.method == "POST") {
        const auto body = nlohmann::json::parse(req.body, nullptr, false);
        if (body.is_object() && body.contains("centerId") && body["centerId"].is_number_integer())
            centerId = body["centerId"].get<int>();
    }
    return sample::centreVoters(centerId, intParam(req, "count", 40));
}

// Zips entries chosen by the caller and then encrypts the archive, for variants that need control
// over entry names, contents or compression.
std::string sealedZip(const std::vector<seal::ZipEntry> &entries)
{
    return seal::encrypt(seal::zipArchive(entries), TestService::key());
}

// Each variant gives the raw reply body.
const std::map<std::string, std::function<std::string(const httplib::Request &)>> &variants()
{
    // The table is built once, but each function runs per request, so a reply follows that
    // request's count and centre.
    static const std::map<std::string, std::function<std::string(const httplib::Request &)>> map = {
        {"voters", [](const httplib::Request &req) { return seal::sealJson(votersFor(req).dump(), TestService::key()); }},
        {"centre",
         [](const httplib::Request &req) {
             // The voters sit inside an object instead of forming the top-level array. The outer
             // centerId is fixed at 5012, even when the request picks another centre for the
             // voters.
             json centre = {{"centerId", 5012}, {"center", kCentreName}, {"voters", votersFor(req)}};
             return seal::sealJson(centre.dump(), TestService::key());
         }},
        {"short", [](const httplib::Request &) { return std::string(27, '\x5a'); }},
        {"empty-box", [](const httplib::Request &) { return seal::encrypt(std::string(), TestService::key()); }},
        {"flipped-tag",
         [](const httplib::Request &req) {
             std::string s = seal::sealJson(votersFor(req).dump(), TestService::key());
             // Changes a single bit of the last byte, leaving the length and everything before it
             // as sealed.
             s.back() = char(s.back() ^ 0x01);
             return s;
         }},
        {"wrong-key",
         [](const httplib::Request &req) {
             return seal::sealJson(votersFor(req).dump(), "Another-key-of-exactly-32-bytes!");
         }},
        {"not-zip",
         [](const httplib::Request &) { return seal::encrypt("ভোটার তালিকা, সংকোচন ছাড়া", TestService::key()); }},
        {"no-json",
         [](const httplib::Request &req) {
             // The voter JSON is present but under a .txt name, so a client that picks its entry
             // by extension finds none.
             return sealedZip({{"voters.txt", votersFor(req).dump()}, {"readme.md", "কেন্দ্রের ভোটার তালিকা"}});
         }},
        {"dir-json",
         [](const httplib::Request &req) {
             // The first entry has a .json name but ends in a slash, as zip directories do. The
             // real data comes last, in a subfolder and with an upper-case extension, so picking
             // the first match or comparing case-sensitively fails.
             return sealedZip({{"voters.json/", "", true},
                               {"notes.txt", "কেন্দ্র: কুল্লাগড়া"},
                               {"payload/VOTERS.JSON", votersFor(req).dump()}});
         }},
        {"stored",
         [](const httplib::Request &req) { return sealedZip({{"voters.json", votersFor(req).dump(), false, ZIP_CM_STORE}}); }},
        {"bzip2",
         [](const httplib::Request &req) { return sealedZip({{"voters.json", votersFor(req).dump(), false, ZIP_CM_BZIP2}}); }},
        {"bad-utf8", [](const httplib::Request &) { return sealedZip({{"data.json", "[\"\xC3\x28\"]"}}); }},
        {"bad-json", [](const httplib::Request &) { return sealedZip({{"data.json", "[{\"id\": 1, \"nameBn\": "}}); }},
        // Broken at column 404, so the parser's message holds "404".
        {"bad-json-col404",
         [](const httplib::Request &) { return sealedZip({{"data.json", "[" + std::string(402, ' ') + "x"}}); }},
    };
    return map;
}

// Looks up the variant captured by the route and sends its body whole, or in pieces when the
// request has chunked=1. An unknown variant gets a plain JSON 404, not a sealed reply.
void serveSealed(const httplib::Request &req, httplib::Response &res)
{
    const std::string name = req.matches[1];
    const bool chunked = req.get_param_value("chunked") == "1";
    auto it = variants().find(name);
    if (it == variants().end()) {
        TestService::replyJson(res, R"({"message":"Not Found"})", 404);
        return;
    }
    // Shared ownership matters for the chunked case: the provider below runs after this function
    // has returned and keeps the body alive through its copy of the pointer.
    auto body = std::make_shared<std::string>(it->second(req));
    res.status = 200;
    if (!chunked) {
        res.set_content(*body, "application/octet-stream");
        return;
    }
    // No length announced: the body goes out in chunks of 4 KiB.
    res.set_chunked_content_provider("application/octet-stream", [body](size_t offset, httplib::DataSink &sink) {
        // Called repeatedly with the number of bytes already sent. A body of 10,000 bytes goes out
        // as 4,096, 4,096 and 1,808, and the next call ends the reply. An empty body ends at the
        // first call.
        if (offset >= body->size()) {
            sink.done();
            return true;
        }
        const size_t n = std::min<size_t>(4096, body->size() - offset);
        sink.write(body->data() + offset, n);
        return true;
    });
}

// Status, type and text all come from the request's parameters, so a test can stage any reply
// without a route of its own. A missing body parameter gives an empty text.
void serveReply(const httplib::Request &req, httplib::Response &res)
{
    res.status = intParam(req, "status", 200);
    const std::string type = req.has_param("type") ? req.get_param_value("type") : "application/json";
    res.set_content(req.get_param_value("body"), type);
}

// Initialising this object hands over the callback that adds the routes; nothing else here calls
// it. The sealed pattern admits lower-case letters, digits and hyphens, so a new variant's name
// has to keep to these.
const RouteRegistrar apiTestRoutes("api_test", [](TestService &, httplib::Server &server) {
    server.Get("/api/test/reply", serveReply);
    server.Post("/api/test/reply", serveReply);
    server.Post("/api/test/echo", [](const httplib::Request &req, httplib::Response &res) {
        // Names the keys it got, in the order they came (their values may be secrets the
        // client must not log).
        const auto body = nlohmann::ordered_json::parse(req.body, nullptr, false);
        // Starts as an array so that a body without keys, or one that is not a JSON object, is
        // answered with [] rather than null. The status is 201 in those cases too.
        json keys = json::array();
        if (body.is_object())
            for (const auto &item : body.items())
                keys.push_back(item.key());
        json reply = {{"message", "তথ্য সংরক্ষণ করা হয়েছে"}, {"receivedKeys", keys}};
        TestService::replyJson(res, reply.dump(), 201);
    });
    server.Get("/api/test/redirect", [](const httplib::Request &req, httplib::Response &res) {
        res.set_redirect(req.get_param_value("to"), 302);
    });
    server.Get(R"(/api/test/sealed/([a-z0-9-]+))", serveSealed);
    server.Post(R"(/api/test/sealed/([a-z0-9-]+))", serveSealed);
});

} // namespace
