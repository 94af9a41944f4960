/*
 * Exercises the screen stack and the route functions built on it, with bare QObjects as screens.
 * route() pushes a page with a callback; a back request, a reset or the page's own deletion takes
 * the entry off and reports a result or none, provided the caller still exists. The functions
 * reach the stack through a process-wide current pointer, which has to be set before they are
 * used. Screens taken off are deleted later through the event queue, so a test must flush deferred
 * deletes before it can see them gone.
 */
#include "service/navigation.h"

#include <QCoreApplication>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

// The application's stack with plain objects as screens.
struct StackFixture : ::testing::Test {
    // Leaves home as the bottom entry, so a test starts with a stack of size one and a caller for
    // route().
    void SetUp() override
    {
        stack = new ScreenStack;
        ScreenStack::setCurrent(stack);
        home = new QObject;
        home->setObjectName(QStringLiteral("home"));
        stack->push(home);
    }
    void TearDown() override
    {
        delete stack;
        // No event loop runs in these tests, so pending deleteLater() requests are carried out by
        // hand here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void deferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    ScreenStack *stack = nullptr;
    QObject *home = nullptr;
};

} // namespace

TEST_F(StackFixture, RouteGivesBackThePagesResultOrNoneOnBack)
{
    struct Case {
        const char *name;
        RouteResult closeWith;
    };
    const std::vector<Case> cases = {{"closed with true", QVariant(true)}, {"back request", std::nullopt}};
    for (const Case &c : cases) {
        // The outer optional tells whether the callback ran, the inner one whether the page gave a
        // result. A back request therefore ends as a filled outer value around an empty inner one.
        std::optional<RouteResult> got;
        auto *page = new QObject;
        route(home, page, [&](const RouteResult &r) { got = r; });
        EXPECT_EQ(stack->top(), page) << c.name;
        EXPECT_FALSE(got.has_value()) << c.name;
        routeBack(page, c.closeWith);
        ASSERT_TRUE(got.has_value()) << c.name;
        EXPECT_EQ(got->has_value(), c.closeWith.has_value()) << c.name;
        if (c.closeWith) {
            EXPECT_EQ((*got)->toBool(), true) << c.name;
        }
        EXPECT_EQ(stack->top(), home) << c.name;
    }
}

TEST_F(StackFixture, ResetLeavesOneScreenAndBackCannotEmptyTheStack)
{
    route(home, new QObject);
    route(home, new QObject);
    std::vector<bool> closed;
    auto *third = new QObject;
    route(home, third, [&](const RouteResult &r) { closed.push_back(r.has_value()); });
    // Four entries are home, the two plain pages and third.
    ASSERT_EQ(stack->size(), 4);
    auto *only = new QObject;
    routeAndResetAllRoutes(third, only);
    EXPECT_EQ(stack->size(), 1);
    EXPECT_EQ(stack->top(), only);
    // Comparing the whole vector also proves that the callback ran exactly once.
    EXPECT_EQ(closed, std::vector<bool>{false}); // the removed screen closed without a result
    // A back request on the only screen leaves it where it is.
    routeBack(only);
    EXPECT_EQ(stack->size(), 1);
    EXPECT_EQ(stack->top(), only);
}

TEST_F(StackFixture, DisplayedMeansOnTheStackOrInsideAScreenOnIt)
{
    auto *page = new QObject;
    auto *inner = new QObject(page);
    route(home, page);
    EXPECT_TRUE(isDisplayed(home)); // below the top but still on display
    EXPECT_TRUE(isDisplayed(page));
    EXPECT_TRUE(isDisplayed(inner));
    QObject stray;
    EXPECT_FALSE(isDisplayed(&stray));
    // Null counts as not displayed, so a guard whose object has died can be passed straight in, as
    // the end of this test does.
    EXPECT_FALSE(isDisplayed(static_cast<QObject *>(nullptr)));

    // inner is a child of page, so this guard also shows that deleting the page takes its children
    // along.
    QPointer<QObject> guard(inner);
    routeBack(page);
    EXPECT_FALSE(isDisplayed(inner)); // gone from the stack, not yet deleted
    deferredDeletes();
    EXPECT_TRUE(guard.isNull()); // the stack deletes what it takes off
    EXPECT_FALSE(isDisplayed(guard));
}

TEST_F(StackFixture, ResultIsNotDeliveredToACallerThatIsGone)
{
    bool delivered = false;
    auto *caller = new QObject;
    auto *page = new QObject;
    route(caller, page, [&](const RouteResult &) { delivered = true; });
    // The caller dies while its page is still open. The page closes with a real result, so only
    // the missing caller can explain why the callback stays silent.
    delete caller;
    routeBack(page, QVariant(1));
    EXPECT_FALSE(delivered);
}

TEST_F(StackFixture, AnEntryDeletedFromOutsideLeavesTheStack)
{
    std::optional<RouteResult> got;
    auto *page = new QObject;
    route(home, page, [&](const RouteResult &r) { got = r; });
    // A direct delete has to act like a back request: the entry goes and the callback hears that
    // there is no result.
    delete page;
    EXPECT_EQ(stack->size(), 1);
    EXPECT_EQ(stack->top(), home);
    ASSERT_TRUE(got.has_value());
    EXPECT_FALSE(got->has_value());
}

TEST_F(StackFixture, DialogsAndSheetsShareTheStack)
{
    auto *sheet = new QObject;
    auto *dialog = new QObject;
    stack->push(sheet, RouteKind::sheet);
    stack->push(dialog, RouteKind::dialog);
    // topOf() looks past the dialog and the sheet to find the nearest page underneath.
    EXPECT_EQ(stack->topOf(RouteKind::page), home);
    EXPECT_EQ(stack->topKind(), RouteKind::dialog);
    // Closing the sheet below the dialog takes just that entry.
    EXPECT_TRUE(stack->remove(sheet));
    EXPECT_EQ(stack->top(), dialog);
    routeBack(dialog);
    EXPECT_EQ(stack->top(), home);
}

TEST(Navigation, WithoutAWindowNothingIsDisplayedAndPagesAreDropped)
{
    ScreenStack::setCurrent(nullptr);
    QPointer<QObject> page = new QObject;
    // With no current stack route() still takes over the page and schedules its deletion, hence
    // the flush before the guard is checked.
    route(nullptr, page);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page.isNull());
    QObject any;
    EXPECT_FALSE(isDisplayed(&any));
}
