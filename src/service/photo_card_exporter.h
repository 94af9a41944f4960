#pragma once

// Turning a drawn part of a screen into a PNG image, and sharing or saving it.
//
// A CaptureKey marks the part: whoever shows it tells the key the part's size in
// logical pixels, how it draws itself, and whether it is on screen now. Capturing draws
// the part afresh into an image at 1.5 times its own size, whatever size the screen
// shows it at, so the image does not depend on the window (and works headless).
//
// The exporter's messages are plain bars holding only their text, 4 seconds each,
// queued behind each other; each is raised only while `context` (the asking screen)
// is still displayed.
#include <QImage>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

class QPainter;

class CaptureKey : public QObject
{
    Q_OBJECT
public:
    using Paint = std::function<void(QPainter &)>;

    explicit CaptureKey(QObject *parent = nullptr);

    // Makes the key a capture boundary around a part of `size` logical pixels drawn by
    // `paint` (in the part's own logical coordinates).
    void setBoundary(QSizeF size, Paint paint);
    bool isBoundary() const { return bool(m_paint); }
    QSizeF size() const { return m_size; }

    void setOnScreen(bool onScreen) { m_onScreen = onScreen; }
    bool isOnScreen() const { return m_onScreen; }

    // The part drawn at `pixelRatio` times its size; nothing when it is not on screen
    // or no boundary has been set.
    std::optional<QImage> render(qreal pixelRatio) const;

private:
    QSizeF m_size;
    Paint m_paint;
    bool m_onScreen = false;
};

class PhotoCardExporter
{
public:
    static constexpr qreal pixelRatio = 1.5;
    static constexpr int messageMs = 4000;
    static constexpr std::chrono::milliseconds captureDelay{100};
    static constexpr std::chrono::seconds sharedFileLifetime{5};

    static inline const QString captureFailedText = QStringLiteral("ছবি তৈরি করতে ব্যর্থ হয়েছে");
    static inline const QString noDownloadsText = QStringLiteral("ডাউনলোড ডিরেক্টরি খুঁজে পাওয়া যায়নি");
    static inline const QString savedPrefix = QStringLiteral("সংরক্ষিত: ");
    static inline const QString downloadFailedPrefix = QStringLiteral("ডাউনলোড ব্যর্থ: ");
    static inline const QString shareFailedPrefix = QStringLiteral("শেয়ার করতে ব্যর্থ: ");

    // After a pause of 100 ms (the last frame drawn), the part that `key` marks as PNG
    // bytes; nothing when it is not on screen, is no boundary or cannot be encoded.
    // `done` runs once unless `receiver` has gone (nullptr: always).
    static void captureWidget(CaptureKey *key, QObject *receiver, std::function<void(std::optional<QByteArray>)> done);

    // Captures, writes the bytes to the temporary folder as `fileName` + ".png" and
    // hands that file with `shareText` to the share sheet; when the sheet has returned,
    // the file is deleted 5 seconds later (on its own, whether or not anyone still
    // waits). `done` gets true on success.
    static void shareWidgetAsImage(CaptureKey *key, QObject *context, const QString &fileName,
                                   const QString &shareText, std::function<void(bool)> done);

    // Captures and writes the bytes to the Downloads folder as `fileName` + ".png",
    // replacing a file of that name; then "সংরক্ষিত: " + the path. `done` gets true on
    // success.
    static void downloadWidgetAsImage(CaptureKey *key, QObject *context, const QString &fileName,
                                      std::function<void(bool)> done);

    // The file `fileName` + ".png" in `folder`, the name made safe first (service data
    // goes into it); nothing when it cannot lie directly inside the folder.
    static std::optional<QString> imagePath(const QString &folder, const QString &fileName);
};
