#pragma once

// An outage of the local service and its end as the program meets them: the service
// stopped with the network up, or a gateway answering 502 for it; then the service
// answering again (a stopped one started afresh on the same port) and some other page's
// request finding it back, which is all the service watch goes by.
#include "api/http.h"
#include "api/network_access.h"
#include "api/service_watch.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QNetworkAccessManager>
#include <memory>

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

// One request of another page (the start-up check's recheck, say), answered.
inline bool askService()
{
    auto done = std::make_shared<bool>(false);
    Http::get(nullptr, QStringLiteral("/api/test/reply?body=%7B%7D"), nullptr, [done](Http::Reply) { *done = true; });
    return waitUntil([done] { return *done; }, 10000);
}

// Ends the outage and lets the program see the service back.
inline bool endAndAsk(TestEnv &env, Outage outage)
{
    end(env, outage);
    return askService() && !ServiceWatch::instance().isUnreachable();
}

} // namespace ServiceReturn
