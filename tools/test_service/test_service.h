#pragma once

// The local stand-in for the remote service. Runs cpp-httplib on its own thread,
// so tests need no event loop for it; deterministic sample data; switches that
// make chosen paths fail.
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class TestService;

using RouteInstaller = std::function<void(TestService &, httplib::Server &)>;

// Each endpoint file registers its routes with a static RouteRegistrar.
struct RouteRegistrar {
    RouteRegistrar(const char *name, RouteInstaller installer);
};

class TestService
{
public:
    struct Options {
        bool updateAvailable = false; // the version file names a newer version
        bool forceUpdate = false;     // ... and makes it compulsory
        unsigned seed = 20261216;     // sample data seed
    };

    enum class Failure {
        None,
        NotFound,      // 404 {"message": "Not Found"}
        ServerError,   // 500 with an HTML body
        Unavailable,   // 503
        BadGateway,    // 502 with an HTML body, as a gateway answers for a service behind it that is down
        SlowHeaders,   // wait `delayMs` before answering
        SlowBody,      // headers at once, then the body after `delayMs`
        // The next two wait at the gate (passGate) instead of for a time: the test decides
        // when the answer goes on, however slowly either side runs.
        HeldHeaders,   // nothing until the gate lets the request pass, then the usual answer
        HeldBody,      // headers and half the body at once, the rest once the gate lets it pass
        TruncatedBody, // announce the full length, send half, close
        Malformed,     // 200 with a body that is not JSON
        DeeplyNested,       // 200 with a JSON list nested 100,000 deep
        DeeplyNestedSealed, // the same list as sealed bulk data
        BadRequest,    // 400 {"message": ...}, as the service refuses a request it will not take
        HtmlPage,      // 200 with an HTML page (a proxy's or sign-in page in place of the reply)
        NullBody,      // 200 with the JSON body null
        EmptyBody,     // 200 with an empty body
        BadUtf8,       // 200 with a JSON body holding bytes that are not UTF-8 (no charset declared)
        InvalidUtf8,   // the same, declared "application/json; charset=utf-8"
        WrongShape,    // 200 with a JSON object that holds none of the keys a reply has
        // The next three answer one request only; the path is served normally afterwards.
        EmptyList,      // 200, a sealed empty list (a centre roll or lookup tree of nothing)
        EmptyObject,    // 200, a sealed empty object (a voter record of nothing)
        DropConnection, // the request is read and served, then the connection closes without a reply byte
    };

    // The body DeeplyNested sends: "[" 100,000 times, then "]" as often.
    static std::string deeplyNestedJson();

    struct Request {
        std::string method;
        std::string path;   // decoded
        std::string target; // as sent: the path still percent-encoded, with the query
        std::string query;
        std::string body;
        std::multimap<std::string, std::string, httplib::detail::ci> headers;
        std::string header(const std::string &name) const
        {
            auto it = headers.find(name);
            return it == headers.end() ? std::string() : it->second;
        }
    };

    TestService();
    explicit TestService(Options options);
    ~TestService();
    TestService(const TestService &) = delete;
    TestService &operator=(const TestService &) = delete;

    // Starts listening (port 0: a free one) and returns the port; throws on failure.
    int start(const std::string &host = "127.0.0.1", int port = 0);
    void stop();

    int port() const { return port_; }
    std::string baseUrl() const;

    // The shared test key of the bulk data (32 raw bytes) and its Base64 form.
    static std::string key();
    static std::string keyBase64();

    // A settings document for the app, every address pointing at this service.
    std::string settingsJson() const;

    // Failure switches, matched by path prefix (longest wins); a request follows the switch
    // it met on arriving, to its last byte. EmptyList, EmptyObject and DropConnection switch
    // themselves off after their request.
    void setFailure(const std::string &pathPrefix, Failure failure, int delayMs = 0);
    void clearFailures();

    // Lets `count` requests held by HeldHeaders or HeldBody go on: each held request takes
    // one pass, given before it arrives or while it waits. stop() opens the gate for good
    // (until the next start), so that a held request never keeps the service from stopping.
    void passGate(int count = 1);
    // How many requests wait at the gate now.
    int waitingAtGate();

    // The next request to exactly `path` is answered 200 with `body` as it is (any bytes:
    // a sealed archive a test made, say); the path is served as before afterwards.
    void replyOnce(const std::string &path, std::string body);

    // What reached the service, in order.
    std::vector<Request> requests() const;
    std::vector<Request> requestsTo(const std::string &path) const;
    void clearRequests();

    Options &options() { return options_; }
    const Options &options() const { return options_; }

    // Sends a sealed JSON document (the bulk-data format).
    static void replySealed(httplib::Response &res, const std::string &json);
    static void replyJson(httplib::Response &res, const std::string &json, int status = 200);

    // Endpoint files can keep mutable state here under the service's lock.
    std::mutex &stateMutex() { return stateMutex_; }

    // The remote version file: `body` is sent as it is (any text, JSON or not) instead of
    // the document built from the options; none goes back to the built one.
    void setVersionFile(std::optional<std::string> body)
    {
        std::lock_guard lock(stateMutex_);
        versionFileBody_ = std::move(body);
    }
    std::optional<std::string> versionFileOverride()
    {
        std::lock_guard lock(stateMutex_);
        return versionFileBody_;
    }

private:
    struct FailureRule {
        Failure failure;
        int delayMs;
    };
    // Under mutex_: the rule of the longest switched prefix of `path`, and that prefix.
    std::pair<FailureRule, std::string> ruleFor(const std::string &path) const;
    bool applyFailure(const httplib::Request &req, httplib::Response &res);
    void dropConnection(const httplib::Request &req);
    void reshapeBody(const httplib::Request &req, httplib::Response &res);
    void waitAtGate();

    Options options_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::mutex stateMutex_;
    std::optional<std::string> versionFileBody_;
    std::map<std::string, FailureRule> failures_;
    std::map<std::string, std::string> onceReplies_;
    std::vector<Request> requests_;
    unsigned requestsGeneration_ = 0; // changes when the record is cleared
    std::mutex gateMutex_;
    std::condition_variable gateChanged_;
    int gatePasses_ = 0;
    int gateWaiting_ = 0;
    bool gateOpen_ = false;
};
