/*
 * Serves photos from three containers keyed by the encoded address: decoded images, failed
 * addresses and the waiters of downloads under way. request() consults them in that order and
 * starts a download for the first waiter only. The reply moves the address to the failures, or
 * through arrived() into memory, where the waiters are called.
 */
#include "service/candidate_photos.h"

#include "api/image_get.h"

#include <QCoreApplication>

namespace {

QString keyOf(const QUrl &url)
{
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

CandidatePhotos::CandidatePhotos(QObject *parent) : QObject(parent)
{
    m_memory.setMaxCost(memoryBudgetBytes);
}

CandidatePhotos &CandidatePhotos::instance()
{
    // The application object owns the instance; the QPointer turns null when it is deleted, so no
    // dangling pointer is returned.
    static QPointer<CandidatePhotos> one;
    if (!one)
        one = new CandidatePhotos(QCoreApplication::instance());
    return *one;
}

CandidatePhotos::Status CandidatePhotos::status(const QUrl &url) const
{
    const QString key = keyOf(url);
    if (m_memory.contains(key))
        return Status::loaded;
    if (m_failed.contains(key))
        return Status::failed;
    if (m_waiting.count(key))
        return Status::loading;
    return Status::unknown;
}

QImage CandidatePhotos::cached(const QUrl &url) const
{
    const QImage *image = m_memory.object(keyOf(url));
    // Returned by value, since a later insert may evict and delete the cached object.
    return image ? *image : QImage();
}

void CandidatePhotos::request(const QUrl &url, QObject *receiver, std::function<void(const QImage &)> done)
{
    const QString key = keyOf(url);
    if (const QImage *image = m_memory.object(key)) {
        if (done)
            done(*image);
        return;
    }
    if (m_failed.contains(key))
        return;
    auto &waiters = m_waiting[key];
    waiters.push_back(Waiter{receiver, std::move(done)});
    if (waiters.size() > 1)
        return; // already on its way
    ImageGet::get(url, this, [this, key](std::optional<QImage> image) {
        if (!image || image->isNull()) {
            m_failed.insert(key);
            m_waiting.erase(key);
            return;
        }
        QImage shown = *image;
        if (shown.width() > maxSide || shown.height() > maxSide)
            shown = shown.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        arrived(key, shown);
    });
}

void CandidatePhotos::arrived(const QString &key, const QImage &image)
{
    // The cache takes ownership. The cost is capped because QCache drops an object dearer than its
    // whole budget at once. A 480 x 480 photo at 4 bytes a pixel costs 921,600, so 54 fit.
    m_memory.insert(key, new QImage(image), int(std::min<qint64>(image.sizeInBytes(), memoryBudgetBytes)));
    // Taken out of the map before any callback runs, so a callback may call request() again
    // without changing the vector being walked.
    auto node = m_waiting.extract(key);
    // Empty when clear() ran during the download: the photo is kept, but nobody is told.
    if (node.empty())
        return;
    for (Waiter &w : node.mapped())
        if (w.receiver && w.done)
            w.done(image);
}

void CandidatePhotos::clear()
{
    m_memory.clear();
    m_failed.clear();
    m_waiting.clear();
}
