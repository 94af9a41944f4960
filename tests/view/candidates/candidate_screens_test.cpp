// The candidate list and a candidate's details against the local service's sample sheet,
// photos and seat results.
#include "../../api/api_test_support.h"
#include "candidate_sample.h"
#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "provider/provider_election.h"
#include "provider/provider_result.h"
#include "result_sample.h"
#include "service/candidate_photos.h"
#include "service/hive_database.h"
#include "support/animation_clock.h"
#include "support/manual_delay.h"
#include "support/wait.h"
#include "support/widget_env.h"
#include "view/candidates/all_candidates.h"
#include "view/candidates/candidate_card.h"
#include "view/candidates/candidate_details.h"
#include "view/candidates/candidate_grid.h"
#include "widget/action_button.h"
#include "widget/candidate_photo.h"
#include "widget/hyperlink.h"
#include "widget/material.h"
#include "widget/responsive_list_view.h"
#include "widget/theme_app_bar.h"
#include "widget/theme_text_field.h"

#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <gtest/gtest.h>

using nlohmann::json;

namespace {

// Shared setup for the candidate screens: a running service, a clean provider registry, a window
// of 1366 by 768, an animation clock moved by hand and a recorder for messages. Tests set a
// failure or a sheet variant before they open a screen, because the load begins right after its
// first frame.
class CandidateScreens : public ApiTest
{
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        service();
        HiveDatabase::initialize();
        AppRoot::reset();
        AppRoot::registerProvider<ProviderAuth>();
        AppRoot::registerProvider<ProviderResult>();
        // Photos are kept in one shared cache, so it is emptied before and after each test.
        // Otherwise a photo loaded by an earlier test would answer without a request.
        CandidatePhotos::instance().clear();
        env = std::make_unique<WidgetEnv>(QSize(1366, 768));
        // Messages go to the recorder, whose snackBars and alerts the tests count.
        Feedback::setPresenter(&feedback);
    }
    void TearDown() override
    {
        // The widgets go first, while the providers they may use still exist. Settling then
        // handles what their removal left pending before the cache and the registry are emptied.
        env.reset();
        WidgetEnv::settle();
        CandidatePhotos::instance().clear();
        AppRoot::reset();
        ApiTest::TearDown();
    }

    // Opens the list and runs the page transition to its end. The rows may still be loading
    // afterwards, so most callers go on to waitLoaded.
    AllCandidates *openList()
    {
        auto *screen = new AllCandidates;
        route(env->first, screen);
        clock.settle(400);
        return screen;
    }
    static void waitLoaded(AllCandidates *screen)
    {
        // The load is queued until after the first frame. Without this flush the wait below could
        // look at the state before the load has begun.
        AfterFrame::flush();
        ASSERT_TRUE(waitUntil([screen] { return !screen->state().isLoading(); }, 10000));
        WidgetEnv::settle();
    }
    // Returns only the cards that exist at the moment, not one for each row. Placeholders and
    // other cells fail the cast and are left out.
    static QList<CandidateCard *> cards(AllCandidates *screen)
    {
        QList<CandidateCard *> out;
        for (const auto &[index, cell] : screen->grid()->liveCells())
            if (auto *card = qobject_cast<CandidateCard *>(cell))
                out << card;
        return out;
    }

    AnimationClock clock;
    std::unique_ptr<WidgetEnv> env;
};

} // namespace

TEST_F(CandidateScreens, ListLoadsAfterItsFirstFrameAndBuildsOnlyTheCardsInReach)
{
    // Opened without openList, whose 400 ms on the clock would pass over the first frame that is
    // checked here.
    AllCandidates *screen = new AllCandidates;
    route(env->first, screen);
    // First frame: the loading view, nothing asked for yet.
    EXPECT_EQ(screen->bodyState(), QStringLiteral("loading"));
    EXPECT_TRUE(WidgetEnv::seenTexts(screen).contains(QStringLiteral("লোড হচ্ছে, অপেক্ষা করুন...")));
    EXPECT_TRUE(service().requestsTo("/sheet/candidates.csv").empty());
    EXPECT_EQ(screen->appBar()->title(), QStringLiteral("সকল প্রার্থী"));
    clock.settle(400);
    waitLoaded(screen);

    EXPECT_EQ(service().requestsTo("/sheet/candidates.csv").size(), 1u);
    EXPECT_EQ(screen->bodyState(), QStringLiteral("listing"));
    // This is the number of rows the grid stands for; the widgets built for them are counted just
    // below.
    EXPECT_EQ(screen->grid()->count(), 300);
    const QList<CandidateCard *> live = cards(screen);
    EXPECT_GT(live.size(), 6);
    EXPECT_LT(live.size(), 120); // lazily: only what is in reach of the view
    // The index is looked up before at(), which would throw if the first cell weren't built.
    CandidateCard *first = screen->grid()->liveCells().count(0) ? qobject_cast<CandidateCard *>(screen->grid()->liveCells().at(0)) : nullptr;
    ASSERT_NE(first, nullptr);
    const CandidateRow &row = screen->state().filteredCandidates()->front();
    EXPECT_EQ(first->candidateBn(), row.text(u"candidateBn"));
    EXPECT_EQ(first->constituencyBn(), row.text(u"constituencyBn"));
    EXPECT_EQ(first->constituencyId(), std::optional<QString>(QStringLiteral("1")));
    // The search field sits above the grid, its label as the hint.
    ASSERT_NE(screen->searchField(), nullptr);
    // Asks whether the field is hidden within the screen, whether or not the window itself is on
    // display.
    EXPECT_TRUE(screen->searchField()->isVisibleTo(screen));

    // Scrolling far down drops the first cards and makes the ones in view.
    screen->grid()->verticalScrollBar()->setValue(screen->grid()->verticalScrollBar()->maximum());
    WidgetEnv::settle();
    EXPECT_EQ(screen->grid()->liveCells().count(0), 0u);
    // The last of 300 rows has index 299. With the first one gone as well, the grid is shown to
    // replace cells and not just to add them.
    EXPECT_EQ(screen->grid()->liveCells().count(299), 1u);
}

TEST_F(CandidateScreens, AHeaderOnlySheetShowsTheEmptyViewWithoutTheSearchField)
{
    // Set before the screen opens, because the sheet is asked for only once.
    candidate_sample::setSheetVariant(service(), candidate_sample::SheetVariant::headerOnly);
    AllCandidates *screen = openList();
    waitLoaded(screen);
    EXPECT_EQ(screen->bodyState(), QStringLiteral("empty"));
    EXPECT_FALSE(screen->searchField()->isVisibleTo(screen));
    EXPECT_TRUE(WidgetEnv::showsEmpty(screen));
}

TEST_F(CandidateScreens, TypingFiltersTwoSecondsAfterTheLastKeyAndNoMatchKeepsTheField)
{
    // Created before the screen, so the search's waiting time is moved by advance() and not by the
    // real clock.
    ManualDelay delay;
    AllCandidates *screen = openList();
    waitLoaded(screen);
    auto *edit = qobject_cast<QTextEdit *>(screen->searchField()->editor());
    ASSERT_NE(edit, nullptr);
    // A partner party of the alliance: it stands in some seats, not in all.
    QString party;
    // Ends with the party of the last row that isn't TKV. It is put in lower case, so typing it
    // also shows that the search ignores case.
    for (const CandidateRow &r : *screen->state().allCandidates())
        if (r.text(u"party") != QLatin1String("TKV"))
            party = r.text(u"party").toLower();
    ASSERT_FALSE(party.isEmpty());
    edit->setFocus();
    QTest::keyClicks(edit, party);
    // Tests both sides of the limit: at 1999 ms all 300 rows are still there, and one more
    // millisecond makes the 2000 after which the filter runs.
    delay.advance(1999);
    EXPECT_EQ(screen->grid()->count(), 300);
    delay.advance(1);
    WidgetEnv::settle();
    const int found = screen->grid()->count();
    // Some rows must stay and some must go. Either extreme would mean that the filter did nothing
    // or matched nothing.
    EXPECT_GT(found, 0);
    EXPECT_LT(found, 300);
    for (CandidateCard *card : cards(screen))
        EXPECT_EQ(card->party().toLower(), party) << card->candidateBn().toStdString();

    // A cursor move alone starts another wait.
    QTest::keyClick(edit, Qt::Key_Left);
    EXPECT_TRUE(screen->state().hasPendingSearch());
    // Lets the wait started by the cursor key run out, so it can't mix with the typing that
    // follows.
    delay.advance(2000);

    // The cursor stands one place before the end, so the letters land inside the party's name and
    // no row matches.
    QTest::keyClicks(edit, QStringLiteral("zzzz"));
    delay.advance(2000);
    WidgetEnv::settle();
    // A search without a match is not an empty sheet: the field has to stay, with its focus, so
    // that the user can correct the text.
    EXPECT_EQ(screen->bodyState(), QStringLiteral("listing"));
    EXPECT_TRUE(screen->searchField()->isVisibleTo(screen));
    EXPECT_TRUE(WidgetEnv::showsEmpty(screen));
    EXPECT_TRUE(edit->hasFocus());

    // Clearing through the controller passes through the same two-second wait as typing.
    screen->state().searchController()->clear();
    delay.advance(2000);
    WidgetEnv::settle();
    EXPECT_EQ(screen->grid()->count(), 300);
}

TEST_F(CandidateScreens, AFailedFirstLoadShowsTheFailureAndBothRetriesRecover)
{
    // The retry button of the failure view, then the refresh icon of the wide bar.
    auto retryButton = [](AllCandidates *screen) {
        auto *button = screen->findChild<ActionButton *>(QStringLiteral("retryButton"));
        EXPECT_NE(button, nullptr);
        if (button)
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    };
    auto refreshIcon = [](AllCandidates *screen) {
        // Returns after the first match, so the failure below is reached only if no button has the
        // refresh text.
        for (QToolButton *b : screen->appBar()->iconButtons())
            if (b->toolTip() == AppBar::refreshText)
                return b->click();
        ADD_FAILURE() << "no refresh icon";
    };
    // Each way of retrying gets a failed load and a screen of its own, so the success of the first
    // can't help the second.
    for (const auto &retry : {std::function<void(AllCandidates *)>(retryButton), std::function<void(AllCandidates *)>(refreshIcon)}) {
        feedback.snackBars.clear();
        // The service answers with a web page where the sheet is expected. The path is a prefix
        // that covers the candidate sheet.
        service().setFailure("/sheet/", TestService::Failure::HtmlPage);
        AllCandidates *screen = openList();
        waitLoaded(screen);
        EXPECT_EQ(screen->bodyState(), QStringLiteral("failed"));
        EXPECT_TRUE(WidgetEnv::seenTexts(screen).contains(AllCandidatesState::loadFailedText));
        EXPECT_FALSE(screen->searchField()->isVisibleTo(screen));
        ASSERT_EQ(feedback.snackBars.size(), 1u);

        service().clearFailures();
        retry(screen);
        WidgetEnv::settle();
        ASSERT_TRUE(waitUntil([screen] { return !screen->state().isLoading(); }, 10000));
        WidgetEnv::settle();
        EXPECT_EQ(screen->bodyState(), QStringLiteral("listing"));
        EXPECT_EQ(screen->grid()->count(), 300);
        // Still the one message of the failed load; the retry that succeeds adds none.
        EXPECT_EQ(feedback.snackBars.size(), 1u);
        routeBack(screen);
        clock.settle(400);
    }
}

TEST_F(CandidateScreens, TheListOpenedAgainWithTheServiceDownShowsTheRowsSeenBeforeAndSaysSoOnce)
{
    AppRoot::registerProvider<ProviderElection>();
    AllCandidates *screen = openList();
    waitLoaded(screen);
    ASSERT_EQ(screen->grid()->count(), 300);
    // The first screen is closed, so the rows seen later can't be its own.
    routeBack(screen);
    clock.settle(400);

    service().stop();
    // Open connections are dropped as well, so the second load can't be answered over one left
    // from the first.
    dropConnections();
    screen = openList();
    waitLoaded(screen);
    // The failed load doesn't lead to the failure view while earlier rows are at hand. It shows
    // only as one error message over the list.
    EXPECT_EQ(screen->bodyState(), QStringLiteral("listing"));
    EXPECT_EQ(screen->grid()->count(), 300);
    EXPECT_TRUE(screen->searchField()->isVisibleTo(screen));
    ASSERT_EQ(feedback.snackBars.size(), 1u);
    EXPECT_EQ(feedback.snackBars[0].type, AlertType::error);
    EXPECT_EQ(feedback.snackBars[0].shownText(), AllCandidatesState::loadFailedText);
    EXPECT_TRUE(feedback.alerts.empty());
}

TEST_F(CandidateScreens, ClosingTheListDuringItsLoadShowsNothing)
{
    service().setFailure("/sheet/", TestService::Failure::SlowHeaders, 300);
    AllCandidates *screen = openList();
    // Starts the load, so there is a request under way when the screen is closed.
    AfterFrame::flush();
    routeBack(screen);
    clock.settle(400);
    WidgetEnv::settle();
    // The condition never holds, so this just runs the event loop for 700 ms. The slowed reply can
    // come in meanwhile, and it must not raise a message for a screen that is gone.
    waitUntil([] { return false; }, 700);
    EXPECT_TRUE(feedback.snackBars.empty());
}

TEST_F(CandidateScreens, SheetWithoutThePartyColumnGivesGreyCells)
{
    candidate_sample::setSheetVariant(service(), candidate_sample::SheetVariant::noParty);
    AllCandidates *screen = openList();
    waitLoaded(screen);
    EXPECT_EQ(screen->bodyState(), QStringLiteral("listing"));
    // Without any cells the loop below would check nothing and pass.
    ASSERT_FALSE(screen->grid()->liveCells().empty());
    for (const auto &[index, cell] : screen->grid()->liveCells())
        EXPECT_NE(qobject_cast<CandidateCellPlaceholder *>(cell), nullptr) << index;
}

TEST_F(CandidateScreens, PhotoAddressBadgeAndPlaceholder)
{
    const QString seat = QString::fromUtf8(candidate_sample::seats().front().nameBn.c_str());
    // An empty badge means that any asset except the general logo is right; the unknown party in
    // the second case has to fall back to that logo.
    const struct {
        QString seat;
        QString party;
        bool found;
        QString badge;
    } cases[] = {
        {seat, QStringLiteral("BNP"), true, QString()},
        {QStringLiteral("ঢাকা/১?#x"), QStringLiteral("XYZ"), false, QStringLiteral("assets/logo/logo.png")},
    };
    for (const auto &c : cases) {
        CandidateCard card(QStringLiteral("নাম"), c.seat, c.party, std::nullopt);
        if (!c.badge.isEmpty())
            EXPECT_EQ(card.photo()->badgeAsset(), c.badge);
        else
            EXPECT_NE(card.photo()->badgeAsset(), QStringLiteral("assets/logo/logo.png"));
        const QUrl url = card.photo()->address();
        EXPECT_TRUE(url.path().startsWith(QStringLiteral("/repo/main/static_data/velmora/candidates/")));
        // The seat name is the last path segment, percent-encoded as a whole.
        EXPECT_TRUE(url.toString(QUrl::FullyEncoded)
                        .endsWith(QString::fromLatin1(QUrl::toPercentEncoding(c.seat)) + QStringLiteral(".png")))
            << url.toString(QUrl::FullyEncoded).toStdString();
        // Waits for either outcome, as a photo that doesn't exist ends as failed. If the time runs
        // out, the hasPhoto check below shows it.
        waitUntil([&] { return CandidatePhotos::instance().status(url) == CandidatePhotos::Status::loaded
                               || CandidatePhotos::instance().status(url) == CandidatePhotos::Status::failed; },
                  5000);
        WidgetEnv::settle();
        EXPECT_EQ(card.photo()->hasPhoto(), c.found) << c.seat.toStdString();
    }
    // The "/", "?" and "#" stayed in the one file name the service was asked for.
    bool asked = false;
    // The logged path is decoded, so the whole name can be compared as written. Had the "?" been
    // sent as it is, the path would have ended before it and the rest would have become the query.
    for (const auto &r : service().requests())
        asked = asked || r.path == "/repo/main/static_data/velmora/candidates/ঢাকা/১?#x.png";
    EXPECT_TRUE(asked);
}

TEST_F(CandidateScreens, ATapOnACardOpensItsDetails)
{
    AllCandidates *screen = openList();
    waitLoaded(screen);
    CandidateCard *card = cards(screen).front();
    // The click goes to the overlay inside the card, since that is the widget that takes the tap.
    InkOverlay *overlay = card->findChild<InkOverlay *>();
    ASSERT_NE(overlay, nullptr);
    QTest::mouseClick(overlay, Qt::LeftButton, {}, overlay->rect().center());
    clock.settle(400);
    auto *details = qobject_cast<CandidateDetails *>(env->stack()->top());
    ASSERT_NE(details, nullptr);
    // The details must take over the name and seat id of the very card that was tapped.
    EXPECT_EQ(details->state().candidateBn(), card->candidateBn());
    EXPECT_EQ(details->state().constituencyId(), card->constituencyId());
}

TEST_F(CandidateScreens, DetailsShowTheLoadingTextFirstThenTheSummary)
{
    // A fixed reply for seat 7 with a single centre row, so that each figure on the screen can be
    // worked out by hand. It has to be in place before the screen asks for it.
    result_sample::setReply(service(), "/api/result/constituency/7",
                            json{{"districtResult", json::array()},
                                 {"upazillaResult", json::array()},
                                 {"centerResult",
                                  {{{"centerName", "০০১. কেন্দ্র"}, {"centerId", 1}, {"castingNum", 2345678},
                                    {"bnp", 1234567}}}}}
                                .dump());
    auto *details = new CandidateDetails(QStringLiteral("রফিক"), QStringLiteral("ঢাকা-১"), QStringLiteral("BNP"),
                                         QStringLiteral("7"));
    route(env->first, details);
    // Read before the event loop gets a chance to deliver the reply.
    EXPECT_EQ(details->resultState(), QStringLiteral("loading"));
    EXPECT_TRUE(WidgetEnv::seenTexts(details).contains(QStringLiteral("ফলাফল লোড হচ্ছে...")));
    EXPECT_EQ(details->findChild<QLabel *>(QStringLiteral("partyLine"))->text(), getPartyFullName(QStringLiteral("BNP")));
    ASSERT_TRUE(waitUntil([details] { return !details->state().isLoading(); }, 10000));
    WidgetEnv::settle();
    EXPECT_EQ(details->resultState(), QStringLiteral("summary"));
    QStringList values;
    for (QLabel *l : details->findChildren<QLabel *>(QStringLiteral("rowValue")))
        values << l->text();
    // Votes, share, votes cast and two counts that the reply leaves out and that show as 0. The
    // share is 1234567 / 2345678 = 0.52631..., shown as 52.63%. Digits are grouped by three at the
    // end and by two before that, so 1234567 becomes 12,34,567.
    EXPECT_EQ(values, (QStringList{"১২,৩৪,৫৬৭", "৫২.৬৩%", "২৩,৪৫,৬৭৮", "০", "০"}));
}

TEST_F(CandidateScreens, DetailsWithoutASeatIdHaveNoResultCardAndAskNothing)
{
    auto *details = new CandidateDetails(QStringLiteral("রফিক"), QStringLiteral("ঢাকা-১"), QStringLiteral("BNP"),
                                         std::nullopt);
    route(env->first, details);
    clock.settle(400);
    EXPECT_EQ(details->resultCard(), nullptr);
    EXPECT_EQ(details->list()->grid()->count(), 2);
    // Runs the event loop for 200 ms, so a request sent late would still be in the log.
    waitUntil([] { return false; }, 200);
    EXPECT_TRUE(service().requests().empty() || service().requestsTo("/api/result/constituency/").empty());
    // Searches each logged path for the common start of the result routes, so a request for any
    // seat would be found. Other requests are allowed.
    for (const auto &r : service().requests())
        EXPECT_EQ(r.path.find("/api/result/"), std::string::npos);
}

TEST_F(CandidateScreens, DetailsLayOutOneTwoOrThreeColumns)
{
    // The first two widths differ by one pixel and sit on either side of the change: 571 gives one
    // column and 572 gives two. 1652 is wide enough for three.
    const struct {
        int width;
        int columns;
    } cases[] = {{539 + 32, 1}, {540 + 32, 2}, {1620 + 32, 3}};
    for (const auto &c : cases) {
        env->window->resize(c.width + 16, 900);
        auto *details = new CandidateDetails(QStringLiteral("রফিক"), QStringLiteral("ঢাকা-১"), QStringLiteral("BNP"),
                                             QStringLiteral("7"));
        route(env->first, details);
        clock.settle(400);
        // The content is the list less its scroll bar: size it so that the content is c.width.
        details->list()->resize(c.width, 800);
        WidgetEnv::settle();
        // What the list takes from its width for the scroll bar. It is measured and added back: if
        // it were 10, a list of 581 would give a content of 571.
        const int bar = details->list()->width() - details->list()->content()->width();
        details->list()->resize(c.width + bar, 800);
        WidgetEnv::settle();
        // Asserted because a content even one pixel off could fall on the other side of the change
        // and make the column check misleading.
        ASSERT_EQ(details->list()->content()->width(), c.width);
        EXPECT_EQ(details->list()->columns(), c.columns) << c.width;
        // The load is left to finish before the page closes, so no reply of this round comes in
        // during the next.
        ASSERT_TRUE(waitUntil([details] { return !details->state().isLoading(); }, 10000));
        routeBack(details);
        clock.settle(400);
        WidgetEnv::settle();
    }
}

TEST_F(CandidateScreens, DetailsUseTheWidthOfA1366Window)
{
    // Opens the details and settles the layout but doesn't wait for the result. The callers do
    // that before they leave the page.
    auto open = [&](std::optional<QString> seat) {
        auto *details = new CandidateDetails(QStringLiteral("রফিক"), QStringLiteral("ঢাকা-১"), QStringLiteral("BNP"),
                                             std::move(seat));
        route(env->first, details);
        clock.settle(400);
        WidgetEnv::settle();
        return details;
    };
    // With a seat: the two cards side by side, not the header beside an empty column.
    CandidateDetails *details = open(QStringLiteral("7"));
    ASSERT_EQ(details->list()->columns(), 2);
    QWidget *header = details->findChild<QWidget *>(QStringLiteral("headerCard"));
    QWidget *result = details->resultCard();
    // The same top edge and a start to the right of the header's end mean two cards in one row,
    // without overlap.
    EXPECT_EQ(header->y(), result->y());
    EXPECT_GT(result->x(), header->x() + header->width());
    ASSERT_TRUE(waitUntil([details] { return !details->state().isLoading(); }, 10000));
    routeBack(details);
    clock.settle(400);

    // Without: the header card alone, readable, in the middle.
    details = open(std::nullopt);
    // Looked up again, because the earlier pointer belongs to the page that was closed.
    header = details->findChild<QWidget *>(QStringLiteral("headerCard"));
    const int content = details->list()->content()->width();
    EXPECT_LE(header->width(), 540);
    // Compares the space on the left with the space on the right. One pixel is allowed for an odd
    // remainder: with a content of 1301 and a card of 540, the 761 left over split into 380 and
    // 381.
    EXPECT_NEAR(header->x(), content - header->x() - header->width(), 1);
    routeBack(details);
    clock.settle(400);

    // A narrow window keeps the one column: header, spacer, result.
    env->window->resize(480, 800);
    details = open(QStringLiteral("7"));
    header = details->findChild<QWidget *>(QStringLiteral("headerCard"));
    EXPECT_EQ(details->list()->columns(), 1);
    // Below the header, with a gap of at least 16 pixels between the cards.
    EXPECT_GE(details->resultCard()->y(), header->y() + header->height() + 16);
    // Lets the request finish before the fixture takes down the window and the providers.
    ASSERT_TRUE(waitUntil([details] { return !details->state().isLoading(); }, 10000));
}
