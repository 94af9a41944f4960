/*
 * Fetches a picture over HTTP and decodes it in memory, going through its own network manager so
 * that the disk cache applies to pictures alone. A request passes an address check, gets headers
 * and a redirect policy according to its host, and ends in one finished handler. Bad address,
 * failed transfer, oversized body and undecodable data all lead to the same empty result.
 */
#include "api/image_get.h"

#include "api/api_config.h"
#include "api/network_access.h"
#include "platform/paths.h"
#include "service/print.h"

#include <QCoreApplication>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace {

QNetworkAccessManager &imageManager()
{
    static QPointer<QNetworkAccessManager> nam;
    // Remembers which folder the current manager caches in; a different app-data path makes the
    // next call build a new manager.
    static QString cacheRoot;
    // The cache follows the app-data folder (tests move it per test).
    const QString dir = QDir(Paths::appData()).filePath(QStringLiteral("card_image_cache"));
    if (!nam || cacheRoot != dir) {
        if (nam)
            nam->deleteLater();
        nam = new QNetworkAccessManager(QCoreApplication::instance());
        auto *cache = new QNetworkDiskCache(nam);
        cache->setCacheDirectory(dir);
        cache->setMaximumCacheSize(50 * 1024 * 1024);
        nam->setCache(cache);
        cacheRoot = dir;
    }
    return *nam;
}

} // namespace

void ImageGet::get(const QUrl &url, QObject *receiver, std::function<void(std::optional<QImage>)> done)
{
    QPointer<QObject> guard(receiver);
    // A null guard alone cannot tell "no receiver given" from "receiver destroyed"; only the
    // second suppresses the callback.
    const bool hadReceiver = receiver != nullptr;
    auto deliver = [guard, hadReceiver, done = std::move(done)](std::optional<QImage> image) {
        if ((hadReceiver && guard.isNull()) || !done)
            return;
        try {
            done(std::move(image));
        } catch (const std::exception &e) {
            qWarning("ImageGet: a reply handler threw: %s", e.what());
        }
    };

    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        QTimer::singleShot(0, QCoreApplication::instance(), [deliver] { deliver(std::nullopt); });
        return;
    }
    const bool toService = ApiConfig::isServiceAddress(url);
    HeaderMap headers;
    if (toService)
        headers = ApiConfig::header({.ignoreApplicationJson = true});
    QNetworkRequest request = ApiNetwork::request(url, headers, toService);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setTransferTimeout(int(ApiConfig::requestTimeout().count()));

    QNetworkReply *reply = imageManager().get(request);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        // 10485760 bytes pass and one more aborts; the abort finishes the reply with an error, so
        // the handler below delivers nothing.
        if (received > maxBytes)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, deliver, url] {
        reply->deleteLater();
        QImage image;
        const int status = ApiNetwork::status(reply);
        if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300)
            image.loadFromData(reply->readAll());
        if (image.isNull()) {
            // User info and query are left out of the log because they can hold credentials. Data
            // that arrived but is no picture also lands here.
            Print::debug(QStringLiteral("Picture not loaded: ") + url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)
                         + QStringLiteral(" ") + reply->errorString());
            deliver(std::nullopt);
            return;
        }
        deliver(image);
    });
}
