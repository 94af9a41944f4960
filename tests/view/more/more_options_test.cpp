/*
 * Exercises the more options menu: its entries by role and connection, its footer, the screens and
 * links it opens, signing out, and the PIN dialog that leads to the enrolment forms. Screen
 * factories are replaced by named empty pages, so a test tells where it has landed from object
 * names. Alerts go to the real window while a presenter placed in front of it notes snack bar
 * texts. A test calls show first, then tap, which finds an entry by its title and settles the
 * animations. The PIN tests that look at requests start the local service themselves.
 */
#include "view/more/more_options.h"

#include "constant/app_info.h"
#include "platform/connectivity.h"
#include "platform/url_launcher.h"
#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "provider/provider_more_option.h"
#include "provider/provider_splash.h"
#include "sample_enrolment.h"
#include "sample_users.h"
#include "service/local_save.h"
#include "support/animation_clock.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "support/widget_env.h"
#include "view/more/pin_field.h"
#include "widget/alert_dialog.h"
#include "widget/hyperlink.h"
#include "widget/list_tiles.h"
#include "widget/snack_bar.h"
#include "widget/theme_app_bar.h"
#include "widget/theme_text_field.h"
#include "widget/window_feedback.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QWidget *namedPage(const QString &name)
{
    auto *w = new QWidget;
    w->setObjectName(name);
    return w;
}

// The window shows the alerts; the snack bars are kept to be read.
class SnackBarTap : public FeedbackPresenter
{
public:
    // Puts itself in front of the window's presenter for as long as it lives. The window's
    // presenter isn't owned and has to outlast any call passed on to it.
    explicit SnackBarTap(FeedbackPresenter *window) : m_window(window) { Feedback::setPresenter(this); }
    ~SnackBarTap() override
    {
        // Clears the slot only while it still holds this object, so a presenter installed later,
        // as in TearDown, isn't thrown out.
        if (Feedback::presenter() == this)
            Feedback::setPresenter(nullptr);
    }
    void showAlert(QObject *context, const AlertRequest &request) override { m_window->showAlert(context, request); }
    void showSnackBar(QObject *context, const SnackBarRequest &request) override
    {
        // Keeps the text as the user sees it, with title and message joined, and then passes the
        // request on so the window behaves as usual.
        bars.append(request.shownText());
        m_window->showSnackBar(context, request);
    }
    void closeAlert(QObject *context) override { m_window->closeAlert(context); }
    QStringList bars;

private:
    FeedbackPresenter *m_window;
};

class MoreOptionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppRoot::reset();
        AppRoot::registerProvider<ProviderSplash>();
        AppRoot::registerProvider<ProviderAuth>();
        AppRoot::registerProvider<ProviderMoreOption>();
        ProviderSplash::setScreens({.splash = [] { return static_cast<QObject *>(namedPage(QStringLiteral("Splash"))); }});
        MoreOptions::setScreens({
            .myProfile = [] { return namedPage(QStringLiteral("MyProfile")); },
            .voterDataStatus = [] { return namedPage(QStringLiteral("VoterDataStatus")); },
            .cachedDataManager = [] { return namedPage(QStringLiteral("CachedDataManager")); },
        });
        ProviderMoreOption::setScreens({
            .contributorForm = [](const QString &pin) { return static_cast<QObject *>(namedPage("contributor:" + pin)); },
            .agentForm = [](const QString &pin) { return static_cast<QObject *>(namedPage("agent:" + pin)); },
            .pinField = [](TextController *c) { return static_cast<QObject *>(makePinField(c)); },
        });
        // The starting point is settings with no service behind them; tests that need one call
        // env.startService.
        Settings::setInstance(TestEnv::offlineSettings());
    }
    void TearDown() override
    {
        // The window's own presenter is put back before the window goes. The tap forwards to a
        // pointer that is about to dangle, so it must no longer be the one called.
        Feedback::setPresenter(screens.window->feedback());
        screens.window.reset();
        WidgetEnv::settle();
        ProviderMoreOption::setScreens({});
        MoreOptions::setScreens({});
        ProviderSplash::setScreens({});
        AppRoot::reset();
    }

    // Pushes Home and then the menu, so there is a page to go back to. Each call adds another
    // Home, which matters when a test calls it in a loop and removes just the menu.
    MoreOptions *show(int width = 1366, int height = 768)
    {
        screens.window->resize(width, height);
        auto *home = namedPage(QStringLiteral("Home"));
        screens.stack()->push(home);
        more = new MoreOptions;
        screens.stack()->push(more);
        WidgetEnv::settle();
        clock.settle(600);
        return more;
    }
    QStringList titles() const
    {
        QStringList out;
        for (MenuListTile *t : more->entries())
            out.append(t->titleLabel()->text());
        return out;
    }
    // Null when no tile has this title; the match is on the full text.
    MenuListTile *entry(const QString &title) const
    {
        for (MenuListTile *t : more->entries())
            if (t->titleLabel()->text() == title)
                return t;
        return nullptr;
    }
    void tap(const QString &title)
    {
        MenuListTile *t = entry(title);
        // Leaves tap and not the calling test, which goes on with its next line after the failure
        // is recorded.
        ASSERT_NE(t, nullptr) << title.toStdString();
        // Clicks go to the tile's overlay, which covers it and takes the mouse, and are aimed at
        // its centre.
        QWidget *ink = t->overlay();
        QTest::mouseClick(ink, Qt::LeftButton, {}, ink->rect().center());
        WidgetEnv::settle();
        clock.settle(600);
    }
    AlertDialog *alert() const { return screens.window->feedback()->currentAlert(); }
    // Null if there is no alert, the alert has no PIN field, or the field's editor isn't a
    // QLineEdit. Fetched anew at each use, since every opening of the dialog has its own field.
    QLineEdit *pinEditor() const
    {
        auto *field = alert() ? alert()->findChild<ThemeTextField *>(QStringLiteral("pinField")) : nullptr;
        return field ? qobject_cast<QLineEdit *>(field->editor()) : nullptr;
    }
    QStringList stackNames() const
    {
        QStringList out;
        for (QObject *o : screens.stack()->entries())
            out.append(o->objectName());
        return out;
    }

    TestEnv env;
    FakeConnectivity network;
    AnimationClock clock;
    WidgetEnv screens;
    // Declared after screens because its initialiser reads the window; members are built in this
    // order and destroyed in reverse.
    SnackBarTap snackBars{screens.window->feedback()};
    MoreOptions *more = nullptr;
};

// In the order the menu shows them. Tests pick entries by index: 0, 3 and 4 open plain screens, 1
// and 2 ask for a PIN. A new entry in the middle shifts those numbers.
const QStringList entryTitles = {
    QStringLiteral("আমার প্রোফাইল"),     QStringLiteral("কন্ট্রিবিউটর হিসেবে এনরোল করুন"),
    QStringLiteral("কেন্দ্র পরিচালক হিসেবে এনরোল করুন"), QStringLiteral("ভোটার ডাটা স্ট্যাটাস"),
    QStringLiteral("ক্যাশড ডাটা"),        QStringLiteral("গোপনীয়তা নীতি"),
    QStringLiteral("লগ আউট"),
};

} // namespace

TEST_F(MoreOptionsTest, SevenEntriesForEveryUserOnlineOrOffline)
{
    struct Case {
        QStringList roles;
        bool online;
    };
    // Visitor is tried both offline and online; contributor and admin with one setting each. The
    // list must not vary with either.
    for (const Case &c : {Case{{QStringLiteral("ROLE_VISITOR")}, false}, Case{{QStringLiteral("ROLE_VISITOR")}, true},
                          Case{{QStringLiteral("ROLE_CONTRIBUTOR")}, true}, Case{{QStringLiteral("ROLE_ADMIN")}, false}}) {
        network.setOnline(c.online);
        AppRoot::read<ProviderAuth>().setRole(c.roles);
        show();
        EXPECT_EQ(titles(), entryTitles) << c.roles.join(',').toStdString();
        for (MenuListTile *t : more->entries()) {
            EXPECT_TRUE(t->isVisible());
            EXPECT_TRUE(t->isEnabled());
        }
        // Takes this menu away before the next round makes a new one from the changed role and
        // connection.
        screens.stack()->remove(more);
        WidgetEnv::settle();
    }
}

TEST_F(MoreOptionsTest, ItsAppBarHasNoMoreEntryAndGoesBack)
{
    AppRoot::read<ProviderAuth>().setRole({QStringLiteral("ROLE_ADMIN")});
    show(400, 700);
    EXPECT_EQ(more->appBar()->title(), QStringLiteral("আরও অপশন"));
    EXPECT_FALSE(more->appBar()->isPopupForm());
    EXPECT_EQ(more->appBar()->leadingKind(), QStringLiteral("back"));
    for (const AppBar::Item &item : more->appBar()->iconItems())
        EXPECT_NE(item.value, QStringLiteral("more"));
}

TEST_F(MoreOptionsTest, FootShowsTheVersionTextAndFollowsTheSplashState)
{
    show();
    // The splash state has no version text yet, so the label holds just the two line breaks that
    // always follow it.
    EXPECT_EQ(more->foot()->text(), QStringLiteral("\n\n"));
    const QString oldVersion = QCoreApplication::applicationVersion();
    // Set before loadAppNameVersionInfo, which takes the version at the time it is called.
    QCoreApplication::setApplicationVersion(QStringLiteral("1.4.2"));
    auto &splash = AppRoot::read<ProviderSplash>();
    splash.loadAppNameVersionInfo();
    AfterFrame::flush();
    ASSERT_TRUE(splash.appNameVersion().has_value());
    EXPECT_TRUE(splash.appNameVersion()->startsWith(QStringLiteral("Velmora - v")));
    EXPECT_EQ(more->foot()->text(), *splash.appNameVersion() + QStringLiteral("\n\n"));
    EXPECT_TRUE(more->foot()->text().contains(AppInfo::footerNote()));
    EXPECT_EQ(more->foot()->text(), QStringLiteral("Velmora - v1.4.2\n") + AppInfo::footerNote() + QStringLiteral("\n\n"));
    // Plain text keeps the line breaks as they are; read as rich text they would collapse into
    // spaces.
    EXPECT_EQ(more->foot()->textFormat(), Qt::PlainText);
    QCoreApplication::setApplicationVersion(oldVersion);
}

TEST_F(MoreOptionsTest, EntriesOpenTheirScreens)
{
    struct Case {
        QString title;
        QString page;
    };
    show();
    // Entries that open a screen directly. Each page is popped again, so the next tap finds the
    // menu on top.
    for (const Case &c : {Case{entryTitles[0], QStringLiteral("MyProfile")},
                          Case{entryTitles[3], QStringLiteral("VoterDataStatus")},
                          Case{entryTitles[4], QStringLiteral("CachedDataManager")}}) {
        tap(c.title);
        EXPECT_EQ(screens.stack()->top()->objectName(), c.page);
        screens.stack()->pop();
        WidgetEnv::settle();
    }
}

TEST_F(MoreOptionsTest, PrivacyEntryOpensThePolicyPageInTheBrowser)
{
    RecordingUrlLauncher launcher;
    show();
    tap(QStringLiteral("গোপনীয়তা নীতি"));
    ASSERT_EQ(launcher.launched.size(), 1u);
    EXPECT_EQ(launcher.launched[0].toString(), Settings::instance().serviceBaseUrl + QStringLiteral("/api/ui/policy"));
    // The policy opens outside the app, so the stack must be unchanged; the recording launcher
    // keeps a browser from starting.
    EXPECT_EQ(screens.stack()->top(), more);
}

TEST_F(MoreOptionsTest, LogOutAlertKeepsTheSwappedButtonRoles)
{
    show();
    tap(QStringLiteral("লগ আউট"));
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->titleLabel()->text(), QStringLiteral("আপনি কি নিশ্চিত?"));
    EXPECT_EQ(alert()->textLabel()->text(), QStringLiteral("আপনি লগ আউট হয়ে যাবেন"));
    // "হ্যাঁ" is the left (cancel-slot) button and signs out; "না" the filled right one.
    ASSERT_NE(alert()->cancelButton(), nullptr);
    EXPECT_EQ(alert()->cancelButton()->text(), QStringLiteral("হ্যাঁ"));
    EXPECT_EQ(alert()->confirmButton()->text(), QStringLiteral("না"));
    // With a callback on the cancel slot and none on the confirm slot, the filled button does
    // nothing but close the alert. That is what makes Enter harmless in this dialog.
    EXPECT_TRUE(alert()->request().onNoTap != nullptr);
    EXPECT_TRUE(alert()->request().onTap == nullptr);
    EXPECT_LT(alert()->cancelButton()->x(), alert()->confirmButton()->x());
}

TEST_F(MoreOptionsTest, NoAndEnterKeepTheSession)
{
    LocalSave::set(QStringLiteral("accessToken"), QStringLiteral("tok"));
    LocalSave::set(QStringLiteral("refreshToken"), QStringLiteral("ref"));
    show();
    // Both ways of declining run on the same menu, so the second round also shows that the alert
    // can be opened again after being dismissed.
    for (const bool byEnter : {false, true}) {
        tap(QStringLiteral("লগ আউট"));
        ASSERT_NE(alert(), nullptr);
        if (byEnter) {
            // Enter goes to whatever has the focus, as a real key press would, and to the alert
            // itself if nothing has it, which can happen when a test window isn't active.
            QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : alert();
            QTest::keyPress(target, Qt::Key_Return);
            QTest::keyRelease(target, Qt::Key_Return);
        } else {
            QTest::mouseClick(alert()->confirmButton(), Qt::LeftButton);
        }
        WidgetEnv::settle();
        EXPECT_EQ(alert(), nullptr);
        EXPECT_EQ(screens.stack()->top(), more);
        EXPECT_EQ(LocalSave::get(QStringLiteral("accessToken")), QStringLiteral("tok"));
        EXPECT_EQ(LocalSave::get(QStringLiteral("refreshToken")), QStringLiteral("ref"));
    }
}

TEST_F(MoreOptionsTest, YesSignsOutAndLeavesTheSplashAlone)
{
    LocalSave::set(QStringLiteral("accessToken"), QStringLiteral("tok"));
    LocalSave::set(QStringLiteral("refreshToken"), QStringLiteral("ref"));
    // An empty function stands for a remote sign-out that succeeds without any network.
    AppRoot::read<ProviderAuth>().setRemoteSignOut([] {});
    show();
    tap(QStringLiteral("লগ আউট"));
    QTest::mouseClick(alert()->cancelButton(), Qt::LeftButton);
    WidgetEnv::settle();
    // The whole stack is replaced, the first screen and Home included, so back can't lead into the
    // old session. The menu is gone too, and more must not be used from here on.
    EXPECT_EQ(stackNames(), QStringList{QStringLiteral("Splash")});
    EXPECT_FALSE(LocalSave::get(QStringLiteral("accessToken")).has_value());
    EXPECT_FALSE(LocalSave::get(QStringLiteral("refreshToken")).has_value());
    EXPECT_TRUE(snackBars.bars.contains(QStringLiteral("সম্পন্ন: Signed out successfully"))) << snackBars.bars.join('|').toStdString();
}

TEST_F(MoreOptionsTest, FailingSignOutKeepsTheAlertOpen)
{
    // The exception's text has to come through to the user, at the end of the snack bar's message.
    AppRoot::read<ProviderAuth>().setRemoteSignOut([] { throw std::runtime_error("identity service unreachable"); });
    show();
    tap(QStringLiteral("লগ আউট"));
    QTest::mouseClick(alert()->cancelButton(), Qt::LeftButton);
    WidgetEnv::settle();
    // After a failure the question stays up, so the user can try again or decline.
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->titleLabel()->text(), QStringLiteral("আপনি কি নিশ্চিত?"));
    ASSERT_EQ(snackBars.bars.size(), 1);
    // Matched at the end because the shown text begins with the snack bar's title.
    EXPECT_TRUE(snackBars.bars[0].endsWith(QStringLiteral("Failed to sign out: identity service unreachable")));
    EXPECT_TRUE(screens.stack()->contains(more));
}

TEST_F(MoreOptionsTest, PinDialogOfEachRole)
{
    struct Case {
        QString entry;
        QString text;
    };
    show();
    // The two dialogs differ in their explaining text alone; title, buttons and field are checked
    // alike for both.
    for (const Case &c : {Case{entryTitles[1], QStringLiteral("কন্ট্রিবিউটর ফ্যাসিলিটী অ্যাক্সেস করতে পিন কোড লিখুন")},
                          Case{entryTitles[2], QStringLiteral("কেন্দ্র পরিচালক ফ্যাসিলিটী অ্যাক্সেস করতে পিন কোড লিখুন")}}) {
        tap(c.entry);
        ASSERT_NE(alert(), nullptr);
        EXPECT_EQ(alert()->titleLabel()->text(), QStringLiteral("পিন কোড লিখুন"));
        EXPECT_EQ(alert()->textLabel()->text(), c.text);
        EXPECT_EQ(alert()->cancelButton()->text(), QStringLiteral("বাতিল"));
        EXPECT_EQ(alert()->confirmButton()->text(), QStringLiteral("সাবমিট"));
        QLineEdit *edit = pinEditor();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        EXPECT_EQ(edit->placeholderText(), QStringLiteral("পিন কোড"));
        EXPECT_TRUE(edit->text().isEmpty());
        // Closes this dialog so that the next case opens its own and doesn't find the old one as
        // the current alert.
        QTest::mouseClick(alert()->cancelButton(), Qt::LeftButton);
        WidgetEnv::settle();
        EXPECT_EQ(alert(), nullptr);
    }
}

TEST_F(MoreOptionsTest, PinFieldTakesSixteenCharactersOfAnyKind)
{
    show();
    tap(entryTitles[1]);
    QLineEdit *edit = pinEditor();
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    // Seventeen characters are typed: "ab-" and fourteen digits. The field keeps sixteen, so the
    // last digit, 4, is dropped, while letters and the hyphen are accepted.
    QTest::keyClicks(edit, QStringLiteral("ab-12345678901234"));
    EXPECT_EQ(edit->text(), QStringLiteral("ab-1234567890123"));
}

TEST_F(MoreOptionsTest, CancelSendsNothingAndTheDialogStartsEmptyAgain)
{
    // The service runs although nothing should reach it, so that a request sent by mistake would
    // be recorded and fail the last check.
    env.startService();
    const auto *user = sample::userByName("contributor");
    LocalSave::set(QStringLiteral("accessToken"), QString::fromStdString(user->token));
    show();
    tap(entryTitles[1]);
    QTest::keyClicks(pinEditor(), QStringLiteral("7390156"));
    QTest::mouseClick(alert()->cancelButton(), Qt::LeftButton);
    WidgetEnv::settle();
    EXPECT_EQ(alert(), nullptr);
    // Opened a second time to show that the PIN typed before cancelling isn't kept in the new
    // field.
    tap(entryTitles[1]);
    ASSERT_NE(pinEditor(), nullptr);
    EXPECT_TRUE(pinEditor()->text().isEmpty());
    QTest::mouseClick(alert()->cancelButton(), Qt::LeftButton);
    WidgetEnv::settle();
    EXPECT_TRUE(env.service->requestsTo("/api/role/contributor/pin").empty());
}

TEST_F(MoreOptionsTest, SubmitSendsTheTrimmedPinAndOpensTheForm)
{
    env.startService();
    const auto *user = sample::userByName("contributor");
    // The PIN request is made on behalf of a signed-in user, so the token and the user id are both
    // set before the menu is used.
    LocalSave::set(QStringLiteral("accessToken"), QString::fromStdString(user->token));
    AppRoot::read<ProviderAuth>().setUserId(user->userId);
    show();
    tap(entryTitles[1]);
    // Two spaces before and one after; the form's page name below shows the PIN without them.
    QTest::keyClicks(pinEditor(), QStringLiteral("  7390156 "));
    QTest::mouseClick(alert()->confirmButton(), Qt::LeftButton);
    // The form opens once the service has answered, so the top of the stack is polled. The prefix
    // is enough to wait on, and the next line compares the whole name.
    ASSERT_TRUE(waitUntil([&] { return screens.stack()->top()->objectName().startsWith("contributor:"); }));
    EXPECT_EQ(screens.stack()->top()->objectName(), QStringLiteral("contributor:7390156"));
    const auto sent = env.service->requestsTo("/api/role/contributor/pin");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(sent[0].body), (nlohmann::json{{"userId", 2045}, {"pin", "7390"}}));
}
