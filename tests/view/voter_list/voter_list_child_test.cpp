/*
 * Drives the voter list screen of one centre through loading, failure, refresh and search, with
 * the real loader and database behind it and the clock held by the test. A fixture registers the
 * providers, and most tests go through its helper that swaps the loader's download for a scripted
 * reply. Pushing the screen only schedules the load; settling then runs it and waits for the list
 * to read its rows. Hooks on the loader must therefore be set before settling. Tests that need the
 * session's own user, or the test service, build the screen themselves instead.
 */
#include "view/voter_list/voter_list_child.h"

#include "database/center_database_factory.h"
#include "database/voter_database.h"
#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "provider/provider_splash.h"
#include "service/feedback.h"
#include "service/load_failure.h"
#include "service/local_save.h"
#include "platform/connectivity.h"
#include "support/manual_delay.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "support/widget_env.h"
#include "widget/action_button.h"
#include "widget/theme_app_bar.h"

#include "view/voter_list/voter_list_tile.h"
#include "view/voter_list/voter_list_view.h"
#include "widget/material.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>

namespace {

using json = nlohmann::json;
using L = VoterListLoader;

// Builds one voter as the service would send it. The voter number is "72" followed by the id, so
// id 9 gives "729"; father, birth date and constituency are the same for every voter, so tests
// tell rows apart by serial and name.
json voter(qint64 id, const std::string &serial, const std::string &nameBn)
{
    return json{{"id", id},           {"serialNo", serial}, {"voterNo", "72" + std::to_string(id)},
                {"nameBn", nameBn},   {"fatherBn", "আব্দুল করিম"}, {"dob", "12/03/1985"},
                {"constituencyId", 157}};
}

// Shared set-up for the tests. The members are built before the constructor body runs and
// destroyed after the destructor body, so the providers are reset while the test environment and
// widgets still exist.
class VoterListChildScreen : public ::testing::Test
{
protected:
    VoterListChildScreen()
    {
        // Providers are reached through static calls, so they are reset before and after each test
        // to keep one test's session out of the next.
        AppRoot::reset();
        AppRoot::registerProvider<ProviderSplash>();
        AppRoot::registerProvider<ProviderAuth>();
        // A fixed start of 9:00 makes the remaining minutes of the hourly rule exact numbers; time
        // then moves only when a test sets it.
        Clock::setNow(QDateTime(QDate(2025, 1, 31), QTime(9, 0)));
    }
    ~VoterListChildScreen() override { AppRoot::reset(); }

    // Opens the screen for centre 5013 with a download that answers `reply` (none: fails).
    void open(std::optional<json> reply)
    {
        // The hooks below go in before the push, and the load itself waits for the after-frame
        // flush in settleLoad(). A test may still replace a hook between open() and settleLoad().
        screen = new VoterListChild(Center{5013, QStringLiteral("বহেরাতলী সরকারি প্রাথমিক বিদ্যালয়")},
                                    factory.openDatabaseForCenter(QStringLiteral("5013")));
        setReply(std::move(reply));
        screen->loader().setOnlineCheck([] { return true; });
        screen->loader().setUserIdSource([] { return json(7); });
        ui.stack()->push(screen);
    }
    void setReply(std::optional<json> reply)
    {
        // The reply is captured by value, so each call fixes the answer for the downloads that
        // follow it, while the count is shared through the fixture.
        screen->loader().setDownloader([this, reply](QObject *, QObject *receiver, const json &, ApiDataCallback done,
                                                     ProgressCallback progress) {
            ++downloads;
            // Answering from the event loop makes the download asynchronous, so tests can look at
            // the screen while the loader is still running. With the receiver as context, the
            // answer is dropped if the receiver is destroyed first.
            QTimer::singleShot(0, receiver, [reply, done, progress] {
                progress(0.4);
                progress(1.0);
                if (reply)
                    done({*reply, std::nullopt});
                else
                    done({json(), ApiError::raised(QStringLiteral("Failed to load data: Exception: API failed with status: 500"))});
            });
        });
    }
    // Runs a started load to its end and reports whether both the loader and the list's own read
    // finished. It can be called again after a retry or refresh.
    bool settleLoad()
    {
        // Runs the work the screen put off until after its first frame, which is what starts the
        // first load; waiting without it would see an idle loader and return at once.
        AfterFrame::flush();
        const bool ok = waitUntil([this] { return !screen->loader().isRunning(); });
        WidgetEnv::settle();
        // The list then reads the stored rows on a worker thread before it shows them.
        const bool listed = waitUntil([this] { return !screen->search().isSearching(); });
        WidgetEnv::settle();
        return ok && listed;
    }
    // Each row as "serial. name".
    QStringList rows() const
    {
        // Reads the tiles, not the database, so it gives only the rows that have a tile: a page,
        // when the list is longer than one.
        QStringList out;
        for (VoterListTile *tile : screen->listView()->tiles())
            out << tile->leadingLabel()->text() + QStringLiteral(". ") + tile->titleLabel()->text();
        return out;
    }
    // Presses the app bar's refresh button (the bar asks the hourly rule at the tap).
    void tapRefresh()
    {
        // An ASSERT here leaves only this helper; the test that called it carries on after
        // recording the failure.
        auto *bar = screen->findChild<AppBar *>(QStringLiteral("appBar"));
        ASSERT_NE(bar, nullptr);
        QToolButton *button = nullptr;
        for (QToolButton *b : bar->iconButtons())
            if (b->objectName() == QStringLiteral("appBarAction_refresh"))
                button = b;
        ASSERT_NE(button, nullptr);
        button->click();
    }

    TestEnv env;
    WidgetEnv ui;
    CenterDatabaseFactory factory;
    RecordingFeedback feedback;
    // Points at the screen opened last; a second open() in the same test overwrites it.
    VoterListChild *screen = nullptr;
    // Counts requests when they are made, so failed downloads are included.
    int downloads = 0;
};

} // namespace

TEST_F(VoterListChildScreen, ShowsTheLoadingViewThenTheCentresVoters)
{
    // The serials arrive as 1, 10, 2, which is also their order as text. The expected 1, 2, 10
    // therefore holds only if they are sorted as numbers.
    open(json::array({voter(1, "1", "রহিমা খাতুন"), voter(2, "10", "আব্দুল করিম"), voter(3, "2", "ফাতেমা বেগম")}));
    EXPECT_EQ(screen->view(), VoterListChild::View::loading);
    const QStringList before = WidgetEnv::visibleTexts(screen);
    EXPECT_TRUE(before.contains(QStringLiteral("কেন্দ্র: বহেরাতলী সরকারি প্রাথমিক বিদ্যালয়")));
    EXPECT_TRUE(before.contains(QStringLiteral("লোড হচ্ছে, অপেক্ষা করুন..."))); // before the first frame

    // The loading view shows each stage's text as it comes.
    QStringList shown;
    // Connected before settleLoad() so that the first stage is not missed. The centre's title is
    // skipped, and a text is recorded only when it differs from the last one, so repeated progress
    // signals within a stage give one entry.
    QObject::connect(&screen->loader(), &L::changed, screen, [&] {
        if (screen->view() == VoterListChild::View::loading)
            for (const QString &t : WidgetEnv::visibleTexts(screen))
                if (!t.startsWith(VoterListChild::titlePrefix) && (shown.isEmpty() || shown.back() != t))
                    shown << t;
    });
    ASSERT_TRUE(settleLoad());
    EXPECT_EQ(shown, (QStringList{L::checkingText, L::downloadingText, L::decryptingText, L::preparingText,
                                  L::convertingText, L::processingText,
                                  QStringLiteral("ডাটাবেসে সংরক্ষণ করা হচ্ছে 0.00%"),
                                  // while the list reads the rows it has just been given
                                  QStringLiteral("লোড হচ্ছে, অপেক্ষা করুন...")}));

    EXPECT_EQ(screen->view(), VoterListChild::View::list);
    EXPECT_EQ(downloads, 1);
    // Serial order: 1, 2, 10.
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("১. রহিমা খাতুন"), QStringLiteral("২. ফাতেমা বেগম"),
                                   QStringLiteral("১০. আব্দুল করিম")}));
    // The tile shows digits in Bengali: the date sent as 12/03/1985 reads ১২/০৩/১৯৮৫.
    VoterListTile *first = screen->listView()->tiles().first();
    EXPECT_EQ(first->findChild<ElidedLabel *>(QStringLiteral("voterFather"))->text(),
              QStringLiteral("পিতার নাম: আব্দুল করিম"));
    EXPECT_EQ(first->findChild<ElidedLabel *>(QStringLiteral("voterDob"))->text(),
              QStringLiteral("জন্ম তারিখ: ১২/০৩/১৯৮৫"));
}

// The screen tells its loader about the session: the roll is asked for the signed-in user
// while the start-up check found a network, and not asked for at all without one.
// Between the end of a load and the first rows read from the database, the list would
// only say "কোন ডেটা পাওয়া যায়নি": the loading view stays until the rows are in. A centre
// that has none does get that message, once its (empty) rows are read.
TEST_F(VoterListChildScreen, TheLoadingViewStaysUntilTheFirstRowsAreRead)
{
    // Both cases use centre 5013 and the same factory, so the offline one has to come first: after
    // the other, the centre would have stored rows.
    const struct {
        const char *name;
        std::optional<json> reply; // none: offline, nothing stored
        int rows;
    } cases[] = {
        {"offline, nothing stored", std::nullopt, 0},
        {"a downloaded roll", json::array({voter(1, "1", "রহিমা খাতুন"), voter(2, "2", "ফাতেমা বেগম")}), 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open(c.reply);
        // open() has just said there is a network, so this overrides it before settleLoad() starts
        // the load.
        if (!c.reply)
            screen->loader().setOnlineCheck([] { return false; });
        bool emptyListShown = false;
        // Flags the one forbidden state: the list view on screen while the search has no roll yet.
        const auto look = [&] {
            if (screen->view() == VoterListChild::View::list && !screen->search().roll())
                emptyListShown = true;
        };
        // The state is checked at each signal of the loader and the search, because a wrong view
        // lasting only a moment would be gone by the time settleLoad() returns.
        QObject::connect(&screen->loader(), &L::changed, screen, look);
        QObject::connect(&screen->loader(), &L::listReady, screen, look);
        QObject::connect(&screen->search(), &VoterListSearch::changed, screen, look);
        ASSERT_TRUE(settleLoad());
        EXPECT_FALSE(emptyListShown) << "the list was shown before its rows were read";
        EXPECT_EQ(screen->view(), VoterListChild::View::list);
        EXPECT_EQ(rows().size(), c.rows);
        EXPECT_EQ(WidgetEnv::showsEmpty(screen), c.rows == 0);
        // The connected checks refer to this round's local flag, so the screen is popped and
        // events settled before the flag goes out of scope.
        ui.stack()->pop();
        WidgetEnv::settle();
    }
}

TEST_F(VoterListChildScreen, TheRollIsAskedForTheSessionsUserOnlyWhileTheStartUpFoundANetwork)
{
    FakeConnectivity network;
    // open() is not used here, since it would replace the user and network sources that this test
    // is about.
    AppRoot::read<ProviderAuth>().setUserId(2045);
    std::map<bool, std::vector<json>> bodies; // by the network the start-up check found
    for (const bool online : {true, false}) {
        SCOPED_TRACE(online ? "online" : "offline");
        network.setOnline(online);
        // The finding is stored when the check runs, so the network must be set before it and the
        // screen built after it.
        AppRoot::read<ProviderSplash>().checkInternetStatus(nullptr);
        // Separate centres keep the roll stored by the online round out of the offline one.
        const qint64 centre = online ? 5015 : 5014;
        auto *child = new VoterListChild(Center{centre, QStringLiteral("কেন্দ্র")},
                                         factory.openDatabaseForCenter(QString::number(centre)));
        child->loader().setDownloader([&bodies, online](QObject *, QObject *receiver, const json &body,
                                                        ApiDataCallback done, ProgressCallback) {
            bodies[online].push_back(body);
            QTimer::singleShot(0, receiver, [done] { done({json::array({voter(1, "1", "রহিমা খাতুন")}), std::nullopt}); });
        });
        ui.stack()->push(child);
        AfterFrame::flush();
        ASSERT_TRUE(waitUntil([child] { return !child->loader().isRunning(); }));
        ui.stack()->pop();
        WidgetEnv::settle();
    }
    // Exactly one request is expected, compared as parsed JSON so that spacing and key order don't
    // matter.
    EXPECT_EQ(bodies[true], std::vector<json>{json::parse(R"({"userId":2045,"centerId":5015})")});
    EXPECT_TRUE(bodies[false].empty());
}

TEST_F(VoterListChildScreen, FailedFirstLoadShowsTheErrorViewWhoseButtonLoadsAgain)
{
    open(std::nullopt);
    ASSERT_TRUE(settleLoad());
    EXPECT_EQ(screen->view(), VoterListChild::View::error);
    EXPECT_TRUE(WidgetEnv::visibleTexts(screen).contains(LoadFailure::listText));
    // Asserted, not just expected, because the next line indexes the first entry.
    ASSERT_EQ(feedback.snackBars.size(), 1u);
    EXPECT_EQ(feedback.snackBars[0].text,
              QStringLiteral("ভোটার ডেটা লোড করতে ব্যর্থ: Exception: Failed to load data: Exception: API failed with status: 500"));

    auto *retry = screen->findChild<ActionButton *>(QStringLiteral("retryButton"));
    ASSERT_NE(retry, nullptr);
    ASSERT_TRUE(retry->isVisibleTo(screen));
    // The new answer has to be in place before the click, since the click starts the next
    // download.
    setReply(json::array({voter(1, "1", "রহিমা খাতুন")}));
    QTest::mouseClick(retry, Qt::LeftButton, {}, retry->rect().center());
    EXPECT_EQ(screen->view(), VoterListChild::View::loading);
    ASSERT_TRUE(settleLoad());
    EXPECT_EQ(downloads, 2);
    EXPECT_EQ(screen->view(), VoterListChild::View::list);
    EXPECT_EQ(rows(), QStringList{QStringLiteral("১. রহিমা খাতুন")});
}

TEST_F(VoterListChildScreen, RefreshActionFollowsTheHourlyRule)
{
    open(json::array({voter(1, "1", "রহিমা খাতুন"), voter(2, "2", "ফাতেমা বেগম")}));
    ASSERT_TRUE(settleLoad());
    ASSERT_EQ(rows().size(), 2);

    // Loaded at 9:00 and tapped at 9:20, the refresh is refused with 60 - 20 = 40 minutes left.
    // The next step reaches 10:00, exactly one hour, which is already enough.
    Clock::setNow(Clock::now().addSecs(20 * 60));
    tapRefresh();
    EXPECT_FALSE(screen->loader().isRunning());
    ASSERT_EQ(feedback.snackBars.size(), 1u);
    EXPECT_EQ(feedback.snackBars[0].title, QStringLiteral("দুঃখিত"));
    EXPECT_EQ(feedback.snackBars[0].text.toStdString(), "ডেটা রিফ্রেশ করুন অ্যাভেইলেবল হবে পরে 40 মিনিট");

    // An hour on: the refresh replaces the rows and the list stays on screen meanwhile.
    Clock::setNow(Clock::now().addSecs(40 * 60));
    // Voter 1 is left out and voter 9 is new, so the expected rows tell a replaced roll from a
    // merged one.
    setReply(json::array({voter(2, "2", "ফাতেমা বেগম"), voter(9, "3", "নাসরিন আক্তার")}));
    tapRefresh();
    EXPECT_TRUE(screen->loader().isRunning());
    EXPECT_EQ(screen->view(), VoterListChild::View::list);
    ASSERT_TRUE(settleLoad());
    EXPECT_EQ(downloads, 2);
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("২. ফাতেমা বেগম"), QStringLiteral("৩. নাসরিন আক্তার")}));

    // A failed refresh leaves the rows listed.
    Clock::setNow(Clock::now().addSecs(61 * 60));
    setReply(std::nullopt);
    tapRefresh();
    ASSERT_TRUE(settleLoad());
    EXPECT_EQ(downloads, 3);
    EXPECT_EQ(screen->view(), VoterListChild::View::list);
    EXPECT_EQ(rows().size(), 2);
    // One message for the refused tap and one for the failed refresh; the successful refresh added
    // none.
    EXPECT_EQ(feedback.snackBars.size(), 2u);
}

// A worker leaves the list open past the hour. With nobody touching the screen, the same
// bar over the same list turns its refresh active, and a tap downloads the roll from the
// service once; from that download on the hour counts again.
TEST_F(VoterListChildScreen, AListLeftOpenAcrossTheHourOffersItsRefreshAndATapDownloadsOnce)
{
    ManualDelay delay;
    // No downloader is set in this test, so requests reach the test service and are counted there
    // by path.
    env.startService();
    screen = new VoterListChild(Center{5013, QStringLiteral("বহেরাতলী সরকারি প্রাথমিক বিদ্যালয়")},
                                factory.openDatabaseForCenter(QStringLiteral("5013")));
    screen->loader().setOnlineCheck([] { return true; });
    screen->loader().setUserIdSource([] { return json(42); });
    ui.stack()->push(screen);
    ASSERT_TRUE(settleLoad());
    // Hides the fixture's counter of the same name, which stays at 0 here.
    const auto downloads = [this] { return env.service->requestsTo(L::path.toStdString()).size(); };
    ASSERT_EQ(downloads(), 1u);
    ASSERT_EQ(screen->view(), VoterListChild::View::list);
    ASSERT_EQ(rows().size(), 48);

    auto *bar = screen->findChild<AppBar *>(QStringLiteral("appBar"));
    ASSERT_NE(bar, nullptr);
    VoterListView *list = screen->listView();
    // Finds the button anew on each call, so only the bar has to stay the same object. The cast
    // gives both returns the same type, which a lambda without a declared return type needs.
    const auto refreshButton = [bar] {
        for (QToolButton *b : bar->iconButtons())
            if (b->objectName() == QStringLiteral("appBarAction_refresh"))
                return b;
        return static_cast<QToolButton *>(nullptr);
    };
    ASSERT_NE(refreshButton(), nullptr);
    EXPECT_EQ(refreshButton()->toolTip(), QStringLiteral("ডেটা রিফ্রেশ করুন: অ্যাভেইলেবল হবে পরে 60 মিনিট"));

    // Two times are moved: the clock that the hourly rule reads, and then the pending delays, by
    // 3,660,000 ms. The clock goes first so that whatever the delay fires already sees 10:01.
    Clock::setNow(Clock::now().addSecs(61 * 60));
    delay.advance(61 * 60 * 1000);
    WidgetEnv::settle();
    EXPECT_EQ(screen->findChild<AppBar *>(QStringLiteral("appBar")), bar) << "the bar was built anew";
    EXPECT_EQ(screen->listView(), list);
    ASSERT_NE(refreshButton(), nullptr);
    EXPECT_EQ(refreshButton()->toolTip(), QStringLiteral("ডেটা রিফ্রেশ করুন"));

    refreshButton()->click();
    EXPECT_TRUE(screen->loader().isRunning());
    EXPECT_EQ(screen->view(), VoterListChild::View::list) << "the list stays on screen meanwhile";
    ASSERT_TRUE(settleLoad());
    EXPECT_EQ(downloads(), 2u) << "one download for the tap";
    EXPECT_TRUE(feedback.snackBars.empty());
    EXPECT_EQ(rows().size(), 48);
    ASSERT_NE(refreshButton(), nullptr);
    EXPECT_EQ(refreshButton()->toolTip(), QStringLiteral("ডেটা রিফ্রেশ করুন: অ্যাভেইলেবল হবে পরে 60 মিনিট"));
}

TEST_F(VoterListChildScreen, SearchesTheLoadedRowsAndTheClearFilterActionListsAllAgain)
{
    json reply = json::array();
    // Odd ids get one name and even ids the other, so a search for either name matches 125 of the
    // 250.
    for (int i = 1; i <= 250; ++i)
        reply.push_back(voter(i, std::to_string(i), i % 2 ? "রহিমা খাতুন" : "ফাতেমা বেগম"));
    open(reply);
    ASSERT_TRUE(settleLoad());
    VoterListSearch &search = screen->search();
    EXPECT_EQ(search.filteredCount(), 250);
    // Only the first page has tiles: 100 of the 250 matching rows.
    EXPECT_EQ(screen->listView()->tiles().size(), 100);

    search.toggleAdvancedSearch();
    search.advancedField(VoterListSearch::nameBn)->setText(QStringLiteral("রহিমা"));
    // The filter is run explicitly after the field is filled in.
    search.filterVotersAdvanced();
    WidgetEnv::settle();
    EXPECT_EQ(search.filteredCount(), 125);

    auto *bar = screen->findChild<AppBar *>(QStringLiteral("appBar"));
    ASSERT_NE(bar, nullptr);
    QToolButton *reset = nullptr;
    for (QToolButton *b : bar->iconButtons())
        if (b->objectName() == QStringLiteral("appBarAction_reset"))
            reset = b;
    ASSERT_NE(reset, nullptr);
    // One click has to undo the whole search: the field is emptied, all 250 rows match again and
    // the list is back on its first page.
    reset->click();
    WidgetEnv::settle();
    EXPECT_TRUE(search.advancedField(VoterListSearch::nameBn)->text().isEmpty());
    EXPECT_EQ(search.filteredCount(), 250);
    EXPECT_EQ(search.currentPage(), 0);
    EXPECT_EQ(rows().first(), QStringLiteral("১. রহিমা খাতুন"));
}
