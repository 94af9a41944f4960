#pragma once

// The API client sees the local service go away and answer again, as after an outage, without
// the screen under test sending anything: one request that a gateway answers with 502 (no
// answer of the service), then one the service answers itself. ServiceWatch runs the retries
// that wait for the service at that answer, before askService returns.
#include "api/http.h"
#include "support/wait.h"
#include "test_service.h"

#include <gtest/gtest.h>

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
