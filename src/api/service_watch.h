#pragma once

// Notices when the service answers again after it could not be reached, so that a page
// whose load failed meanwhile can load again without a tap.
//
// It only listens to the replies of the API client's network manager (which covers the
// JSON client, the bulk-data download and the start-up probe): a transport failure of a
// request to the service makes the service unreachable; the first reply from it with an
// HTTP status after that (whatever the status) is the service back.
//
//   ServiceWatch::onceBack(this, [this] { load(); });
//
// Nothing is sent to find out: the service is seen back only when some request gets
// an answer.
#include <QObject>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

class ServiceWatch : public QObject
{
    Q_OBJECT
public:
    static ServiceWatch &instance();

    // Called once by the network manager's creator.
    void watch(QNetworkAccessManager &manager);

    bool isUnreachable() const { return m_unreachable; }

    // Runs `retry` once, on the UI thread, the next time the service is back, while
    // `receiver` exists. Each call adds one more waiting retry.
    static void onceBack(QObject *receiver, std::function<void()> retry);

    // Tests: reachable, no replies seen.
    void resetForTests() { m_unreachable = false; }

Q_SIGNALS:
    // A request to the service got no answer after the last one that did.
    void serviceLost();
    void serviceBack();

private:
    ServiceWatch() = default;
    void onFinished(QNetworkReply *reply);

    bool m_unreachable = false;
};
