#include "widget/theme_app_bar.h"

#include "config/settings.h"
#include "platform/clock.h"
#include "platform/connectivity.h"
#include "platform/url_launcher.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "provider/provider_splash.h"
#include "sample_users.h"
#include "service/feedback.h"
#include "service/local_save.h"
#include "service/tab_controller.h"
#include "provider/center_refresh_state.h"
#include "support/manual_delay.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "support/widget_env.h"

#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Holds the environment the bar needs. The members are destroyed in reverse order, so `env`,
// declared first, outlives the window and the recorders.
class AppBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Starts from an empty registry, so no provider state is carried over from an earlier
        // test.
        AppRoot::reset();
        AppRoot::registerProvider<ProviderSplash>();
        AppRoot::registerProvider<ProviderAuth>();
        Settings::setInstance(TestEnv::offlineSettings());
        // The bar asks this factory for the page behind the "more" entry. The object name lets a
        // test recognise the page on the stack.
        AppBar::setMoreOptionsPage([] {
            auto *page = new QWidget;
            page->setObjectName(QStringLiteral("MoreOptions"));
            return page;
        });
    }
    void TearDown() override
    {
        // The window goes first, while the providers and the page factory its widgets may use are
        // still registered. Only then are the globals cleared.
        screens.window.reset();
        WidgetEnv::settle();
        AppBar::setMoreOptionsPage({});
        AppRoot::reset();
    }

    // A bar's arguments for a centre's list whose roll was downloaded at `downloaded`; a
    // refresh let through counts in `refreshed`.
    ThemeAppBarArgs refreshArgs(int &refreshed, int centre, const QDateTime &downloaded)
    {
        ThemeAppBarArgs args;
        // Holds a reference to the caller's counter, which therefore has to outlive the bar and
        // any copy of the arguments.
        args.onRefreshData = [&refreshed] { ++refreshed; };
        args.centerIdToCheckRefresh = centre;
        // The key ends in the centre number, for example centerDataDownloadedDateTime_5012. Tests
        // that change the time later write to this same key.
        LocalSave::set(QStringLiteral("centerDataDownloadedDateTime_%1").arg(centre), LocalSave::dateTimeText(downloaded));
        return args;
    }

    // A screen holding the bar, pushed onto the window's stack (above its first screen
    // when `pushed`, else in its place).
    AppBar *show(int width, ThemeAppBarArgs args, std::optional<QString> title = std::nullopt, bool pushed = false)
    {
        // The window gets its width before the bar is built, so the bar starts out in the form for
        // that width.
        screens.window->resize(width, 700);
        screen = new QWidget;
        screen->setObjectName(QStringLiteral("Screen"));
        auto *column = new QVBoxLayout(screen);
        // `args` was taken by value, so moving it here leaves the caller's copy intact for another
        // show().
        AppBar *bar = ThemeAppBar::transparent(screen, std::move(title), std::move(args));
        column->addWidget(bar);
        column->addStretch(1);
        // Unless `pushed` is set, the earlier screens are removed, and a bar returned by a
        // previous call must not be used any more.
        if (pushed)
            screens.stack()->push(screen);
        else
            screens.stack()->pushAndRemoveAll(screen);
        WidgetEnv::settle();
        return bar;
    }
    // Reduces items to their identifiers, keeping the order, so that a whole list can be compared
    // at once.
    static QStringList values(const std::vector<AppBar::Item> &items)
    {
        QStringList out;
        for (const auto &i : items)
            out.append(i.value);
        return out;
    }
    static QStringList buttonNames(const AppBar *bar)
    {
        QStringList out;
        for (const auto *b : bar->iconButtons())
            out.append(b->objectName());
        return out;
    }
    TestEnv env;
    WidgetEnv screens{QSize(800, 700)};
    RecordingFeedback feedback;
    FakeConnectivity network;
    QWidget *screen = nullptr;
};

// Returns a callback that counts its calls in `n`; it keeps a reference, so `n` must outlive it.
std::function<void()> counter(int &n)
{
    return [&n] { ++n; };
}

TEST_F(AppBarTest, FormsByWidth)
{
    int refreshed = 0;
    ThemeAppBarArgs args;
    args.onRefreshData = counter(refreshed);
    // 539 is the last width of the popup form, and 540 below is the first that shows icons.
    AppBar *narrow = show(539, args);
    EXPECT_TRUE(narrow->isPopupForm());
    EXPECT_TRUE(narrow->iconButtons().empty());
    ASSERT_NE(narrow->menuButton(), nullptr);
    EXPECT_EQ(narrow->menuButton()->toolTip(), QStringLiteral("আরও অপশন"));
    EXPECT_EQ(narrow->leadingKind(), QStringLiteral("logo"));
    // alignment() also carries vertical flags, so only the horizontal one is masked out and
    // compared.
    EXPECT_EQ(narrow->titleLabel()->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);

    AppBar *wide = show(540, args);
    EXPECT_FALSE(wide->isPopupForm());
    EXPECT_EQ(wide->menuButton(), nullptr);
    EXPECT_EQ(buttonNames(wide), (QStringList{QStringLiteral("appBarAction_refresh"), QStringLiteral("appBarAction_more")}));
    EXPECT_TRUE(wide->leadingKind().isEmpty()) << "no logo on a wide window";
    EXPECT_EQ(wide->titleLabel()->alignment() & Qt::AlignLeft, Qt::AlignLeft);
    EXPECT_EQ(wide->titleLabel()->text(), QStringLiteral("Velmora"));

    // The bar follows the window across the breakpoint.
    screens.window->resize(500, 700);
    WidgetEnv::settle();
    EXPECT_TRUE(wide->isPopupForm());
}

TEST_F(AppBarTest, NarrowWithoutMoreRefreshOrClearKeepsIcons)
{
    ThemeAppBarArgs args;
    // With "more" switched off and neither refresh nor clear given, the bar keeps plain icons even
    // at 400 pixels.
    args.showMore = false;
    args.onDownload = [] {};
    args.onShare = [] {};
    AppBar *bar = show(400, args, QStringLiteral("ভোটার স্লিপ"));
    EXPECT_FALSE(bar->isPopupForm());
    EXPECT_EQ(buttonNames(bar), (QStringList{QStringLiteral("appBarAction_download"), QStringLiteral("appBarAction_share")}));
    EXPECT_EQ(bar->title(), QStringLiteral("ভোটার স্লিপ"));
}

TEST_F(AppBarTest, OrderOfIconsAndMenuItems)
{
    ThemeAppBarArgs args;
    // One empty callback goes to seven actions, since an entry appears only when its callback is
    // set. What it does is irrelevant here.
    args.onClearFilter = args.onCreatePhotoCard = args.onDownload = args.onGeneratePdf = args.onRefreshData =
        args.onSaveData = args.onShare = [] {};
    AppBar *bar = show(900, args);
    // The two lists differ in order: the menu moves save, refresh and reset to the front, while
    // "more" closes both. Both can be asked for at any width, whichever form is showing.
    EXPECT_EQ(values(bar->iconItems()), QStringLiteral("photoCard download generatePdf share save refresh reset more")
                                            .split(QLatin1Char(' ')));
    EXPECT_EQ(values(bar->menuItems()), QStringLiteral("save refresh reset photoCard download generatePdf share more")
                                            .split(QLatin1Char(' ')));
}

TEST_F(AppBarTest, TheAdminEntryOnlyForAdministrators)
{
    ThemeAppBarArgs args;
    AppBar *bar = show(900, args);
    EXPECT_FALSE(values(bar->iconItems()).contains(QStringLiteral("admin")));
    EXPECT_FALSE(values(bar->menuItems()).contains(QStringLiteral("admin")));

    // An administrator's session, loaded from the local service.
    HiveDatabase::initialize();
    // The service, the online state and the stored token must be ready before the user is
    // requested below.
    env.startService();
    network.setOnline(true);
    AppRoot::read<ProviderSplash>().checkInternetStatus(nullptr);
    LocalSave::set(QStringLiteral("accessToken"), QString::fromStdString(sample::userByName("admin")->token));
    // Stays empty until the callback answers, which separates "no answer yet" from "failed".
    std::optional<bool> loaded;
    AppRoot::read<ProviderAuth>().getUserInfo(nullptr, [&](bool ok) { loaded = ok; });
    ASSERT_TRUE(waitUntil([&] { return loaded.has_value(); }));
    ASSERT_TRUE(*loaded);

    // Built again after the login, so that the bar is made with the administrator's session in
    // place.
    bar = show(900, args);
    EXPECT_EQ(values(bar->iconItems()), (QStringList{QStringLiteral("admin"), QStringLiteral("more")}));
    EXPECT_EQ(values(bar->menuItems()), (QStringList{QStringLiteral("admin"), QStringLiteral("more")}));
    // Takes the place of the real launcher, so choosing the entry records the address and opens no
    // browser.
    RecordingUrlLauncher launcher;
    bar->choose(QStringLiteral("admin"));
    ASSERT_EQ(launcher.launched.size(), 1u);
    EXPECT_EQ(launcher.launched[0].toString(), Settings::instance().adminSiteUrl);
}

TEST_F(AppBarTest, RefreshButtonFollowsTheHourlyRule)
{
    const QDateTime now(QDate(2026, 1, 20), QTime(9, 0));
    // A fixed time makes the remaining minutes exact: downloaded 20 minutes ago, so 60 - 20 = 40
    // are left.
    Clock::setNow(now);
    int refreshed = 0;
    ThemeAppBarArgs args = refreshArgs(refreshed, 5012, now.addSecs(-20 * 60));
    AppBar *bar = show(900, args);
    // With only refresh and "more" on offer, refresh is the first icon.
    QToolButton *button = bar->iconButtons().front();
    EXPECT_EQ(button->toolTip(), QStringLiteral("ডেটা রিফ্রেশ করুন: অ্যাভেইলেবল হবে পরে 40 মিনিট"));
    // The button accepts the click even when the refresh is refused; it answers with an error
    // message in place of the callback.
    button->click();
    EXPECT_EQ(refreshed, 0);
    ASSERT_EQ(feedback.snackBars.size(), 1u);
    EXPECT_EQ(feedback.snackBars[0].type, AlertType::error);
    EXPECT_EQ(feedback.snackBars[0].title, QStringLiteral("দুঃখিত"));
    EXPECT_EQ(feedback.snackBars[0].text, QStringLiteral("ডেটা রিফ্রেশ করুন অ্যাভেইলেবল হবে পরে 40 মিনিট"));

    // 75 minutes ago is past the hour, so the new bar allows the refresh.
    LocalSave::set(QStringLiteral("centerDataDownloadedDateTime_5012"), LocalSave::dateTimeText(now.addSecs(-75 * 60)));
    bar = show(900, args);
    button = bar->iconButtons().front();
    EXPECT_EQ(button->toolTip(), QStringLiteral("ডেটা রিফ্রেশ করুন"));
    button->click();
    EXPECT_EQ(refreshed, 1);
    // The count is still the one from the refused click: a refresh that goes through raises no
    // message.
    EXPECT_EQ(feedback.snackBars.size(), 1u);

    // Without a centre the refresh always runs.
    args.centerIdToCheckRefresh.reset();
    LocalSave::remove(QStringLiteral("centerDataDownloadedDateTime_5012"));
    bar = show(900, args);
    bar->iconButtons().front()->click();
    EXPECT_EQ(refreshed, 2);
}

TEST_F(AppBarTest, MenuRefreshRunsTheTestAnewAtEveryChoice)
{
    Clock::setNow(QDateTime(QDate(2026, 1, 20), QTime(9, 0)));
    int refreshed = 0;
    // Downloaded at this very moment, so the full 60 minutes remain.
    ThemeAppBarArgs args = refreshArgs(refreshed, 6101, Clock::now());
    AppBar *bar = show(400, args);
    ASSERT_TRUE(bar->isPopupForm());
    const auto items = bar->menuItems();
    ASSERT_EQ(values(items), (QStringList{QStringLiteral("refresh"), QStringLiteral("more")}));
    EXPECT_TRUE(items[0].refused);
    EXPECT_EQ(items[0].subtitle, QStringLiteral("পুনরায় চেষ্টা করুন 60 মিনিট"));
    // Choosing twice must give two messages, which shows that each choice is judged and answered
    // separately.
    for (int i = 0; i < 2; ++i)
        bar->choose(QStringLiteral("refresh"));
    EXPECT_EQ(refreshed, 0);
    ASSERT_EQ(feedback.snackBars.size(), 2u);
    for (const auto &s : feedback.snackBars) {
        EXPECT_EQ(s.title, QStringLiteral("Sorry"));
        EXPECT_EQ(s.text, QStringLiteral("Data can be refreshed after 60 minutes"));
    }
    // The menu opens with its items built at the opening.
    QMenu *menu = bar->openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions().size(), 2);
    menu->close();

    // An hour later the same bar lets it through.
    LocalSave::set(QStringLiteral("centerDataDownloadedDateTime_6101"),
                   LocalSave::dateTimeText(Clock::now().addSecs(-61 * 60)));
    // The clock has not moved; the stored time now lies 61 minutes back. The items fetched earlier
    // still say refused, but the choice reads the stored time again.
    bar->choose(QStringLiteral("refresh"));
    EXPECT_EQ(refreshed, 1);
}

// The bar of a screen left open: its refresh icon turns active by itself when the hour runs
// out, its tooltip tells the minutes of the moment it shows, and a tap asks the rule anew
// (a machine that slept through the hour's end has left the icon grey).
TEST_F(AppBarTest, AnOpenBarFollowsTheClockWithoutBeingBuiltAgain)
{
    // Puts delayed calls under the test's control, so that the hour can pass without real waiting.
    ManualDelay delay;
    const QDateTime now(QDate(2026, 1, 20), QTime(9, 0));
    Clock::setNow(now);
    // Moves the wall clock first and the pending delays second. In the other order, a delay that
    // fires would still read the old time and find the hour unfinished.
    const auto pass = [&](int minutes) {
        Clock::setNow(Clock::now().addSecs(minutes * 60));
        delay.advance(minutes * 60 * 1000);
    };
    int refreshed = 0;
    ThemeAppBarArgs args = refreshArgs(refreshed, 5012, now.addSecs(-20 * 60));
    AppBar *bar = show(900, args);
    // Looks the button up on each use, since the bar may replace its buttons when the rule changes
    // and a kept pointer could dangle.
    const auto refreshButton = [bar] {
        for (QToolButton *b : bar->iconButtons())
            if (b->objectName() == QStringLiteral("appBarAction_refresh"))
                return b;
        // The cast gives both returns the same type, without which the lambda's return type could
        // not be deduced.
        return static_cast<QToolButton *>(nullptr);
    };
    // Sends the event Qt sends when a tooltip is about to show, then reads the text. This is what
    // makes the minutes those of the present moment.
    const auto tooltipNow = [&] {
        QToolButton *b = refreshButton();
        QHelpEvent event(QEvent::ToolTip, QPoint(5, 5), b->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(b, &event);
        return b->toolTip();
    };
    EXPECT_EQ(tooltipNow(), QStringLiteral("ডেটা রিফ্রেশ করুন: অ্যাভেইলেবল হবে পরে 40 মিনিট"));
    pass(15);
    // 20 + 15 = 35 minutes since the download, which leaves 25.
    EXPECT_EQ(tooltipNow(), QStringLiteral("ডেটা রিফ্রেশ করুন: অ্যাভেইলেবল হবে পরে 25 মিনিট"));
    refreshButton()->click();
    EXPECT_EQ(refreshed, 0);
    ASSERT_EQ(feedback.snackBars.size(), 1u);
    EXPECT_EQ(feedback.snackBars[0].text, QStringLiteral("ডেটা রিফ্রেশ করুন অ্যাভেইলেবল হবে পরে 25 মিনিট"));

    // 35 + 25 = 60 minutes: the refresh is allowed from exactly the full hour.
    pass(25);
    WidgetEnv::settle();
    ASSERT_NE(refreshButton(), nullptr);
    EXPECT_EQ(tooltipNow(), QStringLiteral("ডেটা রিফ্রেশ করুন"));
    auto refreshItem = [bar] {
        for (const AppBar::Item &item : bar->iconItems())
            if (item.value == QLatin1String("refresh"))
                return item;
        return AppBar::Item{};
    };
    EXPECT_FALSE(refreshItem().refused);
    refreshButton()->click();
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(feedback.snackBars.size(), 1u);

    // A new download; the wall clock then jumps past the hour without the wait ending.
    LocalSave::set(QStringLiteral("centerDataDownloadedDateTime_5012"), LocalSave::dateTimeText(Clock::now()));
    // The stored time was changed behind the bar's back, so the rule is told to look again;
    // otherwise the icon would stay active.
    bar->refreshRule()->recheck();
    WidgetEnv::settle();
    EXPECT_TRUE(refreshItem().refused);
    // Only the wall clock jumps. The delay is not advanced, so the icon is still refused when the
    // click arrives.
    Clock::setNow(Clock::now().addSecs(90 * 60));
    refreshButton()->click();
    EXPECT_EQ(refreshed, 2) << "the tap asks the clock, not the icon";
    WidgetEnv::settle();
    // The tap has also brought the icon up to date, although the delay did not run out.
    EXPECT_FALSE(refreshItem().refused);
}

TEST_F(AppBarTest, LeadingBackButtonOnAPushedScreenAndMoreOptions)
{
    ThemeAppBarArgs args;
    // Pushed above the window's first screen, the bar offers a way back, and it does so in the
    // wide form as well as the narrow one.
    AppBar *bar = show(900, args, std::nullopt, true);
    EXPECT_EQ(bar->leadingKind(), QStringLiteral("back"));
    bar = show(400, args, std::nullopt, true);
    EXPECT_EQ(bar->leadingKind(), QStringLiteral("back"));
    // The first screen plus the two pushed here.
    EXPECT_EQ(screens.stack()->size(), 3);

    bar->choose(QStringLiteral("more"));
    ASSERT_NE(screens.stack()->top(), nullptr);
    EXPECT_EQ(screens.stack()->top()->objectName(), QStringLiteral("MoreOptions"));
}

TEST_F(AppBarTest, TabsNeedBothTheLabelsAndTheController)
{
    TabController tabs(2);
    ThemeAppBarArgs args;
    args.tabs = QStringList{QStringLiteral("এক"), QStringLiteral("দুই")};
    // Labels alone give no tab row, and neither does a controller alone in the next step.
    EXPECT_EQ(show(900, args)->tabRow(), nullptr);
    args.tabs.reset();
    args.tabController = &tabs;
    EXPECT_EQ(show(900, args)->tabRow(), nullptr);
    args.tabs = QStringList{QStringLiteral("এক"), QStringLiteral("দুই")};
    AppBar *bar = show(900, args);
    ASSERT_NE(bar->tabRow(), nullptr);
    // Tab names count from zero, so tab_1 is the second tab.
    auto *second = bar->tabRow()->findChild<QToolButton *>(QStringLiteral("tab_1"));
    ASSERT_NE(second, nullptr);
    second->click();
    // The click reaches the controller the test passed in, which is where the current index is
    // kept.
    EXPECT_EQ(tabs.index(), 1);
}

} // namespace
