/*
 * Runs an HTTP server on its own thread that records requests and can spoil its replies on demand.
 * A request first meets the pre-routing handler, which logs it, picks the failure rule for its
 * path and may answer at once; otherwise an installed route answers, and the post-routing handler
 * completes the log entry and drops, slows, holds or cuts the reply. Thread-local variables carry
 * the chosen rule between these stages. One mutex guards the log, rules and one-time replies,
 * another the gate that holds requests. Routes must be registered before a TestService is
 * constructed.
 */
#include "test_service.h"

#include "seal.h"

#include <QByteArray>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace {

// The list is created on first use, so a RouteRegistrar that is a static object in another source
// can add to it whatever order the statics are initialised in.
std::vector<std::pair<std::string, RouteInstaller>> &installers()
{
    static std::vector<std::pair<std::string, RouteInstaller>> list;
    return list;
}

// The record of the request this worker thread is serving: the body is read only
// after routing starts, so it is filled in once the handler has run.
thread_local std::size_t tlRecordIndex = 0;
// The value of requestsGeneration_ when the request was logged. clearRequests() raises that
// counter, which keeps a late body from being written into a newer record that took over the same
// index.
thread_local unsigned tlRecordGeneration = ~0u;
// The request this worker thread serves loses its connection instead of its reply.
thread_local bool tlDropAfterRouting = false;
// The failure that request met when it arrived: its headers and its body follow that one,
// even when a test switches the path to another meanwhile.
thread_local TestService::Failure tlFailure = TestService::Failure::None;
// The delay in milliseconds, copied together with tlFailure so that both come from the same rule.
thread_local int tlDelayMs = 0;

} // namespace

// Only stores the installer; it runs in the constructor of each TestService made afterwards.
RouteRegistrar::RouteRegistrar(const char *name, RouteInstaller installer)
{
    installers().emplace_back(name, std::move(installer));
}

TestService::TestService() : TestService(Options{}) {}

TestService::TestService(Options options) : options_(options)
{
    // Clients keep idle connections open; a short keep-alive lets stop() return quickly.
    server_.set_keep_alive_timeout(1);
    // Small replies go out at once: without it a header and a body written apart wait for
    // the client's delayed ACK (about 40 ms a request on loopback).
    server_.set_tcp_nodelay(true);
    server_.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
        // Worker threads serve one request after another, so a flag left by an earlier one has to
        // be cleared.
        tlDropAfterRouting = false;
        {
            // Logging, choosing the rule and using it up happen under one lock, so two
            // simultaneous requests cannot both take a one-time reply or a one-request failure.
            std::lock_guard lock(mutex_);
            Request r;
            r.method = req.method;
            r.path = req.path;
            r.target = req.target;
            r.body = req.body;
            for (const auto &h : req.headers)
                r.headers.emplace(h.first, h.second);
            // Rebuilt from the parsed parameters, so the values stand here decoded; two parameters
            // a and b become "a=1&b=2".
            std::string q;
            for (const auto &p : req.params)
                q += (q.empty() ? "" : "&") + p.first + "=" + p.second;
            r.query = q;
            requests_.push_back(std::move(r));
            tlRecordIndex = requests_.size() - 1;
            tlRecordGeneration = requestsGeneration_;
            const auto [rule, prefix] = ruleFor(req.path);
            tlFailure = rule.failure;
            tlDelayMs = rule.delayMs;
            // A one-time reply matches the exact path and goes before the failure rule. Returning
            // here leaves a one-request failure unspent for the next request, while a body failure
            // still reshapes this reply after routing.
            if (auto once = onceReplies_.find(req.path); once != onceReplies_.end()) {
                res.status = 200;
                res.set_content(std::move(once->second), "application/octet-stream");
                onceReplies_.erase(once);
                return httplib::Server::HandlerResponse::Handled;
            }
            // Erased under the prefix it was stored with, which may be shorter than the request's
            // path. The rule lives on in the thread-local copies.
            if (rule.failure == Failure::EmptyList || rule.failure == Failure::EmptyObject
                || rule.failure == Failure::DropConnection)
                failures_.erase(prefix); // one request only
        }
        // Called after the lock is released, because it may sleep or wait at the gate, and other
        // requests and the test's own calls need mutex_ meanwhile.
        return applyFailure(req, res) ? httplib::Server::HandlerResponse::Handled
                                      : httplib::Server::HandlerResponse::Unhandled;
    });
    server_.set_post_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
        {
            std::lock_guard lock(mutex_);
            // The record is touched only if the log was not cleared since and no body was stored
            // on arrival.
            if (tlRecordGeneration == requestsGeneration_ && tlRecordIndex < requests_.size()
                && requests_[tlRecordIndex].body.empty())
                requests_[tlRecordIndex].body = req.body;
        }
        if (tlDropAfterRouting) {
            tlDropAfterRouting = false;
            dropConnection(req);
            return;
        }
        reshapeBody(req, res);
    });
    // Routes are added in registration order, and cpp-httplib takes the first one that matches.
    for (auto &[name, install] : installers())
        install(*this, server_);
}

// The thread has to be joined before its member is destroyed, since destroying a joinable
// std::thread ends the process.
TestService::~TestService()
{
    stop();
}

// Binds in the calling thread, so that a port in use is thrown to the caller and the chosen port
// is known on return; port 0 takes any free one. Needs a stop() before it is called again, because
// a running thread_ cannot be assigned over.
int TestService::start(const std::string &host, int port)
{
    if (port == 0)
        port_ = server_.bind_to_any_port(host.c_str());
    else
        port_ = server_.bind_to_port(host.c_str(), port) ? port : -1;
    if (port_ <= 0)
        throw std::runtime_error("local service cannot listen on " + host + ":" + std::to_string(port));
    {
        // stop() leaves the gate open, so a new start closes it again and forgets unused passes.
        std::lock_guard lock(gateMutex_);
        gateOpen_ = false;
        gatePasses_ = 0;
    }
    // A dropped connection (Failure::DropConnection) makes the reply's write fail; that
    // must end the write, not the process.
    std::signal(SIGPIPE, SIG_IGN);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Waiting for the server to run lets a stop() that follows at once find something to stop;
    // otherwise its join could wait forever.
    while (!server_.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return port_;
}

// Does nothing when no thread was started or it is already joined, so the destructor may call it
// after an explicit stop().
void TestService::stop()
{
    if (thread_.joinable()) {
        // The server's stop waits for its workers, a held one too.
        {
            // The gate is opened before the server is stopped: a worker still waiting there would
            // keep server_.stop() from finishing.
            std::lock_guard lock(gateMutex_);
            gateOpen_ = true;
        }
        gateChanged_.notify_all();
        server_.stop();
        thread_.join();
    }
}

// Names the loopback address whatever host start() was given, and is meaningful only once start()
// has set the port.
std::string TestService::baseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(port_);
}

// Has to stay exactly 32 bytes long, or encrypt() throws on each sealed reply.
std::string TestService::key()
{
    // A key for local testing only; real deployments set their own in the settings file.
    return "Velmora-local-test-key-32bytes!!";
}

// 32 bytes become 44 characters, the last of them a "=".
std::string TestService::keyBase64()
{
    const std::string k = key();
    return QByteArray(k.data(), qsizetype(k.size())).toBase64().toStdString();
}

// Call it after start(), since the addresses contain the bound port. The bulk-data key is the one
// replySealed() uses, so a reader with these settings can open the replies.
std::string TestService::settingsJson() const
{
    const std::string base = baseUrl();
    nlohmann::ordered_json s = {
        {"serviceBaseUrl", base},
        {"versionFileUrl", base + "/files/velmora/version.json"},
        {"appPackageUrl", base + "/files/velmora/Velmora-Setup.exe"},
        {"appPackageAlternativeUrl", base + "/files/velmora/Velmora-Setup-alt.exe"},
        {"signInPageUrl", base + "/web"},
        {"adminSiteUrl", base + "/admin"},
        {"candidateSheetUrl", base + "/sheet/candidates.csv?gid=0&single=true&output=csv"},
        {"candidatePhotoBase", base + "/repo"},
        {"tileServerUrl", base + "/tiles"},
        {"whatsAppHost", "wa.me"},
        {"bulkDataKey", keyBase64()},
        {"identity",
         {{"apiKey", "AIzaLocalTestKey000000000000000000000000"},
          {"appId", "1:000000000000:web:0000000000000000"},
          {"messagingSenderId", "000000000000"},
          {"projectId", "velmora-local"},
          {"authDomain", "velmora-local.example"},
          {"storageBucket", "velmora-local.example"},
          {"measurementId", "G-LOCAL00000"}}},
    };
    return s.dump(2);
}

// The body is sent exactly as given, without sealing. A second call for the same path before the
// first reply is used replaces it.
void TestService::replyOnce(const std::string &path, std::string body)
{
    std::lock_guard lock(mutex_);
    onceReplies_[path] = std::move(body);
}

// None removes only the rule stored under exactly this prefix: lifting "/" leaves a rule for
// "/api" in force. The delay is used by SlowHeaders and SlowBody.
void TestService::setFailure(const std::string &pathPrefix, Failure failure, int delayMs)
{
    std::lock_guard lock(mutex_);
    if (failure == Failure::None)
        failures_.erase(pathPrefix);
    else
        failures_[pathPrefix] = {failure, delayMs};
}

void TestService::clearFailures()
{
    std::lock_guard lock(mutex_);
    failures_.clear();
}

// Passes add up and are kept until used, so they may be given before the requests arrive. All
// waiters are woken because count may free several.
void TestService::passGate(int count)
{
    {
        std::lock_guard lock(gateMutex_);
        gatePasses_ += count;
    }
    gateChanged_.notify_all();
}

// Lets a test wait until a request is really being held before it acts or calls passGate().
int TestService::waitingAtGate()
{
    std::lock_guard lock(gateMutex_);
    return gateWaiting_;
}

// Holds the calling worker until a pass is available or stop() opens the gate. With three waiting,
// passGate(2) frees two and the third stays.
void TestService::waitAtGate()
{
    std::unique_lock lock(gateMutex_);
    ++gateWaiting_;
    // The condition is checked under the lock before and after each wake-up, so an early pass is
    // not missed and one pass cannot serve two waiters.
    gateChanged_.wait(lock, [this] { return gateOpen_ || gatePasses_ > 0; });
    --gateWaiting_;
    // An open gate lets everyone through without a pass; counting down then could make the number
    // negative.
    if (!gateOpen_)
        --gatePasses_;
}

// Returns a copy, so the caller can go through it while workers add more. The body of a request
// still being served may be empty.
std::vector<TestService::Request> TestService::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<TestService::Request> TestService::requestsTo(const std::string &path) const
{
    std::lock_guard lock(mutex_);
    std::vector<Request> out;
    for (const auto &r : requests_)
        if (r.path == path)
            out.push_back(r);
    return out;
}

void TestService::clearRequests()
{
    std::lock_guard lock(mutex_);
    requests_.clear();
    ++requestsGeneration_;
}

// Each call seals with a new random nonce, so equal JSON gives different bytes; compare replies
// after opening them.
void TestService::replySealed(httplib::Response &res, const std::string &json)
{
    res.status = 200;
    res.set_content(seal::sealJson(json, key()), "application/octet-stream");
}

void TestService::replyJson(httplib::Response &res, const std::string &json, int status)
{
    res.status = status;
    res.set_content(json, "application/json");
}

// The longest matching prefix wins: for "/api/x", a rule for "/api/" (5 characters) beats one for
// "/" (1). Matching is by characters, so "/api" also covers "/apix". The caller must hold mutex_,
// and gets the prefix back to be able to erase the rule.
std::pair<TestService::FailureRule, std::string> TestService::ruleFor(const std::string &path) const
{
    FailureRule rule{Failure::None, 0};
    std::string matched;
    size_t best = 0;
    for (const auto &[prefix, r] : failures_) {
        // With >= an empty prefix can match too, as its length equals the starting value of best.
        if (path.rfind(prefix, 0) == 0 && prefix.size() >= best) {
            best = prefix.size();
            rule = r;
            matched = prefix;
        }
    }
    return {rule, matched};
}

// True means the reply is complete and routing is skipped; false lets the real route run. It reads
// the thread-local copies, since the rule itself may already be erased or changed.
bool TestService::applyFailure(const httplib::Request &, httplib::Response &res)
{
    const FailureRule rule{tlFailure, tlDelayMs};
    switch (rule.failure) {
    case Failure::None:
        return false;
    case Failure::NotFound:
        replyJson(res, R"({"message":"Not Found"})", 404);
        return true;
    case Failure::ServerError:
        res.status = 500;
        res.set_content("<html><body><h1>500 Internal Server Error</h1></body></html>", "text/html");
        return true;
    case Failure::BadGateway:
        res.status = 502;
        res.set_content("<html><body><h1>502 Bad Gateway</h1></body></html>", "text/html");
        return true;
    case Failure::Unavailable:
        res.status = 503;
        res.set_content("<html><body>Service Unavailable</body></html>", "text/html");
        return true;
    case Failure::SlowHeaders:
        // Sleeping before routing delays the whole reply, its status line and headers included.
        std::this_thread::sleep_for(std::chrono::milliseconds(rule.delayMs));
        return false;
    case Failure::HeldHeaders:
        waitAtGate();
        return false;
    case Failure::BadRequest:
        replyJson(res, R"({"status":400,"error":"Bad Request","message":"অনুরোধটি গ্রহণ করা যায়নি"})", 400);
        return true;
    case Failure::Malformed:
        res.status = 200;
        res.set_content("{\"this is\": not json", "application/json");
        return true;
    case Failure::HtmlPage:
        res.status = 200;
        res.set_content("<!DOCTYPE html>\n<html><head><title>Sign in</title></head><body><p>Please sign in.</p></body></html>\n",
                        "text/html");
        return true;
    case Failure::NullBody:
        replyJson(res, "null");
        return true;
    case Failure::InvalidUtf8:
        res.status = 200;
        // The bytes FF and FE never occur in UTF-8, and C3 opens a two-byte character that the
        // closing quote cuts short.
        res.set_content(std::string("{\"message\":\"\xff\xfe\xc3\"}"), "application/json; charset=utf-8");
        return true;
    case Failure::EmptyBody:
        res.status = 200;
        res.set_content("", "application/json");
        return true;
    case Failure::BadUtf8:
        res.status = 200;
        // C3 has to be followed by a byte from 80 to BF; 28 is a plain "(".
        res.set_content(std::string("{\"message\": \"\xC3\x28\"}"), "application/json");
        return true;
    case Failure::WrongShape:
        replyJson(res, R"({"unexpected": true})");
        return true;
    case Failure::DeeplyNested:
        replyJson(res, deeplyNestedJson());
        return true;
    case Failure::DeeplyNestedSealed:
        replySealed(res, deeplyNestedJson());
        return true;
    case Failure::EmptyList:
        replySealed(res, "[]");
        return true;
    case Failure::EmptyObject:
        replySealed(res, "{}");
        return true;
    case Failure::DropConnection:
        // The request is read and served as usual; its reply never leaves (post-routing).
        tlDropAfterRouting = true;
        return false;
    case Failure::SlowBody:
    case Failure::HeldBody:
    case Failure::TruncatedBody:
        // The real handler makes the body; the post-routing step streams it slowly or cuts it.
        return false;
    }
    return false;
}

// Valid JSON of 200000 bytes; a parser that calls itself for each level would need 100000 nested
// calls.
std::string TestService::deeplyNestedJson()
{
    constexpr std::size_t depth = 100000;
    return std::string(depth, '[') + std::string(depth, ']');
}

void TestService::reshapeBody(const httplib::Request &, httplib::Response &res)
{
    const FailureRule rule{tlFailure, tlDelayMs};
    if (rule.failure != Failure::SlowBody && rule.failure != Failure::HeldBody && rule.failure != Failure::TruncatedBody)
        return;
    // The provider runs after this function has returned, and is held in a copyable std::function,
    // so the body is shared by the lambda's copies instead of belonging to this frame.
    auto body = std::make_shared<std::string>(std::move(res.body));
    res.body.clear();
    const bool truncate = rule.failure == Failure::TruncatedBody;
    const bool held = rule.failure == Failure::HeldBody;
    const int delay = rule.delayMs;
    std::string type = res.get_header_value("Content-Type");
    if (type.empty())
        type = "application/octet-stream";
    // The full size is announced while the body goes out in two parts: of 101 bytes, 50 leave at
    // offset 0 and the other 51 on the next call, at offset 50.
    res.set_content_provider(body->size(), type,
                             [this, body, truncate, held, delay](size_t offset, size_t, httplib::DataSink &sink) {
                                 const size_t half = body->size() / 2;
                                 if (offset == 0) {
                                     sink.write(body->data(), half);
                                     return true;
                                 }
                                 // Returning false ends the reply with half the announced length
                                 // delivered, which the client can recognise as cut off.
                                 if (truncate)
                                     return false;
                                 if (held)
                                     waitAtGate();
                                 else
                                     std::this_thread::sleep_for(std::chrono::milliseconds(delay));
                                 sink.write(body->data() + offset, body->size() - offset);
                                 return true;
                             });
}

// The server's end of the connection that carried `req` is shut down after the request
// was read and served, before any byte of the reply is written: the client cannot tell
// whether its request took effect. cpp-httplib
// does not hand the socket to handlers, so it is found among the process's descriptors
// by its two ports.
void TestService::dropConnection(const httplib::Request &req)
{
    // Ports are stored in network byte order, hence ntohs. Other socket families give -1, which
    // equals no bound port.
    const auto portOf = [](const sockaddr_storage &a) -> int {
        if (a.ss_family == AF_INET)
            return ntohs(reinterpret_cast<const sockaddr_in &>(a).sin_port);
        if (a.ss_family == AF_INET6)
            return ntohs(reinterpret_cast<const sockaddr_in6 &>(a).sin6_port);
        return -1;
    };
    std::error_code ec;
    // With the error code, a directory that cannot be opened gives an empty loop instead of an
    // exception, and the connection then stays up.
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        const int fd = std::atoi(entry.path().filename().c_str());
        sockaddr_storage local{}, peer{};
        socklen_t localLength = sizeof local, peerLength = sizeof peer;
        // Plain files fail the first call, and the listening socket, having no peer, fails the
        // second.
        if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &localLength) != 0
            || getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerLength) != 0)
            continue;
        // The local port is common to this server's connections; the peer port singles out the
        // client. A client socket in the same process has the two the other way round and is left
        // alone. The descriptor is shut down and not closed, because cpp-httplib still owns it and
        // closes it itself.
        if (portOf(local) == port_ && portOf(peer) == req.remote_port) {
            ::shutdown(fd, SHUT_RDWR);
            return;
        }
    }
}
