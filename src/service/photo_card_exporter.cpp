/*
 * Draws a marked part of a screen into an image, encodes it as PNG and writes it to a file that is
 * either shared or kept. Both exports go through captureWidget, which waits, renders the key and
 * hands on the bytes or nothing; imagePath and writeFile then produce the file. The work runs in
 * callbacks after the calling function has returned, so the key and the screen are held by
 * QPointer and may be gone by then. A failure ends in a message, if the screen is still displayed,
 * and in done(false).
 */
#include "service/photo_card_exporter.h"

#include "platform/delay.h"
#include "platform/paths.h"
#include "platform/share_sheet.h"
#include "service/alert_message.h"
#include "service/export_file_name.h"
#include "service/navigation.h"
#include "service/print.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPointer>
#include <QSaveFile>
#include <cmath>
#include <memory>
#include <stdexcept>

CaptureKey::CaptureKey(QObject *parent) : QObject(parent) {}

void CaptureKey::setBoundary(QSizeF size, Paint paint)
{
    m_size = size;
    m_paint = std::move(paint);
}

std::optional<QImage> CaptureKey::render(qreal pixelRatio) const
{
    if (!m_onScreen || !m_paint || m_size.isEmpty())
        return std::nullopt;
    // Whole pixels are needed, so each side is rounded: 101 logical pixels at 1.5 give 151.5 and
    // become 152.
    const QSize pixels(int(std::lround(m_size.width() * pixelRatio)), int(std::lround(m_size.height() * pixelRatio)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    // A new QImage holds undefined pixels; whatever the paint function leaves uncovered has to be
    // transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The scale comes from the rounded size, not from pixelRatio, so the drawing fills the image
    // to its edge: 152 / 101 in the example above, slightly more than 1.5.
    painter.scale(qreal(pixels.width()) / m_size.width(), qreal(pixels.height()) / m_size.height());
    m_paint(painter);
    painter.end();
    return image;
}

namespace {

// A failure whose text goes into the user's message.
class ExportError : public std::runtime_error
{
public:
    // The text is stored as UTF-8, and the handlers below read what() with fromUtf8, so Bengali
    // file names come through intact.
    explicit ExportError(const QString &text) : std::runtime_error(text.toStdString()) {}
};

void message(const QPointer<QObject> &context, const QString &text)
{
    if (isDisplayed(context))
        SnackBarMessage::plain(context.data(), text, PhotoCardExporter::messageMs);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // write leaves an older file of that name as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw ExportError(QStringLiteral("FileSystemException: ") + file.errorString() + QStringLiteral(", path = '")
                          + path + QStringLiteral("'"));
}

} // namespace

void PhotoCardExporter::captureWidget(CaptureKey *key, QObject *receiver,
                                      std::function<void(std::optional<QByteArray>)> done)
{
    QPointer<CaptureKey> target(key);
    QPointer<QObject> guard(receiver);
    // Remembered apart from the pointer: a null guard later means "has gone" only when there was a
    // receiver to begin with.
    const bool hadReceiver = receiver != nullptr;
    Delay::after(captureDelay, nullptr, [target, guard, hadReceiver, done = std::move(done)] {
        std::optional<QByteArray> png;
        try {
            if (target) {
                if (const std::optional<QImage> image = target->render(pixelRatio)) {
                    QByteArray bytes;
                    QBuffer buffer(&bytes);
                    buffer.open(QIODevice::WriteOnly);
                    if (!image->save(&buffer, "PNG"))
                        throw ExportError(QStringLiteral("PNG encoding failed"));
                    png = std::move(bytes);
                }
            }
        } catch (const std::exception &e) {
            // An exception from the paint function ends here too; the caller then gets nothing,
            // the same as for a part that is not on screen.
            Print::debug(QStringLiteral("PhotoCardExporter capture error: ") + QString::fromUtf8(e.what()));
            png.reset();
        }
        if ((hadReceiver && guard.isNull()) || !done)
            return;
        done(std::move(png));
    });
}

std::optional<QString> PhotoCardExporter::imagePath(const QString &folder, const QString &fileName)
{
    return pathInFolder(folder, safeFileName(fileName) + QStringLiteral(".png"));
}

void PhotoCardExporter::shareWidgetAsImage(CaptureKey *key, QObject *context, const QString &fileName,
                                           const QString &shareText, std::function<void(bool)> done)
{
    QPointer<QObject> ctx(context);
    // The capture step, the share step and fail can each end the operation, so they share one copy
    // of the callback.
    auto finish = std::make_shared<std::function<void(bool)>>(std::move(done));
    auto fail = [ctx, finish](const QString &error) {
        Print::debug(QStringLiteral("Share error: ") + error);
        message(ctx, shareFailedPrefix + error);
        if (*finish)
            (*finish)(false);
    };
    // No receiver is given, so sharing goes on and done still runs when the screen has closed
    // meanwhile; only the messages depend on ctx.
    captureWidget(key, nullptr, [ctx, fileName, shareText, finish, fail](std::optional<QByteArray> bytes) {
        if (!bytes) {
            message(ctx, captureFailedText);
            if (*finish)
                (*finish)(false);
            return;
        }
        QString path;
        try {
            const QString folder = Paths::temporary();
            const std::optional<QString> target = imagePath(folder, fileName);
            if (folder.isEmpty() || !target)
                throw ExportError(QStringLiteral("no temporary folder for ") + fileName);
            path = *target;
            writeFile(path, *bytes);
        } catch (const std::exception &e) {
            fail(QString::fromUtf8(e.what()));
            return;
        }
        // The path is set only after the write has succeeded, and ctx.data() is null when the
        // screen has gone during the capture.
        Share::share(ctx.data(), ShareRequest{path, shareText}, [path, finish, fail](std::optional<QString> error) {
            // The file is only needed while the sheet is open; it goes on its own, also
            // after a failed share, so nothing is left behind in the temporary folder.
            Delay::after(sharedFileLifetime, nullptr, [path] {
                if (QFile::exists(path))
                    QFile::remove(path);
            });
            if (error) {
                fail(*error);
                return;
            }
            if (*finish)
                (*finish)(true);
        });
    });
}

void PhotoCardExporter::downloadWidgetAsImage(CaptureKey *key, QObject *context, const QString &fileName,
                                              std::function<void(bool)> done)
{
    QPointer<QObject> ctx(context);
    captureWidget(key, nullptr, [ctx, fileName, done = std::move(done)](std::optional<QByteArray> bytes) {
        bool ok = false;
        if (!bytes) {
            message(ctx, captureFailedText);
        } else {
            try {
                const QString folder = Paths::downloads();
                if (folder.isEmpty()) {
                    message(ctx, noDownloadsText);
                } else {
                    const std::optional<QString> path = imagePath(folder, fileName);
                    if (!path)
                        throw ExportError(QStringLiteral("the name leaves the Downloads folder: ") + fileName);
                    writeFile(*path, *bytes);
                    message(ctx, savedPrefix + *path);
                    // Reached only after writeFile has returned without throwing; a missing
                    // folder, a refused name or a failed write leaves ok false.
                    ok = true;
                }
            } catch (const std::exception &e) {
                Print::debug(QStringLiteral("Download error: ") + QString::fromUtf8(e.what()));
                message(ctx, downloadFailedPrefix + QString::fromUtf8(e.what()));
            }
        }
        if (done)
            done(ok);
    });
}
