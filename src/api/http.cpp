/*
 * Sends GET and POST requests through Qt's network manager and hands each outcome to a callback as
 * a status, an optional JSON value and a flag saying whether the user was already told. The public
 * entry points build the address, log the request and pass it to `send`, which starts the transfer
 * and a timer. When the reply ends, `finish` sorts it into transport failure, unreadable body or
 * parsed JSON. Those paths meet in `deliver`, which lets the callback run at most once. A shared
 * `Call` carries the state from the start to that point.
 */
#include "api/http.h"

#include "api/api_config.h"
#include "api/api_log.h"
#include "api/network_access.h"
#include "api/utf8_check.h"
#include "platform/connectivity.h"
#include "platform/json_depth.h"
#include "service/alert_message.h"
#include "service/global_function.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QTimer>

#include <memory>

namespace {

const QString kTimeoutText = QStringLiteral("Request timeout - server took too long to respond");

// State of one request, held by a shared pointer that the timer and reply handlers capture, so it
// outlives `send`.
struct Call {
    Call(QObject *context, QObject *receiver, Http::ResponseCallback done, bool statusOnly)
        : requester(context, receiver), done(std::move(done)), statusOnly(statusOnly)
    {
    }
    ApiNetwork::Requester requester;
    Http::ResponseCallback done;
    bool statusOnly = false;
    // Set just before the timer aborts the reply, so that `finish` can tell a timeout from other
    // broken transfers.
    bool timedOut = false;
    // `finished` guards the handling of the reply, `delivered` the callback itself. They differ
    // because an exception can come after the callback has already run.
    bool finished = false;
    bool delivered = false;
};

// Logs the method, the address and the body, leaving out the value under "token".
void beforeCall(const char *method, const QString &address, const nlohmann::ordered_json *body)
{
    if (!ApiLog::enabled())
        return;
    ApiLog::line(QLatin1String(method) + QStringLiteral(" : ") + address);
    if (body) {
        // Works on a copy, so the body that is sent keeps its token. The copy is a plain json
        // object, so the log shows keys sorted, not in sending order.
        nlohmann::json shown = *body;
        if (shown.is_object())
            shown.erase("token");
        ApiLog::line(prettyJson(shown));
    }
}

void gotResult(const nlohmann::json &value, int status)
{
    if (!ApiLog::enabled())
        return;
    ApiLog::line(QStringLiteral("-----------result:%1-----------").arg(status));
    ApiLog::line(prettyJson(value));
}

// The first of `keys` present with a value other than null.
const nlohmann::json *firstOf(const nlohmann::json &object, std::initializer_list<const char *> keys)
{
    // The order of `keys` is the priority: {"message": null, "msg": "Saved"} yields "Saved" for
    // message, msg. The pointer refers into `object` and is valid only as long as that is.
    for (const char *key : keys) {
        auto it = object.find(key);
        if (it != object.end() && !it->is_null())
            return &*it;
    }
    return nullptr;
}

void ifSuccess(const nlohmann::json &value)
{
    if (!ApiLog::enabled())
        return;
    QString text = QStringLiteral("Success");
    if (value.is_object()) {
        // The value may be of another type, such as {"status": 1}, which is logged as 1. The
        // replace handler keeps dump() from throwing on bad UTF-8.
        if (const nlohmann::json *v = firstOf(value, {"message", "msg", "status"}))
            text = v->is_string() ? QString::fromStdString(v->get<std::string>())
                                  : QString::fromStdString(v->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    ApiLog::line(text);
}

// Whether a snack bar was shown.
bool ifFails(QObject *context, const nlohmann::json &value, int status)
{
    ApiLog::line(QStringLiteral("-----------failed:%1-----------").arg(status));
    if (!value.is_object())
        return false;
    const nlohmann::json *chosen = firstOf(value, {"message", "msg", "localizedMessage"});
    if (!chosen) {
        SnackBarMessage::error(context, QStringLiteral("Something Went Wrong"), true);
        return true;
    }
    // The first non-null key decides: if it holds something other than text, later keys are not
    // tried and the caller learns that nothing was shown.
    if (!chosen->is_string())
        return false;
    SnackBarMessage::error(context, QString::fromStdString(chosen->get<std::string>()), true);
    return true;
}

void onException(QObject *context, const QString &error, bool socketFailure)
{
    ApiLog::line(error);
    // Being offline is tested first, because it also makes sockets fail and would otherwise be
    // blamed on the server. A timeout arrives with `socketFailure` false, so while online it gives
    // the general snack bar.
    if (!Connectivity::isOnline())
        AlertMessage::error(context, NoReplyText::noInternet, NoReplyText::noInternetTitle);
    else if (socketFailure)
        // The network is there; only the service does not answer (the splash's own bar
        // already calls the server down when it started that way): no talk of the internet.
        AlertMessage::error(context, NoReplyText::server, NoReplyText::serverTitle);
    else
        SnackBarMessage::error(context, QStringLiteral("কোথাও একটা ভুল হচ্ছে"), false, QStringLiteral("Exception"));
}

void deliver(Call &call, Http::Reply reply, int status = 0, bool reported = false)
{
    if (call.delivered)
        return;
    // Set before the callback runs, so a later call, for instance from the catch blocks in `send`,
    // does nothing. It stays set when the receiver has gone.
    call.delivered = true;
    if (!call.requester.receiverAlive() || !call.done)
        return;
    // Exceptions of the handler stop here; they must not travel on into Qt's event loop.
    try {
        call.done(Http::Response{status, std::move(reply), reported});
    } catch (const std::exception &e) {
        qWarning("Http: a reply handler threw: %s", e.what());
    } catch (...) {
        qWarning("Http: a reply handler threw");
    }
}

// The caller gets nothing at once; the message follows.
void transportFailure(Call &call, const QString &error, bool socketFailure)
{
    // Status 0 marks that no usable reply came. `reported` is true ahead of the message itself, as
    // long as the context still exists to show it.
    deliver(call, std::nullopt, 0, call.requester.contextMounted());
    // Asked again because the callback may have closed the screen.
    if (call.requester.contextMounted())
        onException(call.requester.context(), error, socketFailure);
}

// Only the first charset parameter counts. For `application/json; charset="UTF-8"` the second part
// loses its 8-character prefix, then its quotes, and UTF-8 matches regardless of case.
bool declaresUtf8(const QNetworkReply *reply)
{
    const QString type = QString::fromLatin1(reply->rawHeader("Content-Type"));
    const auto parts = type.split(QLatin1Char(';'));
    // Starts at 1 because part 0 is the media type.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString p = parts[i].trimmed();
        if (!p.startsWith(QLatin1String("charset="), Qt::CaseInsensitive))
            continue;
        QString v = p.mid(8).trimmed();
        if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
            v = v.mid(1, v.size() - 2);
        return v.compare(QLatin1String("utf-8"), Qt::CaseInsensitive) == 0
            || v.compare(QLatin1String("utf8"), Qt::CaseInsensitive) == 0;
    }
    return false;
}

void finish(Call &call, QNetworkReply *reply)
{
    // Once the status line said yes, the service has acted; what follows it (a body cut
    // short, bytes that are not text) changes nothing for a caller that goes by the status.
    if (call.statusOnly) {
        const int status = ApiNetwork::status(reply);
        if (status == 200 || status == 201) {
            ApiLog::line(QStringLiteral("-----------result:%1----------- (body not read)").arg(status));
            deliver(call, std::nullopt, status);
            return;
        }
    }
    // Qt also sets an error for HTTP statuses such as 404. Those still have a body worth reading,
    // so only transport failures end here.
    if (reply->error() != QNetworkReply::NoError && ApiNetwork::isTransportFailure(reply)) {
        if (call.timedOut)
            transportFailure(call, kTimeoutText, false);
        else
            transportFailure(call, reply->errorString(), ApiNetwork::isSocketFailure(reply->error()));
        return;
    }
    const int status = ApiNetwork::status(reply);
    const QByteArray bytes = reply->readAll();
    const std::string_view body(bytes.constData(), size_t(bytes.size()));
    // Bad bytes in a reply that claims UTF-8 are handled as a failed transfer, with status 0 and a
    // message. Without that claim the caller gets the real status, no value and no message.
    if (const auto bad = firstInvalidUtf8(body)) {
        if (declaresUtf8(reply))
            transportFailure(call, QStringLiteral("FormatException: invalid UTF-8 at byte %1 of the reply").arg(*bad), false);
        else
            deliver(call, std::nullopt, status);
        return;
    }
    Http::Reply parsed = Http::readBody(body);
    if (!parsed) {
        deliver(call, std::nullopt, status);
        return;
    }
    // The value is logged and searched for a message first, and moved to the caller only as the
    // last step.
    nlohmann::json value = std::move(*parsed);
    gotResult(value, status);
    bool reported = false;
    if (status == 200 || status == 201) {
        if (call.requester.contextMounted())
            ifSuccess(value);
    } else if (call.requester.contextMounted()) {
        reported = ifFails(call.requester.context(), value, status);
    }
    deliver(call, std::move(value), status, reported);
}

// A POST when `body` is given, else a GET.
void send(QObject *context, const QString &address, const QByteArray *body, QObject *receiver,
          Http::ResponseCallback done, bool statusOnly = false)
{
    auto call = std::make_shared<Call>(context, receiver, std::move(done), statusOnly);
    const std::optional<QUrl> url = ApiNetwork::parseAddress(address);
    // An unusable address never reaches the network.
    if (!url) {
        // Answer after the call has returned, as every other outcome does.
        QTimer::singleShot(0, QCoreApplication::instance(), [call, address] {
            transportFailure(*call, QStringLiteral("Invalid address: ") + address, false);
        });
        return;
    }
    // A full address given by the caller may lead to another host, so the access token is left out
    // unless the address belongs to the service.
    const bool toService = ApiConfig::isServiceAddress(*url);
    const QNetworkRequest request =
        ApiNetwork::request(*url, ApiConfig::header({.ignoreAccessToken = !toService}), toService);
    QNetworkAccessManager &nam = ApiNetwork::manager();
    QNetworkReply *reply = body ? ApiNetwork::postOnce(nam, request, *body) : nam.get(request);

    // The limit covers the whole request, body included.
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, [call, reply] {
        // Must come before abort(), which makes the reply emit finished, and `finish` reads the
        // flag there.
        call->timedOut = true;
        reply->abort();
    });
    timer->start(ApiConfig::requestTimeout());

    QObject::connect(reply, &QNetworkReply::finished, reply, [call, reply, timer] {
        if (call->finished)
            return;
        call->finished = true;
        timer->stop();
        // Deletion is deferred because this handler runs from the reply's own signal. The timer is
        // the reply's child and goes with it.
        reply->deleteLater();
        try {
            finish(*call, reply);
        } catch (const std::exception &e) {
            qWarning("Http: %s", e.what());
            // Has an effect only if the exception came before delivery; the caller then gets no
            // value and status 0.
            deliver(*call, std::nullopt);
        } catch (...) {
            deliver(*call, std::nullopt);
        }
    });
}

} // namespace

namespace {

// Adapts a callback that wants the value alone; status and `reported` are dropped. An empty
// callback stays empty, since a wrapper around it would pass the check in `deliver` and then throw
// when called.
Http::ResponseCallback valueOnly(Http::Callback done)
{
    if (!done)
        return {};
    return [done = std::move(done)](Http::Response response) { done(std::move(response.value)); };
}

} // namespace

// Gives no value for text that nests too deep, is not JSON, or is the literal null, so callers
// cannot tell these apart.
Http::Reply Http::readBody(std::string_view body)
{
    // Too deep to copy safely: treated like any other body that is not JSON.
    if (const auto deep = jsonTooDeepAt(body)) {
        ApiLog::line(QStringLiteral("The reply nests deeper than %1 levels (at byte %2); it is not read")
                         .arg(jsonDepthLimit)
                         .arg(qulonglong(*deep)));
        return std::nullopt;
    }
    // With exceptions switched off, a syntax error comes back as a discarded value.
    nlohmann::json value = nlohmann::json::parse(body, nullptr, false);
    if (value.is_discarded() || value.is_null())
        return std::nullopt;
    return value;
}

void Http::get(QObject *context, const QString &path, QObject *receiver, Callback done, HttpGetOptions options)
{
    getWithStatus(context, path, receiver, valueOnly(std::move(done)), options);
}

void Http::getWithStatus(QObject *context, const QString &path, QObject *receiver, ResponseCallback done,
                         HttpGetOptions options)
{
    // With `isFullUrl` the path is used as the whole address; otherwise it is appended to the base
    // URL as it stands, with no separator added.
    const QString address = options.isFullUrl ? path : ApiConfig::apiBaseUrl() + path;
    beforeCall("GET", address, nullptr);
    send(context, address, nullptr, receiver, std::move(done));
}

void Http::post(QObject *context, const QString &path, const nlohmann::ordered_json &body, QObject *receiver,
                Callback done)
{
    postWithStatus(context, path, body, receiver, valueOnly(std::move(done)));
}

void Http::postWithStatus(QObject *context, const QString &path, const nlohmann::ordered_json &body,
                          QObject *receiver, ResponseCallback done, HttpPostOptions options)
{
    const QString address = ApiConfig::apiBaseUrl() + path;
    // dump() throws on text that is not UTF-8: that reaches the caller here.
    const std::string text = body.dump();
    // Logging and sending come after dump(), so a body that cannot be written as JSON throws
    // before anything has gone out.
    beforeCall("POST", address, &body);
    const QByteArray bytes = QByteArray::fromStdString(text);
    send(context, address, &bytes, receiver, std::move(done), options.statusOnly);
}
