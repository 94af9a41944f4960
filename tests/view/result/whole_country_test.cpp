// The whole-country tab against the local service: map, overlays, table and search.
#include "../../api/api_test_support.h"
#include "api/service_watch.h"
#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "provider/provider_result.h"
#include "provider/provider_whole_country_map.h"
#include "provider/whole_country_result_table_state.h"
#include "provider/whole_country_search.h"
#include "result_sample.h"
#include "service/hive_database.h"
#include "service/load_failure.h"
#include "service/text_controller.h"
#include "support/animation_clock.h"
#include "support/card_insets.h"
#include "support/manual_delay.h"
#include "support/overlay_box.h"
#include "support/wait.h"
#include "support/widget_env.h"
#include "view/result/page_body.h"
#include "view/result/whole_country.h"
#include "widget/action_button.h"
#include "widget/info_tile.h"
#include "widget/linear_progress.h"
#include "widget/map/map_view.h"
#include "widget/map_overlay_cards.h"
#include "widget/material.h"
#include "widget/theme_text_field.h"
#include "widget/whole_country/whole_country_map_layer.h"
#include "widget/whole_country/whole_country_overlays.h"
#include "widget/whole_country/whole_country_result.h"
#include "widget/whole_country/whole_country_result_table.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using nlohmann::json;

namespace {

// Runs the whole-country page in a test window against the local service, with a hand-driven delay
// and animation clock. A test calls open() first and then loaded(), because the coordinate helpers
// need both the seat shapes and a map camera. From there insideSeat() finds a point of a seat,
// onScreen() turns it into a window position, and click() delivers it as a real mouse press. The
// page, the map and the helpers share the providers held by AppRoot, which outlive a window closed
// in mid-test. That lets some tests close the page and open it again on the data it left behind.
class WholeCountryScreen : public ApiTest
{
protected:
    // The token, the database and the three providers are in place before a page exists, because
    // the page and the helpers read the providers through AppRoot. The reset before registering
    // drops what an earlier test may have left there.
    void SetUp() override
    {
        ApiTest::SetUp();
        service();
        LocalSave::set(QStringLiteral("accessToken"), QStringLiteral("tok-country"));
        HiveDatabase::initialize();
        AppRoot::reset();
        AppRoot::registerProvider<ProviderAuth>();
        AppRoot::registerProvider<ProviderResult>();
        AppRoot::registerProvider<ProviderWholeCountryMap>();
        Feedback::setPresenter(&feedback);
    }
    // Goes in the reverse order of the setup: the window is dropped and its leftover events are
    // run while the providers still exist, and only then are the providers reset. Swapping the two
    // would let closing widgets look for providers that are gone.
    void TearDown() override
    {
        env.reset();
        WidgetEnv::settle();
        AppRoot::reset();
        ApiTest::TearDown();
    }

    // Builds a fresh window and routes a new page into it. It may be called again within one test
    // after env.reset(), and the new page then meets the providers as the earlier one left them.
    // The final settle runs the animation clock on, so that nothing is measured in mid-transition.
    WholeCountry *open(QSize size = {1280, 800})
    {
        env = std::make_unique<WidgetEnv>(size);
        Feedback::setPresenter(&feedback); // recorded, not shown
        page = new WholeCountry;
        route(env->first, page);
        clock.settle(400);
        return page;
    }
    // Waits for the seats and the rows and returns false if they do not come in time, so callers
    // wrap it in ASSERT_TRUE. On providers that already hold data it can succeed at once, so it
    // does not prove that a new request has finished.
    bool loaded()
    {
        const bool done = waitUntil([&] {
            // Notifications are held until after the next frame, so each poll flushes them;
            // without this the page could stay on its old state although the data has arrived.
            AfterFrame::flush();
            // Two empty lists have equal sizes too, hence the separate check that the results are
            // not empty.
            return !map().features.isEmpty() && page->filteredResults().size() == result().mapResults().size()
                && !result().mapResults().isEmpty();
        });
        // Let the last notifications and the layout settle before anything is measured.
        AfterFrame::flush();
        WidgetEnv::settle();
        QCoreApplication::processEvents();
        return done;
    }
    ProviderWholeCountryMap &map() { return AppRoot::read<ProviderWholeCountryMap>(); }
    ProviderResult &result() { return AppRoot::read<ProviderResult>(); }
    MapView *view() { return page->mapLayer()->mapView(); }
    QWindow *window() { return env->window->windowHandle(); }
    // The window point over `point` of the map.
    QPoint onScreen(const LatLng &point)
    {
        // Reads the camera without a check, so the map must have been laid out first. The result
        // is relative to the window and not to the map view, since click() sends its events to the
        // window.
        const QPointF local = map().mapController.camera()->latLngToScreen(point);
        return view()->mapTo(env->window.get(), local.toPoint());
    }
    bool inSeat(const LatLng &point, const QString &id)
    {
        // Asks the provider's own hit test, the lookup by point, and compares ids. A point in no
        // seat gives null and counts as outside.
        const GeoFeatureModel *hit = map().findConstituencyAtPoint(point);
        return hit && hit->id() == id;
    }
    // Whether the whole pixel a click on `point` lands on is still inside the seat (once the
    // map has a camera): a point near the seat's edge may round onto its neighbour.
    bool pixelInSeat(const LatLng &point, const QString &id)
    {
        // Takes the point to the screen, rounds it to a whole pixel and converts that back, which
        // is the position a click there really stands for. Before a camera exists there is nothing
        // to round, so the point passes.
        const auto camera = map().mapController.camera();
        return !camera || inSeat(camera->screenToLatLng(camera->latLngToScreen(point).toPoint()), id);
    }
    // Scans a 35 by 35 grid over the seat's bounding box and returns the first point that passes.
    // Steps 5 to 39 of 45 keep it between about 11% and 87% of each side, away from the rim of the
    // box. If no point passes, the test is marked as failed and a default point is returned, so
    // the caller still runs on.
    LatLng insideSeat(const QString &id)
    {
        for (const GeoFeatureModel &f : map().features) {
            if (f.id() != id)
                continue;
            const LatLngBounds b = calculateBounds({f});
            for (int i = 5; i < 40; ++i)
                for (int j = 5; j < 40; ++j) {
                    const LatLng p{b.southWest.latitude + (b.northEast.latitude - b.southWest.latitude) * i / 45.0,
                                   b.southWest.longitude + (b.northEast.longitude - b.southWest.longitude) * j / 45.0};
                    // The second test, 0.01 degrees further north, rejects points that lie just
                    // under a northern border, and the third rejects those that pixel rounding
                    // would carry into a neighbour.
                    if (inSeat(p, id) && inSeat({p.latitude + 0.01, p.longitude}, id) && pixelInSeat(p, id))
                        return p;
                }
        }
        ADD_FAILURE() << "no point inside seat " << id.toStdString();
        return {};
    }
    void click(QPoint at)
    {
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, at);
        // A single click on the map may have to wait until a second one is ruled out. Moving the
        // manual delay one millisecond past the double-click interval ends that wait without real
        // time passing.
        delay.advance(QApplication::doubleClickInterval() + 1);
        WidgetEnv::settle();
    }
    template <class T>
    T *overlay()
    {
        // Returns null when the view has no such child. The overlays are children of the map view,
        // so a pointer found here must not be used after env.reset().
        return view()->findChild<T *>();
    }

    ManualDelay delay;
    AnimationClock clock;
    std::unique_ptr<WidgetEnv> env;
    // Not owned here: open() replaces it, and it is valid only while the window it was routed into
    // is open.
    WholeCountry *page = nullptr;
};

} // namespace

TEST_F(WholeCountryScreen, LoadsTheSeatsTheirColoursAndTheTable)
{
    open();
    ASSERT_TRUE(loaded());
    EXPECT_TRUE(page->isWide());
    EXPECT_EQ(map().features.size(), 300);
    // Compares buffer addresses, not contents. QList shares its data until one copy is written to,
    // so equal addresses prove that the map, the page and the result provider hold one list and
    // that nobody has copied or changed it.
    EXPECT_EQ(map().results.constData(), result().mapResults().constData());
    EXPECT_EQ(page->filteredResults().constData(), result().mapResults().constData());
    // A lower bound, because a seat may need more than one polygon.
    EXPECT_GE(view()->polygons().size(), 300);
    EXPECT_EQ(page->table()->mode(), WholeCountryResultTable::Mode::Seats);
    EXPECT_EQ(page->table()->seatGrid()->rows().size(), 300);
    EXPECT_EQ(page->title()->text(), QStringLiteral("All Constituency Results"));
    EXPECT_TRUE(page->searchField()->isVisibleTo(page));
    EXPECT_TRUE(page->strip()->isVisibleTo(page));
    EXPECT_EQ(overlay<WholeCountryResult>()->display(), WholeCountryResult::Display::Alliance);
    // Both the map's colours and the table need these results, yet they must be fetched just once.
    EXPECT_EQ(service().requestsTo("/api/result/map").size(), 1u);
}

TEST_F(WholeCountryScreen, ClickingASeatSelectsFramesAndExpandsItAndBackUndoesIt)
{
    open();
    ASSERT_TRUE(loaded());
    click(onScreen(insideSeat(QStringLiteral("54"))));
    ASSERT_TRUE(map().selectedFeature);
    EXPECT_EQ(map().selectedFeature->name(), QStringLiteral("Rajshahi-03"));
    auto *label = overlay<WholeCountryConstituencyInfo>();
    EXPECT_EQ(label->nameLabel()->text(), QStringLiteral("Rajshahi-03"));
    EXPECT_FALSE(label->geometry().isEmpty());
    auto *back = overlay<WholeCountryBackButton>();
    EXPECT_TRUE(back->button()->isVisibleTo(back));
    // The selection shows at once, but the centres need a reply from the service, so the table's
    // mode has to be waited for.
    ASSERT_TRUE(waitUntil([&] {
        AfterFrame::flush(); // the load's notification comes after the next frame
        return page->table()->mode() == WholeCountryResultTable::Mode::Centres;
    }));
    EXPECT_EQ(service().requestsTo("/api/result/constituency/54").size(), 1u);
    // The value is alpha, red, green, blue: FF FF 98 00 is an opaque orange of 255, 152, 0. It is
    // expected on the first polygon of the list.
    EXPECT_EQ(view()->polygons().first().borderColor.rgba(), 0xFFFF9800u);
    EXPECT_FALSE(page->searchField()->isVisibleTo(page)) << "no search while a seat is expanded";
    EXPECT_EQ(page->table()->mode(), WholeCountryResultTable::Mode::Centres);
    EXPECT_EQ(overlay<WholeCountryResult>()->display(), WholeCountryResult::Display::TopThree);

    // A click on the label card reaches no seat.
    const int before = int(service().requestsTo("/api/result/constituency/54").size());
    click(label->mapTo(env->window.get(), label->rect().center()));
    EXPECT_EQ(int(service().requestsTo("/api/result/constituency/54").size()), before);

    // Back to all constituencies.
    click(back->button()->mapTo(env->window.get(), back->button()->rect().center()));
    // One press has to undo everything the selection did: the chosen feature, the expanded seat in
    // the result provider, the camera, the label and the table. The two providers keep their parts
    // separately, so both are checked.
    EXPECT_FALSE(map().selectedFeature);
    EXPECT_FALSE(result().expandedConstituencyId());
    EXPECT_EQ(map().mapController.camera()->center, (LatLng{23.7, 90.4}));
    EXPECT_EQ(map().mapController.camera()->zoom, 7);
    // The label widget stays in the view and only loses its size, which is why it can still be
    // looked up here.
    EXPECT_TRUE(overlay<WholeCountryConstituencyInfo>()->geometry().isEmpty());
    EXPECT_EQ(page->table()->mode(), WholeCountryResultTable::Mode::Seats);
}

TEST_F(WholeCountryScreen, AClickInTheSeaChangesNothing)
{
    open();
    ASSERT_TRUE(loaded());
    int notifications = 0;
    QObject::connect(&map(), &ProviderBase::changed, [&] { ++notifications; });
    // Drops the requests of the first load, so that the empty list at the end speaks only for the
    // click.
    service().clearRequests();
    click(onScreen({20.2, 91.2}));
    EXPECT_FALSE(map().selectedFeature);
    // A click outside the seats still notifies the listeners once, although the selection stays
    // empty and nothing is requested.
    EXPECT_EQ(notifications, 1);
    EXPECT_TRUE(service().requests().empty());
}

TEST_F(WholeCountryScreen, HoverSwitchesTheCursorOnlyWhenEnteringOrLeavingSeats)
{
    open();
    ASSERT_TRUE(loaded());
    // The expected count runs 0 over the sea, 1 on entering seat 54, still 1 on crossing to seat
    // 55, and 2 on leaving for the sea. Notifying on each move between seats would make listeners
    // rebuild for a cursor that stays the same.
    int notifications = 0;
    QObject::connect(&map(), &ProviderBase::changed, [&] { ++notifications; });
    QTest::mouseMove(window(), onScreen({20.2, 91.2}));
    EXPECT_EQ(view()->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseMove(window(), onScreen(insideSeat(QStringLiteral("54"))));
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(view()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(window(), onScreen(insideSeat(QStringLiteral("55"))));
    EXPECT_EQ(notifications, 1);
    QTest::mouseMove(window(), onScreen({20.2, 91.2}));
    EXPECT_EQ(notifications, 2);
    EXPECT_EQ(view()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(WholeCountryScreen, RowTapShowsTheCentresAndTheBackBarReturns)
{
    open();
    ASSERT_TRUE(loaded());
    ResultGrid *grid = page->table()->seatGrid();
    // The tap takes a row index and not a seat id, so the index is searched in the filtered list,
    // whose order the grid follows. The -1 start lets the assertion catch a seat that is not
    // there.
    int row = -1;
    for (int i = 0; i < page->filteredResults().size(); ++i)
        if (page->filteredResults()[i].constituencyId == QLatin1String("12"))
            row = i;
    ASSERT_GE(row, 0);
    grid->onRowTap(row);
    // Checked before any waiting: the table must switch to its loading state within the tap itself
    // and not keep showing the seat list until the reply comes.
    EXPECT_EQ(page->table()->mode(), WholeCountryResultTable::Mode::Loading);
    ASSERT_TRUE(waitUntil([&] {
        AfterFrame::flush();
        return page->table()->mode() == WholeCountryResultTable::Mode::Centres;
    }));
    EXPECT_EQ(map().selectedFeature->id(), QStringLiteral("12"));
    const int centres = int(result().constituencyCenterResults().size());
    EXPECT_EQ(page->table()->centreGrid()->rows().size(), centres);
    const QStringList texts = WidgetEnv::visibleTexts(page);
    EXPECT_EQ(page->title()->text(), *result().expandedConstituencyName());
    // This click goes straight to the widget, and the bar is not part of the map, so no
    // double-click wait has to be run out as in click().
    QTest::mouseClick(page->table()->backBar(), Qt::LeftButton);
    WidgetEnv::settle();
    EXPECT_EQ(page->table()->mode(), WholeCountryResultTable::Mode::Seats);
    EXPECT_FALSE(map().selectedFeature);
}

TEST_F(WholeCountryScreen, ASeatWithoutCentresSaysSo)
{
    open();
    ASSERT_TRUE(loaded());
    // The reply has to be set before the tap. All three lists are present but empty, which is a
    // successful load without centres and must be told apart from a failed one.
    result_sample::setReply(service(), "/api/result/constituency/7",
                            json{{"districtResult", json::array()}, {"upazillaResult", json::array()}, {"centerResult", json::array()}}.dump());
    WholeCountryTable::onRowTap(QStringLiteral("7"), page);
    ASSERT_TRUE(waitUntil([&] {
        AfterFrame::flush();
        return page->table()->mode() == WholeCountryResultTable::Mode::NoCentres;
    }));
    WidgetEnv::settle();
    EXPECT_TRUE(WidgetEnv::visibleTexts(page).contains(QStringLiteral("No center data available")));
}

TEST_F(WholeCountryScreen, SearchFiltersTwoSecondsAfterTheLastKeyAndKeepsItsText)
{
    open();
    ASSERT_TRUE(loaded());
    auto *line = qobject_cast<QLineEdit *>(page->searchField()->editor());
    ASSERT_NE(line, nullptr);
    line->setFocus();
    QTest::keyClicks(line, QStringLiteral("7"));
    // The wait is 2000. At 1900 after the key nothing may have changed; the cursor move then
    // starts it afresh, so 1900 later, 3800 after the key, the list is still whole. Another 200
    // makes 2100 since the restart and the filter runs.
    delay.advance(1900);
    EXPECT_EQ(page->table()->seatGrid()->rows().size(), 300);
    line->setCursorPosition(0); // a cursor move restarts the wait
    delay.advance(1900);
    EXPECT_EQ(page->table()->seatGrid()->rows().size(), 300);
    delay.advance(200);
    // A seat matches by its id or by its name, so either one containing the digit is enough.
    for (const auto &seat : page->filteredResults())
        EXPECT_TRUE(seat.constituencyId.contains(QLatin1Char('7')) || seat.constituencyName.contains(QLatin1Char('7')));
    EXPECT_LT(page->filteredResults().size(), 300);
    EXPECT_EQ(page->table()->seatGrid()->rows().size(), page->filteredResults().size());

    // Across the 540-pixel line the text and the rows stay.
    const auto rows = page->filteredResults().size();
    // The layout changes from wide to narrow here. The search text and the filtered rows must
    // survive that, so the change may not start the page's state again.
    env->window->resize(480, 800);
    WidgetEnv::settle();
    EXPECT_FALSE(page->isWide());
    EXPECT_EQ(page->searchController()->text(), QStringLiteral("7"));
    EXPECT_EQ(page->filteredResults().size(), rows);
    EXPECT_EQ(page->mapStack()->height(), 480);
}

TEST_F(WholeCountryScreen, ClosingTheTabDropsAPendingSearch)
{
    open();
    ASSERT_TRUE(loaded());
    // Setting the text through the controller starts the same wait as typing does; the next check
    // makes sure there really is a pending search to drop.
    page->searchController()->setText(QStringLiteral("7"));
    EXPECT_TRUE(page->search()->isPending());
    routeBack(page);
    WidgetEnv::settle();
    // 3000 is past the two-second wait, so a search left behind would fire now on a page that is
    // gone. Getting beyond this line is the actual test, and page must not be used after
    // routeBack().
    delay.advance(3000); // nothing runs on the closed page
    SUCCEED();
}

TEST_F(WholeCountryScreen, AllianceCardAndTopThreeCard)
{
    // Two seats: the alliances at 200 (TKV) and 100 (BNP); seat 2 with NCP 900, BNP 700, GOP 700, BDP 700.
    result_sample::setReply(service(), "/api/result/map",
                            json::array({json{{"constituencyId", 1}, {"constituencyName", "এক"}, {"tkv", 200}, {"bnp", 100}},
                                         json{{"constituencyId", 2}, {"constituencyName", "দুই"}}})
                                .dump());
    open();
    // Also waits for the countrywide sum, which loaded() does not look at.
    ASSERT_TRUE(waitUntil([&] { return result().countryResult().has_value() && !map().features.isEmpty(); }));
    WidgetEnv::settle();
    auto *card = overlay<WholeCountryResult>();
    ASSERT_EQ(card->display(), WholeCountryResult::Display::Alliance);
    auto *panel = card->findChild<AllianceSharesPanel *>();
    ASSERT_NE(panel, nullptr);
    // Only seat 1 has votes in this reply, so the total is 300: 200 of 300 is 66.67% and 100 of
    // 300 is 33.33%. The texts come in Bengali digits, each share followed by its votes.
    EXPECT_EQ(panel->texts(), (QStringList{"৬৬.৬৭%", "২০০", "৩৩.৩৩%", "১০০"}));

    // A selected seat that has no row in the list shows nothing.
    for (const GeoFeatureModel &f : map().features)
        if (f.id() == QLatin1String("3"))
            map().selectedFeature = f;
    // The selection was written straight into the field, which tells nobody, so the listeners have
    // to be called by hand before the card can react.
    map().notifyListeners();
    EXPECT_EQ(card->display(), WholeCountryResult::Display::Nothing);
    EXPECT_TRUE(card->sizeHint().isEmpty() || card->geometry().isEmpty());
}

TEST_F(WholeCountryScreen, TopThreeRowsOfTheSelectedSeat)
{
    result_sample::setReply(service(), "/api/result/map",
                            json::array({json{{"constituencyId", 2}, {"constituencyName", "দুই"}, {"ncp", 900}, {"bnp", 700},
                                              {"gop", 700}, {"bdp", 700}}})
                                .dump());
    open();
    ASSERT_TRUE(waitUntil([&] { return !result().mapResults().isEmpty() && !map().features.isEmpty(); }));
    for (const GeoFeatureModel &f : map().features)
        if (f.id() == QLatin1String("2"))
            map().selectedFeature = f;
    // Needed because the field was set directly. The card can fill itself from the list already
    // loaded; no request for seat 2 is made ready here.
    map().notifyListeners();
    auto *card = overlay<WholeCountryResult>();
    EXPECT_EQ(card->display(), WholeCountryResult::Display::TopThree);
    // Three parties tie at 700 for the two places left after NCP. BNP and GOP take them and BDP is
    // left out, so the order among equals is fixed, and it is not alphabetical.
    EXPECT_EQ(card->rowTexts(), (QStringList{"NCP ৯০০", "BNP ৭০০", "GOP ৭০০"}));
}

TEST_F(WholeCountryScreen, ZoomButtonsStepOneLevelAboutTheCentreNorthUp)
{
    open();
    ASSERT_TRUE(loaded());
    auto *zoom = overlay<WholeCountryZoomControl>();
    // Starts with a turned map, because a zoom step must also bring the rotation back to 0 while
    // the centre stays where it is.
    map().mapController.moveAndRotate({23.7, 90.4}, 7, 30);
    QTest::mouseClick(zoom->plusButton(), Qt::LeftButton);
    EXPECT_EQ(map().mapController.camera()->zoom, 8);
    EXPECT_EQ(map().mapController.camera()->rotation, 0);
    EXPECT_EQ(map().mapController.camera()->center, (LatLng{23.7, 90.4}));
    // Three steps down from 8 would give 5, but the expected result is 6: 8, 7, 6 and then no
    // further.
    QTest::mouseClick(zoom->minusButton(), Qt::LeftButton);
    QTest::mouseClick(zoom->minusButton(), Qt::LeftButton);
    QTest::mouseClick(zoom->minusButton(), Qt::LeftButton);
    EXPECT_EQ(map().mapController.camera()->zoom, 6);
    // From 15.5 a full step would reach 16.5, so the level is cut to the upper limit of 16 and the
    // step is not refused.
    map().mapController.moveAndRotate({23.7, 90.4}, 15.5, 30);
    QTest::mouseClick(zoom->plusButton(), Qt::LeftButton);
    EXPECT_EQ(map().mapController.camera()->zoom, 16);
    // At the upper limit the button can no longer change the zoom, yet it must still turn the map
    // north.
    map().mapController.rotate(30);
    QTest::mouseClick(zoom->plusButton(), Qt::LeftButton);
    EXPECT_EQ(map().mapController.camera()->zoom, 16);
    EXPECT_EQ(map().mapController.camera()->rotation, 0);
}

TEST_F(WholeCountryScreen, StartedWhileTheServiceIsDownItShowsTheFailureAndItsButtonLoads)
{
    // Stopped before the page opens, so the very first load fails and there are no earlier results
    // to fall back on.
    service().stop();
    open({1366, 768});
    ASSERT_TRUE(waitUntil([&] {
        AfterFrame::flush();
        return page->showsFailure();
    }));
    WidgetEnv::settle();
    // One alert (the download's), the failure with its button in place of the map and the
    // empty tiles, and no progress bar left running.
    EXPECT_EQ(feedback.alerts.size() + feedback.snackBars.size(), 1u);
    EXPECT_TRUE(WidgetEnv::seenTexts(page).contains(LoadFailure::resultText));
    EXPECT_FALSE(page->mapStack()->isVisibleTo(page));
    for (LinearProgress *bar : page->findChildren<LinearProgress *>())
        EXPECT_FALSE(bar->isVisibleTo(page));
    auto *retry = page->findChild<ActionButton *>(QStringLiteral("retryButton"));
    ASSERT_NE(retry, nullptr);

    restartService();
    QTest::mouseClick(retry, Qt::LeftButton, {}, retry->rect().center());
    ASSERT_TRUE(loaded());
    EXPECT_FALSE(page->showsFailure());
    EXPECT_EQ(page->table()->seatGrid()->rows().size(), 300);
    // The count is still that of the first failure: a successful retry adds no message.
    EXPECT_EQ(feedback.alerts.size() + feedback.snackBars.size(), 1u);
}

TEST_F(WholeCountryScreen, LoadsByItselfOnceTheServiceIsSeenAnsweringAgain)
{
    // The watch is one shared instance that outlives a single test, so what an earlier test taught
    // it about the service has to be cleared first.
    ServiceWatch::instance().resetForTests();
    service().stop();
    open({1366, 768});
    ASSERT_TRUE(waitUntil([&] {
        AfterFrame::flush();
        return page->showsFailure();
    }));
    restartService();
    // Nothing happens until the app hears from the service: here, another screen's request.
    waitUntil([] { return false; }, 300);
    EXPECT_TRUE(page->showsFailure());
    bool answered = false;
    // The body in the address is an encoded pair of braces, an empty JSON object. What it says is
    // not used; only the fact that the service answers matters. The flag is a local, so the wait
    // below must see it set before the test goes on.
    Http::get(nullptr, QStringLiteral("/api/test/reply?body=%7B%7D"), nullptr, [&](Http::Reply) { answered = true; });
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    ASSERT_TRUE(loaded());
    EXPECT_FALSE(page->showsFailure());
    EXPECT_EQ(feedback.alerts.size(), 1u);
}

TEST_F(WholeCountryScreen, AFailedReloadShowsTheResultsOfTheEarlierLoad)
{
    open({1366, 768});
    ASSERT_TRUE(loaded());
    // The copy shares the provider's buffer and keeps it alive, so the address compared at the end
    // cannot have been reused for another list.
    const QList<ConstituencyResultModel> earlier = result().mapResults();
    env.reset();
    WidgetEnv::settle();
    // Starts the count afresh, so the single alert at the end belongs to the failed reload.
    feedback.alerts.clear();
    service().setFailure("/api/result/", TestService::Failure::Unavailable);
    open({1366, 768});
    ASSERT_TRUE(waitUntil([&] {
        AfterFrame::flush();
        // loaded() could return at once here, because the provider still holds the 300 rows of the
        // first load. Waiting for the loading flag to drop makes sure the failure has really
        // happened.
        return !result().isLoading() && page->filteredResults().size() == 300;
    }));
    WidgetEnv::settle();
    EXPECT_FALSE(page->showsFailure());
    // The same buffer means the failed load left the list untouched, rather than clearing it and
    // filling it again with equal rows.
    EXPECT_EQ(result().mapResults().constData(), earlier.constData());
    EXPECT_EQ(page->table()->seatGrid()->rows().size(), 300);
    EXPECT_EQ(feedback.alerts.size(), 1u);
}

TEST_F(WholeCountryScreen, TheTotalsTilesKeepTheirHeightOnALaptopScreen)
{
    // With results and without (the seats still loading, or an empty table).
    for (bool withResults : {false, true}) {
        SCOPED_TRACE(withResults);
        // The pass without results must come first: the providers survive env.reset(), so after a
        // good load the second page would start with rows. The slow reply, held for 1500, keeps
        // the seats loading while the tiles are measured.
        if (!withResults)
            service().setFailure("/api/result/", TestService::Failure::SlowHeaders, 1500);
        else
            service().clearFailures();
        open({1366, 768});
        if (withResults)
            ASSERT_TRUE(loaded());
        else
            WidgetEnv::settle();
        ASSERT_TRUE(page->isWide());
        for (InfoTile *tile : page->tiles()) {
            EXPECT_TRUE(tile->isVisibleTo(page));
            // A tile given spare height by the layout would be taller than its hint; the fixed
            // limit below also catches a hint that has itself grown.
            EXPECT_EQ(tile->height(), tile->sizeHint().height());
            EXPECT_LT(tile->height(), 120);
        }
        env.reset();
        WidgetEnv::settle();
    }
}

TEST(WholeCountryZoom, NothingBeforeTheCameraExists)
{
    // Needs no window or service: the provider gets a loader without seats, and no map view ever
    // gives it a camera. A zoom step must then leave the camera unset and not invent a position.
    ProviderWholeCountryMap map([] { return QList<GeoFeatureModel>{}; });
    WholeCountryZoomControl::zoomBy(map, 1.0);
    EXPECT_FALSE(map.mapController.camera());
}

TEST_F(WholeCountryScreen, NarrowMapKeepsMostOfItselfBesideTheAllianceCard)
{
    const struct {
        QSize window;
        bool compact;
    } cases[] = {{{480, 800}, true}, {{1366, 768}, false}};
    for (const auto &c : cases) {
        open(c.window);
        ASSERT_TRUE(loaded());
        auto *card = overlay<WholeCountryResult>();
        ASSERT_NE(card, nullptr);
        ASSERT_EQ(card->display(), WholeCountryResult::Display::Alliance);
        EXPECT_EQ(card->isCompact(), c.compact) << c.window.width();
        // The white box only, without the room the card's widget keeps around it for the shadow,
        // since that room does not hide the map.
        const QRectF box = static_cast<Card *>(card->content())->boxRect();
        // The box's area as a part of the map's. On a map of 480 by 480, for example, 12% would be
        // 27,648 square pixels.
        const double share = box.width() * box.height() / (view()->width() * view()->height());
        if (c.compact)
            EXPECT_LT(share, 0.12) << "of the map under the card";
        else
            EXPECT_EQ(box.width(), 190);
        env.reset();
        WidgetEnv::settle();
    }
}

TEST_F(WholeCountryScreen, OverlayCardsKeepTheirOwnPaddingInsideTheWhiteBox)
{
    open({1366, 768});
    ASSERT_TRUE(loaded());
    auto *result = overlay<WholeCountryResult>();
    ASSERT_EQ(result->display(), WholeCountryResult::Display::Alliance);
    auto *alliance = qobject_cast<Card *>(result->content());
    ASSERT_NE(alliance, nullptr);
    // 16 above and at the sides; 8 under the shares plus the 4 that follow them.
    EXPECT_EQ(alliance->boxRect().width(), 190);
    // The margins are in the order left, top, right, bottom, so only the bottom differs, 8 + 4 =
    // 12.
    EXPECT_EQ(contentInsets(alliance), QMargins(16, 16, 16, 12));

    click(onScreen(insideSeat(QStringLiteral("54"))));
    // No wait for the seat's own reply is needed, as the top three come from the list that is
    // already loaded.
    ASSERT_EQ(result->display(), WholeCountryResult::Display::TopThree);
    WidgetEnv::settle();
    auto *topThree = qobject_cast<Card *>(result->content());
    ASSERT_NE(topThree, nullptr);
    EXPECT_EQ(contentInsets(topThree), QMargins(16, 16, 16, 16));

    auto *label = overlay<WholeCountryConstituencyInfo>()->findChild<Card *>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(contentInsets(label), QMargins(16, 16, 16, 16));

    auto *back = overlay<WholeCountryBackButton>()->button();
    // The button's widget is taller than what is seen of it, because the shadow is drawn inside
    // it. Taking off the shadow's room above and below leaves the visible height of 40.
    const QMargins room = Material::shadowRoom(MapOverlay::softShadow());
    EXPECT_EQ(back->height() - room.top() - room.bottom(), 40);
}

// Each card's white box stands 8 from the two map edges of its corner, whatever room its
// shadow takes around it: the seat's card and the back button once a seat is chosen.
TEST_F(WholeCountryScreen, OverlayWhiteBoxesStandEightFromTheMapsEdges)
{
    open({1366, 768});
    ASSERT_TRUE(loaded());
    struct Corner {
        const char *name;
        QWidget *overlay;
        Qt::Edges edges;
    };
    // Uses EXPECT and prints the name, so one misplaced card does not hide the result for the
    // others.
    auto check = [&](const QList<Corner> &corners) {
        for (const Corner &c : corners)
            EXPECT_TRUE(boxStandsFromEdges(c.overlay, view(), c.edges, 8)) << c.name;
    };
    // Only the two overlays that matter before a selection are measured here; the seat's name has
    // no size until a seat is chosen.
    check({{"alliance card", overlay<WholeCountryResult>(), Qt::TopEdge | Qt::RightEdge},
           {"zoom buttons", overlay<WholeCountryZoomControl>(), Qt::BottomEdge | Qt::RightEdge}});

    click(onScreen(insideSeat(QStringLiteral("54"))));
    ASSERT_EQ(overlay<WholeCountryResult>()->display(), WholeCountryResult::Display::TopThree);
    WidgetEnv::settle();
    check({{"seat name", overlay<WholeCountryConstituencyInfo>(), Qt::TopEdge | Qt::LeftEdge},
           {"top three", overlay<WholeCountryResult>(), Qt::TopEdge | Qt::RightEdge},
           {"back button", overlay<WholeCountryBackButton>(), Qt::BottomEdge | Qt::LeftEdge},
           {"zoom buttons", overlay<WholeCountryZoomControl>(), Qt::BottomEdge | Qt::RightEdge}});
}

namespace {

// Gives the names in the order the grid shows them. A missing grid yields an empty list, so a
// comparison fails with a message and does not crash.
QStringList rowNames(const ResultGrid *grid)
{
    QStringList out;
    if (grid)
        for (const ResultGrid::Row &row : grid->rows())
            out << row.name;
    return out;
}

// The counterpart of rowNames() for the provider's rows. Comparing the two checks both the content
// and the order of what the table shows.
QStringList centreNames(const QList<ResultModel> &rows)
{
    QStringList out;
    for (const ResultModel &r : rows)
        out << r.name;
    return out;
}

} // namespace

TEST_F(WholeCountryScreen, BackFromAnotherSeatsPageThePanelShowsTheSelectedSeatAlone)
{
    open();
    ASSERT_TRUE(loaded());
    click(onScreen(insideSeat(QStringLiteral("54"))));
    ASSERT_TRUE(waitUntil([&] {
        AfterFrame::flush();
        return page->table()->mode() == WholeCountryResultTable::Mode::Centres;
    }));
    // Names and sum are copied now, because loading seat 12 below replaces what the provider
    // holds.
    const QStringList seat54 = centreNames(result().constituencyCenterResults());
    const std::optional<ResultModel> sum54 = result().constituencyResult();
    ASSERT_TRUE(sum54);

    // The all-seats tab: seat 12's page loads its sheets.
    env.reset();
    WidgetEnv::settle();
    bool done = false;
    // Puts another seat's figures into the same provider while seat 54 stays selected on the map,
    // which is the conflict the page has to resolve when it opens again.
    result().loadAllResultDataOfConstituency(&screen, QStringLiteral("12"), [&](const ResultLoadOutcome &) { done = true; });
    ASSERT_TRUE(waitFor(done));
    // If both seats had the same centres, the comparisons below could not tell whose figures are
    // shown.
    ASSERT_NE(centreNames(result().constituencyCenterResults()), seat54);

    // Back on the whole country: seat 54 selected, and 54's figures only.
    open();
    ASSERT_TRUE(loaded());
    ASSERT_TRUE(waitUntil([&] {
        AfterFrame::flush();
        return page->table()->mode() == WholeCountryResultTable::Mode::Centres;
    }));
    WidgetEnv::settle();
    EXPECT_EQ(overlay<WholeCountryConstituencyInfo>()->nameLabel()->text(), QStringLiteral("Rajshahi-03"));
    EXPECT_EQ(rowNames(page->table()->centreGrid()), seat54);
    EXPECT_EQ(page->tiles()[0]->valueLabel()->text(), InfoTile::valueText(sum54->totalCenter));
    ASSERT_TRUE(result().constituencyResult());
    // Compares the parties' order as well as the centres, so a sum left over from seat 12 would be
    // noticed too.
    EXPECT_EQ(result_logic::partyRanking(*result().constituencyResult()), result_logic::partyRanking(*sum54));
}

TEST_F(WholeCountryScreen, ASeatWhoseLoadFailsShowsItsFailureNotTheLastSeatsCentresAndReloadsWhenTheServiceAnswers)
{
    ServiceWatch::instance().resetForTests();
    open();
    ASSERT_TRUE(loaded());
    // Loads seat 54 first, so that the provider holds a full set of centres that could wrongly
    // appear when the next seat fails.
    WholeCountryTable::onRowTap(QStringLiteral("54"), page->table());
    ASSERT_TRUE(waitUntil([&] {
        AfterFrame::flush();
        return page->table()->mode() == WholeCountryResultTable::Mode::Centres;
    }));
    WholeCountryTable::backToAllConstituencies();
    WidgetEnv::settle();

    // The service goes away; another seat is chosen.
    service().stop();
    click(onScreen(insideSeat(QStringLiteral("12"))));
    ASSERT_TRUE(waitUntil([&] {
        AfterFrame::flush();
        // Waits for the end of the attempt and not for a certain mode, so the checks below also
        // catch a table that went back to the old centres.
        return !result().loadingCenters();
    }));
    WidgetEnv::settle();
    EXPECT_EQ(page->table()->mode(), WholeCountryResultTable::Mode::Failed);
    EXPECT_TRUE(WidgetEnv::seenTexts(page).contains(LoadFailure::resultText));
    for (InfoTile *tile : page->tiles())
        EXPECT_FALSE(tile->isVisibleTo(page)) << "no counts of another seat, nor zeros";
    // The totals and the strip would otherwise have to show figures that belong to no loaded seat.
    EXPECT_FALSE(page->strip()->isVisibleTo(page));

    // Back by itself once the service is seen answering.
    restartService();
    bool answered = false;
    Http::get(nullptr, QStringLiteral("/api/test/reply?body=%7B%7D"), nullptr, [&](Http::Reply) { answered = true; });
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    ASSERT_TRUE(waitUntil([&] {
        AfterFrame::flush();
        return page->table()->mode() == WholeCountryResultTable::Mode::Centres;
    }));
    WidgetEnv::settle();
    // The provider records whose results it holds; the id has to match the selected seat before
    // its rows can be trusted to be that seat's.
    EXPECT_EQ(result().constituencyResultsOf(), QStringLiteral("12"));
    EXPECT_EQ(rowNames(page->table()->centreGrid()), centreNames(result().constituencyCenterResults()));
    for (InfoTile *tile : page->tiles())
        EXPECT_TRUE(tile->isVisibleTo(page));
}

TEST_F(WholeCountryScreen, TheFailedSeatsButtonLoadsItAgain)
{
    open();
    ASSERT_TRUE(loaded());
    // Only this seat's address fails, so the country's results stay loaded and the failure appears
    // in the table alone.
    service().setFailure("/api/result/constituency/12", TestService::Failure::ServerError);
    WholeCountryTable::onRowTap(QStringLiteral("12"), page->table());
    ASSERT_TRUE(waitUntil([&] {
        AfterFrame::flush();
        return page->table()->mode() == WholeCountryResultTable::Mode::Failed;
    }));
    WidgetEnv::settle();
    service().clearFailures();
    // Searched under the table and not under the page, because the page's own failure view has a
    // button with the same object name.
    auto *retry = page->table()->findChild<ActionButton *>(QStringLiteral("retryButton"));
    ASSERT_NE(retry, nullptr);
    QTest::mouseClick(retry, Qt::LeftButton, {}, retry->rect().center());
    ASSERT_TRUE(waitUntil([&] {
        AfterFrame::flush();
        return page->table()->mode() == WholeCountryResultTable::Mode::Centres;
    }));
    // The failed request counts as well: one from the tap and one from the button, so nothing else
    // may have asked for the seat in between.
    EXPECT_EQ(service().requestsTo("/api/result/constituency/12").size(), 2u);
}

