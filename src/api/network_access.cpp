#include "api/network_access.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QThread>

namespace ApiNetwork {

QNetworkAccessManager &manager()
{
    static QPointer<QNetworkAccessManager> nam;
    if (!nam) {
        Q_ASSERT(QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread());
        nam = new QNetworkAccessManager(QCoreApplication::instance());
    }
    return *nam;
}

std::optional<QUrl> parseAddress(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    return url;
}

QNetworkRequest request(const QUrl &url, const HeaderMap &headers, bool carriesToken)
{
    QNetworkRequest req(url);
    for (const auto &[name, value] : headers) {
        // A line break in a stored value must not start a header of its own.
        QByteArray v = value.toUtf8();
        v.replace('\r', QByteArray()).replace('\n', QByteArray());
        req.setRawHeader(name.toLatin1(), v);
    }
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     carriesToken ? QNetworkRequest::SameOriginRedirectPolicy
                                  : QNetworkRequest::NoLessSafeRedirectPolicy);
    return req;
}

int status(const QNetworkReply *reply)
{
    const QVariant v = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return v.isValid() ? v.toInt() : 0;
}

bool isTransportFailure(const QNetworkReply *reply)
{
    const QNetworkReply::NetworkError e = reply->error();
    if (e == QNetworkReply::NoError)
        return false;
    // 1..199: connection, TLS, cancellation, redirect and proxy failures, even when a status
    // had arrived before the transfer broke off.
    if (e < QNetworkReply::ContentAccessDenied)
        return true;
    // Content, protocol (400 arrives as ProtocolInvalidOperationError) and server errors are
    // responses when they carry a status; without one no response came.
    return status(reply) == 0;
}

bool isSocketFailure(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return true;
    default:
        return false;
    }
}

} // namespace ApiNetwork
