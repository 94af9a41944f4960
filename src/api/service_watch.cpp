#include "api/service_watch.h"

#include "api/api_config.h"
#include "api/network_access.h"
#include "service/print.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>
#include <memory>

ServiceWatch &ServiceWatch::instance()
{
    static QPointer<ServiceWatch> watch;
    if (!watch) {
        watch = new ServiceWatch;
        watch->setParent(QCoreApplication::instance());
    }
    return *watch;
}

void ServiceWatch::watch(QNetworkAccessManager &manager)
{
    connect(&manager, &QNetworkAccessManager::finished, this, &ServiceWatch::onFinished);
}

void ServiceWatch::onFinished(QNetworkReply *reply)
{
    if (!reply || !ApiConfig::isServiceAddress(reply->url()))
        return;
    if (ApiNetwork::status(reply) > 0) {
        if (!m_unreachable)
            return;
        m_unreachable = false;
        Print::debug(QStringLiteral("The service answers again"));
        Q_EMIT serviceBack();
        return;
    }
    if (ApiNetwork::isTransportFailure(reply) && !m_unreachable) {
        m_unreachable = true;
        Q_EMIT serviceLost();
    }
}

void ServiceWatch::onceBack(QObject *receiver, std::function<void()> retry)
{
    if (!receiver || !retry)
        return;
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(&instance(), &ServiceWatch::serviceBack, receiver, [connection, retry = std::move(retry)] {
        QObject::disconnect(*connection);
        try {
            retry();
        } catch (const std::exception &e) {
            Print::throttled(QStringLiteral("A retry after the service came back failed: ") + QString::fromUtf8(e.what()));
        }
    });
}
