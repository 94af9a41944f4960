/*
 * Checks the footer text and package data that AppInfo draws from process-wide state, the Clock
 * and the QCoreApplication version. Tests that change this state put it back, through Clock::reset
 * or VersionScope, or later tests in the same program would see it.
 */
#include "constant/app_info.h"

#include "platform/clock.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// Sets the application version for one test and puts the old one back.
struct VersionScope {
    // `old` is initialised before the body runs, so it holds the version from before the change.
    explicit VersionScope(const QString &version) : old(QCoreApplication::applicationVersion())
    {
        QCoreApplication::setApplicationVersion(version);
    }
    ~VersionScope() { QCoreApplication::setApplicationVersion(old); }
    QString old;
};

} // namespace

TEST(AppInfo, FooterNoteTakesTheLocalYearAtTheCall)
{
    // The two calls are two minutes apart across New Year; a year worked out once and kept would
    // give 2026 in both.
    Clock::setNow(QDateTime(QDate(2026, 12, 31), QTime(23, 59)));
    const QString late = AppInfo::footerNote();
    Clock::setNow(QDateTime(QDate(2027, 1, 1), QTime(0, 1)));
    const QString early = AppInfo::footerNote();
    Clock::reset();
    EXPECT_TRUE(late.startsWith(QStringLiteral("© 2026 Velmora. "))) << late.toStdString();
    EXPECT_TRUE(early.startsWith(QStringLiteral("© 2027 Velmora. "))) << early.toStdString();
    EXPECT_TRUE(late.endsWith(AppInfo::dataCredit));
    EXPECT_FALSE(late.contains(QLatin1Char('\n')));
}

TEST(AppInfo, PackageInfoComesFromTheApplication)
{
    VersionScope version(QStringLiteral("1.4.2"));
    const PackageInfo info = AppInfo::packageInfo();
    EXPECT_EQ(info.version, QStringLiteral("1.4.2"));
    EXPECT_EQ(info.appName, QCoreApplication::applicationName());
    EXPECT_EQ(AppInfo::version(), QStringLiteral("1.4.2"));
    EXPECT_FALSE(AppInfo::package().isEmpty());
}

TEST(AppInfo, NoVersionIsAFailure)
{
    // Braces: "VersionScope none(QString());" would declare a function, not clear the version.
    VersionScope present{QStringLiteral("1.4.2")};
    ASSERT_NO_THROW(AppInfo::packageInfo());
    // Destroyed before `present`, so the versions unwind in order: empty, 1.4.2, then the
    // original.
    VersionScope none{QString()};
    EXPECT_THROW(AppInfo::packageInfo(), std::runtime_error);
}
