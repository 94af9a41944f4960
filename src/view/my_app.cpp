/*
 * Wires the application together before anything is on screen. The build method registers the
 * state objects, hands over the functions that make each screen, and returns a window opening on a
 * Splash. The install methods call one another in a chain, start screens, then menu pages, then
 * account screens, so one call to the first sets up all of them. What is handed over are
 * functions, not widgets: a screen is built when its function is called, and each call makes a new
 * one.
 */
#include "view/my_app.h"

#include "constant/main_menu.h"
#include "provider/after_frame.h"
#include "provider/provider_splash.h"
#include "service/alert_message.h"
#include "service/hive_database.h"
#include "service/start_up.h"
#include "view/app_window.h"
#include "view/candidates/all_candidates.h"
#include "view/election/election_service.h"
#include "view/home.h"
#include "provider/provider_overview_map.h"
#include "view/overview_map/overview_map.h"
#include "view/overview_map/union_detail.h"
#include "view/more/enroll_as_contributor.h"
#include "view/more/enroll_as_polling_agent.h"
#include "view/more/cached_data_manager.h"
#include "view/more/more_options.h"
#include "view/more/voter_data_status.h"
#include "view/more/my_profile.h"
#include "view/more/pin_field.h"
#include "provider/provider_more_option.h"
#include "view/onboarding/splash.h"
#include "view/result/election_result.h"
#include "view/onboarding/update_page.h"
#include "view/sign_in.h"
#include "view/voter_list/voter_list_parent.h"
#include "widget/share_dialog.h"
#include "widget/theme_app_bar.h"

std::unique_ptr<AppWindow> MyApp::build()
{
    StartUp::registerProviders();
    installStartScreens();
    // The desktop has no system share sheet: files to share go through our dialog.
    static DesktopShareSheet shareSheet;
    // The sheet is static because Share is given its address, which must stay valid after build
    // returns.
    Share::setSheet(&shareSheet);
    // The order matters: the Splash constructor already reads ProviderSplash from AppRoot, so the
    // state objects must be registered by now.
    auto *splash = new Splash;
    auto window = std::make_unique<AppWindow>(splash);
    // A damaged box was moved aside at start-up: say so once, on the first screen.
    if (HiveDatabase::takeSetAsideNotice())
        AfterFrame::post([splash] { SnackBarMessage::error(splash, StartUp::boxSetAsideText, true); }, splash);
    return window;
}

void MyApp::installStartScreens()
{
    // The splash is in this table as well as in build, because start-up can be run again from a
    // new one.
    ProviderSplash::setScreens({
        .home = [] { return static_cast<QObject *>(new Home); },
        .signIn = [] { return static_cast<QObject *>(new SignIn); },
        .updatePage = [] { return static_cast<QObject *>(new UpdatePage); },
        .splash = [] { return static_cast<QObject *>(new Splash); },
    });
    installMenuPages();
}

void MyApp::installMenuPages()
{
    // One line per entry: each screen replaces its stand-in here.
    MainMenu::setPages({
        .electionResult = [] { return static_cast<QObject *>(new ElectionResult); },
        .overviewMap = [] { return static_cast<QObject *>(new OverviewMap); },
        .voterListParent = [] { return static_cast<QObject *>(new VoterListParent); },
        .electionService = [] { return static_cast<QObject *>(new ElectionService); },
        .allCandidates = [] { return static_cast<QObject *>(new AllCandidates); },
    });
    // The node and title are known only when a union is opened, so this factory takes both and
    // passes them to the page's constructor.
    ProviderOverviewMap::setUnionPageFactory([](const MapTreeModel &node, const QString &title) {
        return static_cast<QObject *>(new UnionDetail(node, title));
    });
    AppBar::setMoreOptionsPage([] { return static_cast<QWidget *>(new MoreOptions); });
    installAccountScreens();
}

void MyApp::installAccountScreens()
{
    MoreOptions::setScreens({
        .myProfile = [] { return static_cast<QWidget *>(new MyProfile); },
        .voterDataStatus = [] { return static_cast<QWidget *>(new VoterDataStatus); },
        .cachedDataManager = [] { return static_cast<QWidget *>(new CachedDataManager); },
    });
    // The two forms get the PIN as text when they are made. The field takes its controller over,
    // so code that calls pinField must not delete the controller itself.
    ProviderMoreOption::setScreens({
        .contributorForm = [](const QString &pin) { return static_cast<QObject *>(new EnrollAsContributor(pin)); },
        .agentForm = [](const QString &pin) { return static_cast<QObject *>(new EnrollAsPollingAgent(pin)); },
        .pinField = [](TextController *controller) { return static_cast<QObject *>(makePinField(controller)); },
    });
}
