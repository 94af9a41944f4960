/*
 * Runs the two enrolment forms against a local test service and checks their loading phase, their
 * fields, the submit button and what happens to a reply that comes too late. The fixture signs in
 * a sample user and leaves a display name with the identity service, from which the name field is
 * filled. A test opens a form, flushes the after-frame work that starts its preparation, and waits
 * until prepared says the rows exist; before that there is no submit button. The last test swaps
 * the recorded or idle surroundings for the real splash and follows start-up through to Home.
 */
#include "view/more/enroll_as_contributor.h"
#include "view/more/enroll_as_polling_agent.h"

#include "platform/connectivity.h"
#include "platform/identity_service.h"
#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/enroll_as_contributor_state.h"
#include "provider/enroll_as_polling_agent_state.h"
#include "provider/provider_auth.h"
#include "provider/provider_splash.h"
#include "service/hive_database.h"
#include "sample_users.h"
#include "service/feedback.h"
#include "service/local_save.h"
#include "support/animation_clock.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "support/widget_env.h"
#include "view/onboarding/splash.h"
#include "widget/action_button.h"
#include "widget/alert_dialog.h"
#include "widget/window_feedback.h"
#include "widget/theme_app_bar.h"
#include "widget/theme_drop_down.h"

#include <algorithm>
#include <functional>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class EnrollFormsViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppRoot::reset();
        AppRoot::registerProvider<ProviderAuth>();
        auto identity = std::make_unique<MemoryIdentityService>();
        // This name is what the forms' name field is expected to start with; the string after it,
        // the e-mail part of the user, is left null.
        identity->setCurrentUser(IdentityUser{QStringLiteral("মোঃ সাইফুল ইসলাম"), QString(), false});
        IdentityService::setInstance(std::move(identity));
        // The service has to be up before a form is opened, since areas and centres are fetched
        // from it during preparation.
        env.startService();
        const auto *user = sample::userByName("agent");
        // The token and the user id come from the same sample user, so requests carry one
        // consistent identity. Both forms run as this agent, the contributor's too.
        LocalSave::set(QStringLiteral("accessToken"), QString::fromStdString(user->token));
        AppRoot::read<ProviderAuth>().setUserId(user->userId);
    }
    void TearDown() override
    {
        // Forms are destroyed before the providers and the identity service, so nothing they still
        // refer to goes away under them.
        screens.window.reset();
        WidgetEnv::settle();
        IdentityService::setInstance(nullptr);
        AppRoot::reset();
    }
    template<class Form>
    Form *open(const QString &pin, int width = 1366)
    {
        screens.window->resize(width, 768);
        auto *form = new Form(pin);
        screens.stack()->push(form);
        return form;
    }
    // The column of fields doesn't exist until preparation is over, which makes its pointer the
    // sign to wait for.
    static bool prepared(EnrollFormView *form) { return form->form() != nullptr; }

    TestEnv env;
    AnimationClock clock;
    WidgetEnv screens;
};

bool isEditable(ThemeTextField *field)
{
    QWidget *editor = field->editor();
    // Read as a Qt property because the editor's class isn't fixed: QLineEdit and QTextEdit both
    // have readOnly. An editor without it yields an invalid QVariant, which counts as false, so
    // being enabled then decides alone.
    const bool readOnly = editor->property("readOnly").toBool();
    return editor->isEnabled() && !readOnly;
}

} // namespace

TEST_F(EnrollFormsViewTest, ContributorFormShowsLoadingFirstThenItsRows)
{
    auto *form = open<EnrollAsContributor>(QStringLiteral("7390156"));
    // Holds because open runs no after-frame work. A flush ahead of this line could end the
    // loading phase before it is seen.
    EXPECT_TRUE(form->showsLoading());
    EXPECT_EQ(form->submitButton(), nullptr);
    EXPECT_EQ(form->appBar()->title(), QStringLiteral("কন্ট্রিবিউটর হিসেবে এনরোল করুন"));
    // The form is itself reached by way of the more menu, so its app bar must not offer that entry
    // again.
    for (const AppBar::Item &item : form->appBar()->iconItems())
        EXPECT_NE(item.value, QStringLiteral("more"));
    AfterFrame::flush();
    ASSERT_TRUE(waitUntil([&] { return prepared(form); }, 10000));
    EXPECT_FALSE(form->showsLoading());
    ThemeTextField *seat = form->field(QStringLiteral("নির্বাচনী এলাকা নির্বাচন করুন"));
    ThemeTextField *email = form->field(QStringLiteral("ইমেইল এড্রেস"));
    ThemeTextField *name = form->field(QStringLiteral("পুরো নাম"));
    // Stops the test if a label isn't found, as field is then null and the checks below would
    // follow it.
    ASSERT_TRUE(seat && email && name && form->field(QStringLiteral("মোবাইল নম্বর")));
    EXPECT_FALSE(isEditable(seat));
    EXPECT_FALSE(isEditable(email));
    EXPECT_TRUE(isEditable(name));
    EXPECT_EQ(form->state().nameController().text(), QStringLiteral("মোঃ সাইফুল ইসলাম"));
    ASSERT_NE(form->dropDown(), nullptr);
    EXPECT_EQ(form->dropDown()->items().size(), form->state().areas().size());
    EXPECT_EQ(form->dropDown()->shownText(), QStringLiteral("সিলেক্ট এলাকা নির্বাচন করুন"));
    // The column keeps a readable width on a wide window.
    EXPECT_LE(form->form()->width(), EnrollFormView::maxFormWidth);
}

TEST_F(EnrollFormsViewTest, AChoiceRedrawsWithoutLosingTypedText)
{
    auto *form = open<EnrollAsContributor>(QStringLiteral("7390156"));
    AfterFrame::flush();
    ASSERT_TRUE(waitUntil([&] { return prepared(form); }, 10000));
    QWidget *name = form->field(QStringLiteral("পুরো নাম"))->editor();
    name->setFocus();
    // Moves the cursor behind the name filled in beforehand, so the typed " k" is added at the end
    // wherever focusing had left the cursor.
    QTest::keyClick(name, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(name, QStringLiteral(" k"));
    // The first area named by a text: the drop-down shows text names only.
    const auto &areas = form->state().areas();
    const auto named = std::find_if(areas.begin(), areas.end(), [](const auto &a) { return a["areaName"].is_string(); });
    ASSERT_NE(named, areas.end());
    // Set on the state rather than through the drop-down: the form has to redraw from the state's
    // change. The typed text survives because it lives in the name controller and isn't reset by
    // that redraw.
    form->state().setSelectedArea(*named);
    EXPECT_EQ(form->dropDown()->shownText(), EnrollFormState::nameOf(*named, "areaName"));
    EXPECT_TRUE(form->dropDown()->isClearButtonShown());
    EXPECT_EQ(form->state().nameController().text(), QStringLiteral("মোঃ সাইফুল ইসলাম k"));
    // An empty optional means no choice, and the clear button goes with it.
    form->state().setSelectedArea(std::nullopt);
    EXPECT_FALSE(form->dropDown()->isClearButtonShown());
}

TEST_F(EnrollFormsViewTest, AgentFormHasTheNidFieldAndTheLeaderBox)
{
    auto *form = open<EnrollAsPollingAgent>(QStringLiteral("4521194"), 420);
    AfterFrame::flush();
    ASSERT_TRUE(waitUntil([&] { return prepared(form); }, 10000));
    // Even at 420 wide the form's app bar keeps its full form.
    EXPECT_FALSE(form->appBar()->isPopupForm());
    ThemeTextField *nid = form->field(QStringLiteral("এন আই ডি নম্বর"));
    ASSERT_NE(nid, nullptr);
    EXPECT_TRUE(form->state().nidController().text().isEmpty());
    ASSERT_NE(form->leaderBox(), nullptr);
    EXPECT_EQ(form->leaderBox()->text(), QStringLiteral("কেন্দ্র প্রধান/পরিচালক"));
    EXPECT_FALSE(form->leaderBox()->isChecked());
    // Two clicks, so that both directions are seen to reach the state: false to true, then back to
    // false.
    form->leaderBox()->click();
    EXPECT_TRUE(form->state().isLeader());
    form->leaderBox()->click();
    EXPECT_FALSE(form->state().isLeader());
}

TEST_F(EnrollFormsViewTest, SubmitButtonIsBusyWhileTheEnrolmentIsSent)
{
    // Slow headers keep the request open long enough for the busy state to be looked at and a
    // second tap to fall into it.
    env.service->setFailure("/api/agent/add", TestService::Failure::SlowHeaders, 300);
    auto *form = open<EnrollAsPollingAgent>(QStringLiteral("4521194"));
    AfterFrame::flush();
    ASSERT_TRUE(waitUntil([&] { return prepared(form); }, 10000));
    form->state().setSelectedCenter(form->state().centers().front());
    // The click is aimed at the centre of buttonRect, given in the widget's own coordinates,
    // because the drawn button need not fill the whole widget.
    QTest::mouseClick(form->submitButton(), Qt::LeftButton, {}, form->submitButton()->buttonRect().center());
    // Read with no wait in between: the button has to turn busy within the click itself, or a
    // quick second tap could slip through.
    EXPECT_TRUE(form->submitButton()->options().isLoading);
    EXPECT_FALSE(form->submitButton()->acceptsTaps());
    // A second tap while busy sends nothing more.
    QTest::mouseClick(form->submitButton(), Qt::LeftButton, {}, form->submitButton()->buttonRect().center());
    ASSERT_TRUE(waitUntil([&] { return !form->state().isSubmitting(); }, 10000));
    EXPECT_TRUE(form->submitButton()->acceptsTaps());
    // Counted once the submission has ended, so a request from the second tap would have shown up
    // here as a 2.
    EXPECT_EQ(env.service->requestsTo("/api/agent/add").size(), 1u);
}

TEST_F(EnrollFormsViewTest, ClosingAFormWhileItsEnrolmentIsSentShowsNothing)
{
    // Both forms: the enrolment is on its way when the user goes back. The late reply
    // reaches nobody, and the form, its state and its fields are gone exactly once.
    RecordingFeedback feedback;
    struct Case {
        const char *what;
        // Opens and fills in one form. It returns null on failure, since a lambda with a return
        // value can't hold an ASSERT; the loop asserts on the result and names the case.
        std::function<EnrollFormView *()> open;
        std::string endpoint;
    };
    const Case cases[] = {
        {"contributor",
         [&]() -> EnrollFormView * {
             auto *form = open<EnrollAsContributor>(QStringLiteral("7390156"));
             AfterFrame::flush();
             if (!waitUntil([&] { return prepared(form); }, 10000))
                 return nullptr;
             const auto &areas = form->state().areas();
             // Takes the first area that has an areaCode, as not every area record is sure to have
             // one.
             const auto coded = std::find_if(areas.begin(), areas.end(), [](const auto &a) { return a.contains("areaCode"); });
             if (coded == areas.end())
                 return nullptr;
             form->state().setSelectedArea(*coded);
             return form;
         },
         "/api/contributor/add"},
        {"polling agent",
         [&]() -> EnrollFormView * {
             auto *form = open<EnrollAsPollingAgent>(QStringLiteral("4521194"));
             AfterFrame::flush();
             if (!waitUntil([&] { return prepared(form); }, 10000) || form->state().centers().empty())
                 return nullptr;
             form->state().setSelectedCenter(form->state().centers().front());
             return form;
         },
         "/api/agent/add"},
    };
    for (const Case &c : cases) {
        // Requests are cleared for each case, so the count of one awaited below belongs to this
        // form alone.
        env.service->clearRequests();
        env.service->setFailure(c.endpoint, TestService::Failure::SlowHeaders, 300);
        EnrollFormView *form = c.open();
        ASSERT_NE(form, nullptr) << c.what;
        // Guarded pointers are gathered while the form is alive; after its removal they are the
        // means of asking whether a widget is gone without touching freed memory.
        QList<QPointer<QWidget>> fields;
        for (ThemeTextField *f : form->findChildren<ThemeTextField *>())
            fields.append(f);
        ASSERT_FALSE(fields.isEmpty());
        const QPointer<QWidget> shown(form);
        const QPointer<QObject> state(form->findChild<EnrollFormState *>());
        ASSERT_TRUE(state) << c.what;

        QTest::mouseClick(form->submitButton(), Qt::LeftButton, {}, form->submitButton()->buttonRect().center());
        // Waiting for the service to have seen the request makes sure it is really under way when
        // the form closes. Removing the form earlier would test a request that was never sent.
        ASSERT_TRUE(waitUntil([&] { return env.service->requestsTo(c.endpoint).size() == 1; }, 10000)) << c.what;
        ASSERT_TRUE(screens.stack()->remove(form));
        WidgetEnv::settle();
        EXPECT_FALSE(shown) << c.what;
        EXPECT_FALSE(state) << c.what;
        for (const auto &f : fields)
            EXPECT_FALSE(f) << c.what;

        // The slow reply comes in after the form is gone.
        QTest::qWait(700);
        WidgetEnv::settle();
        EXPECT_TRUE(feedback.alerts.empty()) << c.what;
        EXPECT_TRUE(feedback.snackBars.empty()) << c.what;
        env.service->clearFailures();
    }
}

TEST_F(EnrollFormsViewTest, AnAcceptedEnrolmentIsSeenBeforeStartUpTakesTheWorkerHome)
{
    // The real splash: start-up runs again from it and replaces every screen with Home.
    AppRoot::registerProvider<ProviderSplash>();
    HiveDatabase::initialize();
    FakeConnectivity network;
    const QString version = QCoreApplication::applicationVersion();
    // Start-up sees a known version during this test. It is a process-wide setting, so the old
    // value is kept and put back at the end.
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    ProviderSplash::setScreens({.home = [] {
                                    auto *w = new QWidget;
                                    w->setObjectName(QStringLiteral("Home"));
                                    return static_cast<QObject *>(w);
                                },
                                .signIn = [] {
                                    auto *w = new QWidget;
                                    w->setObjectName(QStringLiteral("SignIn"));
                                    return static_cast<QObject *>(w);
                                },
                                .splash = [] { return static_cast<QObject *>(new Splash); }});
    auto *form = open<EnrollAsPollingAgent>(QStringLiteral("4521194"));
    AfterFrame::flush();
    ASSERT_TRUE(waitUntil([&] { return prepared(form); }, 10000));
    form->state().setSelectedCenter(form->state().centers().front());
    QTest::mouseClick(form->submitButton(), Qt::LeftButton, {}, form->submitButton()->buttonRect().center());
    // No recording presenter is installed here, so the alert is a real one in the window, with a
    // button that can be clicked.
    ASSERT_TRUE(waitUntil([&] { return screens.window->feedback()->currentAlert() != nullptr; }, 10000));
    AlertDialog *alert = screens.window->feedback()->currentAlert();
    WidgetEnv::settle();
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(screens.navigator()->currentPage(), form) << "the form stays under the alert";
    EXPECT_TRUE(WidgetEnv::visibleTexts(alert).contains(EnrollFormState::successText));

    QTest::mouseClick(alert->confirmButton(), Qt::LeftButton);
    // Start-up goes forward in after-frame steps, so each poll flushes them; waiting alone could
    // leave it standing at the splash.
    ASSERT_TRUE(waitUntil([&] {
        AfterFrame::flush();
        return screens.stack()->top() && screens.stack()->top()->objectName() == QStringLiteral("Home");
    }, 15000));
    // Home alone is left: the form, the splash and the first screen have been replaced, not
    // covered.
    EXPECT_EQ(screens.stack()->size(), 1);
    // The screen factories are static and would otherwise carry over into the next test.
    ProviderSplash::setScreens({});
    QCoreApplication::setApplicationVersion(version);
}
