// The result screens against the local service's sample results.
#include "../../api/api_test_support.h"
#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "provider/provider_result.h"
#include "provider/provider_whole_country_map.h"
#include "result_sample.h"
#include "service/hive_database.h"
#include "service/text_controller.h"
#include "support/animation_clock.h"
#include "support/manual_delay.h"
#include "support/wait.h"
#include "support/widget_env.h"
#include "view/result/all_constituency_result.h"
#include "view/result/constituency_result.h"
#include "view/result/election_result.h"
#include "view/result/page_body.h"
#include "view/result/whole_country.h"
#include "widget/action_button.h"
#include "widget/hyperlink.h"
#include "widget/list_tiles.h"
#include "widget/result/constituency_result_list_tile.h"
#include "widget/result/cross_check_card.h"
#include "widget/result/result_block.h"
#include "widget/result/result_list_tile.h"
#include "widget/result/upazilla_result_list_tile.h"
#include "service/tab_controller.h"
#include "widget/theme_app_bar.h"
#include "widget/theme_text_field.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// Handed to ProviderResult in SetUp. This wait runs in real time, so tests of the all-seats search
// check that nothing has changed right after typing and then wait for the filtered list.
constexpr auto kSeatSearchDelay = 150ms;

// Looks the provider up again on each call. A reference taken from here must not be used after
// AppRoot::reset(), which TearDown calls.
ProviderResult &results()
{
    return AppRoot::read<ProviderResult>();
}

// True whenever no load is running, so also before a load has begun and after one has failed. That
// is why many waits below join it with a check on what the screen shows.
bool idle()
{
    return !results().isLoading();
}

// The key of the name differs between district, upazila and centre rows, so the caller passes it.
// The counts are merged in last and would replace a key of the same name.
json sheetRow(const char *nameKey, const char *name, const char *fileName, json counts)
{
    json r = {{nameKey, name}, {"fileName", fileName}};
    r.update(counts);
    return r;
}

// One district, two upazilas and three centres, for searches that are easy to follow.
json smallSeat()
{
    // The levels add up: the upazilas give bnp 100 + 200 = 300 and the centres 50 + 100 + 150 =
    // 300, as in the district row, and tkv is 90 on each level. Centre 2 stands before centre 1 on
    // purpose of the data, so the order of the reply is not the order of the ids.
    return {{"districtResult", {sheetRow("districtName", "রাজশাহী", "জেলা", {{"bnp", 300}, {"tkv", 90}})}},
            {"upazillaResult",
             {sheetRow("upazillaName", "পুঠিয়া", "উপজেলা", {{"bnp", 100}}),
              sheetRow("upazillaName", "Durgapur", "উপজেলা", {{"bnp", 200}, {"tkv", 90}})}},
            {"centerResult",
             {sheetRow("centerName", "০০২. Kashimpur College", "S-0002", {{"centerId", 2}, {"bnp", 50}}),
              sheetRow("centerName", "০০১. Bottola Madrasa", "S-0001", {{"centerId", 1}, {"bnp", 100}}),
              sheetRow("centerName", "০০৩. Rasulpur School", "S-0003", {{"centerId", 3}, {"bnp", 150}, {"tkv", 90}})}}};
}

// Finds the row by its three-digit id. If the list does not hold it yet, the list is loaded and
// searched again, so a test can call this without opening the all-seats tab first.
VoterDataStatusModel seat054()
{
    for (const auto &row : results().allConstituencies())
        if (row.constituencyId == QLatin1String("054"))
            return row;
    results().loadAllConstituency();
    return seat054();
}

// What is on display now (new children appear once the event loop has shown them).
template <class T>
QList<T *> shown(QWidget *root)
{
    // Settling comes first because children added just before would otherwise be missed.
    // Visibility is measured relative to root, so a widget inside a hidden page is left out, while
    // the state of root's own parents does not matter. Root itself is not part of the result.
    WidgetEnv::settle();
    QList<T *> out;
    for (T *w : root->findChildren<T *>())
        if (w->isVisibleTo(root))
            out.append(w);
    return out;
}

// Reads tab_0, tab_1 and so on until a name is not found, so it relies on the tabs being numbered
// without gaps. A bar without a tab row gives an empty list.
QStringList tabTexts(AppBar *bar)
{
    QStringList out;
    for (int i = 0;; ++i) {
        auto *tab = bar->tabRow() ? bar->tabRow()->findChild<QToolButton *>(QStringLiteral("tab_%1").arg(i)) : nullptr;
        if (!tab)
            return out;
        out << tab->text();
    }
}

// Searches below root, so a placeholder that is itself the root is not found.
bool showsEmptyPlaceholder(QWidget *root)
{
    for (QWidget *w : shown<QWidget>(root))
        if (w->objectName() == QLatin1String("noDataEmpty"))
            return true;
    return false;
}

class ResultScreens : public ApiTest
{
protected:
    // The base class sets up first, then the token is stored and the database initialised, so both
    // are in place before a screen is opened. ProviderResult is registered with a factory because
    // it needs the short search delay as an argument.
    void SetUp() override
    {
        ApiTest::SetUp();
        service();
        LocalSave::set(QStringLiteral("accessToken"), QStringLiteral("tok-screens"));
        HiveDatabase::initialize();
        AppRoot::reset();
        AppRoot::registerProvider<ProviderAuth>();
        AppRoot::registerProvider<ProviderResult>([] { return std::make_unique<ProviderResult>(kSeatSearchDelay); });
        AppRoot::registerProvider<ProviderWholeCountryMap>();
        env = std::make_unique<WidgetEnv>(QSize(1280, 800));
        Feedback::setPresenter(&feedback); // alerts are recorded, not shown
    }
    // Undoes the set-up from the top: the widgets go first, pending events get a turn, and the
    // providers follow, so no screen outlives the providers it reads.
    void TearDown() override
    {
        env.reset();
        WidgetEnv::settle();
        AppRoot::reset();
        ApiTest::TearDown();
    }

    // The seat is stored before the screen is built because the tabs depend on it; 0 stands for a
    // user without a seat. On return the route's animation has had its time but a load may still
    // be running, so callers wait for idle().
    ElectionResult *openResults()
    {
        AppRoot::read<ProviderAuth>().setConstituencyId(seat);
        auto *screen = new ElectionResult;
        route(env->first, screen);
        clock.settle(400);
        return screen;
    }

    // Opens the seat's screen directly, without going through the list. As with openResults(), the
    // load may not be over on return.
    ConstituencyResult *openSeat(const VoterDataStatusModel &record)
    {
        auto *screen = new ConstituencyResult(record);
        route(env->first, screen);
        clock.settle(400);
        return screen;
    }

    // Replaces the service's answer for one path. Call it before the screen that asks for that
    // path is opened.
    void reply(const std::string &path, const json &document) { result_sample::setReply(service(), path, document.dump()); }

    // Sends real key presses, so the text goes through the editor as a user's typing would and is
    // added to what is already there. A failed assertion leaves this helper but not the test that
    // called it.
    static void typeInto(ThemeTextField *field, const QString &text)
    {
        auto *line = qobject_cast<QLineEdit *>(field->editor());
        ASSERT_NE(line, nullptr);
        line->setFocus();
        QTest::keyClicks(line, text);
    }

    // Read by openResults(); a test that needs a user without a seat sets it to 0 before that
    // call.
    qint64 seat = 54;
    AnimationClock clock;
    // Held by pointer so that SetUp can build it after the providers and TearDown can destroy it
    // before them.
    std::unique_ptr<WidgetEnv> env;
};

} // namespace

// Runs the same walk for a user with seat 54 and for one without, where the own-seat tab is
// missing and the all-seats tab moves from index 2 to index 1.
TEST_F(ResultScreens, TabsFollowTheUsersSeat)
{
    struct Case {
        qint64 seat;
        QStringList tabs;
    };
    const Case cases[] = {{54, {"সারা দেশ", "আমার আসন", "সকল আসন"}}, {0, {"সারা দেশ", "সকল আসন"}}};
    for (const Case &c : cases) {
        seat = c.seat;
        ElectionResult *screen = openResults();
        EXPECT_EQ(screen->tabs(), c.tabs);
        EXPECT_EQ(tabTexts(screen->appBar()), c.tabs);
        EXPECT_EQ(screen->tabController()->length(), c.tabs.size());
        EXPECT_EQ(screen->appBar()->title(), QStringLiteral("রিয়েলটাইম ফলাফল"));
        EXPECT_NE(qobject_cast<WholeCountry *>(screen->currentPage()), nullptr);
        // The last tab is the all-seats page in both cases, so the index comes from the number of
        // tabs: 3 - 1 = 2 with a seat, 2 - 1 = 1 without.
        screen->tabController()->setIndex(int(c.tabs.size()) - 1);
        EXPECT_NE(qobject_cast<AllConstituencyResult *>(screen->currentPage()), nullptr);
        if (c.seat != 0) {
            screen->tabController()->setIndex(1);
            EXPECT_NE(qobject_cast<MyConstituencyResult *>(screen->currentPage()), nullptr);
        }
        // Lets the loads end before the screen is taken off, so none of them runs on into the next
        // round.
        ASSERT_TRUE(waitUntil(idle));
        routeBack(screen);
        clock.settle(400);
        WidgetEnv::settle();
    }
    // Without a seat nothing of an own seat is ever asked for.
    EXPECT_TRUE(service().requestsTo("/api/result/constituency/0").empty());
}

TEST_F(ResultScreens, PagesCannotBeSwipedOnTheResultsScreen)
{
    ElectionResult *screen = openResults();
    // The second point is the angle delta: -240 sideways is twice the step that turns a page on
    // the seat screen. It points towards the next tab, so an index of 0 afterwards shows that the
    // swipe was ignored and not just stopped at the first page.
    QWheelEvent swipe(QPointF(400, 300), QPointF(400, 300), QPoint(), QPoint(-240, 0), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(screen, &swipe);
    EXPECT_EQ(screen->tabController()->index(), 0);
    ASSERT_TRUE(waitUntil(idle));
}

TEST_F(ResultScreens, WholeCountryTabShowsTheCountrysBlocks)
{
    ElectionResult *screen = openResults();
    // Waiting for idle() alone could end before the blocks are built, so the wait also asks for at
    // least one visible block.
    ASSERT_TRUE(waitUntil([&] { return idle() && !shown<ResultBlock>(screen).isEmpty(); }));
    const auto blocks = shown<ResultBlock>(screen);
    EXPECT_EQ(blocks.size(), results().countryPartyVotes().size());
    EXPECT_TRUE(blocks.first()->isHighlighted());
    for (const ResultBlock *b : blocks)
        EXPECT_EQ(b->width(), 110);
    EXPECT_EQ(service().requestsTo("/api/result/map").size(), 1u);
}

// Follows the own-seat tab from its placeholder to its sections, then leaves and returns to see
// that the page asks the service a second time.
TEST_F(ResultScreens, OwnSeatShowsItsSectionsAndLoadsAgainWhenShownAgain)
{
    ElectionResult *screen = openResults();
    ASSERT_TRUE(waitUntil(idle));
    screen->tabController()->setIndex(1);
    // The load starts after the first frame; until it ends the page shows the placeholder.
    EXPECT_FALSE(screen->currentPage()->findChild<QWidget *>(QStringLiteral("noDataLoading")) == nullptr);
    ASSERT_TRUE(waitUntil([&] { return idle() && !shown<ResultListTile>(screen).isEmpty(); }));
    EXPECT_EQ(service().requestsTo("/api/result/constituency/54").size(), 1u);

    // The headings are compared by their position in the list of visible texts, which gives their
    // order on the page. indexOf() gives -1 for a missing text, so the first check also proves
    // that the seat heading is there.
    const QStringList texts = WidgetEnv::visibleTexts(screen->currentPage());
    const qsizetype seatHeading = texts.indexOf(QStringLiteral("আসন ফলাফল:"));
    const qsizetype upazilaHeading = texts.indexOf(QStringLiteral("উপজেলাভিত্তিক ফলাফল:"));
    const qsizetype centreHeading = texts.indexOf(QStringLiteral("কেন্দ্রভিত্তিক ফলাফল:"));
    EXPECT_GE(seatHeading, 0);
    EXPECT_GT(upazilaHeading, seatHeading);
    EXPECT_GT(centreHeading, upazilaHeading);

    const auto tiles = shown<ResultListTile>(screen);
    const ProviderResult &p = results();
    // One tile stands for each row of the three lists. With the centre count and the checks on the
    // first and last tile, this shows that the centre rows are present and come after the district
    // row.
    ASSERT_EQ(tiles.size(), p.myDistrictResults().size() + p.myUpazilaResults().size() + p.myCenterResults().size());
    int centres = 0;
    for (const ResultListTile *tile : tiles)
        centres += tile->isCenter() ? 1 : 0;
    EXPECT_EQ(centres, p.myCenterResults().size());
    EXPECT_FALSE(tiles.first()->isCenter());
    EXPECT_TRUE(tiles.last()->isCenter());

    // Away and back: a new page, a new load.
    screen->tabController()->setIndex(2);
    ASSERT_TRUE(waitUntil(idle));
    screen->tabController()->setIndex(1);
    // Counts the requests as well as idleness, because idle() can be true before the new page has
    // started its load.
    ASSERT_TRUE(waitUntil([&] { return service().requestsTo("/api/result/constituency/54").size() == 2u && idle(); }));
}

// The seat heading depends on there being district rows, while the upazila and centre headings
// stay even when their lists are empty. The cases cover no district rows, no rows at all, and rows
// on all levels.
TEST_F(ResultScreens, OwnSeatHeadingsFollowTheRowsItHas)
{
    struct Case {
        json reply;
        QStringList headings;
    };
    json withoutDistrict = smallSeat();
    withoutDistrict["districtResult"] = json::array();
    const Case cases[] = {
        {withoutDistrict, {"উপজেলাভিত্তিক ফলাফল:", "কেন্দ্রভিত্তিক ফলাফল:"}},
        {{{"districtResult", json::array()}, {"upazillaResult", json::array()}, {"centerResult", json::array()}},
         {"উপজেলাভিত্তিক ফলাফল:", "কেন্দ্রভিত্তিক ফলাফল:"}},
        {smallSeat(), {"আসন ফলাফল:", "উপজেলাভিত্তিক ফলাফল:", "কেন্দ্রভিত্তিক ফলাফল:"}},
    };
    for (const Case &c : cases) {
        // Set before the screen is opened, so the load that starts with the own-seat tab gets this
        // case's rows.
        reply("/api/result/constituency/54", c.reply);
        ElectionResult *screen = openResults();
        screen->tabController()->setIndex(1);
        // Waits for the container of the sections and not for a tile, since the case with three
        // empty lists has no tile to wait for.
        ASSERT_TRUE(waitUntil([&] {
            return idle() && screen->currentPage()->findChild<QWidget *>(QStringLiteral("myConstituencySections"));
        }));
        QStringList headings;
        for (QLabel *l : shown<QLabel>(screen->currentPage()))
            if (l->objectName() == QLatin1String("sectionHeading"))
                headings << l->text();
        EXPECT_EQ(headings, c.headings);
        // No empty placeholder, whatever is missing.
        for (QWidget *w : shown<QWidget>(screen->currentPage()))
            EXPECT_NE(w->objectName(), QStringLiteral("noDataEmpty"));
        // Takes this round's screen off the stack before the next round opens another one in the
        // same environment.
        routeBack(screen);
        clock.settle(400);
        WidgetEnv::settle();
    }
}

TEST_F(ResultScreens, AllSeatsSearchTakesEffectAfterTheWait)
{
    seat = 0;
    ElectionResult *screen = openResults();
    ASSERT_TRUE(waitUntil(idle));
    // Without a seat there are two tabs, so index 1 is the all-seats page.
    screen->tabController()->setIndex(1);
    auto *page = qobject_cast<AllConstituencyResult *>(screen->currentPage());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return idle() && page->cards().size() == 300; }));
    EXPECT_EQ(page->cards().first()->avatarLabel()->text(), "001");
    EXPECT_EQ(page->cards().first()->subtitleLabel()->text(), "Panchagarh-1");

    // The mixed case is part of the check: "DhaKa" has to find the seats whose English name starts
    // with "Dhaka".
    typeInto(page->searchField(), QStringLiteral("DhaKa"));
    EXPECT_EQ(page->cards().size(), 300); // not yet
    EXPECT_TRUE(results().hasPendingSearch());
    ASSERT_TRUE(waitUntil([&] { return page->cards().size() == 20; }));
    for (BasicListTile *card : page->cards())
        EXPECT_TRUE(card->subtitleLabel()->text().startsWith("Dhaka")) << card->subtitleLabel()->text().toStdString();

    // A query that finds nothing keeps the field, with the empty placeholder under it.
    page->searchController()->setText(QStringLiteral("zzzz"));
    // The controller changes the text in the field, and this call hands the same query to the
    // provider, which filters after its delay.
    results().searchConstituency(QStringLiteral("zzzz"));
    ASSERT_TRUE(waitUntil([&] { return page->cards().isEmpty(); }));
    EXPECT_TRUE(page->searchField()->isVisibleTo(page));
    EXPECT_TRUE(showsEmptyPlaceholder(page));
    // The container of the cards is hidden and not just empty, so the placeholder takes its place
    // under the field.
    EXPECT_FALSE(page->findChild<QWidget *>(QStringLiteral("seatCards"))->isVisibleTo(page));

    page->searchController()->setText(QString());
    // An empty query lifts the filter, again after the delay, and all 300 seats return.
    results().searchConstituency(QString());
    ASSERT_TRUE(waitUntil([&] { return page->cards().size() == 300; }));
    EXPECT_FALSE(showsEmptyPlaceholder(page));

    // Leaving the tab and coming back: an empty field and all seats.
    screen->tabController()->setIndex(0);
    screen->tabController()->setIndex(1);
    // Coming back builds a new page, so the old pointer must not be used and the page is looked up
    // again.
    page = qobject_cast<AllConstituencyResult *>(screen->currentPage());
    ASSERT_TRUE(waitUntil([&] { return idle() && page->cards().size() == 300; }));
    EXPECT_TRUE(page->searchController()->text().isEmpty());
}

// Leaves the tab within the 150 ms between typing and filtering. The query belongs to the page
// that was left, so the page built on return has to keep all 300 seats.
TEST_F(ResultScreens, LeavingWithASearchPendingDoesNotFilterTheNextPage)
{
    seat = 0;
    ElectionResult *screen = openResults();
    ASSERT_TRUE(waitUntil(idle));
    screen->tabController()->setIndex(1);
    auto *page = qobject_cast<AllConstituencyResult *>(screen->currentPage());
    ASSERT_TRUE(waitUntil([&] { return idle() && page->cards().size() == 300; }));
    typeInto(page->searchField(), QStringLiteral("dhaka"));
    screen->tabController()->setIndex(0);
    screen->tabController()->setIndex(1);
    page = qobject_cast<AllConstituencyResult *>(screen->currentPage());
    ASSERT_TRUE(waitUntil([&] { return idle() && !results().hasPendingSearch(); }));
    // Waits one more full delay after nothing is pending, so that a filter arriving late would
    // show in the two counts below.
    QTest::qWait(int(kSeatSearchDelay.count()));
    // Checks the provider's filtered list and the cards apart, because a filter left behind in the
    // provider would also reach pages built later.
    EXPECT_EQ(results().filteredConstituencies().size(), 300);
    EXPECT_EQ(page->cards().size(), 300);
}

TEST_F(ResultScreens, TappingASeatOpensItsScreenUnderItsThreeDigitId)
{
    seat = 0;
    ElectionResult *screen = openResults();
    ASSERT_TRUE(waitUntil(idle));
    screen->tabController()->setIndex(1);
    auto *page = qobject_cast<AllConstituencyResult *>(screen->currentPage());
    ASSERT_TRUE(waitUntil([&] { return idle() && page->cards().size() == 300; }));
    // The list counts from 0 and starts with seat 001, so index 53 is seat 054.
    BasicListTile *card = page->cards()[53];
    ASSERT_EQ(card->avatarLabel()->text(), "054");
    // The click goes to the overlay at its own centre, as the overlay is the widget that receives
    // the card's taps.
    QTest::mouseClick(card->overlay(), Qt::LeftButton, {}, card->overlay()->rect().center());
    clock.settle(400);
    auto *seatScreen = qobject_cast<ConstituencyResult *>(env->stack()->top());
    ASSERT_NE(seatScreen, nullptr);
    EXPECT_EQ(seatScreen->appBar()->title(), QStringLiteral("রাজশাহী-৩"));
    EXPECT_EQ(tabTexts(seatScreen->appBar()),
              QStringList({"আসন ফলাফল", "উপজেলা ভিত্তিক", "কেন্ত্র ভিত্তিক"}));
    EXPECT_EQ(seatScreen->appBar()->leadingKind(), QStringLiteral("back"));
    ASSERT_TRUE(waitUntil([&] { return idle() && seatScreen->loadingText().isEmpty(); }));
    // The seat screen asks with the three-digit id from the list, while the own-seat tab asks with
    // the plain number 54. The two paths are different requests for the service, so both are
    // checked.
    EXPECT_EQ(service().requestsTo("/api/result/constituency/054").size(), 1u);
    EXPECT_TRUE(service().requestsTo("/api/result/constituency/54").empty());
    auto *table = seatScreen->currentPage()->findChild<ConstituencyResultListTile *>();
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->card(), nullptr);

    // Back to the list as it was.
    routeBack(seatScreen);
    clock.settle(400);
    // The same screen is on top again and its page pointer is still valid, because opening a seat
    // puts a screen over the list and does not rebuild it.
    EXPECT_EQ(env->stack()->top(), screen);
    EXPECT_EQ(page->cards().size(), 300);
}

// Follows one seat screen through a failed load, a change of tab and a retry that succeeds.
TEST_F(ResultScreens, SeatScreenLeavesItsLoadingStateAfterAFailure)
{
    // The list of seats is loaded before the failure is set, so seat054() finds its row and the
    // failure is left to the seat's own results.
    results().loadAllConstituency();
    AfterFrame::flush();
    service().setFailure("/api/result/constituency/", TestService::Failure::ServerError);
    auto *screen = new ConstituencyResult(seat054());
    // Before the download reports any progress, and once it has started.
    EXPECT_EQ(screen->loadingText(), QStringLiteral("লোডিং: 0.00%"));
    route(env->first, screen);
    // The load is started by an after-frame callback. Flushing runs it now, which is why
    // isLoading() can be checked on the next line without a wait.
    AfterFrame::flush();
    EXPECT_TRUE(results().isLoading());
    EXPECT_EQ(screen->loadingText(), QStringLiteral("লোডিং: 0.00%"));
    ASSERT_TRUE(waitUntil([&] { return !feedback.alerts.empty(); }));
    ASSERT_EQ(feedback.alerts.size(), 1u);
    EXPECT_TRUE(feedback.alerts[0].text.startsWith(QStringLiteral("Failed to load data: ")))
        << feedback.alerts[0].text.toStdString();
    ASSERT_TRUE(waitUntil(idle));
    WidgetEnv::settle();
    EXPECT_TRUE(screen->loadingText().isEmpty());
    // No sheets of this seat to show: the failure and its button, whatever tab is chosen.
    EXPECT_TRUE(screen->showsFailure());
    // Changing the tab must neither hide the failure nor report it again, so the number of alerts
    // stays at 1.
    screen->tabController()->setIndex(2);
    EXPECT_TRUE(screen->showsFailure());
    EXPECT_EQ(feedback.alerts.size(), 1u);

    service().clearFailures();
    auto *retry = screen->findChild<ActionButton *>(QStringLiteral("retryButton"));
    ASSERT_NE(retry, nullptr);
    QTest::mouseClick(retry, Qt::LeftButton, {}, retry->rect().center());
    AfterFrame::flush();
    // The callbacks are flushed on each poll, since the retry and the rebuilding of the page may
    // depend on them. The page to wait for is ByCenter because tab 2 was chosen during the failure
    // and stays chosen.
    ASSERT_TRUE(waitUntil([&] {
        AfterFrame::flush();
        return idle() && !screen->showsFailure() && qobject_cast<ByCenter *>(screen->currentPage());
    }));
    // The provider keeps the id of the seat its sheets belong to; after the retry it has to name
    // this seat.
    EXPECT_EQ(results().constituencyResultsOf(), QStringLiteral("054"));
    EXPECT_FALSE(results().constituencyCenterResults().isEmpty());
}

// The provider holds the sheets of one seat at a time and keeps them when a later load fails. The
// test opens 054 with success, then 055 and 054 again with failures, to see that kept sheets
// appear under their own seat and under no other.
TEST_F(ResultScreens, ASeatScreenNeverShowsAnotherSeatsSheetsAfterAFailure)
{
    results().loadAllConstituency();
    ConstituencyResult *first = openSeat(seat054());
    ASSERT_TRUE(waitUntil([&] {
        AfterFrame::flush();
        return idle() && qobject_cast<ByConstituency *>(first->currentPage());
    }));
    // A copy of a QList shares its data with the original until one of them changes, which the
    // pointer comparison further down relies on.
    const QList<ResultModel> rows054 = results().constituencyAllResults();
    ASSERT_FALSE(rows054.isEmpty());
    routeBack(first);
    clock.settle(400);

    // Starts as seat 054, so if the list has no 055 the assertion below stops the test before the
    // wrong seat is opened.
    VoterDataStatusModel other = seat054();
    for (const auto &row : results().allConstituencies())
        if (row.constituencyId == QLatin1String("055"))
            other = row;
    ASSERT_EQ(other.constituencyId, QStringLiteral("055"));
    service().setFailure("/api/result/constituency/", TestService::Failure::HtmlPage);
    ConstituencyResult *second = openSeat(other);
    ASSERT_TRUE(waitUntil([&] {
        AfterFrame::flush();
        return idle() && second->showsFailure();
    }));
    // Equal data pointers mean that the provider still holds the very same list, which is stricter
    // than comparing the rows.
    EXPECT_EQ(results().constituencyAllResults().constData(), rows054.constData()); // kept, not shown
    EXPECT_EQ(qobject_cast<ByConstituency *>(second->currentPage()), nullptr);
    EXPECT_EQ(feedback.alerts.size(), 1u);

    // The same seat again: its earlier sheets are better than nothing.
    routeBack(second);
    clock.settle(400);
    // Cleared so that the next wait ends with the alert of the third load and not with the one
    // already recorded.
    feedback.alerts.clear();
    // The failure is still set, so this load fails too. It is reported once, but the sheets kept
    // for 054 are shown in place of the failure.
    ConstituencyResult *again = openSeat(seat054());
    ASSERT_TRUE(waitUntil([&] {
        AfterFrame::flush();
        return idle() && !feedback.alerts.empty();
    }));
    WidgetEnv::settle();
    EXPECT_FALSE(again->showsFailure());
    EXPECT_NE(qobject_cast<ByConstituency *>(again->currentPage()), nullptr);
    EXPECT_EQ(feedback.alerts.size(), 1u);
}

TEST_F(ResultScreens, OwnSeatThatFailsShowsTheFailureUntilItLoads)
{
    // The shorter prefix covers all result paths, so the whole-country tab fails as well. Its
    // alert is awaited and cleared before the own-seat tab is opened, which leaves the count below
    // to that tab alone.
    service().setFailure("/api/result/", TestService::Failure::Unavailable);
    ElectionResult *screen = openResults();
    ASSERT_TRUE(waitUntil([&] {
        AfterFrame::flush();
        return idle() && !feedback.alerts.empty();
    }));
    feedback.alerts.clear();
    screen->tabController()->setIndex(1);
    auto *mine = qobject_cast<MyConstituencyResult *>(screen->currentPage());
    ASSERT_NE(mine, nullptr);
    ASSERT_TRUE(waitUntil([&] {
        AfterFrame::flush();
        return idle() && mine->showsFailure();
    }));
    EXPECT_EQ(feedback.alerts.size(), 1u);
    EXPECT_TRUE(shown<ResultListTile>(mine).isEmpty());

    service().clearFailures();
    // Calls the page's retry directly, with no click on a button. The load then succeeds, so the
    // number of alerts stays at 1.
    mine->retry();
    ASSERT_TRUE(waitUntil([&] {
        AfterFrame::flush();
        return idle() && !mine->showsFailure() && !shown<ResultListTile>(mine).isEmpty();
    }));
    EXPECT_EQ(feedback.alerts.size(), 1u);
}

TEST_F(ResultScreens, AReplyThatCannotBeReadIsReportedOnce)
{
    results().loadAllConstituency();
    json bad = smallSeat();
    // Removes the key altogether, which is different from an empty list: a missing list makes the
    // reply unreadable, and the alert has to name the missing key.
    bad.erase("centerResult");
    reply("/api/result/constituency/054", bad);
    ConstituencyResult *screen = openSeat(seat054());
    ASSERT_TRUE(waitUntil([&] { return !feedback.alerts.empty() && idle(); }));
    WidgetEnv::settle();
    ASSERT_EQ(feedback.alerts.size(), 1u);
    EXPECT_TRUE(feedback.alerts[0].text.contains(QStringLiteral("centerResult")));
    EXPECT_TRUE(screen->loadingText().isEmpty());
}

// Checks the three tabs of one seat on the small reply, and that a search in the upazila or centre
// tab takes effect after a delay of 2000.
TEST_F(ResultScreens, SeatTabsShowTheirRowsAndSearchAfterTheWait)
{
    // Drives the search delay of the seat's tabs by hand. It is separate from kSeatSearchDelay,
    // which belongs to the provider's search over all seats.
    ManualDelay delay;
    results().loadAllConstituency();
    reply("/api/result/constituency/054", smallSeat());
    ConstituencyResult *screen = openSeat(seat054());
    ASSERT_TRUE(waitUntil([&] { return idle() && screen->loadingText().isEmpty(); }));

    // The seat's sheets in one table: the district sheet, the first upazila sheet in name
    // order (Durgapur) and the first centre sheet (none here: the centres carry serials).
    auto *seatTable = screen->currentPage()->findChild<ConstituencyResultListTile *>();
    ASSERT_NE(seatTable, nullptr);
    EXPECT_EQ(seatTable->results().size(), 6);

    screen->tabController()->setIndex(1);
    auto *upazila = qobject_cast<ByUpazila *>(screen->currentPage());
    ASSERT_NE(upazila, nullptr);
    auto *tables = upazila->findChild<UpazillaResultListTile *>();
    ASSERT_NE(tables, nullptr);
    EXPECT_EQ(tables->cards().size(), 5); // every name has votes
    typeInto(upazila->searchField(), QStringLiteral("DURGA"));
    EXPECT_EQ(upazila->findChild<UpazillaResultListTile *>()->cards().size(), 5);
    // Checks both sides of the limit: at 1999 the query is still empty, and one more step to 2000
    // puts it into effect, stored in lower case.
    delay.advance(1999);
    EXPECT_EQ(upazila->searchQuery(), QString());
    delay.advance(1);
    EXPECT_EQ(upazila->searchQuery(), QStringLiteral("durga"));
    WidgetEnv::settle();
    // The filtered page is read afresh from what is visible, not through the earlier pointer.
    // value(0) gives null for an empty list, which the assertion catches.
    tables = shown<UpazillaResultListTile>(upazila).value(0);
    ASSERT_NE(tables, nullptr);
    ASSERT_EQ(tables->cards().size(), 1);
    EXPECT_EQ(tables->cards()[0]->titleLabel()->text(), QStringLiteral("Durgapur"));

    screen->tabController()->setIndex(2);
    auto *centres = qobject_cast<ByCenter *>(screen->currentPage());
    ASSERT_NE(centres, nullptr);
    EXPECT_EQ(shown<ResultListTile>(centres).size(), 3);
    for (const ResultListTile *tile : shown<ResultListTile>(centres))
        EXPECT_TRUE(tile->isCenter());
    // A centre is found by its serial as well as by its name.
    typeInto(centres->searchField(), QStringLiteral("s-0003"));
    delay.advance(2000);
    WidgetEnv::settle();
    ASSERT_EQ(shown<ResultListTile>(centres).size(), 1);
    EXPECT_EQ(shown<ResultListTile>(centres)[0]->result().name, QStringLiteral("০০৩. Rasulpur School"));
    // Replaces the whole text, where typing would add to "s-0003". Changing the controller's text
    // is enough to start the search here; no call to the provider is needed.
    centres->searchController()->setText(QStringLiteral("KASHIM"));
    delay.advance(2000);
    WidgetEnv::settle();
    ASSERT_EQ(shown<ResultListTile>(centres).size(), 1);
    centres->searchController()->setText(QStringLiteral("nowhere"));
    delay.advance(2000);
    WidgetEnv::settle();
    EXPECT_TRUE(shown<ResultListTile>(centres).isEmpty());
    // A query without a match keeps the field, so the user can change it; the placeholder fills
    // the body alone.
    EXPECT_TRUE(centres->searchField()->isVisibleTo(centres));
    EXPECT_EQ(centres->body()->content()->objectName(), QStringLiteral("noDataEmpty"));

    // Another tab and back: the search starts empty, nothing is loaded again.
    screen->tabController()->setIndex(0);
    screen->tabController()->setIndex(2);
    // The page is looked up again after the change of tab. Its rows come from the sheets already
    // loaded, so the request count stays at 1.
    centres = qobject_cast<ByCenter *>(screen->currentPage());
    EXPECT_TRUE(centres->searchController()->text().isEmpty());
    EXPECT_EQ(shown<ResultListTile>(centres).size(), 3);
    EXPECT_EQ(service().requestsTo("/api/result/constituency/054").size(), 1u);
}

TEST_F(ResultScreens, SeatWithoutUpazilaAndCentreRows)
{
    ManualDelay delay;
    results().loadAllConstituency();
    json onlyDistrict = smallSeat();
    // The lists are empty but present, so the reply can still be read and no failure is shown.
    onlyDistrict["upazillaResult"] = json::array();
    onlyDistrict["centerResult"] = json::array();
    reply("/api/result/constituency/054", onlyDistrict);
    ConstituencyResult *screen = openSeat(seat054());
    ASSERT_TRUE(waitUntil([&] { return idle() && screen->loadingText().isEmpty(); }));
    for (int tab : {1, 2}) {
        screen->tabController()->setIndex(tab);
        // The upazila and centre pages share this base class, so one loop can check both.
        auto *page = qobject_cast<SeatRowsSearchPage *>(screen->currentPage());
        ASSERT_NE(page, nullptr);
        // With no rows at all there is nothing to search and the field is hidden, unlike after a
        // query without a match, where it stays.
        EXPECT_FALSE(page->searchField()->isVisibleTo(page)) << tab;
        EXPECT_EQ(page->body()->content()->objectName(), QStringLiteral("noDataEmpty")) << tab;
    }
}

TEST_F(ResultScreens, ASidewaysSwipeTurnsTheSeatsPages)
{
    results().loadAllConstituency();
    reply("/api/result/constituency/054", smallSeat());
    ConstituencyResult *screen = openSeat(seat054());
    ASSERT_TRUE(waitUntil([&] { return idle() && screen->loadingText().isEmpty(); }));
    // Sends one sideways wheel event to the screen. A delta of -120 goes to the next page and 120
    // to the one before.
    auto swipe = [&](int dx) {
        QWheelEvent e(QPointF(400, 300), QPointF(400, 300), QPoint(), QPoint(dx, 0), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(screen, &e);
    };
    swipe(-120);
    EXPECT_EQ(screen->tabController()->index(), 1);
    EXPECT_NE(qobject_cast<ByUpazila *>(screen->currentPage()), nullptr);
    swipe(-120);
    // The index goes 0, 1, 2 and then stays at 2, so the swipe back that follows lands on 1.
    swipe(-120); // no page beyond the last
    EXPECT_EQ(screen->tabController()->index(), 2);
    swipe(120);
    EXPECT_EQ(screen->tabController()->index(), 1);
}
