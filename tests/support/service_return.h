#pragma once

// The API client sees the local service go away and answer again, as after an outage, without
// the screen under test sending anything: one request that a gateway answers with 502 (no
// answer of the service), then one the service answers itself. ServiceWatch runs the retries
// that wait for the service at that answer, before askService returns.
#include "api/http.h"
#include "api/network_access.h"
#include "api/service_watch.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "test_service.h"

#include <QNetworkAccessManager>
#include <gtest/gtest.h>
#include <memory>

// One GET to the service, waited for; true once it has been answered or has failed.
inline bool askService()
{
    bool done = false;
    Http::get(nullptr, QStringLiteral("/api/test/reply?body=%7B%7D"), nullptr, [&](Http::Reply) { done = true; });
    return waitUntil([&] { return done; }, 10000);
}

inline void serviceGoneAndBack(TestService &service)
{
    const std::string probe = "/api/test/reply";
    service.setFailure(probe, TestService::Failure::BadGateway);
    ASSERT_TRUE(askService());
    service.setFailure(probe, TestService::Failure::None);
    ASSERT_TRUE(askService());
}

// An outage that the screen under test meets itself: the service stopped with the network
// up, or a gateway answering 502 for every path; then the service answering again (a
// stopped one started afresh on the same port) and some other page's request finding it back.
namespace ServiceReturn {

enum class Outage { stopped, badGateway };

inline const char *nameOf(Outage outage)
{
    return outage == Outage::stopped ? "service stopped" : "502 from a gateway";
}

inline void begin(TestEnv &env, Outage outage)
{
    if (outage == Outage::stopped)
        env.service->stop();
    else
        env.service->setFailure("/", TestService::Failure::BadGateway);
}

// The service answers again; nothing has asked it yet.
inline void end(TestEnv &env, Outage outage)
{
    if (outage == Outage::badGateway) {
        env.service->clearFailures();
        return;
    }
    const int port = env.service->port();
    env.service.reset();
    ApiNetwork::manager().clearConnectionCache();
    env.service = std::make_unique<TestService>();
    env.service->start("127.0.0.1", port);
}

// The same for a program in a process of its own, whose service is `service` on `port`.
inline constexpr Outage outages[] = {Outage::stopped, Outage::badGateway};

inline void begin(TestService &service, Outage outage)
{
    if (outage == Outage::stopped)
        service.stop();
    else
        service.setFailure("/", TestService::Failure::BadGateway);
}

inline void end(TestService &service, Outage outage, int port)
{
    if (outage == Outage::stopped)
        service.start("127.0.0.1", port);
    else
        service.clearFailures();
}

// Ends the outage and lets the program see the service back.
inline bool endAndAsk(TestEnv &env, Outage outage)
{
    end(env, outage);
    return askService() && !ServiceWatch::instance().isUnreachable();
}

} // namespace ServiceReturn
