#include "provider/center_refresh_state.h"

#include "platform/clock.h"
#include "service/center_refresh.h"
#include "service/local_save.h"
#include "support/manual_delay.h"
#include "support/test_env.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

constexpr qint64 kCentre = 5012;

class CenterRefreshStateTest : public ::testing::Test
{
protected:
    CenterRefreshStateTest() { Clock::setNow(start); }
    ~CenterRefreshStateTest() override { Clock::reset(); }

    void storeDownload(const QDateTime &at)
    {
        LocalSave::set(CenterRefresh::downloadedKey(kCentre), LocalSave::dateTimeText(at));
    }
    // Time passes on the wall and for the waits alike, as it does in the app.
    void pass(qint64 ms)
    {
        Clock::setNow(Clock::now().addMSecs(ms));
        delay.advance(int(ms));
    }

    TestEnv env;
    ManualDelay delay;
    const QDateTime start{QDate(2026, 1, 20), QTime(9, 0)};
};

} // namespace

// The rule turns exactly where CenterRefresh::allowedFrom says, whatever the stored time.
TEST(CenterRefreshAllowedFrom, IsTheMomentTheRuleTurns)
{
    TestEnv env;
    const QDateTime now(QDate(2026, 1, 20), QTime(14, 30, 15, 250));
    const QString key = CenterRefresh::downloadedKey(kCentre);
    for (const QDateTime &stored : {now, now.addSecs(-20 * 60), now.addMSecs(-(59 * 60 + 59) * 1000 - 999),
                                    now.addSecs(10 * 60)}) {
        LocalSave::set(key, LocalSave::dateTimeText(stored));
        const std::optional<QDateTime> from = CenterRefresh::allowedFrom(kCentre);
        ASSERT_TRUE(from.has_value());
        EXPECT_EQ(*from, stored.addSecs(60 * 60));
        Clock::setNow(from->addMSecs(-1));
        EXPECT_FALSE(CenterRefresh::allowRefresh(kCentre)) << stored.toString(Qt::ISODateWithMs).toStdString();
        EXPECT_EQ(CenterRefresh::minutesLeftToRefresh(kCentre), 1);
        Clock::setNow(*from);
        EXPECT_TRUE(CenterRefresh::allowRefresh(kCentre)) << stored.toString(Qt::ISODateWithMs).toStdString();
    }
    // Nothing to count from: nothing to wait for.
    LocalSave::set(key, QStringLiteral("gestern"));
    EXPECT_EQ(CenterRefresh::allowedFrom(kCentre), std::nullopt);
    LocalSave::remove(key);
    EXPECT_EQ(CenterRefresh::allowedFrom(kCentre), std::nullopt);
    Clock::reset();
}

// Nobody touches the screen: the refused answer turns by itself when the hour runs out,
// once, and not a moment before.
TEST_F(CenterRefreshStateTest, TheAnswerTurnsByItselfWhenTheHourRunsOut)
{
    storeDownload(start.addSecs(-20 * 60));
    CenterRefreshState rule(kCentre);
    QSignalSpy changed(&rule, &CenterRefreshState::changed);
    EXPECT_FALSE(rule.allowed());
    EXPECT_EQ(rule.minutesLeft(), 40);
    EXPECT_EQ(rule.allowedAt(), start.addSecs(40 * 60));

    pass(39 * 60 * 1000);
    EXPECT_EQ(rule.minutesLeft(), 1) << "asked against the clock of the moment";
    pass(60 * 1000 - 1);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(rule.allowed());
    pass(1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(rule.allowed());
    EXPECT_EQ(rule.allowedAt(), std::nullopt);
    EXPECT_EQ(Delay::pending(), 0) << "nothing waits once the refresh is allowed";
    pass(3 * 60 * 60 * 1000);
    EXPECT_EQ(changed.count(), 1);
}

// A wait that ends before the wall clock has reached the moment (a coarse timer, a clock
// set back meanwhile) finds the rule still refused, tells nothing and waits again.
TEST_F(CenterRefreshStateTest, AWaitThatEndsEarlyWaitsAgainForWhatIsLeft)
{
    storeDownload(start.addSecs(-50 * 60));
    CenterRefreshState rule(kCentre);
    QSignalSpy changed(&rule, &CenterRefreshState::changed);
    // The wait for ten minutes ends, but the wall clock shows only eight gone.
    Clock::setNow(start.addSecs(8 * 60));
    delay.advance(10 * 60 * 1000);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(rule.allowed());
    EXPECT_EQ(Delay::pending(), 1);
    pass(2 * 60 * 1000);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(rule.allowed());
}

// A download stores a new time while the rule allowed the refresh: the screen rechecks,
// the answer turns to refused, and the hour then counts from that download.
TEST_F(CenterRefreshStateTest, ARecheckAfterADownloadCountsTheHourFromIt)
{
    CenterRefreshState rule(kCentre);
    QSignalSpy changed(&rule, &CenterRefreshState::changed);
    EXPECT_TRUE(rule.allowed()) << "no time stored: the hour counts only from a success";
    rule.recheck();
    EXPECT_EQ(changed.count(), 0) << "the same answer is not told again";

    pass(5 * 60 * 1000);
    storeDownload(Clock::now());
    rule.recheck();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(rule.allowed());
    EXPECT_EQ(rule.minutesLeft(), 60);

    // A second download half an hour later moves the moment on; the wait set before it
    // tells nothing.
    pass(30 * 60 * 1000);
    storeDownload(Clock::now());
    rule.recheck();
    EXPECT_EQ(changed.count(), 1);
    pass(30 * 60 * 1000);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(rule.allowed());
    pass(30 * 60 * 1000);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(rule.allowed());
}

TEST_F(CenterRefreshStateTest, WithoutACentreTheRefreshIsAlwaysAllowedAndNothingWaits)
{
    storeDownload(start);
    CenterRefreshState rule(std::nullopt);
    EXPECT_TRUE(rule.allowed());
    EXPECT_EQ(rule.minutesLeft(), 0);
    EXPECT_EQ(Delay::pending(), 0);
}
