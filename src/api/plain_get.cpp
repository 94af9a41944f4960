/*
 * Performs a GET without added headers and hands back either the raw status and body or an error
 * text. The address check, the time limit and the finished handler share one call record, which
 * outlives the function through the lambdas that hold it.
 */
#include "api/plain_get.h"

#include "api/api_config.h"
#include "api/network_access.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace {

struct Call {
    QPointer<QObject> receiver;
    bool hadReceiver = false;
    std::function<void(PlainResult)> done;
    bool timedOut = false;
    bool delivered = false;

    void deliver(PlainResult result)
    {
        if (delivered)
            return;
        // Set before the callback runs, so a nested or later delivery returns at once.
        delivered = true;
        if ((hadReceiver && receiver.isNull()) || !done)
            return;
        try {
            done(std::move(result));
        } catch (const std::exception &e) {
            qWarning("PlainGet: a reply handler threw: %s", e.what());
        } catch (...) {
            qWarning("PlainGet: a reply handler threw");
        }
    }
};

PlainResult failure(QString error)
{
    PlainResult r;
    r.error = std::move(error);
    return r;
}

} // namespace

void PlainGet::get(const QString &address, QObject *receiver, std::function<void(PlainResult)> done)
{
    auto call = std::make_shared<Call>();
    call->receiver = receiver;
    call->hadReceiver = receiver != nullptr;
    call->done = std::move(done);

    const std::optional<QUrl> url = ApiNetwork::parseAddress(address);
    if (!url) {
        // Answers from the event loop, keeping the callback out of the caller's own stack.
        QTimer::singleShot(0, QCoreApplication::instance(),
                           [call, address] { call->deliver(failure(QStringLiteral("Invalid address: ") + address)); });
        return;
    }
    QNetworkRequest request = ApiNetwork::request(*url, {}, false);
    request.setMaximumRedirectsAllowed(maxRedirects);
    QNetworkReply *reply = ApiNetwork::manager().get(request);

    // Owned by the reply, so the timer cannot fire after the reply is gone.
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, [call, reply] {
        // Must precede the abort: that raises finished, whose handler reads this flag to report a
        // timeout instead of a cancellation.
        call->timedOut = true;
        reply->abort();
    });
    timer->start(ApiConfig::requestTimeout());

    QObject::connect(reply, &QNetworkReply::finished, reply, [call, reply, timer] {
        timer->stop();
        reply->deleteLater();
        if (call->timedOut) {
            call->deliver(failure(QStringLiteral("Request timeout - server took too long to respond")));
            return;
        }
        // A 404 also sets an error, but it carries a status and is no transport failure, so it
        // goes on as a reply with its body. A connection lost midway counts as a failure even if a
        // status 200 had arrived.
        if (reply->error() != QNetworkReply::NoError && ApiNetwork::isTransportFailure(reply)) {
            call->deliver(failure(reply->errorString()));
            return;
        }
        PlainResult result;
        result.reply = PlainReply{ApiNetwork::status(reply), reply->readAll()};
        call->deliver(std::move(result));
    });
}
