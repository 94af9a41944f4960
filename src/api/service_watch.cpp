#include "api/service_watch.h"

#include "api/api_config.h"
#include "api/network_access.h"
#include "service/print.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>
#include <vector>

ServiceWatch &ServiceWatch::instance()
{
    static QPointer<ServiceWatch> watch;
    if (!watch) {
        watch = new ServiceWatch;
        watch->setParent(QCoreApplication::instance());
    }
    return *watch;
}

ServiceWatch::ServiceWatch() = default;

void ServiceWatch::watch(QNetworkAccessManager &manager)
{
    connect(&manager, &QNetworkAccessManager::finished, this, &ServiceWatch::onFinished);
}

bool ServiceWatch::isNoAnswer(int httpStatus)
{
    // A proxy or load balancer answers these for a service behind it that is down, starting
    // or too slow: the service itself said nothing.
    return httpStatus <= 0 || httpStatus == 502 || httpStatus == 503 || httpStatus == 504;
}

void ServiceWatch::onFinished(QNetworkReply *reply)
{
    if (!reply || !ApiConfig::isServiceAddress(reply->url()))
        return;
    const int status = ApiNetwork::status(reply);
    if (status > 0 && !isNoAnswer(status)) {
        answered();
        return;
    }
    const bool noAnswer = status > 0 || ApiNetwork::isTransportFailure(reply);
    if (noAnswer && !m_unreachable) {
        m_unreachable = true;
        Q_EMIT serviceLost();
    }
}

void ServiceWatch::statusArrived(QNetworkReply *reply)
{
    if (!reply || !ApiConfig::isServiceAddress(reply->url()))
        return;
    const int status = ApiNetwork::status(reply);
    // No answer is told only when the reply ends (its finished signal).
    if (status > 0 && !isNoAnswer(status))
        answered();
}

void ServiceWatch::answered()
{
    if (!m_unreachable)
        return;
    m_unreachable = false;
    ++m_backCount;
    Print::debug(QStringLiteral("The service answers again"));
    // The signal's listeners first, then the waiting retries: a listener that starts a
    // page's load cancels that page's retry, which then never sends a second request.
    Q_EMIT serviceBack();
    runWaitingRetries();
}

void ServiceWatch::runWaitingRetries()
{
    // Each retry is taken before it runs: one that fails again asks for the next return.
    std::vector<QPair<Key, quint64>> due;
    due.reserve(size_t(m_retries.size()));
    for (auto it = m_retries.cbegin(); it != m_retries.cend(); ++it)
        due.emplace_back(it.key(), it->id);
    for (const auto &[key, id] : due)
        runRetry(key, id);
}

void ServiceWatch::runRetry(const Key &key, quint64 id)
{
    const auto it = m_retries.find(key);
    // Gone with its receiver, replaced or dropped meanwhile.
    if (it == m_retries.end() || it->id != id)
        return;
    Retry retry = std::move(*it);
    m_retries.erase(it);
    QObject::disconnect(retry.watchReceiver);
    try {
        retry.run();
    } catch (const std::exception &e) {
        Print::throttled(QStringLiteral("A retry after the service came back failed: ") + QString::fromUtf8(e.what()));
    }
}

void ServiceWatch::retryWhenBack(QObject *receiver, std::function<void()> retry, std::optional<quint64> failedAt,
                                 const QByteArray &slot)
{
    if (!receiver || !retry)
        return;
    ServiceWatch &self = instance();
    const Key key{receiver, slot};
    cancelRetry(receiver, slot);
    Retry entry;
    entry.id = ++self.m_nextRetryId;
    entry.run = std::move(retry);
    entry.watchReceiver = connect(receiver, &QObject::destroyed, &self, [key] { instance().m_retries.remove(key); });
    const quint64 id = entry.id;
    self.m_retries.insert(key, std::move(entry));
    if (failedAt && self.m_backCount > *failedAt && !self.m_unreachable) {
        // Back already, since the request failed: no later return may ever come.
        QMetaObject::invokeMethod(receiver, [key, id] { instance().runRetry(key, id); }, Qt::QueuedConnection);
    }
}

void ServiceWatch::afterLoad(QObject *receiver, bool failed, std::function<void()> reload)
{
    if (failed)
        retryWhenBack(receiver, std::move(reload));
    else
        cancelRetry(receiver);
}

void ServiceWatch::cancelRetry(QObject *receiver, const QByteArray &slot)
{
    ServiceWatch &self = instance();
    const auto it = self.m_retries.find(Key{receiver, slot});
    if (it == self.m_retries.end())
        return;
    QObject::disconnect(it->watchReceiver);
    self.m_retries.erase(it);
}

bool ServiceWatch::hasRetry(QObject *receiver, const QByteArray &slot)
{
    return instance().m_retries.contains(Key{receiver, slot});
}

void ServiceWatch::resetForTests()
{
    m_unreachable = false;
    for (const Retry &retry : std::as_const(m_retries))
        QObject::disconnect(retry.watchReceiver);
    m_retries.clear();
}
