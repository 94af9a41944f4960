/*
 * Drives the voter list screen in a real test window with mouse clicks, then checks its widgets,
 * the navigation stack, the recorded alerts and the database files on disk. The fixture rebuilds
 * the shared state objects before each case and gives most screens a session made of callbacks
 * into plain fields, so a case changes the session by assigning a field. A case gets its lookup
 * tree either from the local test service, waiting for the load to end, or from local storage,
 * where it is put before the screen is opened offline. Chips are then clicked from the division
 * down, each choice filling a later row, until the centre tiles appear.
 */
#include "database/center_database_factory.h"
#include "database/voter_database.h"
#include "database/voter_samples.h"
#include "platform/paths.h"
#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "provider/provider_splash.h"
#include "sample_lookup.h"
#include "service/feedback.h"
#include "service/hive_database.h"
#include "support/test_env.h"
#include "support/widget_env.h"
#include "view/voter_list/voter_list_child.h"
#include "view/voter_list/voter_list_parent.h"
#include "widget/center_list_tile.h"
#include "widget/hyperlink.h"
#include "widget/material.h"
#include "widget/selectable_chip.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include "widget/theme_app_bar.h"

#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using Row = VoterListParentState::Row;

// The session as plain fields. The callbacks made from it keep its address, so it must stay in
// place and outlive the screen that holds them.
struct FakeSession {
    bool online = true;
    bool listsPublic = true;
    bool visitor = false;
    std::optional<json> contributors;

    VoterListParent::Session session()
    {
        // Each callback reads its field when it is called, not when the session is built. A case
        // can therefore turn `visitor` on while the screen is open and the next tap sees it. With
        // no notifier the screen gets no word of such a change; the case that needs one uses the
        // real state objects.
        return {.isInternetAvailable = [this] { return online; },
                .allowVoterListPublic = [this] { return listsPublic; },
                .isOnlyVisitor = [this] { return visitor; },
                .contributors = [this] { return contributors; },
                .sessionNotifier = nullptr};
    }
};

// Owns the window and the listener on the screen's state. Cases use `open()` unless they must look
// at the screen, or listen to it, before it goes on the stack.
class VoterListScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HiveDatabase::initialize();
        // The centre screen a tap opens reads the state objects, as in the application
        // (offline start-up state: it downloads nothing).
        AppRoot::reset();
        AppRoot::registerProvider<ProviderSplash>();
        AppRoot::registerProvider<ProviderAuth>();
    }
    // The listener and the window go first, because the screen inside the window may still use its
    // database and the state objects while it is destroyed. Only then are the databases closed and
    // the state objects dropped.
    void TearDown() override
    {
        finished.reset();
        ui.reset();
        CenterDatabaseFactory::instance().closeAll();
        AppRoot::reset();
    }

    // Builds a new window and a new screen on each call, so pointers to widgets of an earlier
    // screen must not be used afterwards.
    VoterListParent *open()
    {
        ui = std::make_unique<WidgetEnv>(QSize(1000, 800));
        screen = new VoterListParent(fake.session());
        // Listening before the first frame: a quick load may end while the screen settles.
        finished = std::make_unique<QSignalSpy>(&screen->state(), &VoterListParentState::loadFinished);
        ui->stack()->push(screen);
        WidgetEnv::settle();
        return screen;
    }

    // The first load has ended with a tree.
    bool waitForLoad()
    {
        // `wait()` notices only a signal that comes after the call, so one already recorded has to
        // be looked for first. Otherwise a quick load would cost the full five seconds and then
        // count as failed.
        const bool ended = !finished->isEmpty() || finished->wait(5000);
        // The signal's first argument tells whether the load brought a tree. The result is false
        // both for a load that ended without one and for a timeout.
        const bool applied = ended && finished->last().at(0).toBool();
        WidgetEnv::settle(); // the new rows show on the next turn of the event loop
        return applied;
    }

    // Finds the row by the object name built from its enum number; null if the screen has no such
    // row.
    SelectableChip *chipRow(Row row) const
    {
        return screen->findChild<SelectableChip *>(QStringLiteral("chipRow_%1").arg(int(row)));
    }

    // Clicks the chip labelled `label` as a user would.
    void click(Row row, const QString &label)
    {
        // A failed ASSERT leaves only this helper. The calling case goes on with the failure
        // recorded, so later messages may just follow from the first one.
        SelectableChip *chips = chipRow(row);
        ASSERT_NE(chips, nullptr);
        for (ChoiceChip *chip : chips->chips())
            if (chip->label() == label) {
                // A click sent straight to a widget does not prove that a user could reach it, so
                // a chip in a hidden row has to fail here.
                ASSERT_TRUE(chip->isVisibleTo(screen)) << label.toStdString();
                QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center());
                // The next row gets its chips from this choice; settling here lets calls follow
                // each other directly.
                WidgetEnv::settle();
                return;
            }
        FAIL() << "no chip " << label.toStdString();
    }

    void tapTile(CenterListTile *tile)
    {
        // The overlay above the tile takes the tap, so the click goes to it and not to the tile.
        QTest::mouseClick(tile->overlay(), Qt::LeftButton, {}, tile->overlay()->rect().center());
        WidgetEnv::settle();
    }

    // The road to the centres of Kullagora union (no wards).
    void toKullagora()
    {
        // The order is fixed from top to bottom: a row offers its labels only once the rows above
        // it are chosen. Choosing the union type makes the later row list unions, and the union's
        // own chip is the last click needed before the tiles show.
        click(Row::division, QStringLiteral("ময়মনসিংহ"));
        click(Row::district, QStringLiteral("নেত্রকোণা"));
        click(Row::constituency, QStringLiteral("নেত্রকোণা-১"));
        click(Row::upazilla, QStringLiteral("দুর্গাপুর"));
        click(Row::type, VoterListParentState::typeUnion);
        click(Row::cityOrUnion, QStringLiteral("কুল্লাগড়া"));
    }

    // Looks through the tiles shown now and returns null when the centre is not among them. Ask
    // again after a filter change instead of keeping the pointer.
    CenterListTile *tileOf(qint64 id) const
    {
        for (CenterListTile *tile : screen->centerTiles())
            if (tile->center().id == id)
                return tile;
        return nullptr;
    }

    // Members are destroyed from the last to the first, so the environment and the session fields
    // outlive the window and its screen even without TearDown.
    TestEnv env;
    FakeSession fake;
    std::unique_ptr<WidgetEnv> ui;
    // Not owned here: the window's stack holds it, and the pointer is stale once `ui` is reset.
    VoterListParent *screen = nullptr;
    std::unique_ptr<QSignalSpy> finished;
};

// Builds the screen by hand because the first percentage has to be read before the screen is
// pushed, which `open()` would not allow.
TEST_F(VoterListScreen, FirstOpenShowsTheLoadingPercentageThenTheDivisions)
{
    TestService &service = env.startService();
    ui = std::make_unique<WidgetEnv>(QSize(1000, 800));
    screen = new VoterListParent(fake.session());
    auto *allLists = screen->findChild<QStackedWidget *>(QStringLiteral("allVoterListTab"));
    ASSERT_NE(allLists, nullptr);
    EXPECT_EQ(allLists->currentWidget()->objectName(), QStringLiteral("loadingView"));

    // What the loading view says at every step, from before the first frame on.
    QStringList seen;
    auto *label = screen->findChild<QWidget *>(QStringLiteral("loadingView"))->findChild<QLabel *>(QStringLiteral("noDataText"));
    ASSERT_NE(label, nullptr);
    seen.append(label->text());
    // Connected after the screen was built, so a slot that its constructor connected to the same
    // signal runs first and the label already holds the new text when it is read.
    QObject::connect(&screen->state(), &VoterListParentState::progressChanged, screen,
                     [&] { seen.append(label->text()); });
    // Made before the push, so that a load ending during the first frames is still recorded.
    QSignalSpy loaded(&screen->state(), &VoterListParentState::loadFinished);
    ui->stack()->push(screen);
    ASSERT_TRUE(loaded.wait(5000));
    ASSERT_TRUE(loaded.last().at(0).toBool());
    WidgetEnv::settle();

    EXPECT_EQ(seen.first(), QStringLiteral("লোড হচ্ছে 0%"));
    // Only these two steps are required by number; further percentages in between are allowed as
    // long as they fit the pattern below.
    EXPECT_TRUE(seen.contains(QStringLiteral("লোড হচ্ছে 40%"))) << seen.join(u'|').toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("লোড হচ্ছে 85%")));
    // Without the Unicode option `\d` matches ASCII digits only, so a percentage in Bangla digits
    // would fail, as would an empty label or one with four digits.
    for (const QString &text : seen)
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^লোড হচ্ছে \\d{1,3}%$")).match(text).hasMatch()) << text.toStdString();

    EXPECT_EQ(allLists->currentWidget()->objectName(), QStringLiteral("chooserView"));
    QStringList divisions;
    for (ChoiceChip *chip : chipRow(Row::division)->chips())
        divisions.append(chip->label());
    EXPECT_EQ(divisions.size(), 8);
    EXPECT_TRUE(divisions.contains(QStringLiteral("ময়মনসিংহ")));
    // One request for the whole opening, and the tree is kept under the box key, which is where
    // the offline cases put theirs.
    EXPECT_EQ(service.requestsTo("/api/data/object/lookup").size(), 1u);
    EXPECT_TRUE(HiveDatabase::get(VoterListParentState::lookupBoxKey).is_array());
}

TEST_F(VoterListScreen, OfflineWithAStoredTreeMakesNoRequest)
{
    TestService &service = env.startService();
    HiveDatabase::set(VoterListParentState::lookupBoxKey, json(sample::lookupTree()));
    fake.online = false;
    open();
    // Runs the work put off until after the frame. Without it a request made there would come only
    // after the count below was taken, and the check would pass for nothing.
    AfterFrame::flush();
    WidgetEnv::settle();
    EXPECT_TRUE(service.requestsTo("/api/data/object/lookup").empty());
    EXPECT_FALSE(screen->state().isLoading());
    EXPECT_EQ(chipRow(Row::division)->chips().size(), 8);

    // The refresh action forces a download even offline (here the service answers).
    QSignalSpy refreshed(&screen->state(), &VoterListParentState::loadFinished);
    QTest::mouseClick(screen->findChild<QToolButton *>(QStringLiteral("appBarAction_refresh")), Qt::LeftButton);
    ASSERT_TRUE(refreshed.wait(5000));
    // The count was zero before the click, so this one request belongs to the refresh.
    EXPECT_EQ(service.requestsTo("/api/data/object/lookup").size(), 1u);
}

// The service stopped while the network is up: a stored tree is offered as offline (also
// after the app bar's refresh); with nothing stored the tab tells so and its retry loads
// the tree once the service answers.
TEST_F(VoterListScreen, WithTheServiceStoppedTheStoredTreeIsOfferedElseAFailureToRetry)
{
    TestService &service = env.startService();
    // Kept so that the service can come back at the same address, which the retry further down
    // depends on.
    const int port = service.port();
    service.stop();
    ui = std::make_unique<WidgetEnv>(QSize(1000, 800));
    RecordingFeedback feedback; // after the window's own
    screen = new VoterListParent(fake.session());
    finished = std::make_unique<QSignalSpy>(&screen->state(), &VoterListParentState::loadFinished);
    ui->stack()->push(screen);
    WidgetEnv::settle();
    AfterFrame::flush();
    // False would also come from a timeout; the failed view checked next is what shows that the
    // load really ended.
    EXPECT_FALSE(waitForLoad());
    auto *allLists = screen->findChild<QStackedWidget *>(QStringLiteral("allVoterListTab"));
    ASSERT_NE(allLists, nullptr);
    EXPECT_EQ(allLists->currentWidget()->objectName(), QStringLiteral("failedView"));
    EXPECT_TRUE(WidgetEnv::visibleTexts(allLists).contains(VoterListParentState::loadFailedText));
    ASSERT_EQ(feedback.alerts.size(), 1u) << "the download's own alert, nothing more";

    // Retried with the service back: the tree comes.
    service.start("127.0.0.1", port);
    // Drops the failed result. Otherwise `waitForLoad()` would find it at once and return false
    // without waiting for the retry.
    finished->clear();
    auto *retry = allLists->findChild<QWidget *>(QStringLiteral("retryButton"));
    ASSERT_NE(retry, nullptr);
    QTest::mouseClick(retry, Qt::LeftButton, {}, retry->rect().center());
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(allLists->currentWidget()->objectName(), QStringLiteral("chooserView"));
    EXPECT_EQ(chipRow(Row::division)->chips().size(), 8);

    // Stopped again, a new visit: the stored tree, also after a refresh.
    service.stop();
    // Leaves the first screen, so that the next one starts with nothing but what the successful
    // retry stored.
    ui->stack()->pop();
    WidgetEnv::settle();
    open();
    AfterFrame::flush();
    // The load still reports false while the chooser shows all eight divisions: the flag speaks of
    // the load, not of whether there is a tree to choose from.
    EXPECT_FALSE(waitForLoad());
    allLists = screen->findChild<QStackedWidget *>(QStringLiteral("allVoterListTab"));
    EXPECT_EQ(allLists->currentWidget()->objectName(), QStringLiteral("chooserView"));
    EXPECT_EQ(chipRow(Row::division)->chips().size(), 8);
    QSignalSpy refreshed(&screen->state(), &VoterListParentState::loadFinished);
    QTest::mouseClick(screen->findChild<QToolButton *>(QStringLiteral("appBarAction_refresh")), Qt::LeftButton);
    ASSERT_TRUE(refreshed.wait(5000));
    WidgetEnv::settle();
    EXPECT_EQ(allLists->currentWidget()->objectName(), QStringLiteral("chooserView"));
    EXPECT_EQ(chipRow(Row::division)->chips().size(), 8);
    // The refresh has failed as well, and the loading text must not stay over the stored tree.
    EXPECT_FALSE(WidgetEnv::visibleTexts(screen).contains(QStringLiteral("লোড হচ্ছে 0%")));
}

TEST_F(VoterListScreen, VisitorIsRefusedUnlessTheListsArePublic)
{
    env.startService();
    struct Case {
        bool visitor;
        bool listsPublic;
        bool opens;
    };
    // A visitor is refused only while the lists are private, and other users get in either way.
    // The refused case has to come first: the cases that open centre 5012 create its file, and the
    // check that no file exists would then fail.
    const std::vector<Case> cases = {{true, false, false}, {true, true, true}, {false, false, true}};
    for (const Case &c : cases) {
        fake.visitor = c.visitor;
        fake.listsPublic = c.listsPublic;
        open();
        ASSERT_TRUE(waitForLoad());
        toKullagora();
        // Made after the window, whose own feedback would otherwise receive the alerts, and anew
        // in each round so that the count starts at zero.
        RecordingFeedback feedback;
        const int before = ui->stack()->size();
        ASSERT_NE(tileOf(5012), nullptr);
        tapTile(tileOf(5012));
        if (c.opens) {
            EXPECT_TRUE(feedback.alerts.empty());
            auto *child = qobject_cast<VoterListChild *>(ui->stack()->top());
            ASSERT_NE(child, nullptr);
            EXPECT_EQ(child->center().id, 5012);
            EXPECT_TRUE(child->voterDatabase()->path().endsWith(QStringLiteral("/center_5012.sqlite")));
        } else {
            ASSERT_EQ(feedback.alerts.size(), 1u);
            EXPECT_EQ(feedback.alerts[0].text, QStringLiteral("ভিজিটর ইউজারদের জন্য ভোটার লিস্ট দেখার অনুমতি নেই"));
            EXPECT_EQ(feedback.alerts[0].title, QStringLiteral("দুঃখিত"));
            EXPECT_EQ(ui->stack()->size(), before);
            // The refusal comes before the database is opened, so not even an empty file is left
            // behind.
            EXPECT_FALSE(CenterDatabaseFactory::instance().databaseFileExists(QStringLiteral("5012")));
        }
        // The listener refers to the state of the screen in this window, so it goes before the
        // window does.
        finished.reset();
        ui.reset();
    }
}

TEST_F(VoterListScreen, MyAreaTabListsTheContributorsAreasAndOpensTheirCentresRoll)
{
    HiveDatabase::set(VoterListParentState::lookupBoxKey, json(sample::lookupTree()));
    fake.online = false;
    // The first area has two centres and the second has no `centerIds` at all, which covers both
    // the choice among several and the missing list.
    fake.contributors = json::parse(R"([{"areaCode": "A12", "centerIds": [501, 502]}, {"areaCode": "B3"}])");
    open();
    screen->setCurrentTab(1);
    WidgetEnv::settle();

    const QList<CenterListTile *> tiles = screen->myAreaTiles();
    ASSERT_EQ(tiles.size(), 2);
    EXPECT_EQ(tiles[0]->titleLabel()->text(), QStringLiteral("A12"));
    // The first id of the list stands for the area: 501 out of 501 and 502, written in Bangla
    // digits. The area without a list shows zero instead.
    EXPECT_EQ(tiles[0]->subtitleLabel()->text(), QStringLiteral("সেন্টার নং: ৫০১"));
    EXPECT_EQ(tiles[1]->subtitleLabel()->text(), QStringLiteral("সেন্টার নং: ০"));
    EXPECT_FALSE(tiles[0]->isSavedMarkShown());

    tapTile(tiles[0]);
    auto *child = qobject_cast<VoterListChild *>(ui->stack()->top());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->center().id, 501);
    EXPECT_TRUE(child->voterDatabase()->path().endsWith(QStringLiteral("/center_501.sqlite")));
    // Opened, nothing downloaded (offline): not saved.
    routeBack(child);
    WidgetEnv::settle();
    // The tile from before the visit is still the one on the screen, so its mark can be read again
    // without a new lookup.
    EXPECT_FALSE(tiles[0]->isSavedMarkShown());

    // An area without a centre has no roll: it says so and opens nothing, no file either.
    RecordingFeedback feedback;
    const int before = ui->stack()->size();
    tapTile(tiles[1]);
    ASSERT_EQ(feedback.alerts.size(), 1u);
    EXPECT_EQ(feedback.alerts[0].text, VoterListParentState::areaWithoutCentreText);
    EXPECT_EQ(ui->stack()->size(), before);
    // The zero shown for a missing centre must not be taken as a centre id, which would create a
    // file of that name.
    EXPECT_FALSE(QFileInfo::exists(QDir(Paths::documents()).filePath(QStringLiteral("center_0.sqlite"))));

    // A visitor never opens from this tab, whatever the remote flag says.
    fake.visitor = true;
    fake.listsPublic = true;
    // The same recorder is used again, so the earlier alert has to go before the count of one can
    // mean anything.
    feedback.alerts.clear();
    // This tile has no centre either, yet the alert is the visitor's: the role is checked before
    // the centre.
    tapTile(tiles[1]);
    ASSERT_EQ(feedback.alerts.size(), 1u);
    EXPECT_EQ(feedback.alerts[0].text, VoterListParentState::visitorRefusedText);
    EXPECT_EQ(ui->stack()->size(), before);
}

// The session's contributors stay unset here, which the tab has to treat as no areas and not as an
// error.
TEST_F(VoterListScreen, MyAreaTabWithoutAreasShowsTheEmptyPlaceholder)
{
    HiveDatabase::set(VoterListParentState::lookupBoxKey, json(sample::lookupTree()));
    fake.online = false;
    open();
    screen->setCurrentTab(1);
    WidgetEnv::settle();
    EXPECT_TRUE(screen->myAreaTiles().isEmpty());
    EXPECT_TRUE(WidgetEnv::visibleTexts(screen).contains(QStringLiteral("কোন ডেটা পাওয়া যায়নি")));
}

TEST_F(VoterListScreen, SavedMarkShowsOnlyWhileTheCentreHasVotersStored)
{
    HiveDatabase::set(VoterListParentState::lookupBoxKey, json(sample::lookupTree()));
    fake.online = false;
    open();
    toKullagora();
    ASSERT_NE(tileOf(5012), nullptr);
    EXPECT_FALSE(tileOf(5012)->isSavedMarkShown());
    EXPECT_FALSE(tileOf(5013)->isSavedMarkShown());

    // Opening creates the file, but offline nothing is stored in it: not saved.
    tapTile(tileOf(5012));
    ASSERT_NE(qobject_cast<VoterListChild *>(ui->stack()->top()), nullptr);
    routeBack(ui->stack()->top());
    WidgetEnv::settle();
    // Waits until the page transition is over, with 100 ms to spare, so that the list is looked at
    // in its resting state.
    QTest::qWait(NavigatorView::pageTransitionMs + 100);
    // The file is there and the mark is not: the mark depends on stored voters, not on the
    // existence of the file.
    EXPECT_TRUE(CenterDatabaseFactory::instance().databaseFileExists(QStringLiteral("5012")));
    EXPECT_FALSE(tileOf(5012)->isSavedMarkShown());

    // Writes through the factory without the screen knowing, so the tile has to be told to look
    // again. The neighbouring tile, 5013, must not change with it.
    CenterDatabaseFactory::instance().openDatabaseForCenter(QStringLiteral("5012"))->insertVotersBatch(
        voter_samples::centre(2, 1, QStringLiteral("5012")));
    tileOf(5012)->refreshSavedMark();
    EXPECT_TRUE(tileOf(5012)->isSavedMarkShown());
    EXPECT_FALSE(tileOf(5013)->isSavedMarkShown());
    EXPECT_TRUE(WidgetEnv::visibleTexts(screen).contains(QStringLiteral("কেন্দ্র নির্বাচন করুন")));
}

TEST_F(VoterListScreen, ClearFilterLeavesOnlyTheDivisionRow)
{
    HiveDatabase::set(VoterListParentState::lookupBoxKey, json(sample::lookupTree()));
    fake.online = false;
    open();
    toKullagora();
    // Without tiles to begin with, the empty list after the reset would prove nothing.
    ASSERT_FALSE(screen->centerTiles().isEmpty());
    QTest::mouseClick(screen->findChild<QToolButton *>(QStringLiteral("appBarAction_reset")), Qt::LeftButton);
    WidgetEnv::settle();
    EXPECT_TRUE(screen->centerTiles().isEmpty());
    // Walks the enum by number, so it relies on the rows from district to ward being numbered
    // without gaps. A row passes when it has no chips or when it is hidden.
    for (int row = int(Row::district); row <= int(Row::ward); ++row)
        EXPECT_TRUE(chipRow(Row(row))->chips().isEmpty() || !chipRow(Row(row))->isVisibleTo(screen)) << row;
    for (ChoiceChip *chip : chipRow(Row::division)->chips())
        EXPECT_FALSE(chip->isSelected());
}

TEST_F(VoterListScreen, ReadsTheSessionFromTheStateObjects)
{
    // Starts again with new state objects and fills them before the screen is built, because this
    // screen gets no session of its own and takes the values from them.
    AppRoot::reset();
    AppRoot::registerProvider<ProviderSplash>();
    AppRoot::registerProvider<ProviderAuth>();
    ProviderAuth &auth = AppRoot::read<ProviderAuth>();
    auth.setRole({QStringLiteral("ROLE_CONTRIBUTOR")});
    auth.setContributors(json::parse(R"([{"areaCode": "A12", "centerIds": [501]}])"));
    HiveDatabase::set(VoterListParentState::lookupBoxKey, json(sample::lookupTree()));

    ui = std::make_unique<WidgetEnv>(QSize(1000, 800));
    screen = new VoterListParent; // offline until start-up has tested the connection
    ui->stack()->push(screen);
    WidgetEnv::settle();
    EXPECT_FALSE(screen->state().isLoading());
    ASSERT_EQ(screen->myAreaTiles().size(), 1);
    EXPECT_EQ(screen->myAreaTiles()[0]->titleLabel()->text(), QStringLiteral("A12"));

    // The tab follows the session when it notifies.
    auth.setContributors(json::parse(R"([{"areaCode": "B1", "centerIds": [7041]}, {"areaCode": "B2"}])"));
    // The setter alone is not relied on to reach the tab; the notification is what makes it
    // rebuild its tiles, from one area to two.
    auth.notifyListeners();
    WidgetEnv::settle();
    ASSERT_EQ(screen->myAreaTiles().size(), 2);
    EXPECT_EQ(screen->myAreaTiles()[0]->titleLabel()->text(), QStringLiteral("B1"));

    // Signed out to a visitor: refused on this tab.
    auth.setRole({QStringLiteral("ROLE_VISITOR")});
    RecordingFeedback feedback;
    // No notification followed the change of role, so the refusal shows that the role is read at
    // the moment of the tap.
    tapTile(screen->myAreaTiles()[0]);
    ASSERT_EQ(feedback.alerts.size(), 1u);
    EXPECT_EQ(feedback.alerts[0].text, VoterListParentState::visitorRefusedText);
    // The window goes first because its screen depends on the state objects. TearDown repeats both
    // steps, which does nothing more to a window already gone.
    ui.reset();
    AppRoot::reset();
}

} // namespace

// Checks the bar in both of its forms: icon buttons at a width of 1000 and, after shrinking to
// 480, a menu that must still offer the refresh and the further options.
TEST_F(VoterListScreen, SitsOnTheSharedAppBar)
{
    HiveDatabase::set(VoterListParentState::lookupBoxKey, json(sample::lookupTree()));
    fake.online = false;
    open();
    AppBar *bar = screen->appBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->title(), QStringLiteral("ভোটার তালিকা"));
    QStringList tips;
    for (const QToolButton *b : bar->iconButtons())
        tips << b->toolTip();
    EXPECT_TRUE(tips.contains(QStringLiteral("ডেটা রিফ্রেশ করুন"))) << tips.join(u'|').toStdString();
    EXPECT_TRUE(tips.contains(QStringLiteral("রিসেট ফিল্টার"))) << tips.join(u'|').toStdString();
    EXPECT_TRUE(tips.contains(QStringLiteral("আরও অপশন"))) << tips.join(u'|').toStdString();

    // The bar's tabs switch the screen's pages.
    ASSERT_NE(bar->tabRow(), nullptr);
    // Tabs are numbered from zero, so this is the second one, the same page that other cases reach
    // with `setCurrentTab(1)`.
    QToolButton *mine = bar->tabRow()->findChild<QToolButton *>(QStringLiteral("tab_1"));
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->text(), QStringLiteral("আমার ভোটার এলাকা"));
    QTest::mouseClick(mine, Qt::LeftButton);
    EXPECT_EQ(screen->currentTab(), 1);

    // A narrow window gathers the actions in the pop-up menu.
    ui->window->resize(QSize(480, 800));
    WidgetEnv::settle();
    ASSERT_TRUE(screen->appBar()->isPopupForm());
    QStringList items;
    for (const auto &item : screen->appBar()->menuItems())
        items << item.label;
    EXPECT_TRUE(items.contains(QStringLiteral("ডেটা রিফ্রেশ করুন")));
    EXPECT_TRUE(items.contains(QStringLiteral("আরও অপশন")));
}
