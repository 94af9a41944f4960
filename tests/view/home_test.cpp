/*
 * Drives the Home shell inside a test window and checks which navigation a width gives, what the
 * menu holds, how back works, what reaches the identity service and how long a page lives. The
 * fixture fills the provider registry, supplies five stub pages told apart by object name, and
 * installs an in-memory identity service whose events the tests read back. A test first calls
 * showHome, which pushes the shell and settles it, then acts on the rail, the bar or the shell. A
 * later resize needs another settle before the layout is read.
 */
#include "view/home.h"

#include "platform/heap_release.h"
#include "platform/identity_service.h"
#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "provider/provider_splash.h"
#include "support/manual_delay.h"
#include "support/test_env.h"
#include "support/widget_env.h"
#include "widget/bottom_nav_bar.h"
#include "widget/sidebar_menu_scaffold.h"

#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

std::function<QObject *()> page(const char *name)
{
    return [name] {
        auto *w = new QWidget;
        w->setObjectName(QLatin1String(name));
        return static_cast<QObject *>(w);
    };
}

class HomeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppRoot::reset();
        AppRoot::registerProvider<ProviderSplash>();
        AppRoot::registerProvider<ProviderAuth>();
        // The stubs stand in menu order. The tests' menu leaves Service out, so its indexes run 0
        // Results, 1 Map, 2 Voters, 3 Candidates.
        MainMenu::setPages({page("Results"), page("Map"), page("Voters"), page("Service"), page("Candidates")});
        auto owned = std::make_unique<MemoryIdentityService>();
        // The raw pointer is taken before ownership moves to IdentityService; tests may use it
        // until TearDown sets the instance to null.
        identity = owned.get();
        identity->initialize(IdentityOptions{QStringLiteral("key"), QStringLiteral("app"), {}, QStringLiteral("project")});
        IdentityService::setInstance(std::move(owned));
    }
    void TearDown() override
    {
        // The window goes first, so the shell and its pages are torn down while the providers and
        // the identity service still exist.
        screens.window.reset();
        WidgetEnv::settle();
        IdentityService::setInstance(nullptr);
        MainMenu::setPages({});
        AppRoot::reset();
    }
    Home *showHome(int width)
    {
        screens.window->resize(width, 700);
        home = new Home;
        screens.stack()->push(home); // above the first screen
        WidgetEnv::settle();
        return home;
    }
    QStringList events() const
    {
        QStringList out;
        for (const auto &e : identity->events)
            out.append(e.name);
        return out;
    }

    TestEnv env;
    WidgetEnv screens{QSize(800, 700)};
    MemoryIdentityService *identity = nullptr;
    Home *home = nullptr;
};

TEST_F(HomeTest, RailFromFiveHundredFortyBottomBarBelow)
{
    showHome(540);
    EXPECT_TRUE(home->scaffold()->rail()->isVisible());
    EXPECT_FALSE(home->bottomBar()->isShown());
    EXPECT_FALSE(home->bottomBar()->isVisible());

    screens.window->resize(539, 700);
    WidgetEnv::settle();
    EXPECT_FALSE(home->scaffold()->rail()->isVisible());
    EXPECT_TRUE(home->bottomBar()->isShown());
    EXPECT_TRUE(home->bottomBar()->isVisible());
    // The page takes the body's width and ends where the bar begins, so nothing hides under it.
    EXPECT_EQ(home->page()->width(), home->width());
    // QRect::bottom() is the last row inside the rectangle: a page 600 high from row 0 ends at
    // 599, and the bar has to start at 600.
    EXPECT_EQ(home->bottomBar()->geometry().top(), home->page()->geometry().bottom() + 1);
}

TEST_F(HomeTest, AVisitorWithAllFlagsGetsFourEntriesStartingWithResults)
{
    showHome(900);
    ASSERT_EQ(home->menu().size(), 4u);
    EXPECT_EQ(home->currentIndex(), 0);
    EXPECT_EQ(home->page()->objectName(), QStringLiteral("Results"));
    EXPECT_EQ(home->scaffold()->rail()->destinations().size(), 4u);
    EXPECT_EQ(home->bottomBar()->tabCount(), 4);
}

TEST_F(HomeTest, BackSelectsTheFirstEntryThenClosesTheShell)
{
    showHome(900);
    home->onPageChange(2);
    EXPECT_EQ(home->page()->objectName(), QStringLiteral("Voters"));
    // False means the request was used up by moving from entry 2 to entry 0. From entry 0 the same
    // call returns true and the shell leaves the stack.
    EXPECT_FALSE(home->handleBackRequest());
    EXPECT_EQ(home->currentIndex(), 0);
    EXPECT_EQ(home->page()->objectName(), QStringLiteral("Results"));
    EXPECT_EQ(screens.stack()->top(), home);
    EXPECT_TRUE(identity->events.empty()) << "the back request records nothing";

    // The back key does the same as the handler.
    home->onPageChange(1);
    // sendEvent delivers at once and leaves ownership with the caller, so a local event will do
    // and the index can be read straight after.
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Back, Qt::NoModifier);
    QCoreApplication::sendEvent(home, &back);
    EXPECT_EQ(home->currentIndex(), 0);

    EXPECT_TRUE(home->handleBackRequest());
    WidgetEnv::settle();
    EXPECT_EQ(screens.stack()->top(), screens.first);
}

TEST_F(HomeTest, RailChoicesAreRecordedBottomBarChoicesAreNot)
{
    showHome(900);
    home->scaffold()->rail()->select(3);
    EXPECT_EQ(home->currentIndex(), 3);
    EXPECT_EQ(home->page()->objectName(), QStringLiteral("Candidates"));
    EXPECT_EQ(events(), QStringList{QStringLiteral("সব_প্রার্থী")});

    // A click on a destination goes the same way.
    QTest::mouseClick(home->scaffold()->rail()->destinations()[2], Qt::LeftButton);
    EXPECT_EQ(home->currentIndex(), 2);
    EXPECT_EQ(events(), (QStringList{QStringLiteral("সব_প্রার্থী"), QStringLiteral("ভোটার")}));

    screens.window->resize(480, 700);
    WidgetEnv::settle();
    BottomNavBar *bar = home->bottomBar();
    // 480 is below the limit of 540, so the bar is in use. The click goes to the bar itself, at
    // the centre of its second tab's rectangle.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
    EXPECT_EQ(home->currentIndex(), 1);
    EXPECT_EQ(home->page()->objectName(), QStringLiteral("Map"));
    EXPECT_EQ(events().size(), 2) << "the bottom bar records nothing";
}

TEST_F(HomeTest, ARebuildKeepsTheShownPageAnotherEntryMakesANewOne)
{
    ManualDelay delay;
    HeapTrimmer trimmer(HeapRelease::settle, [] {});
    HeapRelease::setTrimmer(&trimmer);
    showHome(900);
    // A QPointer turns null when its widget is destroyed. The name could not tell the old page
    // from its successor, as both are called Results.
    QPointer<QWidget> first = home->page();
    AppRoot::read<ProviderAuth>().notifyListeners();
    EXPECT_EQ(home->page(), first.data());
    EXPECT_FALSE(trimmer.isSettling()) << "a kept page frees nothing";

    home->onPageChange(1);
    EXPECT_TRUE(trimmer.isSettling()) << "a discarded page is left as a closed screen is";
    home->onPageChange(0);
    WidgetEnv::settle();
    EXPECT_TRUE(first.isNull()) << "leaving an entry discards its page";
    EXPECT_EQ(home->page()->objectName(), QStringLiteral("Results"));
    // The trimmer is a local, so it has to be unhooked before it goes out of scope. The checks
    // above are EXPECTs, which let a failing test still get here.
    HeapRelease::setTrimmer(nullptr);
}

} // namespace
