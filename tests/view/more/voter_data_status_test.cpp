#include "view/more/voter_data_status.h"

#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "provider/voter_data_status_state.h"
#include "sample_voter_data.h"
#include "service/load_failure.h"
#include "support/service_return.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "support/widget_env.h"
#include "widget/more/voter_data_status_list_tile.h"
#include "widget/action_button.h"
#include "widget/responsive_lazy_list_view.h"
#include "widget/responsive_list_view.h"
#include "widget/material.h"
#include "widget/no_data.h"
#include "widget/theme_app_bar.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

class VoterDataStatusViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppRoot::reset();
        AppRoot::registerProvider<ProviderAuth>();
    }
    void TearDown() override
    {
        screens.window.reset();
        WidgetEnv::settle();
        AppRoot::reset();
    }
    VoterDataStatus *open(int width = 1366)
    {
        screens.window->resize(width, 768);
        screen = new VoterDataStatus;
        screens.stack()->push(screen);
        WidgetEnv::settle();
        return screen;
    }
    bool settled() const { return screen->bodyKind() != QStringLiteral("loading"); }

    TestEnv env;
    WidgetEnv screens;
    VoterDataStatus *screen = nullptr;
};

QString markOf(QWidget *cell)
{
    return cell->findChild<QLabel *>(QStringLiteral("statusMark"))->text();
}

} // namespace

TEST_F(VoterDataStatusViewTest, RowsShowTheSeatsAndTheirMarks)
{
    env.startService();
    // Loading shows from the first frame on: checked before any event runs, as a fast
    // reply could otherwise land while the screen settles.
    screens.window->resize(1366, 768);
    screen = new VoterDataStatus;
    screens.stack()->push(screen);
    EXPECT_EQ(screen->bodyKind(), QStringLiteral("loading"));
    WidgetEnv::settle();
    EXPECT_EQ(screen->appBar()->title(), QStringLiteral("ভোটার ডাটা স্ট্যাটাস"));
    for (const AppBar::Item &item : screen->appBar()->iconItems())
        EXPECT_NE(item.value, QStringLiteral("more"));
    AfterFrame::flush();
    ASSERT_TRUE(waitUntil([&] { return settled(); }, 10000));
    ASSERT_EQ(screen->rowCount(), 300);
    std::map<int, VoterDataStatusListTile *> rows;
    for (const int i : {0, 1, 3, 299}) {
        rows[i] = screen->showRow(i);
        ASSERT_NE(rows[i], nullptr) << i;
    }
    EXPECT_EQ(rows[0]->badgeLabel()->text(), QStringLiteral("001"));
    // Seat 1: uploaded, OCR done, service on; seat 2: uploaded, no OCR, service off.
    EXPECT_EQ(markOf(rows[0]->cells()[0]), QStringLiteral("✔️"));
    EXPECT_EQ(rows[1]->cells()[1]->objectName(), QStringLiteral("statusNo"));
    EXPECT_EQ(markOf(rows[1]->cells()[1]), QStringLiteral("❌"));
    // Seat 4: uploaded, no OCR, service on, each mark on its own tint.
    QStringList marks, tints;
    for (QWidget *cell : rows[3]->cells()) {
        marks << markOf(cell);
        tints << cell->objectName();
    }
    EXPECT_EQ(marks, (QStringList{QStringLiteral("✔️"), QStringLiteral("❌"), QStringLiteral("✔️")}));
    EXPECT_EQ(tints, (QStringList{QStringLiteral("statusYes"), QStringLiteral("statusNo"), QStringLiteral("statusYes")}));
    // Seat 300 has no Bangla name: the English one alone.
    EXPECT_EQ(rows[299]->titleLabel(), nullptr);
    ASSERT_NE(rows[299]->subtitleLabel(), nullptr);
    EXPECT_EQ(rows[299]->cells().size(), 3);
    EXPECT_EQ(rows[0]->cells()[0]->width(), rows[0]->cells()[2]->width());
}

// Opening makes the rows in sight, not the 300; scrolling makes the others as they come.
// Each row, made early or late, sits where the grid of all 300 rows made at once puts it
// (same box, same height: nothing clipped, nothing moved), wide and narrow.
TEST_F(VoterDataStatusViewTest, RowsAreMadeAsTheyComeIntoViewWhereTheFullGridPutsThem)
{
    env.startService();
    for (const int width : {1366, 420}) {
        SCOPED_TRACE(width);
        open(width);
        AfterFrame::flush();
        ASSERT_TRUE(waitUntil([&] { return settled(); }, 10000));
        WidgetEnv::settle();
        ResponsiveLazyListView *view = screen->listView();
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->count(), 300);
        const int made = int(screen->rows().size());
        EXPECT_GT(made, 0);
        EXPECT_LT(made, 60) << "made far more rows than are in sight";

        // The grid as it was, every row made at once, in a view of the same size.
        std::vector<QWidget *> tiles;
        for (const VoterDataStatusModel &seat : screen->state().statusList())
            tiles.push_back(new VoterDataStatusListTile(seat));
        // A child of the screen, styled as its own list; gone before the screen goes.
        auto full = std::make_unique<ResponsiveListView>(tiles, ResponsiveListView::Options{.padding = QMargins(16, 8, 16, 48)});
        full->setParent(screen);
        full->setGeometry(QRect(QPoint(0, 0), view->size()));
        full->show();
        WidgetEnv::settle();
        ASSERT_EQ(full->viewport()->width(), view->viewport()->width());
        EXPECT_EQ(full->widget()->height(), view->content()->height()) << "the scroll range differs";
        for (int i = 0; i < 300; ++i) {
            QWidget *row = screen->showRow(i);
            ASSERT_NE(row, nullptr) << i;
            ASSERT_EQ(row->geometry(), tiles[size_t(i)]->geometry()) << "row " << i;
            ASSERT_TRUE(row->isVisible()) << i;
        }
        EXPECT_EQ(screen->rows().size(), 300);
        full.reset();
        screens.stack()->pop();
        WidgetEnv::settle();
    }
}

TEST_F(VoterDataStatusViewTest, CellTintsFollowTheFlag)
{
    for (const bool flag : {true, false}) {
        std::unique_ptr<QWidget> cell(VoterDataStatusListTile::item(QStringLiteral("ডাটা আপলোড"), flag));
        EXPECT_EQ(markOf(cell.get()), flag ? QStringLiteral("\u2714\uFE0F") : QStringLiteral("\u274C"));
        auto *card = qobject_cast<Card *>(cell.get());
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(cell->objectName(), flag ? QStringLiteral("statusYes") : QStringLiteral("statusNo"));
        EXPECT_EQ(card->background().rgba(), flag ? 0x1A4CAF50u : 0x1AF44336u);
        EXPECT_EQ(card->border().rgba(), 0x1F000000u);
    }
}

TEST_F(VoterDataStatusViewTest, AnEmptyListShowsTheEmptyViewAndRefreshStillLoads)
{
    auto &service = env.startService();
    sample::setVoterDataMode(service, "empty");
    open(420);
    AfterFrame::flush();
    ASSERT_TRUE(waitUntil([&] { return settled(); }, 10000));
    EXPECT_EQ(screen->bodyKind(), QStringLiteral("empty"));
    // NoData's own text, "কোন ডেটা পাওয়া যায়নি".
    bool shown = false;
    for (QLabel *l : screen->findChildren<QLabel *>(QStringLiteral("noDataText")))
        shown = shown || (l->isVisibleTo(screen) && l->text().startsWith(QStringLiteral("কোন ডেটা")));
    EXPECT_TRUE(shown);
    // Narrow: the refresh is in the pop-up menu, and always allowed.
    EXPECT_TRUE(screen->appBar()->isPopupForm());
    sample::setVoterDataMode(service, "normal");
    screen->appBar()->choose(QStringLiteral("refresh"));
    EXPECT_EQ(screen->bodyKind(), QStringLiteral("loading"));
    ASSERT_TRUE(waitUntil([&] { return settled(); }, 10000));
    EXPECT_EQ(screen->rowCount(), 300);
}

// Opened while the service does not answer: the failure view with its button, which asks
// again; once the service answers, the rows come by themselves.
TEST_F(VoterDataStatusViewTest, OpenedWithoutAnAnswerShowsTheFailureUntilTheServiceAnswers)
{
    using ServiceReturn::Outage;
    ServiceWatch::instance().resetForTests();
    env.startService();
    ServiceReturn::begin(env, Outage::badGateway);
    open();
    AfterFrame::flush();
    ASSERT_TRUE(waitUntil([&] { return settled(); }, 10000));
    EXPECT_EQ(screen->bodyKind(), QStringLiteral("failed"));
    EXPECT_TRUE(WidgetEnv::visibleTexts(screen).contains(LoadFailure::listText));
    auto *retry = screen->findChild<ActionButton *>(QStringLiteral("retryButton"));
    ASSERT_NE(retry, nullptr);
    ASSERT_TRUE(retry->isVisibleTo(screen));

    env.service->clearRequests();
    QTest::mouseClick(retry, Qt::LeftButton, {}, retry->rect().center());
    EXPECT_EQ(screen->bodyKind(), QStringLiteral("loading"));
    ASSERT_TRUE(waitUntil([&] { return settled(); }, 10000));
    EXPECT_EQ(screen->bodyKind(), QStringLiteral("failed"));
    EXPECT_EQ(env.service->requestsTo(VoterDataStatusState::path.toStdString()).size(), 1u);

    ASSERT_TRUE(ServiceReturn::endAndAsk(env, Outage::badGateway));
    ASSERT_TRUE(waitUntil([&] { return screen->rowCount() == 300; }, 10000)) << "not loaded again by itself";
    EXPECT_EQ(screen->bodyKind(), QStringLiteral("rows"));
}
