/*
 * Drives the sign-in screen in a small test window and checks what the user sees and what gets
 * stored. The connection state set on the fake reaches the screen through ProviderSplash, and a
 * typed token reaches ProviderAuth through its text controller. Changes made by a provider are
 * looked for after AfterFrame::flush(), while the outcome of a login attempt needs waitUntil(),
 * since it comes later. Settings, the splash factory and the providers are process-wide, so the
 * fixture sets them before each test.
 */
#include "view/sign_in.h"

#include "api/http.h"
#include "config/settings.h"
#include "platform/connectivity.h"
#include "platform/url_launcher.h"
#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "provider/provider_splash.h"
#include "service/local_save.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "support/widget_env.h"
#include "widget/action_button.h"
#include "widget/theme_text_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class SignInTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppRoot::reset();
        AppRoot::registerProvider<ProviderSplash>();
        AppRoot::registerProvider<ProviderAuth>();
        Settings::setInstance(TestEnv::offlineSettings());
        // A restart pushes whatever this factory makes. A bare widget with a known object name
        // lets the last test recognise the restart without running the real splash.
        ProviderSplash::setScreens({.splash = [] {
            auto *w = new QWidget;
            w->setObjectName(QStringLiteral("Splash"));
            return static_cast<QObject *>(w);
        }});
    }
    void TearDown() override
    {
        // The window goes first and settle() lets its pending work run, so that its screens are
        // gone before AppRoot::reset() drops the providers.
        screens.window.reset();
        WidgetEnv::settle();
        ProviderSplash::setScreens({});
        AppRoot::reset();
    }
    SignIn *showSignIn(bool online)
    {
        // Set before the check below, which carries the connection state into the provider that
        // the new screen shows.
        network.setOnline(online);
        AppRoot::read<ProviderSplash>().checkInternetStatus(nullptr);
        auto *screen = new SignIn;
        screens.stack()->pushAndRemoveAll(screen);
        WidgetEnv::settle();
        AfterFrame::flush();
        return screen;
    }

    TestEnv env;
    FakeConnectivity network;
    WidgetEnv screens{QSize(1000, 760)};
};

TEST_F(SignInTest, OnlineTheBrandedButtonOpensTheSignInPage)
{
    SignIn *screen = showSignIn(true);
    EXPECT_TRUE(screen->googleButton()->isVisible());
    EXPECT_FALSE(screen->offlineLabel()->isVisible());
    EXPECT_EQ(screen->googleButton()->caption(), QStringLiteral("গুগোল সাইন ইন"));
    // Created before the click, so that the opened address lands in its list.
    RecordingUrlLauncher launcher;
    QTest::mouseClick(screen->googleButton(), Qt::LeftButton);
    ASSERT_EQ(launcher.launched.size(), 1u);
    EXPECT_EQ(launcher.launched[0].toString(), Settings::instance().signInPageUrl + QStringLiteral("/?windowsSignIn=true"));
}

TEST_F(SignInTest, OfflineTheNoteAndTheStateFollowsConnectivity)
{
    SignIn *screen = showSignIn(false);
    EXPECT_FALSE(screen->googleButton()->isVisible());
    EXPECT_TRUE(screen->offlineLabel()->isVisible());
    EXPECT_EQ(screen->offlineLabel()->text(), QStringLiteral("\nগুগোল সাইন ইন\nকরার জন্য ইন্টারনেট কানেকশন প্রয়োজন"));
    EXPECT_EQ(screen->offlineLabel()->textFormat(), Qt::PlainText);

    // The screen is already open here: the check updates the provider, and the flush lets the
    // screen swap the note for the button.
    network.setOnline(true);
    AppRoot::read<ProviderSplash>().checkInternetStatus(nullptr);
    AfterFrame::flush();
    EXPECT_TRUE(screen->googleButton()->isVisible());
}

TEST_F(SignInTest, TheFieldHidesTheTokenAndTheButtonStoresIt)
{
    SignIn *screen = showSignIn(false);
    auto *line = qobject_cast<QLineEdit *>(screen->tokenField()->editor());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->echoMode(), QLineEdit::Password);
    EXPECT_EQ(screen->logInButton()->options().label, QStringLiteral("এখন লগইন করুন"));
    EXPECT_TRUE(screen->logInButton()->options().outlined);

    // Blanks: nothing stored, the screen stays.
    line->setFocus();
    QTest::keyClicks(line, QStringLiteral("   "));
    // QTest would aim at the centre of the widget by default; buttonRect() aims at the button's
    // own area, which need not fill the widget.
    QTest::mouseClick(screen->logInButton(), Qt::LeftButton, Qt::NoModifier, screen->logInButton()->buttonRect().center());
    WidgetEnv::settle();
    EXPECT_FALSE(LocalSave::get(QStringLiteral("accessToken")).has_value());
    EXPECT_EQ(screens.stack()->top(), screen);

    // A token nobody can check now: not taken; the screen says why and keeps the text.
    line->clear();
    QTest::keyClicks(line, QStringLiteral("vlm-visitor-3c7e91a4d2"));
    // Typing alone fills the provider's controller, before any tap on the button.
    EXPECT_EQ(AppRoot::read<ProviderAuth>().accessTokenController().text(), QStringLiteral("vlm-visitor-3c7e91a4d2"));
    EXPECT_FALSE(screen->noticeLabel()->isVisible());
    QTest::mouseClick(screen->logInButton(), Qt::LeftButton, Qt::NoModifier, screen->logInButton()->buttonRect().center());
    // The refusal arrives asynchronously, so the notice is polled for.
    ASSERT_TRUE(waitUntil([&] { return screen->noticeLabel()->isVisible(); }));
    EXPECT_EQ(screen->noticeLabel()->text(), NoReplyText::server);
    EXPECT_EQ(screen->noticeLabel()->textFormat(), Qt::PlainText);
    EXPECT_FALSE(LocalSave::get(QStringLiteral("accessToken")).has_value());
    EXPECT_EQ(screens.stack()->top(), screen);
    EXPECT_EQ(line->text(), QStringLiteral("vlm-visitor-3c7e91a4d2"));
    EXPECT_TRUE(screen->logInButton()->acceptsTaps()) << "the user may try again";

    // With the service there: stored, and start-up begins again on a new splash.
    env.startService();
    network.setOnline(true);
    QTest::mouseClick(screen->logInButton(), Qt::LeftButton, Qt::NoModifier, screen->logInButton()->buttonRect().center());
    AfterFrame::flush();
    // Looked at before the wait below, during which the reply can arrive and end the busy state.
    EXPECT_FALSE(screen->logInButton()->acceptsTaps()) << "busy while the service is asked";
    EXPECT_FALSE(screen->noticeLabel()->isVisible());
    // From here on `screen` is not touched: a stored token restarts the app, and the stack then
    // holds another screen.
    ASSERT_TRUE(waitUntil([&] { return LocalSave::get(QStringLiteral("accessToken")).has_value(); }));
    WidgetEnv::settle();
    EXPECT_EQ(LocalSave::get(QStringLiteral("accessToken")), QStringLiteral("vlm-visitor-3c7e91a4d2"));
    ASSERT_NE(screens.stack()->top(), nullptr);
    EXPECT_EQ(screens.stack()->top()->objectName(), QStringLiteral("Splash"));
}

} // namespace
