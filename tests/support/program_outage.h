#pragma once

// One outage met by the program in a process of its own (ServiceReturn's outages: the local
// service stopped with the network up, or a gateway answering 502 for it): the program is
// started while the service is out and its screen's load fails; once the service answers
// again, the screen loads by itself, without a tap or a restart, with one request.
#include "support/app_process.h"
#include "support/service_return.h"
#include "test_service.h"

#include <QProcessEnvironment>
#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace ServiceReturn {

struct ProgramRound {
    TestService &service; // the program's service, on `port`
    int port;
    QProcessEnvironment env;
    QString binary;
    QStringList arguments;
    QString failed;   // printed once the load has failed during the outage
    QString again;    // printed when the load starts again by itself
    std::string path; // the one request that load sends
    // What the program shows during the outage, checked once it has printed `failed`.
    std::function<void(RunningApp &)> whileOut = {};
    // The rest, once the load's request has reached the service; `from` is where in the
    // program's output the service's return begins. That request is counted after it.
    std::function<void(RunningApp &, qsizetype from)> afterwards = {};
};

inline void runProgram(const ProgramRound &round, Outage outage)
{
    begin(round.service, outage);
    RunningApp app(round.env, round.binary, round.arguments);
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(app.waitForLine(round.failed, 30000)) << app.out().toStdString();
    if (round.whileOut)
        round.whileOut(app);

    // The service answers again; the reload's own request is the one logged from now.
    const qsizetype from = app.out().size();
    round.service.clearRequests();
    end(round.service, outage, round.port);
    ASSERT_TRUE(app.waitForLine(round.again, 40000, from)) << app.out().toStdString();
    EXPECT_TRUE(app.readUntil([&] { return !round.service.requestsTo(round.path).empty(); }, 20000))
        << app.out().toStdString();
    if (round.afterwards)
        round.afterwards(app, from);
    EXPECT_EQ(round.service.requestsTo(round.path).size(), 1u);
    EXPECT_TRUE(app.running()) << app.out().toStdString();
}

} // namespace ServiceReturn
