/*
 * Answers whether the device is online and passes connection changes on to listeners. A source
 * function, if set, decides the answer; otherwise the current monitor does, and with neither the
 * device counts as online. Listeners connect to one lasting hub rather than to a monitor, so
 * setMonitor can swap monitors without anyone having to listen again. The state and the hub are
 * statics shared by the whole program.
 */
#include "platform/connectivity.h"

#include "service/print.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

// Carries the changes of whichever monitor is in force to every listener.
class ConnectivityHub : public QObject
{
    Q_OBJECT
public:
    // receivers() is protected in QObject, so the count has to be taken from inside the class.
    int listeners() { return receivers(SIGNAL(changed(Connections))); }
Q_SIGNALS:
    void changed(const Connections &now);
};

struct State {
    std::function<bool()> source;
    // Turns null by itself when the monitor is destroyed, after which connections() falls back to
    // its default.
    QPointer<ConnectivityMonitor> monitor;
    QMetaObject::Connection forward;
    // Kept when another monitor takes over or reset() runs, so that installPlatformMonitor creates
    // it once and then reuses it.
    ConnectivityMonitor *platform = nullptr;
};

State &state()
{
    static State s;
    return s;
}

ConnectivityHub &hub()
{
    static ConnectivityHub h;
    return h;
}

} // namespace

bool Connectivity::isOnline(const Connections &connections)
{
    // An empty list counts as offline, and so does a list that holds none beside other kinds.
    return !connections.isEmpty() && !connections.contains(ConnectionKind::none);
}

bool Connectivity::isOnline()
{
    const State &s = state();
    if (s.source)
        return s.source();
    return isOnline(connections());
}

Connections Connectivity::connections()
{
    const State &s = state();
    if (s.source)
        return s.source() ? Connections{ConnectionKind::other} : Connections{ConnectionKind::none};
    if (s.monitor)
        return s.monitor->connections();
    return {ConnectionKind::other};
}

QMetaObject::Connection Connectivity::listen(QObject *receiver, std::function<void(const Connections &)> onChange)
{
    if (!receiver || !onChange)
        return {};
    // With the receiver as context, the connection ends when the receiver is destroyed.
    return QObject::connect(&hub(), &ConnectivityHub::changed, receiver,
                            [fn = std::move(onChange)](const Connections &now) {
                                // A listener must not take the others down with it.
                                try {
                                    fn(now);
                                } catch (const std::exception &e) {
                                    Print::throttled(QStringLiteral("Connectivity listener failed: ") + QString::fromUtf8(e.what()));
                                } catch (...) {
                                    Print::throttled(QStringLiteral("Connectivity listener failed"));
                                }
                            });
}

int Connectivity::listenerCount()
{
    return hub().listeners();
}

void Connectivity::setMonitor(ConnectivityMonitor *monitor)
{
    State &s = state();
    // The old monitor is cut off first; otherwise its changes would still reach the listeners
    // beside those of the new one.
    if (s.forward)
        QObject::disconnect(s.forward);
    s.forward = {};
    s.monitor = monitor;
    if (monitor)
        s.forward = QObject::connect(monitor, &ConnectivityMonitor::connectionsChanged, &hub(), &ConnectivityHub::changed);
}

ConnectivityMonitor *Connectivity::monitor()
{
    return state().monitor.data();
}

void Connectivity::installPlatformMonitor()
{
    State &s = state();
    if (!s.platform)
        s.platform = new NetworkInformationMonitor(QCoreApplication::instance());
    setMonitor(s.platform);
}

void Connectivity::setSource(std::function<bool()> fn)
{
    // Changes the answer without emitting anything, so listeners are not told. Changes from a
    // monitor still reach them while a source is set.
    state().source = std::move(fn);
}

void Connectivity::setOnline(bool online)
{
    state().source = [online] { return online; };
}

void Connectivity::reset()
{
    state().source = nullptr;
    setMonitor(nullptr);
}

// ---------------------------------------------------------------- platform monitor

NetworkInformationMonitor::NetworkInformationMonitor(QObject *parent) : ConnectivityMonitor(parent)
{
    m_loaded = QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    QNetworkInformation *info = QNetworkInformation::instance();
    if (!m_loaded || !info) {
        // Also covers a backend that loaded without giving an instance, so that connections()
        // takes its fallback.
        m_loaded = false;
        Print::debug(QStringLiteral("Connectivity: no reachability backend; the device counts as online"));
        return;
    }
    Print::debug(QStringLiteral("Connectivity: backend ") + info->backendName());
    // Either signal may come alone, so the report reads both values afresh instead of using the
    // signal's argument.
    auto report = [this] { Q_EMIT connectionsChanged(connections()); };
    connect(info, &QNetworkInformation::reachabilityChanged, this, report);
    connect(info, &QNetworkInformation::transportMediumChanged, this, report);
}

Connections NetworkInformationMonitor::connections() const
{
    const QNetworkInformation *info = m_loaded ? QNetworkInformation::instance() : nullptr;
    if (!info)
        return {ConnectionKind::other};
    return connectionsFor(info->reachability(), info->transportMedium());
}

Connections NetworkInformationMonitor::connectionsFor(QNetworkInformation::Reachability reachability,
                                                      QNetworkInformation::TransportMedium medium)
{
    using R = QNetworkInformation::Reachability;
    using M = QNetworkInformation::TransportMedium;
    // Only Disconnected means offline. Any other reachability, Unknown and Local included, is
    // reported by its medium: Local over WiFi gives wifi, which isOnline accepts.
    if (reachability == R::Disconnected)
        return {ConnectionKind::none};
    switch (medium) {
    case M::Ethernet:
        return {ConnectionKind::ethernet};
    case M::WiFi:
        return {ConnectionKind::wifi};
    case M::Cellular:
        return {ConnectionKind::mobile};
    case M::Bluetooth:
        return {ConnectionKind::bluetooth};
    case M::Unknown:
        break;
    }
    return {ConnectionKind::other};
}

// ---------------------------------------------------------------- tests

FakeConnectivity::FakeConnectivity(Connections initial) : m_connections(std::move(initial))
{
    Connectivity::setMonitor(this);
}

FakeConnectivity::~FakeConnectivity()
{
    // If another monitor has been set since, it stays in force.
    if (Connectivity::monitor() == this)
        Connectivity::setMonitor(nullptr);
}

void FakeConnectivity::setConnections(const Connections &now)
{
    // Stored before the signal, so a listener that asks the monitor again gets the new value.
    m_connections = now;
    Q_EMIT connectionsChanged(now);
}

#include "connectivity.moc"
