/*
 * Checks that a centre's data may be downloaded again once 60 minutes have passed since its stored
 * download time. The clock is set to a fixed moment, and each case stores or removes that time
 * before asking for both the permission and the minutes left.
 */
#include "service/center_refresh.h"

#include "platform/clock.h"
#include "service/local_save.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

TEST(CenterRefresh, TheHourlyRule)
{
    TestEnv env;
    const QDateTime now(QDate(2026, 1, 20), QTime(14, 30, 15, 250));
    Clock::setNow(now);
    const qint64 centre = 5012;
    const QString key = QStringLiteral("centerDataDownloadedDateTime_5012");
    const struct {
        const char *name;
        std::optional<QString> stored; // none: nothing stored
        bool allowed;
        // This is 60 minus the whole minutes passed: 75 minutes give -15, 59:59 counts as 59 and
        // leaves 1, and a time ten minutes ahead gives 70. Without a readable time it is 0.
        int minutesLeft;
    } cases[] = {
        // A failed first download stores no time: it may be tried again at once.
        {"nothing stored", std::nullopt, true, 0},
        {"20 minutes back", LocalSave::dateTimeText(now.addSecs(-20 * 60)), false, 40},
        {"75 minutes back", LocalSave::dateTimeText(now.addSecs(-75 * 60)), true, -15},
        {"exactly 60 minutes back", LocalSave::dateTimeText(now.addSecs(-60 * 60)), true, 0},
        {"59:59 back", LocalSave::dateTimeText(now.addSecs(-(59 * 60 + 59))), false, 1},
        {"with a T and no fraction", now.addSecs(-30 * 60).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")), false, 30},
        {"in the future", LocalSave::dateTimeText(now.addSecs(10 * 60)), false, 70},
        {"text that is not a time", QStringLiteral("gestern"), true, 0},
    };
    for (const auto &c : cases) {
        if (c.stored)
            LocalSave::set(key, *c.stored);
        else
            LocalSave::remove(key);
        // Both answers must agree: a refresh is allowed exactly when no positive number of minutes
        // is left.
        EXPECT_EQ(CenterRefresh::allowRefresh(centre), c.allowed) << c.name;
        EXPECT_EQ(CenterRefresh::minutesLeftToRefresh(centre), c.minutesLeft) << c.name;
    }
    // Without a centre the refresh is always allowed.
    LocalSave::remove(key);
    EXPECT_TRUE(CenterRefresh::allowRefresh(std::nullopt));
    EXPECT_EQ(CenterRefresh::minutesLeftToRefresh(std::nullopt), 0);
    // Another centre's time does not count.
    LocalSave::set(key, LocalSave::dateTimeText(now.addSecs(-70 * 60)));
    // The key ends in the centre's number, so 5012 is free after 70 minutes while 7041 still waits
    // 60 - 5 = 55.
    LocalSave::set(QStringLiteral("centerDataDownloadedDateTime_7041"), LocalSave::dateTimeText(now.addSecs(-5 * 60)));
    EXPECT_TRUE(CenterRefresh::allowRefresh(centre));
    EXPECT_EQ(CenterRefresh::minutesLeftToRefresh(7041), 55);
}

} // namespace
