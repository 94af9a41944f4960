/*
 * Runs the OverviewMap screen in a test window against the test service and checks its loading,
 * failure and retry states, its overlays, party table, tile requests and zooming. Opening a screen
 * only queues its work: AfterFrame::flush() lets the first frame pass and starts the load,
 * loaded() waits for its end, and WidgetEnv::settle() lets the widgets catch up. Map taps, sorting
 * and zooming are then made on the shared ProviderOverviewMap, and the tests read the result from
 * the widgets. The last test needs no window and checks the provider's static label and centroid
 * helpers.
 */
#include "../../api/api_test_support.h"
#include "constant/app_info.h"
#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "provider/provider_overview_map.h"
#include "provider/provider_splash.h"
#include "service/hive_database.h"
#include "service/map_cache.h"
#include "service/tab_controller.h"
#include "support/animation_clock.h"
#include "support/overlay_box.h"
#include "support/wait.h"
#include "support/widget_env.h"
#include "view/overview_map/overview_map.h"
#include "view/overview_map/overview_tabs.h"
#include "support/hive_bytes.h"
#include "widget/action_button.h"
#include "widget/hyperlink.h"
#include "widget/alert_dialog.h"
#include "widget/window_feedback.h"
#include <QPushButton>
#include "widget/map/map_view.h"
#include "widget/map/tile_layer.h"
#include "widget/overview_map/overview_cells.h"
#include "widget/overview_map/overview_map_layers.h"
#include "widget/overview_map/overview_overlays.h"
#include "widget/overview_map/political_overview_table.h"
#include "widget/section_title.h"
#include "widget/theme_app_bar.h"

#include <QTest>
#include <gtest/gtest.h>

using nlohmann::json;

namespace {

// Adds the providers, the local stores and a lazily made window to ApiTest. The window is not
// built in SetUp, so that each test can choose its size.
class OverviewMapScreenTest : public ApiTest
{
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        AppRoot::reset();
        AppRoot::registerProvider<ProviderSplash>();
        AppRoot::registerProvider<ProviderAuth>();
        AppRoot::registerProvider<ProviderOverviewMap>();
        HiveDatabase::initialize();
        // Called for its effect alone, so the service is there before a test opens a screen.
        service();
        LocalSave::set(QStringLiteral("accessToken"), QStringLiteral("tok-screen"));
        // Fixes the online answer, so the tests do not depend on the machine's own network. A test
        // that wants an offline start replaces this source.
        state().setOnlineSource([] { return true; });
    }
    void TearDown() override
    {
        // The window goes first because its screens use the providers. Work still queued for after
        // the frame is then run while the providers exist, and only then are they dropped.
        env.reset();
        WidgetEnv::settle();
        AfterFrame::flush();
        AppRoot::reset();
        ApiTest::TearDown();
    }

    ProviderOverviewMap &state() { return AppRoot::read<ProviderOverviewMap>(); }

    // The size counts only on the call that makes the window; later calls reuse it and push
    // another screen. The load has not begun on return: the caller still has to flush AfterFrame.
    OverviewMap *open(QSize size = {1280, 800})
    {
        if (!env)
            env = std::make_unique<WidgetEnv>(size);
        auto *screen = new OverviewMap;
        env->stack()->push(screen);
        WidgetEnv::settle();
        return screen;
    }

    // True means the load has ended, well or badly. A test that needs the map checks bodyKind() or
    // the widgets afterwards. Call it after AfterFrame::flush(), which is what starts the load.
    bool loaded()
    {
        return waitUntil([&] { return !state().isLoading() || state().hasError(); }, 15000);
    }

    // Gives the first match below root, hidden or not, or null. Both tabs hold some of the same
    // overlay types, such as the zoom buttons, so pass the tab itself where the right one matters.
    template <typename T>
    T *find(QWidget *root)
    {
        auto all = root->findChildren<T *>();
        return all.isEmpty() ? nullptr : all.first();
    }

    // The alerts the window shows now.
    int shownAlerts() const
    {
        int n = 0;
        for (AlertDialog *a : env->window->findChildren<AlertDialog *>())
            n += a->isVisible() ? 1 : 0;
        return n;
    }
    void dismissAlerts()
    {
        // Asks again after each click, as closing one alert may bring up another that was waiting.
        while (AlertDialog *a = env->window->feedback()->currentAlert()) {
            QTest::mouseClick(a->confirmButton(), Qt::LeftButton);
            WidgetEnv::settle();
        }
    }

    std::unique_ptr<WidgetEnv> env;
};

} // namespace

TEST_F(OverviewMapScreenTest, FirstFrameShowsOnlyTheLoadingAnimation)
{
    env = std::make_unique<WidgetEnv>(QSize(1280, 800));
    auto *s = new OverviewMap;
    // Pushed by hand and not through open(), whose settle() would let events run before the
    // placeholder is checked.
    env->stack()->push(s);
    // Before the first frame has passed nothing has been asked of the service.
    EXPECT_EQ(s->bodyKind(), "placeholder");
    EXPECT_EQ(s->appBar(), nullptr);
    EXPECT_TRUE(service().requestsTo("/api/map/voterMap").empty());
    EXPECT_TRUE(WidgetEnv::visibleTexts(s).contains(QStringLiteral("লোড হচ্ছে, অপেক্ষা করুন...")));

    // Lets the first frame pass: the app bar appears and the load starts.
    AfterFrame::flush();
    ASSERT_NE(s->appBar(), nullptr);
    EXPECT_EQ(s->appBar()->title(), OverviewMap::title);
    EXPECT_EQ(s->bodyKind(), "loading");
    ASSERT_TRUE(loaded());
    WidgetEnv::settle();
    EXPECT_EQ(s->bodyKind(), "tabs");
    auto *layer = find<MapMainLayer>(s);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->mapView()->polygons().isEmpty(), false);
}

TEST_F(OverviewMapScreenTest, EveryTileOfTheFirstVisitCarriesTheWholeAgentText)
{
    // The package name comes from the application's version information.
    const QString version = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    // Set up again only after the version has changed, so the map cache works with the same
    // package text as the expected agent below.
    MapCache::resetForTests();
    MapCache::initMapCache();
    const QString agent = QStringLiteral("VelmoraMap + VelmoraTileCache (") + AppInfo::package() + QLatin1Char(')');

    OverviewMap *s = open();
    AfterFrame::flush();
    ASSERT_TRUE(loaded());
    WidgetEnv::settle();
    state().tabController()->setIndex(1); // the seat map's tiles too
    // Copies the tile requests seen so far, so each call gives a fresh list while more may still
    // come in.
    auto tiles = [&] {
        std::vector<TestService::Request> out;
        for (const auto &r : service().requests())
            if (r.path.rfind("/tiles/", 0) == 0)
                out.push_back(r);
        return out;
    };
    // Waits until both maps have a tile layer with nothing left to load. A count of zero is also
    // true before the first tile is asked for, hence the last condition. Settling inside the wait
    // lets the seat map be built after the tab change.
    EXPECT_TRUE(waitUntil([&] {
        WidgetEnv::settle();
        return find<MapMainLayer>(s)->mapView()->tileLayer() && find<Map1ConstituencyLayer>(s)
               && static_cast<TileLayer *>(find<Map1ConstituencyLayer>(s)->mapView()->tileLayer())->loadingCount() == 0
               && static_cast<TileLayer *>(find<MapMainLayer>(s)->mapView()->tileLayer())->loadingCount() == 0
               && !tiles().empty();
    }, 10000));
    ASSERT_FALSE(tiles().empty());
    for (const auto &r : tiles())
        EXPECT_EQ(r.header("User-Agent"), agent.toStdString()) << r.path;

    // The order matters: without the window no layer asks for more tiles, then the cache engine
    // finishes what it has, and only then is the cache reset. TearDown finds env already empty,
    // which does no harm.
    env.reset();
    WidgetEnv::settle();
    TileCacheEngine::waitForIdle();
    MapCache::resetForTests();
    QCoreApplication::setApplicationVersion(version);
}

TEST_F(OverviewMapScreenTest, FailedLoadShowsTheEmptyStateAndAVisitLoadsAgain)
{
    service().setFailure("/api/map/voterMap", TestService::Failure::ServerError);
    OverviewMap *s = open();
    AfterFrame::flush();
    ASSERT_TRUE(loaded());
    WidgetEnv::settle();
    EXPECT_EQ(s->bodyKind(), "error");
    EXPECT_NE(s->appBar(), nullptr);
    EXPECT_TRUE(WidgetEnv::visibleTexts(s).contains(QStringLiteral("কোন ডেটা পাওয়া যায়নি")));

    service().clearFailures();
    env->stack()->pop();
    WidgetEnv::settle();
    OverviewMap *again = open();
    AfterFrame::flush();
    ASSERT_TRUE(waitUntil([&] { return again->bodyKind() == "tabs"; }, 15000));
    // One request for the failed visit and one for the new screen. A third would mean that a load
    // had repeated itself.
    EXPECT_EQ(service().requestsTo("/api/map/voterMap").size(), 2u);
}

TEST_F(OverviewMapScreenTest, TheEmptyStateOffersATryAgain)
{
    service().setFailure("/api/map/voterMap", TestService::Failure::Unavailable);
    OverviewMap *s = open();
    AfterFrame::flush();
    ASSERT_TRUE(waitUntil([&] { return s->bodyKind() == "error"; }, 15000));
    // The bar belongs to a map kept on screen after a failure. With no tree to show, the empty
    // state carries the retry instead.
    EXPECT_FALSE(s->failureBar()->isVisibleTo(s));
    ActionButton *retry = nullptr;
    // Picks the button by visibility, since a hidden one may bear the same name.
    for (auto *b : s->findChildren<ActionButton *>(QStringLiteral("overviewRetry")))
        if (b->isVisibleTo(s))
            retry = b;
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->options().label, OverviewMap::retryText);
    EXPECT_EQ(shownAlerts(), 1);
    dismissAlerts();

    service().clearFailures();
    // Aimed at the button's own rectangle, which need not fill the whole widget.
    QTest::mouseClick(retry, Qt::LeftButton, {}, retry->buttonRect().center());
    ASSERT_TRUE(waitUntil([&] { return s->bodyKind() == "tabs"; }, 15000));
    EXPECT_EQ(service().requestsTo("/api/map/voterMap").size(), 2u);
}

// A first visit whose download fails (the service stopped, the network up) shows the
// stored tree under the note that it is not new, not the empty state.
TEST_F(OverviewMapScreenTest, AFailedFirstVisitShowsTheStoredTreeUnderTheNote)
{
    // Stored before the screen opens, so there is a tree to fall back on. Its two divisions make
    // it easy to tell from the service's nine.
    HiveDatabase::set(ProviderOverviewMap::treeKey,
                      json{{"name", "Bangladesh"}, {"divisions", {{{"name", "Dhaka"}}, {{"name", "Sylhet"}}}}});
    service().stop();
    OverviewMap *s = open();
    AfterFrame::flush();
    ASSERT_TRUE(waitUntil([&] { return state().hasError(); }, 15000));
    WidgetEnv::settle();
    // Brought back before the checks, so an ASSERT that ends the test early there does not leave
    // the service stopped.
    restartService();
    EXPECT_EQ(s->bodyKind(), "tabs");
    EXPECT_TRUE(s->failureBar()->isVisibleTo(s));
    EXPECT_TRUE(WidgetEnv::visibleTexts(s).contains(OverviewMap::keptTreeText));
    EXPECT_FALSE(WidgetEnv::visibleTexts(s).contains(QStringLiteral("কোন ডেটা পাওয়া যায়নি")));
    auto *table = static_cast<OverviewTab *>(s->areaTab())->table();
    ASSERT_NE(table, nullptr);
    // One row stands before the areas' rows, so two divisions make three.
    EXPECT_EQ(static_cast<PoliticalOverviewTable *>(table)->rowWidgets().size(), 1 + 2);
    dismissAlerts();
}

// The overview map shown before stays on screen when a later load fails (a reply without
// a tree, the service gone): the stored copy is untouched, one alert says what failed and
// a note over the map offers to try again; a good reply then replaces map and copy.
TEST_F(OverviewMapScreenTest, AFailedReloadKeepsTheMapShownWithOneMessageAndATryAgain)
{
    // First shown from the stored copy (two divisions), then opened again while online.
    const json small = {{"name", "Bangladesh"},
                        {"divisions",
                         {{{"name", "Dhaka"}, {"parties", {{{"name", "Party.BNP"}, {"percentage", 40}}}}},
                          {{"name", "Sylhet"}}}}};
    HiveDatabase::set(ProviderOverviewMap::treeKey, small);
    // Offline, the first screen is filled from the stored copy. Going online afterwards makes the
    // next visits ask the service.
    state().setOnlineSource([] { return false; });
    OverviewMap *s = open();
    AfterFrame::flush();
    ASSERT_TRUE(waitUntil([&] { return s->bodyKind() == "tabs"; }, 15000));
    state().setOnlineSource([] { return true; });
    // Pending writes have to reach the file before its bytes are read. Comparing bytes later also
    // catches a rewrite that leaves the value equal but the file changed.
    HiveDatabase::box().flush();
    const QByteArray stored = hive_bytes::readFile(HiveDatabase::box().path());
    // A copy, not a reference, as the provider's tree may be replaced by the loads that follow.
    const MapTreeModel shown = *state().tree();

    const struct {
        const char *what;
        TestService::Failure failure;
    } cases[] = {
        {"a reply of {}", TestService::Failure::EmptyObject},
        {"the service fails", TestService::Failure::ServerError},
        {"the service is down", TestService::Failure::Unavailable},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        service().setFailure("/api/map/voterMap", c.failure);
        // Each pass leaves the earlier screen and opens a new one, so s always means the screen on
        // top. After the loop it is the one from the last case, with its failure bar still up.
        env->stack()->pop();
        WidgetEnv::settle();
        s = open();
        AfterFrame::flush();
        ASSERT_TRUE(waitUntil([&] { return state().hasError(); }, 15000));
        WidgetEnv::settle();
        // Cleared as soon as the failure has been seen. After the last case this is what lets the
        // retry get a good reply.
        service().clearFailures();
        EXPECT_EQ(s->bodyKind(), "tabs");
        EXPECT_TRUE(s->failureBar()->isVisibleTo(s));
        EXPECT_TRUE(WidgetEnv::visibleTexts(s).contains(OverviewMap::keptTreeText));
        EXPECT_TRUE(state().tree()->isSameNode(shown));
        // The table still lists the two divisions of the map shown before.
        auto *table = static_cast<OverviewTab *>(s->areaTab())->table();
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(static_cast<PoliticalOverviewTable *>(table)->rowWidgets().size(), 1 + 2);
        HiveDatabase::box().flush();
        EXPECT_EQ(hive_bytes::readFile(HiveDatabase::box().path()), stored);
        // One alert for each failed load. Dismissing it here starts the next pass from none and
        // makes the zero at the end meaningful.
        EXPECT_EQ(shownAlerts(), 1);
        dismissAlerts();
    }

    auto *link = s->failureBar()->findChild<QWidget *>(QStringLiteral("overviewRetryLink"));
    ASSERT_NE(link, nullptr);
    // The link's overlay takes the mouse, so the click goes there and not to the link widget.
    InkOverlay *retry = Hyperlink::overlayOf(link);
    QTest::mouseClick(retry, Qt::LeftButton, {}, retry->rect().center());
    // With the kept map up the body is "tabs" already, so the end of the retry has to be seen from
    // isLoading() too.
    ASSERT_TRUE(waitUntil([&] { return !state().isLoading() && s->bodyKind() == "tabs"; }, 15000));
    WidgetEnv::settle();
    EXPECT_FALSE(state().hasError());
    EXPECT_FALSE(s->failureBar()->isVisibleTo(s));
    EXPECT_EQ(state().tree()->divisions()->size(), 9);
    // The good reply replaces the stored copy as well, so the two-division tree is gone from the
    // box.
    EXPECT_NE(HiveDatabase::get(ProviderOverviewMap::treeKey), small);
    EXPECT_EQ(shownAlerts(), 0);
}

TEST_F(OverviewMapScreenTest, DrillDownUpdatesTheOverlaysAndTheTable)
{
    OverviewMap *s = open();
    AfterFrame::flush();
    ASSERT_TRUE(loaded());
    WidgetEnv::settle();
    // A point inside Dhaka, latitude first. A tap at country level goes down into the division it
    // hits.
    state().handleMapTap({23.78, 90.40}, s);
    WidgetEnv::settle();
    auto *crumb = find<Map1Breadcrumb>(s);
    ASSERT_NE(crumb, nullptr);
    // The country and Dhaka. The table below then lists Dhaka's 13 districts after its one leading
    // row.
    ASSERT_EQ(crumb->entries().size(), 2);
    EXPECT_EQ(find<Map1SelectionInfo>(s)->text(), "Dhaka");
    EXPECT_EQ(find<Map1BackButton>(s)->text(), "Back to Country");
    auto *table = static_cast<OverviewTab *>(s->areaTab())->table();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(static_cast<PoliticalOverviewTable *>(table)->rowWidgets().size(), 1 + 13);
    // The country's party card is for the country level only; it hides on the way down and returns
    // after the reset.
    EXPECT_FALSE(find<Map1CountryPartyStats>(s)->card()->isVisibleTo(s));

    // A second tap, now inside Gazipur, goes a level further, and the selection joins both names.
    state().handleMapTap({24.09, 90.44}, s);
    WidgetEnv::settle();
    EXPECT_EQ(find<Map1SelectionInfo>(s)->text(), QStringLiteral("Dhaka \u2022 Gazipur"));

    state().resetMap();
    EXPECT_EQ(find<Map1SelectionInfo>(s)->text(), QStringLiteral("Dhaka \u2022 Gazipur")); // not before the frame
    // The reset takes effect with the next frame, so anything that reads the map after resetMap()
    // has to let that frame pass first.
    AfterFrame::flush();
    EXPECT_EQ(find<Map1SelectionInfo>(s)->text(), "Bangladesh");
    EXPECT_TRUE(find<Map1CountryPartyStats>(s)->card()->isVisibleTo(s));
    EXPECT_TRUE(find<Map1BackButton>(s)->text().isEmpty());
}

// Each card's white box stands 8 from the two map edges of its corner, whatever room its
// shadow takes around it (the country card's reaches further than the others'), on both
// maps: the area map at country level and a level down, the seat map with a seat chosen.
TEST_F(OverviewMapScreenTest, OverlayWhiteBoxesStandEightFromTheMapsEdges)
{
    OverviewMap *s = open({1366, 768});
    AfterFrame::flush();
    ASSERT_TRUE(loaded());
    WidgetEnv::settle();
    struct Corner {
        const char *name;
        QWidget *overlay;
        Qt::Edges edges;
    };
    // An ASSERT inside a lambda leaves only the lambda: a missing overlay skips the remaining
    // corners of that list, but the test goes on.
    auto check = [&](const QList<Corner> &corners) {
        for (const Corner &c : corners) {
            ASSERT_NE(c.overlay, nullptr) << c.name;
            EXPECT_TRUE(boxStandsFromEdges(c.overlay, c.overlay->parentWidget(), c.edges, 8)) << c.name;
        }
    };
    QWidget *area = s->areaTab();
    // Searched from the area tab and not from the screen, as the seat tab has zoom buttons of its
    // own.
    check({{"breadcrumb", find<Map1Breadcrumb>(area), Qt::TopEdge | Qt::LeftEdge},
           {"selection", find<Map1SelectionInfo>(area), Qt::TopEdge | Qt::RightEdge},
           {"country card", find<Map1CountryPartyStats>(area), Qt::BottomEdge | Qt::LeftEdge},
           {"zoom buttons", find<Map1ZoomControl>(area), Qt::BottomEdge | Qt::RightEdge}});

    state().handleMapTap({23.78, 90.40}, s); // into Dhaka
    WidgetEnv::settle();
    WidgetEnv::settle();
    check({{"back button", find<Map1BackButton>(area), Qt::BottomEdge | Qt::LeftEdge}});

    state().tabController()->setIndex(1);
    WidgetEnv::settle();
    QWidget *seats = s->seatTab();
    auto *stats = find<Map1ConstituencyPartyStats>(seats);
    ASSERT_NE(stats, nullptr);
    // Not every seat need have party figures, so seats are tapped in turn until the card shows.
    // Each tap is at the seat's centroid, which exists only for a feature with points.
    for (const GeoFeatureModel &f : state().constituencyFeatures()) {
        state().handleConstituencyMapTap(*ProviderOverviewMap::calculateCentroid(f));
        WidgetEnv::settle();
        if (stats->card()->isVisibleTo(stats))
            break;
    }
    // Guards against the loop running out without a match, which would leave a hidden card to be
    // measured.
    ASSERT_TRUE(stats->card()->isVisibleTo(stats)) << "a seat with parties";
    WidgetEnv::settle();
    check({{"seat name", find<Map1ConstituencyInfo>(seats), Qt::TopEdge | Qt::LeftEdge},
           {"top three", stats, Qt::TopEdge | Qt::RightEdge},
           {"zoom buttons", find<Map1ZoomControl>(seats), Qt::BottomEdge | Qt::RightEdge}});
}

TEST_F(OverviewMapScreenTest, SortAndDrillDownKeepTheTableAndMoveItsBars)
{
    OverviewMap *s = open();
    AfterFrame::flush();
    ASSERT_TRUE(loaded());
    WidgetEnv::settle();
    auto *tab = static_cast<OverviewTab *>(s->areaTab());
    auto *table = static_cast<PoliticalOverviewTable *>(tab->table());
    ASSERT_NE(table, nullptr);
    // Index 1 is the first area's row. The pointer is kept to show that sorting refills the same
    // widgets and does not build new ones, without which the bars could not move from their old
    // width.
    const auto firstRow = table->rowWidgets()[1];

    // Made before the sort, so that the bars' movement starts on this clock and advances only when
    // the test says so.
    AnimationClock clock;
    const double before = table->partyCells(0)[0]->fillWidth();
    state().toggleSort(QStringLiteral("TKV"));
    WidgetEnv::settle();
    EXPECT_EQ(tab->table(), table);
    EXPECT_EQ(table->rowWidgets()[1], firstRow);
    // A bar is half its percentage wide: 40 percent fills 20, and 100 would fill 50. The cell
    // holds its new percentage at once, while its width is still the old one.
    const double target = table->partyCells(0)[0]->percentage() / 2;
    ASSERT_NE(before, target) << "the sort brings another row to the top";
    EXPECT_DOUBLE_EQ(table->partyCells(0)[0]->fillWidth(), before);
    // Far enough to take the movement to its end.
    clock.advance(520);
    EXPECT_DOUBLE_EQ(table->partyCells(0)[0]->fillWidth(), target);

    state().handleMapTap({23.78, 90.40}, s); // into Dhaka: the same table shows its districts
    WidgetEnv::settle();
    EXPECT_EQ(tab->table(), table);
    EXPECT_EQ(table->rowWidgets().size(), 1 + 13);
}

TEST_F(OverviewMapScreenTest, NarrowLayoutBelow540)
{
    // One below the limit, to pin the boundary: 539 is narrow and 540, set further down, is wide.
    OverviewMap *s = open({539, 800});
    AfterFrame::flush();
    ASSERT_TRUE(loaded());
    WidgetEnv::settle();
    auto *tab = static_cast<OverviewTab *>(s->areaTab());
    ASSERT_NE(tab, nullptr);
    EXPECT_FALSE(tab->isWide());
    EXPECT_EQ(tab->mapStack()->height(), 480);
    auto *title = find<SectionTitle>(s);
    ASSERT_NE(title, nullptr);
    ASSERT_NE(title->refreshLink(), nullptr);

    env->window->resize(540, 800);
    WidgetEnv::settle();
    // Reads the tab from the screen again, since the change of layout may have replaced the one
    // held in tab.
    EXPECT_TRUE(static_cast<OverviewTab *>(s->areaTab())->isWide());
}

TEST_F(OverviewMapScreenTest, ZoomButtonsMoveTheMapOfTheTabShown)
{
    open();
    AfterFrame::flush();
    ASSERT_TRUE(loaded());
    WidgetEnv::settle();
    MapController &area = state().mapController();
    // There is no camera until the map has been laid out, so it is checked before being used.
    ASSERT_TRUE(area.camera());
    area.move({23.7, 90.4}, 7.4);
    state().zoomBy(1);
    EXPECT_NEAR(area.camera()->zoom, 8.4, 1e-12);
    // Starts at the largest zoom with the map turned by 30. One step in leaves the zoom at 16 but
    // still sets the rotation back to 0, so the limit does not make zoomBy() skip the move.
    area.moveAndRotate({23.7, 90.4}, 16, 30);
    state().zoomBy(1);
    EXPECT_EQ(area.camera()->zoom, 16);
    EXPECT_EQ(area.camera()->rotation, 0);

    // The seat map has not been laid out yet: nothing happens.
    state().tabController()->setIndex(1);
    const double before = area.camera()->zoom;
    // Conditional because the tab change may already have laid the seat map out, in which case
    // zoomBy() would rightly move it.
    if (!state().constituencyMapController().camera()) {
        state().zoomBy(-1);
        EXPECT_EQ(area.camera()->zoom, before);
    }
    WidgetEnv::settle();
    ASSERT_TRUE(state().constituencyMapController().camera());
    const double seat = state().constituencyMapController().camera()->zoom;
    state().zoomBy(1);
    EXPECT_NEAR(state().constituencyMapController().camera()->zoom, seat + 1, 1e-12);
    // Still the 16 from before: zoomBy() moves the map of the chosen tab and leaves the other
    // alone.
    EXPECT_EQ(area.camera()->zoom, before);
}

TEST_F(OverviewMapScreenTest, LabelsWaitForTheFirstMapEventAndFollowTheZoom)
{
    ProviderOverviewMap &st = state();
    // Nothing is open yet, so there are no labels and the font size is its default of 12.
    EXPECT_TRUE(map1LabelMarkers(st).isEmpty());
    EXPECT_EQ(st.getLabelFontSize(), 12);
    OverviewMap *s = open();
    AfterFrame::flush();
    ASSERT_TRUE(loaded());
    WidgetEnv::settle();
    ASSERT_TRUE(st.mapReady());
    // The size follows the camera as soon as it moves, with no settling needed: 10 at zoom 7 and
    // 13 at zoom 12.
    st.mapController().move({23.7, 90.4}, 7);
    EXPECT_EQ(st.getLabelFontSize(), 10);
    st.mapController().move({23.7, 90.4}, 12);
    EXPECT_EQ(st.getLabelFontSize(), 13);
    EXPECT_EQ(map1LabelMarkers(st).size(), 8);
    Q_UNUSED(s);
}

TEST(OverviewLabelTest, ShortLabels)
{
    EXPECT_EQ(ProviderOverviewMap::getShortLabel("Chittagong"), "Chittagong");
    // The hyphen becomes a space and the number loses its leading zero.
    EXPECT_EQ(ProviderOverviewMap::getShortLabel("Dhaka-03"), "Dhaka 3");
    // Five words are cut to the first two. The name below is longer by one character, 25 against
    // 24, but has only two words and stays whole.
    EXPECT_EQ(ProviderOverviewMap::getShortLabel("Very Long Area Name Here"), "Very Long");
    EXPECT_EQ(ProviderOverviewMap::getShortLabel("Chapainawabganj Nawabganj"), "Chapainawabganj Nawabganj");
    // The closing point is counted like the others: the first values 0, 0, 3, 0 average 0.75 and
    // the second values 0, 3, 3, 0 average 1.5. Leaving it out would give 1 and 2.
    const GeoFeatureModel closed("1", "A", "ADM1", QString("B"), {{{0, 0}, {0, 3}, {3, 3}, {0, 0}}});
    const auto c = ProviderOverviewMap::calculateCentroid(closed);
    ASSERT_TRUE(c);
    EXPECT_DOUBLE_EQ(c->latitude, 0.75);
    EXPECT_DOUBLE_EQ(c->longitude, 1.5);
    // A feature without points has no centroid, so callers get an empty result and not a point at
    // zero.
    EXPECT_FALSE(ProviderOverviewMap::calculateCentroid(GeoFeatureModel()));
}
