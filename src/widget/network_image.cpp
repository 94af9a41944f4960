/*
 * Fetches one picture over HTTP and paints it cropped to a rounded box. The constructor starts the
 * request through a manager shared by the instances, and the reply ends in done(), which settles
 * the state, repaints and emits finished(). An address that cannot be requested skips the network
 * but ends in the same failed state and signal.
 */
#include "widget/network_image.h"

#include "constant/constant.h"
#include "platform/paths.h"
#include "service/print.h"
#include "widget/material.h"

#include <QCoreApplication>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

NetworkImage::NetworkImage(const QString &address, int height, qreal radius, QWidget *parent)
    : QWidget(parent), m_address(address), m_radius(radius)
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    load();
}

NetworkImage::~NetworkImage()
{
    // Aborting a running reply finishes it at once, so done() still runs here, while the members
    // exist, and passes the reply to deleteLater().
    if (m_reply)
        m_reply->abort();
}

QNetworkAccessManager &NetworkImage::manager()
{
    // The application owns the manager; when it goes, the QPointer turns null instead of dangling.
    static QPointer<QNetworkAccessManager> nam;
    if (!nam) {
        nam = new QNetworkAccessManager(QCoreApplication::instance());
        auto *cache = new QNetworkDiskCache(nam);
        cache->setCacheDirectory(QDir(Paths::appData()).filePath(QStringLiteral("image_cache")));
        cache->setMaximumCacheSize(50 * 1024 * 1024);
        nam->setCache(cache);
    }
    return *nam;
}

void NetworkImage::load()
{
    const QUrl url(m_address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        m_state = State::failed;
        // load() runs inside the constructor, before a caller can connect to finished(), so the
        // failure is reported from the event loop. A widget deleted first gets no call.
        QTimer::singleShot(0, this, [this] { Q_EMIT finished(false); });
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(int(std::chrono::duration_cast<std::chrono::milliseconds>(Constant::networkRequestTimeout).count()));
    m_reply = manager().get(request);
    QNetworkReply *reply = m_reply;
    // The size is checked as bytes arrive, since a server need not announce it. abort() finishes
    // the reply with an error, so done() takes its failed path.
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > maxBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { done(reply); });
}

void NetworkImage::done(QNetworkReply *reply)
{
    reply->deleteLater();
    QImage image;
    if (reply->error() == QNetworkReply::NoError)
        image.loadFromData(reply->readAll());
    if (image.isNull()) {
        Print::debug(QStringLiteral("Picture not loaded: ") + m_address + QStringLiteral(" ") + reply->errorString());
        m_state = State::failed;
    } else {
        m_image = image;
        m_state = State::loaded;
    }
    update();
    Q_EMIT finished(m_state == State::loaded);
}

void NetworkImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = rect();
    QPainterPath clip;
    clip.addRoundedRect(box, m_radius, m_radius);
    p.setClipPath(clip);
    const ColorScheme &s = Material::scheme();
    if (m_state != State::loaded) {
        p.fillRect(box, s.surfaceContainerHigh);
        if (m_state == State::failed) {
            p.setFont(Material::iconFont(40));
            p.setPen(s.error);
            p.drawText(box, Qt::AlignCenter, QStringLiteral("error"));
        }
        return;
    }
    // Cover: fill the box, cut what is left over at the sides.
    const QSizeF size = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    // A 200x200 picture in a 300x100 box scales to 300x300 and starts at y = 50 - 150 = -100, so
    // 100 pixels are cut above and below.
    const QRectF target(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(),
                        size.height());
    p.drawImage(target, m_image);
}
