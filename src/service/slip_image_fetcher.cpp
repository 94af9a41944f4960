/*
 * Turns picture paths into checked addresses, downloads them in parallel and hands the whole set,
 * or the first error, to one callback. fetchAll resets the run and queues a zero timer; after that
 * startNext fills free places, finished stores each body under its index and gives the place back,
 * and fail ends the run. Each request is counted in the fetcher and in the slots object it may
 * share, and the two counts have to move together. The freed signal keeps things going, since it
 * calls startNext on the fetchers connected to those slots.
 */
#include "service/slip_image_fetcher.h"

#include "api/api_config.h"
#include "api/network_access.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

SlipImageFetcher::SlipImageFetcher(QObject *parent, SlipFetchSlots *slots)
    : QObject(parent), m_slots(slots ? slots : &m_ownSlots)
{
    connect(m_slots, &SlipFetchSlots::freed, this, &SlipImageFetcher::startNext);
}

SlipImageFetcher::~SlipImageFetcher()
{
    // Cut off first: abort emits freed, and this fetcher must not be called back while it is being
    // destroyed.
    disconnect(m_slots, nullptr, this, nullptr);
    abort();
}

std::optional<QUrl> SlipImageFetcher::imageAddress(const QString &path)
{
    // Only a plain absolute path: "//host/x" would be read as another authority, and a
    // backslash is turned into a slash by some parsers.
    if (!path.startsWith(QLatin1Char('/')) || path.startsWith(QStringLiteral("//")) || path.contains(QLatin1Char('\\')))
        return std::nullopt;
    // Base and path are joined as text, so the checks look at the parsed result and not at the
    // path alone.
    const QUrl url(ApiConfig::apiBaseUrl() + path, QUrl::StrictMode);
    if (!url.isValid() || !ApiConfig::isServiceAddress(url))
        return std::nullopt;
    // "/../" may not climb out of a base that has a path of its own.
    const QUrl normalized = url.adjusted(QUrl::NormalizePathSegments);
    if (!ApiConfig::isServiceAddress(normalized))
        return std::nullopt;
    return normalized;
}

void SlipImageFetcher::fetchAll(const std::vector<std::optional<QString>> &paths,
                                std::function<void(SlipImagesResult)> done)
{
    abort();
    // abort raises the number too, so a timer queued by an earlier call finds another value and
    // does nothing.
    const quint64 run = ++m_run;
    m_done = std::move(done);
    m_urls.clear();
    m_images.assign(paths.size(), QByteArray());
    m_running.assign(paths.size(), nullptr);
    m_next = 0;
    m_finished = 0;
    m_inFlight = 0;
    m_peak = 0;

    std::optional<QString> error;
    for (const std::optional<QString> &path : paths) {
        if (!path || path->isEmpty()) {
            error = missingPathText;
            break;
        }
        const std::optional<QUrl> url = imageAddress(*path);
        if (!url) {
            error = foreignPathText + QStringLiteral(": ") + *path;
            break;
        }
        m_urls.push_back(*url);
    }
    // Answered after this call returns, as a network reply would be.
    QTimer::singleShot(0, this, [this, run, error] {
        if (run != m_run)
            return;
        if (error) {
            fail(*error);
            return;
        }
        m_started = true;
        if (m_urls.empty()) {
            // Taken out of the member before it is called, so the callback may start a new run
            // whose own callback is not cleared afterwards.
            auto done = std::move(m_done);
            m_done = nullptr;
            if (done)
                done(SlipImagesResult{});
            return;
        }
        startNext();
    });
}

void SlipImageFetcher::abort()
{
    ++m_run;
    m_done = nullptr;
    m_started = false;
    for (QPointer<QNetworkReply> &reply : m_running) {
        if (reply) {
            QNetworkReply *r = reply.data();
            reply = nullptr;
            // QNetworkReply::abort emits finished at once; with the connection still there it
            // would come back through finished() in the middle of this loop.
            r->disconnect(this);
            r->abort();
            r->deleteLater();
        }
    }
    // With 8 places taken in the slots and 3 of them held here, 5 stay counted.
    m_slots->m_inFlight -= m_inFlight;
    m_inFlight = 0;
    m_next = m_urls.size();
    setWaiting(false);
    Q_EMIT m_slots->freed();
}

void SlipImageFetcher::setWaiting(bool waiting)
{
    // The slots count fetchers, not requests, so a repeated true must not be added again.
    if (waiting == m_waiting)
        return;
    m_waiting = waiting;
    m_slots->m_waiting += waiting ? 1 : -1;
    if (!waiting)
        Q_EMIT m_slots->freed(); // a fetcher waiting behind this one may start now
}

void SlipImageFetcher::startNext()
{
    if (!m_done || !m_started)
        return; // no run going
    if (m_ahead && m_slots->m_waiting > 0)
        return; // a picture wanted now goes first
    const HeaderMap headers = ApiConfig::header({.ignoreApplicationJson = true});
    while (m_slots->m_inFlight < maxInFlight && m_next < m_urls.size()) {
        const size_t index = m_next++;
        QNetworkReply *reply = ApiNetwork::manager().get(ApiNetwork::request(m_urls[index], headers, true));
        m_running[index] = reply;
        ++m_inFlight;
        ++m_slots->m_inFlight;
        m_peak = std::max(m_peak, m_inFlight);
        m_slots->m_peak = std::max(m_slots->m_peak, m_slots->m_inFlight);
        // The limit covers the whole transfer: a server that sends nothing, or trickles,
        // cannot hold the file back for ever.
        auto *timer = new QTimer(reply);
        timer->setSingleShot(true);
        auto timedOut = std::make_shared<bool>(false);
        connect(timer, &QTimer::timeout, reply, [reply, timedOut] {
            *timedOut = true;
            // The flag is set before this call because abort emits finished from inside it, and
            // the handler reads the flag there.
            reply->abort();
        });
        timer->start(ApiConfig::requestTimeout());
        connect(reply, &QNetworkReply::finished, this, [this, reply, index, timedOut] {
            finished(reply, index, *timedOut);
        });
    }
    // Addresses left over hold back the fetchers that fetch ahead; starting the last one lets them
    // in.
    setWaiting(!m_ahead && m_next < m_urls.size());
}

void SlipImageFetcher::finished(QNetworkReply *reply, size_t index, bool timedOut)
{
    reply->deleteLater();
    if (index >= m_running.size() || m_running[index] != reply)
        return;
    m_running[index] = nullptr;
    --m_inFlight;
    --m_slots->m_inFlight;
    if (timedOut) {
        fail(failedText + QStringLiteral(": no answer within ")
                 + QString::number(ApiConfig::requestTimeout().count() / 1000.0) + QStringLiteral(" s"),
             index);
        return;
    }
    const int status = ApiNetwork::status(reply);
    if (ApiNetwork::isTransportFailure(reply)) {
        fail(failedText + QStringLiteral(": ") + reply->errorString(), index);
        return;
    }
    if (status != 200) {
        fail(failedText, index);
        return;
    }
    m_images[index] = reply->readAll();
    if (++m_finished == m_urls.size()) {
        Q_EMIT m_slots->freed();
        auto done = std::move(m_done);
        m_done = nullptr;
        SlipImagesResult result;
        result.images = std::move(m_images);
        m_images.clear();
        if (done)
            done(std::move(result));
        return;
    }
    Q_EMIT m_slots->freed(); // this fetcher's next request, or another's
}

void SlipImageFetcher::fail(const QString &error, std::optional<size_t> failedAt)
{
    // Taken first because abort clears it; called last so it may start a new run with the places
    // already returned.
    auto done = std::move(m_done);
    abort(); // the rest of the run is of no use any more
    if (done)
        done(SlipImagesResult{{}, error, failedAt});
}
