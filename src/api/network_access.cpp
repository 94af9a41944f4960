#include "api/network_access.h"

#include "api/service_watch.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>

#include <algorithm>
#include <cstring>

namespace {

// A request body that is read once, front to back, and cannot be rewound.
class OneShotBody : public QIODevice
{
public:
    explicit OneShotBody(QByteArray bytes) : m_bytes(std::move(bytes)) { open(QIODevice::ReadOnly); }

    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    bool atEnd() const override { return m_position >= m_bytes.size() && QIODevice::atEnd(); }
    qint64 bytesAvailable() const override { return m_bytes.size() - m_position + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = std::min(maxSize, qint64(m_bytes.size()) - m_position);
        if (n <= 0)
            return m_position >= m_bytes.size() ? -1 : 0;
        std::memcpy(data, m_bytes.constData() + m_position, size_t(n));
        m_position += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_position = 0;
};

} // namespace

namespace ApiNetwork {

QNetworkAccessManager &manager()
{
    static QPointer<QNetworkAccessManager> nam;
    if (!nam) {
        Q_ASSERT(QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread());
        nam = new QNetworkAccessManager(QCoreApplication::instance());
        ServiceWatch::instance().watch(*nam);
        // Requests still running when the app quits are ended while the event loop can
        // still tidy up after them; a reply left open at exit strands Qt's own objects.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, nam, [m = nam.data()] {
            for (QNetworkReply *reply : m->findChildren<QNetworkReply *>())
                if (reply->isRunning())
                    reply->abort();
        });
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

bool isConnectionDropped(QNetworkReply::NetworkError error)
{
    return error == QNetworkReply::RemoteHostClosedError || error == QNetworkReply::ContentReSendError;
}

QNetworkReply *postOnce(QNetworkAccessManager &manager, QNetworkRequest request, const QByteArray &body)
{
    // Without buffering Qt needs the length up front; with it, Qt would keep a copy to resend.
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    auto *device = new OneShotBody(body);
    QNetworkReply *reply = manager.post(request, device);
    device->setParent(reply);
    return reply;
}

bool isSocketFailure(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ContentReSendError:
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
