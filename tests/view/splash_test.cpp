/*
 * Checks the splash screen alone and as the first screen of the whole app window. In the app it
 * begins start-up after its first frame and, with no connection, ends at the sign-in screen
 * without a request to the service. The tests that need just the widget register ProviderSplash
 * themselves and build a Splash directly, while the first test leaves the set-up to
 * MyApp::build(). Texts coming from the provider appear after AfterFrame::flush().
 */
#include "view/onboarding/splash.h"

#include "api/network_access.h"
#include "platform/connectivity.h"
#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/provider_splash.h"
#include "service/feedback.h"
#include "service/navigation.h"
#include "service/print.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "theme/color.h"
#include "view/app_window.h"
#include "view/my_app.h"
#include "widget/linear_progress.h"
#include "widget/material.h"

#include <QLabel>
#include <QMovie>
#include <QNetworkAccessManager>
#include <gtest/gtest.h>

namespace {

class SplashScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
        Material::installAppStyle();
        AppRoot::reset();
        Print::setSink([](Print::Channel, const QString &) {});
    }
    void TearDown() override
    {
        // Order matters: the window goes first, then the deferred deletions it left are carried
        // out while the providers still exist. Clearing the connection cache drops connections
        // kept open to this test's service, so that a later test does not reuse them.
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ApiNetwork::manager().clearConnectionCache();
        Print::setSink({});
        ProviderSplash::setScreens({});
        AppRoot::reset();
        QCoreApplication::setApplicationVersion(QString());
    }
    QString top() const
    {
        // A missing window, stack or top screen reads as an empty name, so a wait can poll this at
        // any time.
        QObject *t = window && window->stack() ? window->stack()->top() : nullptr;
        return t ? t->objectName() : QString();
    }

    TestEnv env;
    FakeConnectivity network{{ConnectionKind::none}};
    std::unique_ptr<AppWindow> window;
};

} // namespace

TEST_F(SplashScreen, StartsAfterItsFirstFrameAndLeadsToSignIn)
{
    TestService &service = env.startService();
    window = MyApp::build();
    RecordingFeedback feedback;
    auto *splash = qobject_cast<Splash *>(window->stack()->top());
    ASSERT_NE(splash, nullptr);
    // Building the window must not begin start-up; that waits for show() and a first frame.
    EXPECT_FALSE(splash->hasStarted());
    window->resize(800, 640);
    window->show();
    ASSERT_TRUE(waitUntil([&] { return top() == QStringLiteral("SignIn"); })) << top().toStdString();
    // The service is running, so an empty list shows that the offline start asked it nothing.
    EXPECT_TRUE(service.requests().empty());
    ASSERT_EQ(feedback.snackBars.size(), 1u);
    EXPECT_EQ(feedback.snackBars[0].shownText(), QStringLiteral("ইন্টারনেট সংযোগ নেই: অ্যাপ অফলাইন মোডে চলছে..."));
}

TEST_F(SplashScreen, RunsStartUpOncePerSplash)
{
    AppRoot::registerProvider<ProviderSplash>();
    const int before = Connectivity::listenerCount();
    Splash splash;
    splash.resize(400, 600);
    splash.show();
    AfterFrame::flush();
    // Hiding and showing again gives the splash a second first frame, which must not begin
    // start-up again.
    splash.hide();
    splash.show();
    AfterFrame::flush();
    QCoreApplication::processEvents();
    EXPECT_TRUE(splash.hasStarted());
    // Start-up adds one connectivity listener, so the count tells how often it ran.
    EXPECT_EQ(Connectivity::listenerCount(), before + 1);
}

TEST_F(SplashScreen, FootFollowsTheVersionText)
{
    AppRoot::registerProvider<ProviderSplash>();
    Splash splash;
    auto *foot = splash.findChild<QLabel *>(QStringLiteral("splashFoot"));
    ASSERT_NE(foot, nullptr);
    // With no version read yet the foot is two line breaks, the same ending the full text has
    // below.
    EXPECT_EQ(foot->text(), QStringLiteral("\n\n"));
    EXPECT_EQ(foot->textFormat(), Qt::PlainText);

    AppRoot::read<ProviderSplash>().loadAppNameVersionInfo();
    EXPECT_EQ(foot->text(), QStringLiteral("\n\n")); // not before the next frame
    AfterFrame::flush();
    // The version is the 1.0.0 that SetUp() gave the application.
    const QString expected = QStringLiteral("Velmora - v1.0.0\n") + AppInfo::footerNote() + QStringLiteral("\n\n");
    EXPECT_EQ(foot->text(), expected);
    EXPECT_EQ(splash.footText(), expected);
}

TEST_F(SplashScreen, LogoBoxAndProgressBar)
{
    AppRoot::registerProvider<ProviderSplash>();
    Splash splash;
    QMovie *logo = splash.logo();
    ASSERT_TRUE(logo->isValid());
    EXPECT_GT(logo->frameCount(), 10);
    const QImage first = logo->currentImage();
    ASSERT_EQ(first.size(), QSize(300, 300));
    // The animation is drawn on the logo box's own colour.
    const QColor corner = first.pixelColor(3, 3);
    const QColor main = ThemeColor::mainColor();
    // The differences of the three channels are added: 2 + 2 + 2 = 6 still passes, 3 + 2 + 2 = 7
    // does not.
    EXPECT_LE(std::abs(corner.red() - main.red()) + std::abs(corner.green() - main.green())
                  + std::abs(corner.blue() - main.blue()),
              6);

    auto *progress = splash.findChild<LinearProgress *>(QStringLiteral("splashProgress"));
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->trackColor(), Material::scheme().primaryContainer);
    auto *box = splash.findChild<Card *>(QStringLiteral("splashLogoBox"));
    ASSERT_NE(box, nullptr);
    splash.resize(400, 700);
    splash.show();
    QCoreApplication::processEvents();
    // The box is 24 px wider inside than the logo. Its width is final only after the layout has
    // run, hence the show() and processEvents() above.
    EXPECT_EQ(box->contentsRect().width() - 24, Splash::logoWidth);
    EXPECT_TRUE(progress->isRunning());
}
