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

// Connection-level failures (refused, reset, unreachable host, failed name resolution).
bool isSocketFailure(QNetworkReply::NetworkError error);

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
