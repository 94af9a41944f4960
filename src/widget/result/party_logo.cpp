/*
 * Scales logo assets to device pixels and keeps each result in a cache that lasts as long as the
 * process.
 */
#include "widget/result/party_logo.h"

#include "platform/assets.h"

#include <QHash>
#include <cmath>

namespace PartyLogo {

QPixmap pixmap(const QString &assetPath, int side, qreal devicePixelRatio)
{
    static QHash<QString, QPixmap> cache;
    // A side of 24 at ratio 1.25 gives 30 pixels.
    const int px = int(std::ceil(side * devicePixelRatio));
    const QString key = assetPath + QLatin1Char('@') + QString::number(px);
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    QPixmap out;
    const QImage image = Assets::image(assetPath);
    if (!image.isNull()) {
        out = QPixmap::fromImage(image.scaled(px, px, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        out.setDevicePixelRatio(devicePixelRatio);
    }
    // Null pixmaps are stored too, so an unreadable asset is not tried again.
    cache.insert(key, out);
    return out;
}

} // namespace PartyLogo
