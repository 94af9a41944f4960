/*
 * Exercises the page stack with real route calls: a push that returns a result, a reset that
 * leaves one page, and a page opened over an alert that is still up. Each test creates its
 * AnimationClock before the widgets and then moves time on itself, so a transition is checked at
 * chosen moments.
 */
#include "support/animation_clock.h"
#include "support/widget_env.h"
#include "service/alert_message.h"
#include "widget/navigator_view.h"

#include <QPushButton>

#include <gtest/gtest.h>

TEST(NavigatorView, ShowsTheTopPageThroughPushResetAndBack)
{
    AnimationClock clock;
    WidgetEnv env;
    auto *second = new QWidget;
    std::optional<RouteResult> result;
    route(env.first, second, [&](const RouteResult &r) { result = r; });
    EXPECT_EQ(env.navigator()->currentPage(), second);
    EXPECT_TRUE(env.navigator()->isTransitioning());
    // The extra 50 ms carry the clock past the end of the transition.
    clock.settle(NavigatorView::pageTransitionMs + 50);
    EXPECT_FALSE(env.navigator()->isTransitioning());
    EXPECT_EQ(second->size(), env.navigator()->size());

    routeBack(second, QVariant(true));
    EXPECT_EQ(env.navigator()->currentPage(), env.first);
    ASSERT_TRUE(result && result->has_value());
    EXPECT_TRUE((*result)->toBool());

    auto *fresh = new QWidget;
    routeAndResetAllRoutes(env.first, fresh);
    clock.settle(NavigatorView::pageTransitionMs + 50);
    WidgetEnv::settle();
    EXPECT_EQ(env.stack()->size(), 1);
    EXPECT_EQ(env.navigator()->currentPage(), fresh);
    env.first = nullptr; // deleted with the reset
    // Going back from the last page left does nothing: it stays current.
    routeBack(fresh);
    EXPECT_EQ(env.navigator()->currentPage(), fresh);
}

TEST(NavigatorView, APageOpenedAboveAnAlertCoversItUntilItCloses)
{
    AnimationClock clock;
    WidgetEnv env;
    AlertRequest r;
    r.title = QStringLiteral("দুঃখিত");
    r.onTap = [&] { route(env.first, new QWidget); }; // navigates without closing the alert
    AlertMessage::show(env.first, r);
    clock.settle(400);
    ModalLayer *layer = env.navigator()->topLayer();
    ASSERT_NE(layer, nullptr);
    QTest::mouseClick(layer->content()->findChild<QPushButton *>(QStringLiteral("alertConfirm")), Qt::LeftButton);
    clock.settle(400);
    // The first page, the alert and the page its button opened. The alert is hidden, not closed.
    EXPECT_EQ(env.stack()->size(), 3);
    EXPECT_TRUE(layer->isHidden());
    EXPECT_EQ(env.navigator()->topLayer(), nullptr);
    // Passing the first page still takes off the top entry, which uncovers the alert.
    routeBack(env.first);
    EXPECT_FALSE(layer->isHidden());
    EXPECT_EQ(env.navigator()->topLayer(), layer);
}
