/*
 * Checks that actions posted to AfterFrame wait for a later turn of the event loop, run in order,
 * and are dropped with their context. ProviderBase::refresh is checked for the same delay through
 * its changed signal.
 */
#include "provider/after_frame.h"
#include "provider/provider_base.h"
#include "service/print.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {
void nextTurn()
{
    QCoreApplication::processEvents();
}
} // namespace

TEST(AfterFrame, RunsInOrderOnTheNextTurnAndSurvivesAFailingAction)
{
    std::vector<QString> logged;
    // The sink refers to a local vector, so it is taken out again before the test ends.
    Print::setSink([&](Print::Channel, const QString &t) { logged.push_back(t); });
    std::vector<int> ran;
    AfterFrame::post([&] { ran.push_back(1); });
    AfterFrame::post([] { throw std::runtime_error("boom"); });
    AfterFrame::post([&] { ran.push_back(3); });
    EXPECT_TRUE(ran.empty()); // nothing at once
    nextTurn();
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_TRUE(logged[0].contains(QStringLiteral("boom")));
    EXPECT_EQ(AfterFrame::pendingCount(), 0);
    Print::setSink({});
}

TEST(AfterFrame, ActionPostedWhileRunningWaitsForTheTurnAfter)
{
    std::vector<int> ran;
    AfterFrame::post([&] {
        ran.push_back(1);
        AfterFrame::post([&] { ran.push_back(2); });
    });
    // A flush runs what was pending when it began, so the action posted from inside it stays
    // queued until nextTurn().
    AfterFrame::flush();
    EXPECT_EQ(ran, std::vector<int>{1});
    nextTurn();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST(AfterFrame, DropsTheActionOfAContextThatIsGone)
{
    bool ran = false;
    auto *context = new QObject;
    AfterFrame::post([&] { ran = true; }, context);
    delete context;
    nextTurn();
    EXPECT_FALSE(ran);
}

TEST(ProviderBase, RefreshNotifiesAfterTheFrameOncePerCall)
{
    ProviderBase provider;
    QSignalSpy spy(&provider, &ProviderBase::changed);
    provider.refresh();
    provider.refresh();
    EXPECT_EQ(spy.count(), 0);
    nextTurn();
    // The two refreshes are not merged: each gives its own signal. notifyListeners() below signals
    // at once, taking the count to 3 with no further turn.
    EXPECT_EQ(spy.count(), 2);
    provider.notifyListeners();
    EXPECT_EQ(spy.count(), 3);
}

TEST(ProviderBase, RefreshOfADeletedProviderDoesNothing)
{
    auto *provider = new ProviderBase;
    provider->refresh();
    delete provider;
    nextTurn(); // must not touch the deleted object
    SUCCEED();
}
