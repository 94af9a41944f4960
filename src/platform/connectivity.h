#pragma once

// Whether the device has a network connection, and when that changes.
//
// The platform's monitor (QNetworkInformation, loaded by the Reachability feature) is
// installed once at start-up; tests install a FakeConnectivity instead. Every change the
// monitor in force reports reaches all listeners through one process-wide hub, so a
// listener never needs to know which monitor serves. Without any monitor the device
// counts as online: a request that then fails reports itself.
#include <QList>
#include <QMetaObject>
#include <QNetworkInformation>
#include <QObject>
#include <functional>

// The kinds of connection the platform reports; `none` means no connection at all.
enum class ConnectionKind { none, wifi, ethernet, mobile, bluetooth, other };
using Connections = QList<ConnectionKind>;

// A source of the current connections and of their changes.
class ConnectivityMonitor : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual Connections connections() const = 0;

Q_SIGNALS:
    // The platform reported a change; `now` is the new list.
    void connectionsChanged(const Connections &now);
};

class Connectivity
{
public:
    // Online unless the list is empty or holds `none`.
    static bool isOnline(const Connections &connections);
    // The current state of the monitor in force (online without one).
    static bool isOnline();
    static Connections connections();

    // Adds one listener, called on the UI thread with the new connections at every
    // reported change, for as long as `receiver` exists. Listeners are never merged:
    // each call adds one more.
    static QMetaObject::Connection listen(QObject *receiver, std::function<void(const Connections &)> onChange);
    // The number of listeners attached now (tests).
    static int listenerCount();

    // The monitor in force (not owned); none: the device counts as online.
    static void setMonitor(ConnectivityMonitor *monitor);
    static ConnectivityMonitor *monitor();
    // Start-up: creates the platform monitor once and puts it in force.
    static void installPlatformMonitor();

    // Fixed answers for isOnline() that override any monitor (the API client tests).
    static void setSource(std::function<bool()> source);
    static void setOnline(bool online);
    // Tests: no fixed answer and no monitor.
    static void reset();
};

// The platform's monitor. A backend that reports reachability is loaded by that feature
// (the default backend needs NetworkManager and fails without it). When no backend loads,
// or the backend cannot tell, the device counts as connected ("other"): a wrong "offline"
// would stop every request, a wrong "online" only lets a request fail and report itself.
class NetworkInformationMonitor : public ConnectivityMonitor
{
    Q_OBJECT
public:
    explicit NetworkInformationMonitor(QObject *parent = nullptr);

    bool backendLoaded() const { return m_loaded; }
    Connections connections() const override;

    // What the platform's reachability and transport medium mean as connections.
    static Connections connectionsFor(QNetworkInformation::Reachability reachability,
                                      QNetworkInformation::TransportMedium medium);

private:
    bool m_loaded = false;
};

// Tests: connections set by hand. Puts itself in force while it exists.
class FakeConnectivity : public ConnectivityMonitor
{
    Q_OBJECT
public:
    explicit FakeConnectivity(Connections initial = {ConnectionKind::wifi});
    ~FakeConnectivity() override;

    Connections connections() const override { return m_connections; }
    // Sets the state and reports it as a change (also when it is the same, as a platform may).
    void setConnections(const Connections &now);
    void setOnline(bool online) { setConnections(online ? Connections{ConnectionKind::wifi} : Connections{ConnectionKind::none}); }

private:
    Connections m_connections;
};
