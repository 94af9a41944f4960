/*
 * Fills per-centre voter databases, opens the cached data screen over them and checks its totals,
 * cards, empty and loading views, and what a clear-all does to a voter list underneath. Data goes
 * in through store, which writes both the rows and the download time; open then pushes the screen
 * and waits for the background read to finish. Stores must come before the screen is opened, since
 * it shows what that read found. The databases belong to a process-wide factory, so TearDown
 * closes them once the screens are gone. The last test compares lazily made cards with a grid
 * built in one go.
 */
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
#include "widget/responsive_lazy_list_view.h"
#include "widget/responsive_list_view.h"
#include "widget/theme_app_bar.h"

#include <QLabel>
#include <QSemaphore>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <memory>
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
    // Puts one centre in the cache as two separate records: its voters in the centre's own
    // database, and the download time in LocalSave under keyPrefix plus the id. The screen joins
    // them by that id, so a test can spoil or remove the time and leave the voters alone.
    void store(const QString &id, int count, const QString &name, qint64 firstId,
               const QString &at = QStringLiteral("2025-12-15 20:05:09.123456"))
    {
        auto rows = voter_samples::centre(count, firstId, id);
        for (auto &r : rows)
            r.center = name;
        CenterDatabaseFactory::instance().openDatabaseForCenter(id)->insertVotersBatch(rows);
        LocalSave::set(CachedDataManagerState::keyPrefix + id, at);
    }
    // Returns with the body past its loading view, or with a failure recorded after ten seconds.
    // The wait is an EXPECT because gtest's ASSERT macros need a function returning void, so a
    // caller goes on even after a timeout.
    CachedDataManager *open(int width = 1366)
    {
        screens.window->resize(width, 768);
        manager = new CachedDataManager;
        screens.stack()->push(manager);
        WidgetEnv::settle();
        AfterFrame::flush();
        // The read ends on another thread, so the body kind is polled; settling and flushing alone
        // don't guarantee that it is in.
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
    // A time that can't be parsed must not hide the centre or its voters: its card shows "--" in
    // place of the date.
    store(QStringLiteral("6101"), 34, QStringLiteral("টঙ্গী সরকারি কলেজ"), 9000, QStringLiteral("not a time"));
    open();
    EXPECT_EQ(manager->bodyKind(), QStringLiteral("content"));
    EXPECT_EQ(manager->appBar()->title(), QStringLiteral("ক্যাশড ডাটা"));
    ASSERT_NE(manager->summary(), nullptr);
    // Both sizes follow from the voter counts at 500 bytes a voter: 1,234 × 500 / 1024 = 602.54 KB
    // here, and 1,000 × 500 / 1024 = 488.28 KB on the first card.
    EXPECT_EQ(manager->summary()->sizeLabel()->text(), QStringLiteral("৬০২.৫৪ KB"));
    EXPECT_EQ(manager->summary()->centersLabel()->text(), QStringLiteral("৩"));
    EXPECT_EQ(manager->summary()->votersLabel()->text(), QStringLiteral("ভোটার: ১,২৩৪"));
    ASSERT_NE(manager->clearAllButton(), nullptr);
    const auto cards = manager->cards();
    ASSERT_EQ(cards.size(), 3);
    // Keyed by title, so the checks don't depend on the order in which the cards are listed.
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
    // The bin lies on a card that is itself tappable, so its click must not also open the voter
    // list. A warning comes up instead, and nothing is deleted until it is answered.
    QTest::mouseClick(card->deleteButton(), Qt::LeftButton);
    WidgetEnv::settle();
    EXPECT_EQ(qobject_cast<VoterListChild *>(screens.stack()->top()), nullptr);
    screens.stack()->pop(); // the warning
    WidgetEnv::settle();
    QWidget *ink = Hyperlink::overlayOf(card->tapSurface());
    ASSERT_NE(ink, nullptr);
    // The tap goes to the overlay laid over the card's surface, since that is the widget which
    // takes the click.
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
    // Drops the test's own handle, so that from here on it is the list, not this test, that keeps
    // the database object in use.
    db.reset();

    open();
    bool done = false;
    // Calls the state directly and so passes by the confirmation. The clearing finishes later,
    // hence the callback and the wait on it.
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

// The rolls are read on a worker: the screen shows its loading view, and the UI thread keeps
// turning, until they are in.
TEST_F(CachedDataManagerViewTest, TheLoadingViewShowsWhileTheRollsAreRead)
{
    store(QStringLiteral("5011"), 12, QStringLiteral("কুল্লাগড়া"), 1);
    screens.window->resize(1366, 768);
    manager = new CachedDataManager;
    QSemaphore gate;
    // Let go whatever happens, or the worker would hold the test at its end.
    const std::unique_ptr<QSemaphore, void (*)(QSemaphore *)> letGo(&gate, [](QSemaphore *g) { g->release(); });
    std::atomic<bool> reading{false};
    // Set before the push, so the hook is in place when the read begins. It reports that the
    // worker has got this far, then holds it until the gate is released.
    manager->state().setAfterScanForTests([&] {
        reading = true;
        gate.acquire();
    });
    screens.stack()->push(manager);
    WidgetEnv::settle();
    AfterFrame::flush();
    ASSERT_TRUE(waitUntil([&] { return reading.load(); }, 10000));
    int turns = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++turns; });
    // A timer of zero fires whenever the event loop comes round. Three turns while the worker is
    // held show that the UI thread isn't waiting for it.
    tick.start(0);
    EXPECT_TRUE(waitUntil([&] { return turns >= 3; }, 10000));
    EXPECT_EQ(manager->bodyKind(), QStringLiteral("loading"));
    gate.release();
    ASSERT_TRUE(waitUntil([&] { return manager->bodyKind() != QStringLiteral("loading"); }, 10000));
    EXPECT_EQ(manager->bodyKind(), QStringLiteral("content"));
    EXPECT_EQ(manager->cards().size(), 1);
}

// Forty stored centres, some named at length (their names wrap on a narrow window), some
// without a download time: opening makes the cards in sight, scrolling the others, and each
// card sits where the grid of all of them made at once puts it, wide and narrow.
TEST_F(CachedDataManagerViewTest, CardsAreMadeAsTheyComeIntoViewWhereTheFullGridPutsThem)
{
    // Names with i divisible by 3 are long, 14 of the 40, and i % 4 == 1 loses its time, 10 of
    // them. Centre 9 has both, so a wrapped name meets a missing date.
    for (int i = 0; i < 40; ++i) {
        const QString id = QString::number(5100 + i);
        QString name = QStringLiteral("কেন্দ্র %1").arg(i);
        if (i % 3 == 0)
            name += QStringLiteral(" সরকারি প্রাথমিক বিদ্যালয় ও উচ্চ মাধ্যমিক বালিকা বিদ্যালয়, পূর্ব পাড়া, চরফ্যাশন");
        // Counts run from 2 to 6 and first ids lie 100 apart, so no two centres' id ranges meet.
        store(id, 2 + i % 5, name, qint64(i) * 100 + 1);
        if (i % 4 == 1)
            LocalSave::remove(CachedDataManagerState::keyPrefix + id);
    }
    for (const int width : {1366, 420}) {
        SCOPED_TRACE(width);
        open(width);
        WidgetEnv::settle();
        ResponsiveLazyListView *list = manager->cardList();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 40);
        EXPECT_GT(manager->cards().size(), 0);
        EXPECT_LT(manager->cards().size(), 40) << "every card was made at once";

        std::vector<QWidget *> all;
        for (const nlohmann::json &record : manager->state().cachedCenters())
            all.push_back(new CachedCenterCard(record, {}, {}));
        // A child of the screen, styled as its own list; gone before the screen goes.
        auto full = std::make_unique<ResponsiveListView>(all, ResponsiveListView::Options{.padding = QMargins(16, 4, 16, 16)});
        // The screen becomes the parent for its styling, while the unique_ptr still owns the grid.
        // If an ASSERT leaves the loop early, the grid is deleted at scope exit, ahead of the
        // screen in TearDown.
        full->setParent(manager);
        full->setGeometry(QRect(QPoint(0, 0), list->size()));
        full->show();
        WidgetEnv::settle();
        // Names wrap by the width they get, so comparing heights and positions means something
        // only if both viewports are equally wide.
        ASSERT_EQ(full->viewport()->width(), list->viewport()->width());
        EXPECT_EQ(full->widget()->height(), list->content()->height()) << "the scroll range differs";
        for (int i = 0; i < 40; ++i) {
            // Scrolls to the card and makes it if needed. By the end of this loop the count of
            // made cards has risen to 40.
            QWidget *card = list->showItem(i);
            ASSERT_NE(card, nullptr) << i;
            ASSERT_EQ(card->geometry(), all[size_t(i)]->geometry()) << "card " << i;
        }
        EXPECT_EQ(manager->cards().size(), 40);
        // Deleting the grid takes it off its parent's child list. Were the screen destroyed first,
        // it would delete the grid as its child and the unique_ptr would do so again.
        full.reset();
        screens.stack()->pop();
        WidgetEnv::settle();
    }
}
