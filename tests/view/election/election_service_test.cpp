// The election-service screen and its three tabs against the local service.
#include "../../api/api_test_support.h"
#include "election_sample.h"
#include "platform/url_launcher.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "provider/provider_election.h"
#include "provider/provider_splash.h"
#include "service/load_failure.h"
#include "service/ui/contact_card.h"
#include "service/tab_controller.h"
#include "support/animation_clock.h"
#include "support/manual_delay.h"
#include "support/wait.h"
#include "support/widget_env.h"
#include "view/election/contributors.h"
#include "view/election/election_service.h"
#include "view/election/election_tab.h"
#include "view/election/emergency_contacts.h"
#include "view/election/polling_agents.h"
#include "widget/action_button.h"
#include "widget/contributor_list_tile.h"
#include "widget/emergency_contact_list_tile.h"
#include "widget/hyperlink.h"
#include "widget/material.h"
#include "widget/modal_bottom_sheet.h"
#include "widget/polling_agent_list_tile.h"
#include "widget/section_title.h"
#include "widget/selectable_chip.h"
#include "widget/theme_app_bar.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using nlohmann::json;

namespace {

// The token SetUp stores for the tests. The first test expects it back from the service as "Bearer
// " plus this text, and tests that need another role or a refusal store a different token before
// they open the screen or refresh.
const QString kToken = QStringLiteral("vlm-agent-5d93a7c2e8");

// The seat is looked up in the sample data by role, and the expected paths, user names and mobile
// numbers are built from it, so a change of seat there needs no edit here.
int agentSeat()
{
    return election_sample::userSeat("agent");
}
int contributorSeat()
{
    return election_sample::userSeat("contributor");
}

// Fixture that puts the whole screen on a widget stack with real providers and the local service.
// A test usually calls open(), waits until the current page's state has stopped loading, settles
// the widgets, and then reads the page, the requests the service recorded and the messages caught
// by feedback. The token and seat in force when a tab loads decide its request, so a test that
// changes them does so beforehand.
class ElectionServiceScreen : public ApiTest
{
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        service();
        LocalSave::set(QStringLiteral("accessToken"), kToken);
        // Registration starts from an empty root, and the providers must be registered before the
        // reads below can fetch ProviderAuth and set its seat and role.
        AppRoot::reset();
        AppRoot::registerProvider<ProviderSplash>();
        AppRoot::registerProvider<ProviderAuth>();
        AppRoot::registerProvider<ProviderElection>();
        AppRoot::read<ProviderAuth>().setConstituencyId(agentSeat());
        AppRoot::read<ProviderAuth>().setRole({QStringLiteral("ROLE_AGENT")});
        env = std::make_unique<WidgetEnv>(QSize(1280, 800));
        Feedback::setPresenter(&feedback);
    }
    void TearDown() override
    {
        // The widgets go first, and the settle lets pending work finish while the providers are
        // still registered; resetting AppRoot earlier could leave widgets that still reach for a
        // provider.
        env.reset();
        WidgetEnv::settle();
        AppRoot::reset();
        ApiTest::TearDown();
    }

    // Routes a new screen from the environment's first page and runs the clock far enough for the
    // opening tab to start its load. It doesn't wait for the answer, so callers that need rows
    // must wait on isLoading() themselves.
    ElectionService *open()
    {
        auto *screen = new ElectionService;
        route(env->first, screen);
        clock.settle(400);
        return screen;
    }
    // Yields null when the current page is of another type, so it doubles as the check of which
    // tab is open. The pointer is good until the next change of tab, which deletes the page.
    template <class Page>
    static Page *page(ElectionService *screen)
    {
        return qobject_cast<Page *>(screen->currentPage());
    }
    static bool shows(QWidget *root, const QString &text) { return WidgetEnv::seenTexts(root).contains(text); }
    static void tap(InkOverlay *overlay) { QTest::mouseClick(overlay, Qt::LeftButton, {}, overlay->rect().center()); }
    // Clicks the link's ink overlay when it has one and the link itself otherwise. The ASSERT
    // returns from this helper alone, so after a failed tap the calling test still runs on.
    static void tapLink(SectionTitle *title)
    {
        QWidget *link = title->refreshLink();
        ASSERT_NE(link, nullptr);
        InkOverlay *overlay = Hyperlink::overlayOf(link);
        if (overlay)
            tap(overlay);
        else
            QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    }
    // Counts the agent requests for the agent's seat since the service's list was last cleared, so
    // a second load raises it from 1 to 2.
    size_t agentRequests() { return service().requestsTo("/api/agent/constituency/" + std::to_string(agentSeat())).size(); }

    // Declared before env and therefore destroyed after it, so the clock outlives any widgets env
    // still holds.
    AnimationClock clock;
    std::unique_ptr<WidgetEnv> env;
};

} // namespace

TEST_F(ElectionServiceScreen, OpensOnThePollingAgentsAndAsksOnlyForThemAfterTheFirstFrame)
{
    // Built without open(), because the checks that follow need the screen before the clock has
    // moved: the page already says "loading" while no request has gone out.
    auto *screen = new ElectionService;
    route(env->first, screen);
    EXPECT_EQ(screen->appBar()->title(), QStringLiteral("নির্বাচন ড্যাশবোর্ড"));
    auto *agents = page<PollingAgents>(screen);
    ASSERT_NE(agents, nullptr);
    EXPECT_EQ(agents->bodyState(), QStringLiteral("loading"));
    EXPECT_TRUE(service().requests().empty());
    clock.settle(400);
    ASSERT_TRUE(waitUntil([agents] { return !agents->state().isLoading(); }, 10000));
    WidgetEnv::settle();
    std::vector<std::string> paths;
    for (const auto &r : service().requests())
        paths.push_back(r.method + " " + r.path);
    // Comparing the complete list, not just looking for one path, is what proves that the two
    // other tabs asked for nothing.
    EXPECT_EQ(paths, (std::vector<std::string>{"GET /api/agent/constituency/" + std::to_string(agentSeat())}));
    EXPECT_EQ(service().requests()[0].header("Authorization"), "Bearer " + kToken.toStdString());
    EXPECT_EQ(agents->bodyState(), QStringLiteral("list"));
    EXPECT_TRUE(shows(agents, QStringLiteral("পোলিং এজেন্ট (৬)")));

    const QList<PollingAgentListTile *> rows = agents->findChildren<PollingAgentListTile *>();
    // An ASSERT, since the lines below index into the list and would read past its end if rows
    // were missing.
    ASSERT_EQ(rows.size(), 6);
    // The second sample agent has no full name, the third a null father's name, the fourth a numeric mobile.
    EXPECT_EQ(rows[1]->nameText(), QStringLiteral("agent%1_2").arg(agentSeat()));
    EXPECT_TRUE(shows(rows[2], QStringLiteral("পিতার নাম: N/A")));
    // The expected number is worked out from the seat and the row index 3: a seat of 7 would give
    // 1712000000 + 70 + 3 = 1712000073. A number in the JSON must come out as plain digits.
    EXPECT_EQ(rows[3]->phoneText(), QString::number(1712000000LL + agentSeat() * 10 + 3));
}

TEST_F(ElectionServiceScreen, ATapOnAnAgentOpensTheContactSheetAndItsFailuresShowOnTheScreen)
{
    // Holds back the pause that follows the choice of an option until advance() below, so the test
    // needn't wait in real time.
    ManualDelay pauses;
    RecordingUrlLauncher launcher;
    // Makes the launcher answer that it can't open the address, which sends the tap on SMS down
    // the failure path.
    launcher.canLaunchAnswer = false;
    ElectionService *screen = open();
    auto *agents = page<PollingAgents>(screen);
    ASSERT_TRUE(waitUntil([agents] { return !agents->state().isLoading(); }, 10000));
    WidgetEnv::settle();
    PollingAgentListTile *row = agents->findChildren<PollingAgentListTile *>().front();
    tap(row->overlay());
    clock.settle(500);
    auto *sheet = qobject_cast<SheetFrame *>(env->stack()->top());
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(shows(sheet, QStringLiteral("Contact ") + row->nameText()));
    QStringList titles;
    for (QLabel *l : sheet->findChildren<QLabel *>(QStringLiteral("optionTitle")))
        titles << l->text();
    EXPECT_EQ(titles, (QStringList{"Phone Call", "SMS Message", "WhatsApp"}));

    // Each option is found by an object name equal to its title, so renaming the option breaks
    // this lookup as well as the title check above.
    QWidget *sms = sheet->findChild<QWidget *>(QStringLiteral("SMS Message"));
    ASSERT_NE(sms, nullptr);
    tap(Hyperlink::overlayOf(sms));
    // Two steps in this order: the clock lets the sheet close, then the held pause of 300 runs out
    // and the launch is tried. The screen must be back on top by then.
    clock.settle(500);
    pauses.advance(300);
    EXPECT_EQ(env->stack()->top(), screen);
    QStringList snacks;
    for (const auto &s : feedback.snackBars)
        snacks << s.text;
    // Two messages are expected, and the second is the failure. It must carry the phone number, so
    // the user still has it when nothing could be launched.
    ASSERT_EQ(snacks.size(), 2);
    EXPECT_TRUE(snacks[1].contains(QStringLiteral("চালানো যায়নি"))) << snacks[1].toStdString();
    EXPECT_TRUE(snacks[1].contains(row->phoneText()));
}

TEST_F(ElectionServiceScreen, LeavingATabDropsItsPageAndComingBackLoadsAgain)
{
    ElectionService *screen = open();
    ASSERT_TRUE(waitUntil([screen] { return !page<PollingAgents>(screen)->state().isLoading(); }, 10000));
    EXPECT_EQ(agentRequests(), 1u);
    EXPECT_EQ(screen->rebuildCount(), 0);

    // A QPointer turns null when its object is destroyed. With no event pass between setIndex and
    // the check, the old page has to be deleted during the change of tab itself, not later.
    QPointer<QWidget> first = screen->currentPage();
    screen->tabController()->setIndex(1);
    EXPECT_TRUE(first.isNull());
    EXPECT_NE(page<Contributors>(screen), nullptr);
    // Counts changes of tab: opening leaves it at 0, each real change adds one, and choosing the
    // current index adds nothing.
    EXPECT_EQ(screen->rebuildCount(), 1);
    screen->tabController()->setIndex(1); // the tab already selected: nothing
    EXPECT_EQ(screen->rebuildCount(), 1);
    screen->tabController()->setIndex(0);
    EXPECT_EQ(screen->rebuildCount(), 2);
    auto *agents = page<PollingAgents>(screen);
    ASSERT_NE(agents, nullptr);
    // The new page starts at "loading" even though this tab's agents were fetched a moment ago;
    // the second request below confirms the fresh load.
    EXPECT_EQ(agents->bodyState(), QStringLiteral("loading"));
    ASSERT_TRUE(waitUntil([agents] { return !agents->state().isLoading(); }, 10000));
    EXPECT_EQ(agentRequests(), 2u);
    // Straight to the third tab: no contributor request.
    service().clearRequests();
    screen->tabController()->setIndex(2);
    auto *contacts = page<EmergencyContacts>(screen);
    ASSERT_TRUE(waitUntil([contacts] { return !contacts->state().isLoading(); }, 10000));
    // These two paths are the ones the contributor tab asks for, so both staying empty shows that
    // passing from index 0 to 2 doesn't build the tab between them.
    EXPECT_TRUE(service().requestsTo("/api/contributor/list/" + std::to_string(agentSeat())).empty());
    EXPECT_TRUE(service().requestsTo("/api/area/list/constituency/" + std::to_string(agentSeat())).empty());
    EXPECT_EQ(service().requestsTo("/api/emergency/list").size(), 1u);
}

TEST_F(ElectionServiceScreen, AFailedRefreshShowsTheAlertAndKeepsTheAgents)
{
    ElectionService *screen = open();
    auto *agents = page<PollingAgents>(screen);
    ASSERT_TRUE(waitUntil([agents] { return !agents->state().isLoading(); }, 10000));
    WidgetEnv::settle();
    // A copy by value, so the comparison after the failed refresh is against the old data and not
    // against the state with itself.
    const json before = agents->state().agents();
    // A refusal after a pause, so that the loading view can be seen first.
    LocalSave::set(QStringLiteral("accessToken"), QStringLiteral("not-a-sample-token"));
    service().setFailure("/api/agent/", TestService::Failure::SlowHeaders, 500);
    auto *heading = agents->findChild<SectionTitle *>(QStringLiteral("agentsHeading"));
    ASSERT_NE(heading, nullptr);
    tapLink(heading);
    WidgetEnv::settle();
    EXPECT_EQ(agents->bodyState(), QStringLiteral("loading"));
    ASSERT_TRUE(waitUntil([agents] { return !agents->state().isLoading(); }, 10000));
    WidgetEnv::settle();
    // The refusal is reported once, as an alert, and not also as a snack bar; the page then goes
    // from "loading" back to "list" with its earlier agents.
    EXPECT_EQ(feedback.alerts.size(), 1u);
    EXPECT_TRUE(feedback.snackBars.empty());
    EXPECT_EQ(agents->bodyState(), QStringLiteral("list"));
    EXPECT_EQ(agents->state().agents(), before);
    EXPECT_EQ(agents->findChildren<PollingAgentListTile *>().size(), 6);
}

TEST_F(ElectionServiceScreen, AFailedFirstLoadShowsTheFailureAndItsButtonLoadsAgain)
{
    LocalSave::set(QStringLiteral("accessToken"), QStringLiteral("vlm-contributor-8b24f06e15"));
    AppRoot::read<ProviderAuth>().setConstituencyId(contributorSeat());
    // Each tab gets its own kind of failure, so three ways for a load to go wrong must all end in
    // the same failure view. The path is a prefix that matches that tab's requests.
    const struct {
        int tab;
        const char *failingPath;
        TestService::Failure failure;
    } cases[] = {
        {0, "/api/agent/", TestService::Failure::Unavailable},
        {1, "/api/contributor/", TestService::Failure::HtmlPage},
        {2, "/api/emergency/", TestService::Failure::NotFound},
    };
    // Before anything has loaded: no rows of an earlier visit stand in for the failed ones.
    for (const auto &c : cases)
        service().setFailure(c.failingPath, c.failure);
    ElectionService *screen = open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tab);
        // Tab 0 is already open with its own message recorded. For the later tabs the record is
        // emptied before the switch, so the count below covers just the tab under test.
        if (c.tab > 0) {
            feedback.alerts.clear();
            feedback.snackBars.clear();
            screen->tabController()->setIndex(c.tab);
        }
        // The cast goes to the base type the three pages share, which lets one loop body read the
        // state and press the button of each.
        auto *tab = qobject_cast<ElectionTab *>(screen->currentPage());
        ASSERT_NE(tab, nullptr);
        clock.settle(400);
        ASSERT_TRUE(waitUntil([tab] { return tab->bodyState() == QStringLiteral("failed"); }, 10000));
        WidgetEnv::settle();
        // The sum accepts an alert or a snack bar, as the kind depends on the failure, but insists
        // on exactly one message per failed load.
        EXPECT_EQ(feedback.alerts.size() + feedback.snackBars.size(), 1u);
        EXPECT_TRUE(shows(tab, LoadFailure::listText));
        auto *retry = tab->findChild<ActionButton *>(QStringLiteral("retryButton"));
        ASSERT_NE(retry, nullptr);

        // The failure must be lifted before the click, or the retry would fail again and the wait
        // for "list" would time out.
        service().setFailure(c.failingPath, TestService::Failure::None);
        QTest::mouseClick(retry, Qt::LeftButton, {}, retry->rect().center());
        ASSERT_TRUE(waitUntil([tab] { return tab->bodyState() == QStringLiteral("list"); }, 10000));
        // Still one: the successful retry adds no message of its own.
        EXPECT_EQ(feedback.alerts.size() + feedback.snackBars.size(), 1u);
    }
}

TEST_F(ElectionServiceScreen, ATabVisitedAgainAfterTheServiceDroppedShowsItsRows)
{
    ElectionService *screen = open();
    ASSERT_TRUE(waitUntil([screen] { return !page<PollingAgents>(screen)->state().isLoading(); }, 10000));
    // Visiting tabs 0 and 2 while the service runs gives both a good load to fall back on. Tab 1
    // is never loaded, so the loop below uses it as a stopover and doesn't check its content.
    screen->tabController()->setIndex(2);
    auto *contacts = page<EmergencyContacts>(screen);
    ASSERT_TRUE(waitUntil([contacts] { return !contacts->state().isLoading(); }, 10000));

    // The service goes away; every return to a tab loads again and fails.
    service().stop();
    for (int tab : {0, 2}) {
        SCOPED_TRACE(tab);
        feedback.alerts.clear();
        feedback.snackBars.clear();
        // The detour through tab 1 destroys the page, so each pass is a true return with a new
        // load. Messages were cleared before it, so anything tab 1 reported would also count
        // towards the single one expected below.
        screen->tabController()->setIndex(1);
        WidgetEnv::settle();
        screen->tabController()->setIndex(tab);
        // Inside the loop this variable hides the fixture's page() template; the check after the
        // loop uses the template again.
        auto *page = qobject_cast<ElectionTab *>(screen->currentPage());
        clock.settle(400);
        // Expects "list" where a tab that had never loaded would show "failed": rows of the
        // earlier visit stand in, while the failed load is still reported once.
        ASSERT_TRUE(waitUntil([page] { return page->bodyState() == QStringLiteral("list"); }, 10000));
        WidgetEnv::settle();
        EXPECT_EQ(feedback.alerts.size() + feedback.snackBars.size(), 1u);
    }
    EXPECT_EQ(page<EmergencyContacts>(screen)->findChildren<EmergencyContactListTile *>().size(), 12);
}

TEST_F(ElectionServiceScreen, LeavingDuringADownloadChangesNothingAndShowsNothing)
{
    // A refused download, held by the service until the screen has gone: it would raise an
    // alert if anything still listened.
    LocalSave::set(QStringLiteral("accessToken"), QStringLiteral("not-a-sample-token"));
    // The service takes the request but holds its answer until passGate(), so the screen is
    // certain to be gone before the reply comes.
    service().setFailure("/api/agent/constituency/", TestService::Failure::HeldHeaders);
    ElectionService *screen = open();
    QPointer<QWidget> tab = screen->currentPage();
    // Leaving before the request has reached the service would test nothing, as there would be no
    // download to abandon.
    ASSERT_TRUE(waitUntil([this] { return agentRequests() == 1; }));
    routeBack(screen);
    clock.settle(400);
    WidgetEnv::settle();
    EXPECT_TRUE(tab.isNull());
    // Created before the gate opens so that the reply can't slip past it. Waiting for that reply
    // is what gives the absence of alerts its meaning; without it the check could simply run too
    // early.
    ReplyCounter replies;
    service().passGate();
    ASSERT_TRUE(replies.waitForReplies(1));
    WidgetEnv::settle();
    for (const auto &a : feedback.alerts)
        ADD_FAILURE() << a.title.toStdString() << ": " << a.text.toStdString();
}

TEST_F(ElectionServiceScreen, AgentColumnsFollowTheTabWidth)
{
    ElectionService *screen = open();
    auto *agents = page<PollingAgents>(screen);
    ASSERT_TRUE(waitUntil([agents] { return !agents->state().isLoading(); }, 10000));
    WidgetEnv::settle();
    // The widths come in pairs on either side of a step: 571 still gives one column and 572 gives
    // two, with the next steps at 1652 and 2192.
    const struct {
        int width;
        int columns;
    } cases[] = {{571, 1}, {572, 2}, {1651, 2}, {1652, 3}, {2191, 3}, {2192, 4}};
    for (const auto &c : cases) {
        // The grid is resized directly, whatever the window's size, and columns() is read at once,
        // so the count must follow the resize without an event pass.
        agents->grid()->resize(c.width, agents->grid()->height());
        EXPECT_EQ(agents->columns(), c.columns) << c.width;
    }
}

TEST_F(ElectionServiceScreen, ContributorTabListsTheRoleHoldersWithTheirAreaAndSeat)
{
    LocalSave::set(QStringLiteral("accessToken"), QStringLiteral("vlm-contributor-8b24f06e15"));
    AppRoot::read<ProviderAuth>().setConstituencyId(contributorSeat());
    ElectionService *screen = open();
    ASSERT_TRUE(waitUntil([screen] { return !page<PollingAgents>(screen)->state().isLoading(); }, 10000));
    // Drops the agent request of the opening tab, which would otherwise head the list of paths
    // compared below.
    service().clearRequests();
    screen->tabController()->setIndex(1);
    auto *tab = page<Contributors>(screen);
    EXPECT_EQ(tab->bodyState(), QStringLiteral("loading"));
    ASSERT_TRUE(waitUntil([tab] { return !tab->state().isLoading(); }, 10000));
    WidgetEnv::settle();
    std::vector<std::string> paths;
    for (const auto &r : service().requests())
        paths.push_back(r.method + " " + r.path);
    const std::string seat = std::to_string(contributorSeat());
    // The order is part of the check: the areas are asked for first, then the contributors. The
    // next line relies on it, taking index 1 as the POST, whose body carries the token.
    EXPECT_EQ(paths, (std::vector<std::string>{"GET /api/area/list/constituency/" + seat, "POST /api/contributor/list/" + seat}));
    EXPECT_EQ(json::parse(service().requests()[1].body), (json{{"token", "vlm-contributor-8b24f06e15"}}));
    EXPECT_TRUE(shows(tab, QStringLiteral("কন্ট্রিবিউটর (১২)")));
    const QList<ContributorListTile *> rows = tab->findChildren<ContributorListTile *>();
    ASSERT_EQ(rows.size(), 12);
    // The first sample record's area code is A<seat>-1: "চরপাড়া ইউনিয়ন"; the fourth's, A<seat>-4, repeats
    // an earlier name and has no area.
    EXPECT_TRUE(shows(rows[0], QStringLiteral("এলাকা: চরপাড়া ইউনিয়ন")));
    // A contributor without an area has no area chip at all, rather than an empty one.
    EXPECT_EQ(rows[3]->findChild<QLabel *>(QStringLiteral("areaChip")), nullptr);
    EXPECT_NE(rows[0]->findChild<QLabel *>(QStringLiteral("seatChip")), nullptr);
    // Sample record 5 has an empty number: no call icon.
    EXPECT_EQ(rows[5]->findChild<QWidget *>(QStringLiteral("callIcon")), nullptr);
    EXPECT_NE(rows[0]->findChild<QWidget *>(QStringLiteral("callIcon")), nullptr);
}

TEST_F(ElectionServiceScreen, ContributorRowOfAnEmptyRecord)
{
    // An empty object and no value for the two optional arguments: the tile must build from
    // nothing but defaults.
    ContributorListTile tile(json::object(), std::nullopt, std::nullopt);
    tile.resize(400, 200);
    tile.show();
    WidgetEnv::settle();
    // A missing name appears as the text "null", and the badge takes its letter from that, hence
    // "N". A missing phone number gives an empty string instead.
    EXPECT_EQ(tile.nameText(), QStringLiteral("null"));
    EXPECT_EQ(tile.phoneText(), QString());
    EXPECT_EQ(tile.findChild<QWidget *>(QStringLiteral("badge"))->accessibleName(), QStringLiteral("N"));
    EXPECT_EQ(tile.findChild<QWidget *>(QStringLiteral("callIcon")), nullptr);
    // Parts without data are not created, so the lookup finds nothing; a hidden box would fail
    // this check.
    EXPECT_EQ(tile.findChild<QWidget *>(QStringLiteral("addressBox")), nullptr);
    EXPECT_TRUE(tile.findChildren<QWidget *>(QStringLiteral("infoRow")).isEmpty());
}

TEST_F(ElectionServiceScreen, EmergencyTabNarrowsByDivisionDistrictAndForce)
{
    ElectionService *screen = open();
    screen->tabController()->setIndex(2);
    auto *tab = page<EmergencyContacts>(screen);
    EXPECT_EQ(tab->bodyState(), QStringLiteral("loading"));
    ASSERT_TRUE(waitUntil([tab] { return !tab->state().isLoading(); }, 10000));
    WidgetEnv::settle();
    EXPECT_TRUE(shows(tab, QStringLiteral("সকল জরুরি যোগাযোগ (১২)")));
    // The chip groups open one after another: districts appear once a division is chosen, and
    // force types once a district is. isVisibleTo(tab) asks about visibility within the tab,
    // whether or not the tab itself is on show.
    EXPECT_TRUE(tab->divisionChips()->isVisibleTo(tab));
    EXPECT_FALSE(tab->districtChips()->isVisibleTo(tab));
    EXPECT_FALSE(tab->typeChips()->isVisibleTo(tab));

    // Returns straight after the click, since the tap may change the chips being walked through. A
    // label that isn't there is recorded as a failure, because otherwise the test would carry on
    // as if it had tapped.
    auto tapChip = [&](SelectableChip *group, const QString &label) {
        for (ChoiceChip *chip : group->chips())
            if (chip->label() == label) {
                QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center());
                WidgetEnv::settle();
                return;
            }
        ADD_FAILURE() << "no chip " << label.toStdString();
    };
    tapChip(tab->divisionChips(), QStringLiteral("ঢাকা"));
    EXPECT_TRUE(tab->districtChips()->isVisibleTo(tab));
    EXPECT_FALSE(tab->typeChips()->isVisibleTo(tab));
    tapChip(tab->districtChips(), QStringLiteral("গাজীপুর"));
    EXPECT_TRUE(tab->typeChips()->isVisibleTo(tab));
    tapChip(tab->typeChips(), QStringLiteral("RAB"));
    EXPECT_TRUE(shows(tab, QStringLiteral("RAB (১)")));
    const QList<EmergencyContactListTile *> rab = tab->findChildren<EmergencyContactListTile *>();
    ASSERT_EQ(rab.size(), 1);
    // fromRgba keeps the alpha byte, so 0xFFF57C00 is compared as a fully opaque colour.
    EXPECT_EQ(rab[0]->look().color, QColor::fromRgba(0xFFF57C00u));
    EXPECT_EQ(rab[0]->addressText(), QStringLiteral("ঠিকানা: গাজীপুর")); // no upazila, no comma
    // The same division again: district and type cleared.
    tapChip(tab->divisionChips(), QStringLiteral("ঢাকা"));
    EXPECT_FALSE(tab->typeChips()->isVisibleTo(tab));
    // Tapping the chosen division again doesn't switch it off: the heading is back to the general
    // text, but the count is 5 and not 12, so the division still narrows the list.
    EXPECT_TRUE(shows(tab, QStringLiteral("সকল জরুরি যোগাযোগ (৫)")));
    // The number written in Bangla digits is shown and handed on in ASCII digits.
    bool found = false;
    for (EmergencyContactListTile *row : tab->findChildren<EmergencyContactListTile *>())
        if (row->nameText() == QStringLiteral("মোঃ মনিরুল হক")) {
            found = true;
            EXPECT_EQ(row->numberText(), QStringLiteral("01713-373005"));
            EXPECT_TRUE(shows(row, QStringLiteral("মোবাইল: 01713-373005")));
        }
    // Without this flag the loop would pass silently if the contact were missing from the narrowed
    // list.
    EXPECT_TRUE(found);
}

TEST_F(ElectionServiceScreen, EmergencyRecordsThatCannotBeReadEndOnTheFailureView)
{
    // Set before the tab is opened, so its very first load receives the unreadable records and
    // there are no earlier rows to fall back on.
    election_sample::setSwitch(service(), "emergency", "numericDivision");
    ElectionService *screen = open();
    screen->tabController()->setIndex(2);
    auto *tab = page<EmergencyContacts>(screen);
    ASSERT_TRUE(waitUntil([tab] { return !tab->state().isLoading(); }, 10000));
    WidgetEnv::settle();
    EXPECT_EQ(tab->bodyState(), QStringLiteral("failed"));
    // Unreadable data is reported by a snack bar, unlike the refused refresh above, which raises
    // an alert.
    EXPECT_EQ(feedback.snackBars.size(), 1u);
    EXPECT_TRUE(feedback.alerts.empty());
}

// Needs no screen, service or provider, as forceLook() is static and works from the type's text
// alone.
TEST(EmergencyContactTile, BadgeByForceType)
{
    // The last three entries fall back to the police look: an unknown force, an empty type, and "
    // army", whose leading space is not trimmed away before the comparison.
    const struct {
        const char *type;
        QRgb color;
        const char *icon;
    } cases[] = {
        {"police", 0xFF1976D2, "local_police"}, {"RAB", 0xFFF57C00, "security"}, {"Army", 0xFF388E3C, "military_tech"},
        {" army", 0xFF1976D2, "local_police"},  {"", 0xFF1976D2, "local_police"}, {"ansar", 0xFF1976D2, "local_police"},
    };
    for (const auto &c : cases) {
        const auto look = EmergencyContactListTile::forceLook(QString::fromUtf8(c.type));
        EXPECT_EQ(look.color, QColor::fromRgba(c.color)) << c.type;
        EXPECT_EQ(look.icon, QString::fromLatin1(c.icon)) << c.type;
    }
}
