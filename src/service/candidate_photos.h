#pragma once

// Candidate photos for the candidate grid and the details page. The grid builds its
// cards as they scroll into view, so the same photo is asked for again and again: the
// decoded pictures stay in memory (scaled down to at most `maxSide` pixels, within a
// byte budget), the replies in ImageGet's disk cache, and one request serves every card
// that waits for the same address. A photo that could not be had (no file, no
// connection) is not asked for again until forgetFailures() (the list's refresh).
//
//   CandidatePhotos::instance().request(url, this, [this](const QImage &image) { ... });
//
// `done` runs on the UI thread once the photo is there (at once, from memory, when it is
// already), and never when it cannot be had or `receiver` has gone.
#include <QCache>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <functional>
#include <map>
#include <vector>

class CandidatePhotos : public QObject
{
    Q_OBJECT
public:
    static constexpr int maxSide = 480;
    static constexpr int memoryBudgetBytes = 48 * 1024 * 1024;

    enum class Status { unknown, loading, loaded, failed };

    static CandidatePhotos &instance();

    Status status(const QUrl &url) const;
    // The photo when it is in memory, else a null image.
    QImage cached(const QUrl &url) const;
    void request(const QUrl &url, QObject *receiver, std::function<void(const QImage &)> done);
    void forgetFailures() { m_failed.clear(); }
    // Tests: empties memory and the failure list.
    void clear();

private:
    explicit CandidatePhotos(QObject *parent = nullptr);
    void arrived(const QString &key, const QImage &image);

    struct Waiter {
        QPointer<QObject> receiver;
        std::function<void(const QImage &)> done;
    };
    QCache<QString, QImage> m_memory;
    QSet<QString> m_failed;
    std::map<QString, std::vector<Waiter>> m_waiting;
};
