#pragma once

// The voter pictures of one slip file, from the service.
//
// A picture's path comes from the service's own records, so it is only ever read as a
// path under the service base URL: one that would name another host, port or scheme
// (a full address, "//host", "@host", a path that does not start with "/") is refused.
// The requests carry the access token like every request to the service.
//
// At most `maxInFlight` requests run at once, each limited to the API time limit
// (ApiConfig::requestTimeout, 60 s) from its start to its last byte. The first failure
// ends the whole run: the requests still running are aborted and `done` gets the error.
// The pictures come back in the order of the paths.
//
// Runs on the UI thread; `done` is called once, after fetchAll has returned, unless the
// fetcher is destroyed first (then the requests are aborted and nothing is called).
//
// Several fetchers can share one SlipFetchSlots: then `maxInFlight` bounds their requests
// together, and a fetcher that fetches ahead (`setAhead`) only starts a request while no
// other fetcher of the slots has one waiting to start.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <vector>

class QNetworkReply;

struct SlipImagesResult {
    std::vector<QByteArray> images; // in the order of the paths, when every fetch succeeded
    std::optional<QString> error;   // the first failure
    std::optional<size_t> failedAt; // the path whose fetch failed (none for a path refused before fetching)
    bool ok() const { return !error.has_value(); }
};

// The request places shared by the fetchers of one owner.
class SlipFetchSlots : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    int inFlight() const { return m_inFlight; }
    int peak() const { return m_peak; }

Q_SIGNALS:
    // A place came free, or the fetchers waiting for one changed.
    void freed();

private:
    friend class SlipImageFetcher;
    int m_inFlight = 0;
    int m_peak = 0;
    int m_waiting = 0; // fetchers (not ahead) with requests still to start
};

class SlipImageFetcher : public QObject
{
    Q_OBJECT
public:
    static constexpr int maxInFlight = 8;
    static inline const QString failedText = QStringLiteral("Failed to load image");
    static inline const QString missingPathText = QStringLiteral("Image path missing");
    static inline const QString foreignPathText = QStringLiteral("Image path outside the service");

    // With `slots`, the requests count against those shared places (which must outlive
    // the fetcher); else the fetcher has places of its own.
    explicit SlipImageFetcher(QObject *parent = nullptr, SlipFetchSlots *slots = nullptr);
    ~SlipImageFetcher() override;

    // Fetching ahead: requests start only while no other fetcher of the slots waits.
    void setAhead(bool ahead) { m_ahead = ahead; }

    // The address of `path` under the service base URL; none when the path would leave it.
    static std::optional<QUrl> imageAddress(const QString &path);

    // Fetches every path (an absent one fails the run). A run started while another is
    // going aborts the other, whose `done` is not called.
    void fetchAll(const std::vector<std::optional<QString>> &paths, std::function<void(SlipImagesResult)> done);
    void abort();

    // The most requests seen running at once in the last run (tests).
    int peakInFlight() const { return m_peak; }

private:
    void startNext();
    void finished(QNetworkReply *reply, size_t index, bool timedOut);
    void fail(const QString &error, std::optional<size_t> failedAt = std::nullopt);
    void setWaiting(bool waiting);

    SlipFetchSlots m_ownSlots;
    SlipFetchSlots *m_slots;
    bool m_ahead = false;
    bool m_waiting = false;
    bool m_started = false; // the run's paths were checked and its requests may start

    std::vector<QUrl> m_urls;
    std::vector<QByteArray> m_images;
    std::vector<QPointer<QNetworkReply>> m_running;
    std::function<void(SlipImagesResult)> m_done;
    size_t m_next = 0;
    size_t m_finished = 0;
    int m_inFlight = 0;
    int m_peak = 0;
    quint64 m_run = 0;
};
