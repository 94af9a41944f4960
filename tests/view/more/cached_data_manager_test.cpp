#include "view/more/cached_data_manager.h"

#include "database/center_database_factory.h"
#include "database/voter_samples.h"
#include "platform/connectivity.h"
#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/cached_data_manager_state.h"
#include "provider/provider_auth.h"
#include "provider/provider_splash.h"
#include "service/feedback.h"
#include "service/local_save.h"
#include "service/voter_list_loader.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "support/widget_env.h"
#include "view/voter_list/voter_list_child.h"
#include "widget/action_button.h"
#include "widget/hyperlink.h"
#include "widget/more/offline_data_summery.h"
#include "widget/theme_app_bar.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class CachedDataManagerViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppRoot::reset();
        AppRoot::registerProvider<ProviderSplash>();
        AppRoot::registerProvider<ProviderAuth>();
        network.setOnline(false);
    }
    void TearDown() override
    {
        screens.window.reset();
        WidgetEnv::settle();
        CenterDatabaseFactory::instance().closeAll();
        AppRoot::reset();
    }
    void store(const QString &id, int count, const QString &name, qint64 firstId,
               const QString &at = QStringLiteral("2025-12-15 20:05:09.123456"))
    {
        auto rows = voter_samples::centre(count, firstId, id);
        for (auto &r : rows)
            r.center = name;
        CenterDatabaseFactory::instance().openDatabaseForCenter(id)->insertVotersBatch(rows);
        LocalSave::set(CachedDataManagerState::keyPrefix + id, at);
    }
    CachedDataManager *open(int width = 1366)
    {
        screens.window->resize(width, 768);
        manager = new CachedDataManager;
        screens.stack()->push(manager);
        WidgetEnv::settle();
        AfterFrame::flush();
        EXPECT_TRUE(waitUntil([&] { return manager->bodyKind() != QStringLiteral("loading"); }, 10000));
        return manager;
    }

    TestEnv env;
    FakeConnectivity network;
    WidgetEnv screens;
    CachedDataManager *manager = nullptr;
};

} // namespace

TEST_F(CachedDataManagerViewTest, SummaryAndCardsOfThreeCentres)
{
    store(QStringLiteral("5011"), 1000, QStringLiteral("কুল্লাগড়া সরকারি প্রাথমিক বিদ্যালয়"), 1);
    store(QStringLiteral("5012"), 200, QStringLiteral("দুর্গাপুর উচ্চ বিদ্যালয়"), 5000);
    store(QStringLiteral("6101"), 34, QStringLiteral("টঙ্গী সরকারি কলেজ"), 9000, QStringLiteral("not a time"));
    open();
    EXPECT_EQ(manager->bodyKind(), QStringLiteral("content"));
    EXPECT_EQ(manager->appBar()->title(), QStringLiteral("ক্যাশড ডাটা"));
    ASSERT_NE(manager->summary(), nullptr);
    EXPECT_EQ(manager->summary()->sizeLabel()->text(), QStringLiteral("৬০২.৫৪ KB"));
    EXPECT_EQ(manager->summary()->centersLabel()->text(), QStringLiteral("৩"));
    EXPECT_EQ(manager->summary()->votersLabel()->text(), QStringLiteral("ভোটার: ১,২৩৪"));
    ASSERT_NE(manager->clearAllButton(), nullptr);
    const auto cards = manager->cards();
    ASSERT_EQ(cards.size(), 3);
    QMap<QString, QStringList> details;
    for (CachedCenterCard *c : cards)
        details[c->title()] = c->details();
    EXPECT_EQ(details[QStringLiteral("কুল্লাগড়া সরকারি প্রাথমিক বিদ্যালয়")],
              (QStringList{QStringLiteral("১,০০০ ভোটার"), QStringLiteral("৪৮৮.২৮ KB"),
                           QStringLiteral("ডাউনলোড: ১৫ Dec ২০২৫ | ০৮:০৫ PM")}));
    EXPECT_EQ(details[QStringLiteral("টঙ্গী সরকারি কলেজ")].last(), QStringLiteral("ডাউনলোড: --"));
}

TEST_F(CachedDataManagerViewTest, NothingStoredShowsTheEmptyView)
{
    open(420);
    EXPECT_EQ(manager->bodyKind(), QStringLiteral("empty"));
    EXPECT_EQ(manager->summary(), nullptr);
    EXPECT_TRUE(manager->appBar()->isPopupForm());
}

TEST_F(CachedDataManagerViewTest, CardTapOpensTheVoterListAndTheBinOnlyAsks)
{
    store(QStringLiteral("5011"), 12, QStringLiteral("কুল্লাগড়া"), 1);
    open();
    CachedCenterCard *card = manager->cards().front();
    QTest::mouseClick(card->deleteButton(), Qt::LeftButton);
    WidgetEnv::settle();
    EXPECT_EQ(qobject_cast<VoterListChild *>(screens.stack()->top()), nullptr);
    screens.stack()->pop(); // the warning
    WidgetEnv::settle();
    QWidget *ink = Hyperlink::overlayOf(card->tapSurface());
    ASSERT_NE(ink, nullptr);
    QTest::mouseClick(ink, Qt::LeftButton, {}, QPoint(20, ink->height() / 2));
    WidgetEnv::settle();
    auto *list = qobject_cast<VoterListChild *>(screens.stack()->top());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->center().id, 5011);
}

TEST_F(CachedDataManagerViewTest, AVoterListBeneathSurvivesAClearAll)
{
    store(QStringLiteral("5011"), 12, QStringLiteral("কুল্লাগড়া"), 1);
    auto db = CenterDatabaseFactory::instance().openDatabaseForCenter(QStringLiteral("5011"));
    auto *list = new VoterListChild(Center{5011, QStringLiteral("কুল্লাগড়া")}, db);
    list->loader().setOnlineCheck([] { return false; });
    screens.stack()->push(list);
    WidgetEnv::settle();
    AfterFrame::flush();
    ASSERT_TRUE(waitUntil([&] { return !list->loader().isRunning(); }, 10000));
    EXPECT_EQ(list->view(), VoterListChild::View::list);
    db.reset();

    open();
    bool done = false;
    manager->state().clearAll(manager, [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }, 10000));
    EXPECT_EQ(manager->bodyKind(), QStringLiteral("empty"));
    screens.stack()->pop();
    WidgetEnv::settle();

    // The list still holds its closed database: its next query fails with a message.
    RecordingFeedback feedback;
    list->loader().loadVoterDataOfCenter();
    ASSERT_TRUE(waitUntil([&] { return !list->loader().isRunning(); }, 10000));
    EXPECT_TRUE(list->loader().hasError());
    WidgetEnv::settle();
    EXPECT_EQ(list->view(), VoterListChild::View::error);
    ASSERT_EQ(feedback.snackBars.size(), 1u);
    EXPECT_EQ(feedback.snackBars[0].type, AlertType::error);
    EXPECT_TRUE(feedback.snackBars[0].text.startsWith(VoterListLoader::loadFailedText))
        << feedback.snackBars[0].text.toStdString();
}
