#pragma once

// The JSON client for the service.
//
// How to call it (the same pattern as the bulk-data download):
//
//   Http::get(this, QStringLiteral("/api/auth/user"), provider,
//             [provider](Http::Reply reply) { ... });
//
// - `context` is the screen that asks. Alerts and snack bars are raised only while
//   it still exists (a QPointer check); pass nullptr to raise none.
// - `receiver` bounds the callback: `done` runs on the UI thread exactly once,
//   after the call returns, unless the receiver has been destroyed by then. Pass the
//   screen itself, or the state object that must record the outcome even when its
//   screen has gone; nullptr means `done` always runs.
// - A screen that may start a second request before the first answers keeps a
//   generation number and ignores replies of a superseded request.
//
// Every request to the service base URL carries "Authorization: Bearer <token>"
// (the stored "accessToken"); a full address on another host never does, and a
// redirect away from the service is not followed. The token is never logged.
#include <QObject>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

struct HttpGetOptions {
    bool isFullUrl = false; // `path` is the whole address (the remote version file)
};

struct HttpPostOptions {
    // The caller goes by the status alone: a 200 or 201 is delivered without reading its
    // body (an enrolment the service accepted stays accepted whatever it sends back).
    bool statusOnly = false;
};

// What a worker reads when a request got no reply at all: the device has no network, or
// the network is up and only the service cannot be reached.
namespace NoReplyText {
inline const QString noInternetTitle = QStringLiteral("No Internet");
inline const QString noInternet = QStringLiteral("কোনো ইন্টারনেট নেই");
inline const QString serverTitle = QStringLiteral("সার্ভারে সংযোগ হচ্ছে না");
inline const QString server = QStringLiteral("সার্ভারের সাথে এখন যোগাযোগ করা যাচ্ছে না। একটু পরে আবার চেষ্টা করুন।");
} // namespace NoReplyText

class Http
{
public:
    // The decoded JSON of the reply; nothing when no usable reply came.
    using Reply = std::optional<nlohmann::json>;
    using Callback = std::function<void(Reply)>;
    // The reply with the HTTP status it came with; status 0 when no response came at all
    // (transport failure, time limit, bad address).
    struct Response {
        int status = 0;
        Reply value;
        // The client has told the user about this outcome itself: a refused request's snack
        // bar, or the message of a transport failure (raised right after `done`). Callers
        // that must always tell of a failure add their own only when this is false.
        bool reported = false;
    };
    using ResponseCallback = std::function<void(Response)>;

    // A reply body as the client reads it (UTF-8 already checked): its JSON value, or
    // nothing for a body that is not JSON, is null, or nests deeper than jsonDepthLimit.
    static Reply readBody(std::string_view body);

    // GET of the service base URL + `path` (or of `path` itself with isFullUrl), with
    // "Content-Type: application/json".
    //
    // What `done` receives and what the user sees:
    //   status 200/201 with a JSON body       -> the value; nothing shown
    //   another status with a JSON body       -> the value (callers read "status", "error", ...);
    //       an object's "message" / "msg" / "localizedMessage" text, else "Something Went Wrong",
    //       as an error snack bar without title, raised before `done` runs
    //   a body that is not JSON, or null      -> nothing; nothing shown
    //   no complete reply within the limit    -> nothing; snack bar "Exception: কোথাও একটা ভুল হচ্ছে"
    //   device offline                        -> nothing; alert "No Internet" / "কোনো ইন্টারনেট নেই"
    //   connection failure, device online     -> nothing; alert NoReplyText::serverTitle / server
    // Transport messages are raised after `done` has run. An alert identical to one still
    // open is not stacked on it (see AlertMessage::show): one outage, one alert.
    static void get(QObject *context, const QString &path, QObject *receiver, Callback done,
                    HttpGetOptions options = {});

    // The same GET, for callers that must tell a refusal or a transport failure from a
    // reply they cannot use; messages are raised exactly as for get.
    static void getWithStatus(QObject *context, const QString &path, QObject *receiver, ResponseCallback done,
                              HttpGetOptions options = {});

    // POST of `body` as UTF-8 JSON text to the service base URL + `path`; replies as for get.
    // The keys go out in the order the caller built them. A body holding text that is not
    // valid UTF-8 is a programming error and throws here.
    //
    // A POST is sent exactly once: when the service drops the connection before its reply,
    // the call fails as a transport failure instead of being sent again behind the
    // caller's back (the service may have acted on the first one).
    static void post(QObject *context, const QString &path, const nlohmann::ordered_json &body, QObject *receiver,
                     Callback done);
    // The same POST, for callers whose outcome depends on the status as well (a save
    // counts only with 200 or 201); messages are raised exactly as for post.
    static void postWithStatus(QObject *context, const QString &path, const nlohmann::ordered_json &body,
                               QObject *receiver, ResponseCallback done, HttpPostOptions options = {});
};
