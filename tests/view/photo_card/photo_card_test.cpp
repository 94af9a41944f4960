/*
 * Opens the photo card through its route in a test widget environment and checks its loading
 * state, flip, share button and flip geometry. The fixture's open() pushes the screen and lets its
 * first frame finish; loaded() then moves the manual delay on and waits until the card's state
 * stops loading, so checks on the finished card come after both calls. Two kinds of time are
 * driven by hand: the flip animation moves with the animation clock, while loading and sharing
 * move with the manual delay.
 */
#include "view/photo_card/photo_card.h"

#include "platform/share_sheet.h"
#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/photo_card_state.h"
#include "provider/provider_auth.h"
#include "provider/provider_splash.h"
#include "service/feedback.h"
#include "support/animation_clock.h"
#include "support/manual_delay.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "support/widget_env.h"
#include "view/photo_card/photo_card_flip_view.h"
#include "view/photo_card_route.h"
#include "widget/theme_app_bar.h"

#include <QLabel>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

VoterDetailModel record()
{
    VoterDetailModel v;
    v.id = 501100001;
    v.voterNo = QStringLiteral("725011000001");
    v.serialNo = QStringLiteral("1");
    v.nameBn = QStringLiteral("রহিমা খাতুন");
    v.constituencyId = QStringLiteral("999");
    return v;
}

class PhotoCardScreen : public ::testing::Test
{
protected:
    // The members below are built before this body runs, so env is ready to start the service. The
    // reset comes before the registrations so that providers left by an earlier test are dropped.
    PhotoCardScreen()
    {
        env.startService();
        AppRoot::reset();
        AppRoot::registerProvider<ProviderSplash>();
        AppRoot::registerProvider<ProviderAuth>();
    }
    // A destructor body runs before the members are destroyed, so the providers go while the
    // environment and the widgets still exist.
    ~PhotoCardScreen() override { AppRoot::reset(); }

    // Gives null if the top of the stack is no photo card. EXPECT_NE reports that but does not
    // stop the test, so a caller that goes on to use the card should assert on it.
    PhotoCard *open(std::optional<qint64> id, std::optional<VoterDetailModel> voter)
    {
        openPhotoCard(ui.first, id, std::move(voter));
        auto *card = qobject_cast<PhotoCard *>(ui.stack()->top());
        EXPECT_NE(card, nullptr) << "the route pushes the photo card";
        WidgetEnv::settle();
        AfterFrame::flush();
        return card;
    }
    // Keeps the result of the wait, so a card that never stops loading gives false even though the
    // widgets are settled afterwards in both cases.
    bool loaded(PhotoCard *card)
    {
        delay.advance(1600);
        const bool ok = waitUntil([card] { return !card->state().isLoading(); });
        WidgetEnv::settle();
        return ok;
    }

    // Members are destroyed in reverse order: the widgets go before the two clocks, and env goes
    // last.
    TestEnv env;
    ManualDelay delay;
    AnimationClock clock;
    WidgetEnv ui;
    RecordingShareSheet sheet;
};

} // namespace

TEST_F(PhotoCardScreen, LoadingThenTheCardWithItsButtons)
{
    PhotoCard *card = open(std::nullopt, record());
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isShowingLoading());
    EXPECT_EQ(card->appBar()->title(), QStringLiteral("আমার ভোটার তথ্য - ভোটার স্লিপ"));
    ASSERT_TRUE(loaded(card));
    EXPECT_FALSE(card->isShowingLoading());
    EXPECT_TRUE(card->flipView()->isVisible());
    EXPECT_GT(card->flipView()->height(), 100);
    EXPECT_TRUE(card->flipButton()->isVisible());
    EXPECT_EQ(card->flipButton()->label(), QStringLiteral("স্লিপ উল্টান"));
    EXPECT_EQ(card->shareButton()->label(), QStringLiteral("শেয়ার"));

    // The app bar carries a download and a share action, no more-options entry.
    QStringList actions;
    for (const AppBar::Item &item : card->appBar()->iconItems())
        actions << item.value;
    EXPECT_EQ(actions, QStringList({"download", "share"}));

    // The flip button turns the card to its back.
    QTest::mouseClick(card->flipButton(), Qt::LeftButton);
    // The state turns at once with the click, while the face that is drawn is checked after the
    // animation clock has moved on by 700.
    EXPECT_TRUE(card->state().showVoterSlip());
    clock.advance(700);
    EXPECT_EQ(card->flipView()->face(), PhotoCardFace::back);
    const QRectF face = card->flipView()->faceRect();
    EXPECT_NEAR(face.width() / face.height(), 1200.0 / 1350.0, 0.01);
}

TEST_F(PhotoCardScreen, ShareButtonIsBusyWhileTheSheetIsOpen)
{
    // Set before the tap, so that the request stays open until finish() is called below.
    sheet.holdOpen = true;
    PhotoCard *card = open(std::nullopt, record());
    ASSERT_TRUE(loaded(card));
    QTest::mouseClick(card->shareButton(), Qt::LeftButton);
    WidgetEnv::settle();
    EXPECT_TRUE(card->shareButton()->isBusy());
    EXPECT_EQ(card->shareButton()->label(), QStringLiteral("প্রসেসিং..."));
    EXPECT_FALSE(card->flipButton()->isVisible());
    delay.advance(100);
    ASSERT_EQ(sheet.requests.size(), 1u);

    // Taps while busy reach nothing.
    QTest::mouseClick(card->shareButton(), Qt::LeftButton);
    // The same advance that let the first request through, so a second one would have arrived by
    // now.
    delay.advance(100);
    EXPECT_EQ(sheet.requests.size(), 1u);

    sheet.finish();
    WidgetEnv::settle();
    EXPECT_FALSE(card->shareButton()->isBusy());
    EXPECT_TRUE(card->flipButton()->isVisible());
}

TEST_F(PhotoCardScreen, FlipTransformTurnsAboutTheMiddle)
{
    const QPointF centre(200, 150);
    // No turn: nothing moves. A small turn narrows the face about its middle.
    EXPECT_TRUE(PhotoCardFlipView::flipTransform(0, centre).isIdentity());
    const QTransform t = PhotoCardFlipView::flipTransform(0.5, centre);
    EXPECT_EQ(t.map(centre), centre);
    const QPointF right = t.map(QPointF(300, 150));
    const QPointF left = t.map(QPointF(100, 150));
    EXPECT_LT(right.x() - centre.x(), 100);
    EXPECT_LT(centre.x() - left.x(), 100);
    // Perspective: the edge that comes forward looks longer than the one going back.
    const qreal nearEdge = t.map(QPointF(300, 250)).y() - t.map(QPointF(300, 50)).y();
    const qreal farEdge = t.map(QPointF(100, 250)).y() - t.map(QPointF(100, 50)).y();
    EXPECT_NE(nearEdge, farEdge);
    // Past a quarter turn the back is turned a further half turn so it reads left to right.
    const QTransform back = PhotoCardFlipView::flipTransform(3.14159, centre);
    // A plain half turn would mirror x = 300 about 200 to 100; the further half turn brings it
    // back to 300. The tolerance covers 3.14159 being slightly short of pi.
    EXPECT_NEAR(back.map(QPointF(300, 150)).x(), 300, 0.01);
}
