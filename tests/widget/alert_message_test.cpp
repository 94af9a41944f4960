/*
 * Checks the alerts raised through AlertMessage inside a real widget environment: titles, buttons,
 * key handling, modality and closing. A test raises an alert over env.first, calls
 * finishAnimations() to drive the animation clock forward, then reads the dialog back through
 * alert(). That lookup is made afresh each time, so a null result is how the tests see that an
 * alert has closed or was not shown. Actions are lambdas that capture the test's counters by
 * reference, and they tell which button ran and how often.
 */
#include "service/alert_message.h"
#include "support/animation_clock.h"
#include "support/widget_env.h"
#include "widget/alert_dialog.h"
#include "widget/lottie_view.h"
#include "widget/snack_bar.h"
#include "widget/window_feedback.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

struct AlertFixture : ::testing::Test {
    AnimationClock clock;
    WidgetEnv env;

    AlertDialog *alert() const { return env.window->feedback()->currentAlert(); }
    void finishAnimations() { clock.settle(600); }
    // Collects the labels in the order findChildren() meets the buttons. isVisibleTo(alert()) asks
    // whether a button would show when the alert does, so a button hidden inside the dialog is
    // left out whatever the state of the window. alert() is dereferenced here, so callers assert
    // first that it is not null.
    QStringList buttons() const
    {
        QStringList out;
        for (QPushButton *b : alert()->findChildren<QPushButton *>())
            if (b->isVisibleTo(alert()))
                out.append(b->text());
        return out;
    }
    // Sends the press and the release as a pair, because the alert ignores a release that had no
    // press inside it.
    void pressEnter(QWidget *target)
    {
        QTest::keyPress(target, Qt::Key_Return);
        QTest::keyRelease(target, Qt::Key_Return);
    }
};

} // namespace

TEST_F(AlertFixture, ErrorAlertHasTheSorryTitleAndOneUnderstoodButton)
{
    AlertMessage::error(env.first, QStringLiteral("সার্ভারে সমস্যা"));
    finishAnimations();
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->titleLabel()->text(), QStringLiteral("দুঃখিত"));
    EXPECT_EQ(alert()->textLabel()->text(), QStringLiteral("সার্ভারে সমস্যা"));
    EXPECT_EQ(buttons(), QStringList{QStringLiteral("বুঝেছি")});
    // rgba() puts alpha in the top byte, so the leading FF demands a fully opaque title colour as
    // well as the right red.
    EXPECT_EQ(alert()->titleLabel()->palette().color(QPalette::WindowText).rgba(), 0xFFF44336u);
    EXPECT_EQ(alert()->header()->assetPath(), QStringLiteral("assets/lottie/error.json"));
    EXPECT_TRUE(alert()->header()->isLoaded());
    EXPECT_EQ(alert()->width(), AlertDialog::dialogWidth);
    EXPECT_EQ(env.stack()->topKind(), RouteKind::dialog);

    // Enter confirms: the default button closes the alert.
    pressEnter(QApplication::focusWidget() ? QApplication::focusWidget() : alert());
    // No finishAnimations() comes between the key and this check: the alert must stop being the
    // current one at once, and the page must be back on top of the route stack.
    EXPECT_EQ(alert(), nullptr);
    EXPECT_EQ(env.stack()->top(), env.first);
}

TEST_F(AlertFixture, EnterReleasedWithoutPressInsideTheAlertIsIgnored)
{
    AlertMessage::error(env.first, QStringLiteral("x"));
    finishAnimations();
    ASSERT_NE(alert(), nullptr);
    // The release of the Enter that raised the alert from the screen below.
    QTest::keyRelease(alert()->confirmButton(), Qt::Key_Return);
    EXPECT_NE(alert(), nullptr);
}

TEST_F(AlertFixture, WarningButtonsRunOnlyTheirOwnActionAndStayOpen)
{
    int yes = 0, no = 0;
    // The callbacks come in the same order as the labels: the first belongs to the cancel button,
    // the second to the confirm button.
    AlertMessage::warning(QStringLiteral("না"), QStringLiteral("হ্যাঁ"), env.first, QStringLiteral("মুছে ফেলবেন?"),
                          QStringLiteral("সতর্কতা"), [&] { ++no; }, [&] { ++yes; });
    finishAnimations();
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(buttons(), (QStringList{QStringLiteral("না"), QStringLiteral("হ্যাঁ")}));
    // Both buttons share the row equally.
    EXPECT_EQ(alert()->cancelButton()->width(), alert()->confirmButton()->width());

    QTest::mouseClick(alert()->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(yes, 1);
    EXPECT_EQ(no, 0);
    ASSERT_NE(alert(), nullptr); // the action did not close it
    QTest::mouseClick(alert()->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(yes, 1);
    EXPECT_EQ(no, 1);
    ASSERT_NE(alert(), nullptr);

    // Neither button closed the warning, so the caller has to. An action that should end the
    // dialog must call close() itself, as the next test does.
    AlertMessage::close(env.first);
    EXPECT_EQ(alert(), nullptr);
}

TEST_F(AlertFixture, SuccessRunsItsActionInsteadOfClosing)
{
    int ran = 0;
    // The action closes the alert while the key that triggered it is still being handled, so the
    // dialog has to cope with being closed from inside its own callback.
    AlertMessage::success(env.first, QStringLiteral("সংরক্ষণ হয়েছে"), [&] {
        ++ran;
        AlertMessage::close(env.first);
    });
    finishAnimations();
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->titleLabel()->text(), QStringLiteral("সম্পন্ন"));
    pressEnter(alert()->confirmButton());
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(alert(), nullptr);
}

TEST_F(AlertFixture, PinPromptShowsItsFieldAndButtons)
{
    auto *field = new QLineEdit;
    field->setObjectName(QStringLiteral("pin"));
    QString entered;
    // The field has no parent when it is handed over and must end up inside the alert, which is
    // checked below with isAncestorOf(). The action therefore copies the text before it calls
    // close(), since a child widget does not outlive its parent. The title expected below differs
    // from the text passed here, so it has to come from the message's own default.
    AlertMessage::info(field, env.first, QStringLiteral("আপনার পিন দিন"), {}, [&] {
        entered = field->text();
        AlertMessage::close(env.first);
    });
    finishAnimations();
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->titleLabel()->text(), QStringLiteral("পিন কোড লিখুন"));
    EXPECT_EQ(buttons(), (QStringList{QStringLiteral("বাতিল"), QStringLiteral("সাবমিট")}));
    EXPECT_TRUE(alert()->isAncestorOf(field));
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("1234"));
    // Enter inside the field submits.
    pressEnter(field);
    EXPECT_EQ(entered, QStringLiteral("1234"));
    EXPECT_EQ(alert(), nullptr);
}

TEST_F(AlertFixture, ServiceTextShowsAsPlainText)
{
    AlertMessage::error(env.first, QStringLiteral("<b>Request ID: 7</b>"), QStringLiteral("<i>Bad</i>"));
    finishAnimations();
    ASSERT_NE(alert(), nullptr);
    // text() returns the raw string in any format, so only the textFormat() checks show that the
    // tags are not interpreted. A QLabel left at its default AutoText would render such strings as
    // rich text.
    EXPECT_EQ(alert()->titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(alert()->textLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(alert()->textLabel()->text(), QStringLiteral("<b>Request ID: 7</b>"));
}

TEST_F(AlertFixture, TheAlertIsModalOverThePage)
{
    int pageClicks = 0;
    auto *button = new QPushButton(QStringLiteral("page"), env.first);
    QObject::connect(button, &QPushButton::clicked, [&] { ++pageClicks; });
    button->setGeometry(0, 0, 100, 40);
    button->show();
    AlertMessage::error(env.first, QStringLiteral("x"));
    finishAnimations();
    // A click where the page's button lies lands on the barrier.
    QWidget *layer = env.navigator()->topLayer();
    ASSERT_NE(layer, nullptr);
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(pageClicks, 0);
    EXPECT_NE(alert(), nullptr); // the barrier does not close an alert
    // Focus cannot wander back onto the page.
    button->setFocus();
    // isAncestorOf() is false for the widget itself, so focus on the alert proper needs the second
    // comparison.
    EXPECT_TRUE(alert()->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == alert());
}

TEST_F(AlertFixture, MessagesOfAClosedScreenAreNotShown)
{
    auto *screen = new QWidget;
    route(env.first, screen);
    QPointer<QWidget> guard(screen);
    // The messages are asked for with a child of the closed screen as context, not with the screen
    // itself. The test uses this pointer after routeBack(), so it depends on the screen being
    // deleted later, during WidgetEnv::settle(), and not at once.
    auto *inner = new QWidget(screen);
    QPointer<QWidget> innerGuard(inner);
    routeBack(screen);
    // The screen's operation finishes after it has gone and asks for messages anyway.
    AlertMessage::error(inner, QStringLiteral("late"));
    SnackBarMessage::error(inner, QStringLiteral("late"));
    finishAnimations();
    EXPECT_EQ(alert(), nullptr);
    EXPECT_EQ(env.navigator()->snackBars()->current(), nullptr);
    // The helper callers use answers the same.
    EXPECT_FALSE(isDisplayed(innerGuard));
    WidgetEnv::settle();
    EXPECT_TRUE(guard.isNull());
}

TEST_F(AlertFixture, ClosingReportsNoValueForADefaultButton)
{
    int calls = 0;
    // Starts as true so that the false expected at the end can only have been written by onClosed.
    bool hadValue = true;
    AlertRequest r;
    r.type = AlertType::info;
    r.title = QStringLiteral("t");
    r.onClosed = [&](const std::optional<QVariant> &v) {
        ++calls;
        hadValue = v.has_value();
    };
    AlertMessage::show(env.first, r);
    finishAnimations();
    // The request names no action for its button, so the click closes the alert, and onClosed must
    // then run exactly once with an empty optional.
    QTest::mouseClick(alert()->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(hadValue);
}
