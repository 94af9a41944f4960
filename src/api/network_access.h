#pragma once

// Shared plumbing of Http and the bulk-data download (not for screens).
#include "api/api_config.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <optional>

class QNetworkAccessManager;

namespace ApiNetwork {

// One manager for the UI thread, created at first use as a child of the application.
QNetworkAccessManager &manager();

// An http(s) address with a host, parsed strictly; nothing when it does not parse.
std::optional<QUrl> parseAddress(const QString &address);

// A request carrying `headers`. A request that carries the access token follows
// redirects only within the same origin, so the token never travels to another host.
QNetworkRequest request(const QUrl &url, const HeaderMap &headers, bool carriesToken);

// The HTTP status of the reply; 0 before the headers arrived or when none came.
int status(const QNetworkReply *reply);

// The reply ended without a usable HTTP response: connection failures, a cancelled
// or refused transfer, TLS and protocol failures. Replies with a 4xx/5xx status are
// responses, not transport failures.
bool isTransportFailure(const QNetworkReply *reply);

// Connection-level failures (refused, reset, unreachable host, failed name resolution, a
// dropped connection that a POST may not be sent again over).
bool isSocketFailure(QNetworkReply::NetworkError error);

// The service closed or reset the connection before its reply was complete (for a POST,
// also: the connection closed before the reply began and the request may not be resent).
bool isConnectionDropped(QNetworkReply::NetworkError error);

// POSTs `body` exactly once. Qt sends a request again by itself when the server closes a
// kept-alive connection before the first reply byte; the service may well have acted on
// the first one (a save, an enrolment), so the body goes out through a device that can
// be read once and never rewound: the attempt to resend fails, and the caller hears of
// the drop as the failure it is.
QNetworkReply *postOnce(QNetworkAccessManager &manager, QNetworkRequest request, const QByteArray &body);

// Who asked for a request. Messages go to `context` (the screen) only while it
// exists; results go to the receiver only while it exists, or always when the
// caller gave none.
class Requester
{
public:
    Requester(QObject *context, QObject *receiver)
        : context_(context), receiver_(receiver), hadReceiver_(receiver != nullptr)
    {
    }
    QObject *context() const { return context_.data(); }
    bool contextMounted() const { return !context_.isNull(); }
    bool receiverAlive() const { return !hadReceiver_ || !receiver_.isNull(); }

private:
    QPointer<QObject> context_;
    QPointer<QObject> receiver_;
    bool hadReceiver_;
};

} // namespace ApiNetwork
