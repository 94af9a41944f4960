#pragma once

// A picture fetched to be drawn by the program itself (the photo card's faces), not
// shown by a widget. One GET; the decoded image, or nothing on any failure (transport,
// a status other than 2xx, more than `maxBytes`, data that is no picture). Nothing is
// shown to the user.
//
// A request to the service base URL carries the bearer token (and follows redirects
// only within the service); any other address carries no credentials. Replies are kept
// in a disk cache in the app-data folder, so reopening a card draws from it.
//
// `done` runs on the UI thread exactly once, after the call has returned, unless
// `receiver` has been destroyed by then.
#include <QImage>
#include <QObject>
#include <QUrl>
#include <functional>
#include <optional>

class ImageGet
{
public:
    static constexpr qint64 maxBytes = 10 * 1024 * 1024;

    static void get(const QUrl &url, QObject *receiver, std::function<void(std::optional<QImage>)> done);
};
