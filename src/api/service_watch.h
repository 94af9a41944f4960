#pragma once

// Notices when the service answers again after it could not be reached, so that a page
// whose load failed meanwhile can load again without a tap.
//
// It only listens to the replies of the API client's network manager (which covers the
// JSON client, the bulk-data download and the start-up probe): a request to the service
// that gets no answer makes the service unreachable; the first answer from it after that
// (whatever the status) is the service back. A gateway's 502, 503 or 504 is no answer:
// it stands in front of a service that does not answer.
//
// A page whose load failed asks for one retry:
//
//   const quint64 failedAt = ServiceWatch::instance().backCount(); // when the reply failed
//   ...
//   ServiceWatch::retryWhenBack(this, [this] { load(); }, failedAt);
//
// and every load starts with ServiceWatch::cancelRetry(this): a load under way takes the
// place of the retry, and asks for one itself should it fail.
//
// Nothing is sent to find out: the service is seen back only when some request gets
// an answer.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPair>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

class ServiceWatch : public QObject
{
    Q_OBJECT
public:
    static ServiceWatch &instance();

    // Called once by the network manager's creator.
    void watch(QNetworkAccessManager &manager);
    // A reply of the watched manager whose status line has arrived, before it finishes: an
    // answer of the service is taken as such now. A bulk download that fails on the status
    // at once calls it first, so that the return is seen before that failure asks for a
    // retry, which the return would otherwise run at this very answer (a second request).
    void statusArrived(QNetworkReply *reply);

    bool isUnreachable() const { return m_unreachable; }
    // How many times the service has been seen back so far. A page reads it when its
    // request fails and hands it to retryWhenBack, so that a return seen in between (while
    // it read what it had stored, say) is not missed.
    quint64 backCount() const { return m_backCount; }

    // Whether a reply with this HTTP status (0: none came) is no answer of the service.
    static bool isNoAnswer(int httpStatus);
    // Whether the service itself answered with this failing status: a refusal, no outage.
    static bool isRefusal(int httpStatus) { return !isNoAnswer(httpStatus); }

    // Runs `retry` once, on the UI thread, the next time the service is seen back, while
    // `receiver` exists. One waiting retry per receiver and `slot`: a later call replaces
    // the one waiting. When the service has been seen back since `failedAt` (a backCount()
    // read when the request failed; by default now) and answers still, the retry runs on
    // the next turn of the event loop instead.
    static void retryWhenBack(QObject *receiver, std::function<void()> retry,
                              std::optional<quint64> failedAt = std::nullopt, const QByteArray &slot = {});
    // What a page does when its load has ended: when `failed`, `reload` waits for the
    // service's return (retryWhenBack, failed now); otherwise the retry waiting, if any, goes.
    static void afterLoad(QObject *receiver, bool failed, std::function<void()> reload);
    // Drops the waiting retry of `receiver` and `slot`, if any (the load succeeded meanwhile).
    static void cancelRetry(QObject *receiver, const QByteArray &slot = {});
    static bool hasRetry(QObject *receiver, const QByteArray &slot = {});

    // Tests: reachable, no replies seen, no retries waiting.
    void resetForTests();

Q_SIGNALS:
    // A request to the service got no answer after the last one that did.
    void serviceLost();
    // Heard by its listeners before the waiting retries run.
    void serviceBack();

private:
    using Key = QPair<QObject *, QByteArray>;
    struct Retry {
        quint64 id = 0;
        std::function<void()> run;
        QMetaObject::Connection watchReceiver;
    };

    ServiceWatch();
    void onFinished(QNetworkReply *reply);
    // The service answered (whatever the status): back if it was unreachable.
    void answered();
    void runWaitingRetries();
    // Takes the retry under `key` if it is still the one numbered `id` and runs it.
    void runRetry(const Key &key, quint64 id);

    bool m_unreachable = false;
    quint64 m_backCount = 0;
    quint64 m_nextRetryId = 0;
    QHash<Key, Retry> m_retries;
};
