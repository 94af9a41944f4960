/*
 * Checks how the app decides whether it is online and who hears of a change. Connectivity keeps
 * shared static state: a monitor in force, an optional fixed answer and a set of listeners. A
 * FakeConnectivity puts itself in force when built and steps down when destroyed, so the tests
 * steer the state through its scope. The fixture resets that state around each test.
 */
#include "platform/connectivity.h"

#include <QObject>
#include <gtest/gtest.h>

namespace {

// Resetting on both sides keeps a fixed answer or listener from reaching the next test, and also
// clears what ran before this fixture.
struct ConnectivityTest : ::testing::Test {
    void SetUp() override { Connectivity::reset(); }
    void TearDown() override { Connectivity::reset(); }
};

using K = ConnectionKind;

} // namespace

TEST_F(ConnectivityTest, OnlineUnlessEmptyOrNone)
{
    // A none outweighs anything beside it: wifi together with none is offline.
    const struct {
        Connections connections;
        bool online;
    } cases[] = {
        {{}, false},
        {{K::none}, false},
        {{K::wifi, K::none}, false},
        {{K::wifi}, true},
        {{K::ethernet, K::mobile}, true},
        {{K::other}, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Connectivity::isOnline(c.connections), c.online) << c.connections.size();
}

TEST_F(ConnectivityTest, PlatformStatesMapToConnections)
{
    using R = QNetworkInformation::Reachability;
    using M = QNetworkInformation::TransportMedium;
    // Disconnected wins over the medium, so WiFi without reachability is none. Site and Local
    // count as connected, not just Online.
    const struct {
        R reachability;
        M medium;
        Connections expected;
    } cases[] = {
        {R::Disconnected, M::WiFi, {K::none}},
        {R::Disconnected, M::Unknown, {K::none}},
        {R::Online, M::Ethernet, {K::ethernet}},
        {R::Online, M::WiFi, {K::wifi}},
        {R::Site, M::Cellular, {K::mobile}},
        {R::Local, M::Bluetooth, {K::bluetooth}},
        {R::Online, M::Unknown, {K::other}},
        // A backend that cannot tell counts as connected: requests then report their own failures.
        {R::Unknown, M::Unknown, {K::other}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NetworkInformationMonitor::connectionsFor(c.reachability, c.medium), c.expected)
            << int(c.reachability) << " " << int(c.medium);
}

TEST_F(ConnectivityTest, WithoutMonitorTheDeviceCountsAsOnline)
{
    // With no monitor, the answer is the same as for a platform that cannot tell: other, which
    // counts as online.
    EXPECT_TRUE(Connectivity::isOnline());
    EXPECT_EQ(Connectivity::connections(), Connections{K::other});
}

TEST_F(ConnectivityTest, FakeMonitorIsInForceWhileItLives)
{
    {
        FakeConnectivity fake({K::none});
        EXPECT_EQ(Connectivity::monitor(), &fake);
        EXPECT_FALSE(Connectivity::isOnline());
        fake.setOnline(true);
        EXPECT_TRUE(Connectivity::isOnline());
    }
    EXPECT_EQ(Connectivity::monitor(), nullptr);
    EXPECT_TRUE(Connectivity::isOnline());
}

TEST_F(ConnectivityTest, FixedAnswerOverridesTheMonitor)
{
    FakeConnectivity fake({K::wifi});
    // The fixed answer also shapes connections(), which gives none although the fake still reports
    // wifi.
    Connectivity::setOnline(false);
    EXPECT_FALSE(Connectivity::isOnline());
    EXPECT_EQ(Connectivity::connections(), Connections{K::none});
    // An empty source lifts the fixed answer, and the fake's wifi counts again.
    Connectivity::setSource({});
    EXPECT_TRUE(Connectivity::isOnline());
}

TEST_F(ConnectivityTest, EveryListenerHearsEveryChangeUntilItsReceiverGoes)
{
    FakeConnectivity fake;
    // The counts below are relative to this one, so the test does not rely on starting from zero.
    const int before = Connectivity::listenerCount();
    QObject keeper;
    std::vector<Connections> heard;
    auto receiver = std::make_unique<QObject>();
    int second = 0;
    Connectivity::listen(&keeper, [&](const Connections &now) { heard.push_back(now); });
    Connectivity::listen(receiver.get(), [&](const Connections &) { ++second; });
    EXPECT_EQ(Connectivity::listenerCount(), before + 2);

    fake.setConnections({K::none});
    fake.setConnections({K::ethernet});
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0], Connections{K::none});
    EXPECT_EQ(heard[1], Connections{K::ethernet});
    EXPECT_EQ(second, 2);

    // Destroying the receiver ends its listening with no further call; the listener tied to keeper
    // goes on.
    receiver.reset();
    fake.setConnections({K::wifi});
    EXPECT_EQ(heard.size(), 3u);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(Connectivity::listenerCount(), before + 1);
}

TEST_F(ConnectivityTest, ListenersFollowTheMonitorInForce)
{
    QObject keeper;
    int heard = 0;
    // Registered before a monitor exists, yet it must hear those that come later.
    Connectivity::listen(&keeper, [&](const Connections &) { ++heard; });
    FakeConnectivity first;
    first.setOnline(false);
    {
        FakeConnectivity second; // replaces the first
        first.setOnline(true);
        // Still 1 from the first fake going offline: neither putting a monitor in force nor a
        // change in the replaced one reaches the listener.
        EXPECT_EQ(heard, 1);
        second.setOnline(false);
        EXPECT_EQ(heard, 2);
    }
}

TEST_F(ConnectivityTest, AFailingListenerDoesNotStopTheOthers)
{
    FakeConnectivity fake;
    QObject keeper;
    int heard = 0;
    // The exception must neither keep the counting listener from its call nor escape setOnline,
    // which would fail the test.
    Connectivity::listen(&keeper, [](const Connections &) { throw std::runtime_error("listener broke"); });
    Connectivity::listen(&keeper, [&](const Connections &) { ++heard; });
    fake.setOnline(false);
    EXPECT_EQ(heard, 1);
}
