// Renders the account screens offscreen and saves PNG files: the more-options screen
// (wide, narrow, the PIN dialog, the sign-out question), both enrolment forms, the profile
// of a contributor (also started without the service) and of an agent, the offline-data
// manager with centres and empty, and
// the voter-data status list (also opened while the service does not answer). The local service runs in-process. Not part of the
// application.
#include "database/center_database_factory.h"
#include "platform/connectivity.h"
#include "platform/identity_service.h"
#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/cached_data_manager_state.h"
#include "provider/enroll_as_contributor_state.h"
#include "provider/enroll_as_polling_agent_state.h"
#include "provider/provider_auth.h"
#include "provider/provider_more_option.h"
#include "provider/provider_splash.h"
#include "sample_users.h"
#include "sample_voters.h"
#include "screen_kit.h"
#include "service/local_save.h"
#include "service/navigation.h"
#include "service/voter_list_loader.h"
#include "view/app_window.h"
#include "view/more/cached_data_manager.h"
#include "view/more/enroll_as_contributor.h"
#include "view/more/enroll_as_polling_agent.h"
#include "view/more/more_options.h"
#include "view/more/my_profile.h"
#include "view/more/voter_data_status.h"
#include "view/my_app.h"
#include "widget/hyperlink.h"
#include "widget/list_tiles.h"
#include "widget/theme_text_field.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <functional>

namespace {

using screen_kit::pump;
using screen_kit::save;

const QSize wide(1366, 768);
const QSize narrow(420, 860);

// Polls the condition while keeping the event loop turning, since the replies being waited for
// arrive as events. After the time limit the condition is tested once more, so a change during the
// last 20 ms still counts. The callers here go on either way, so a screen that does not finish is
// saved as it stands.
bool waitFor(const std::function<bool()> &condition, int ms = 8000)
{
    QElapsedTimer t;
    t.start();
    while (!condition() && t.elapsed() < ms)
        pump(20);
    return condition();
}

// Puts the session of a sample user straight into the stores, without a sign-in request. The name
// must belong to a sample user, since the pointer is used unchecked. Contributor and agent records
// are both set, to nothing where the profile has none, so switching users leaves no record of the
// previous one.
void signIn(const char *name)
{
    const auto *user = sample::userByName(name);
    LocalSave::set(QStringLiteral("accessToken"), QString::fromStdString(user->token));
    auto &auth = AppRoot::read<ProviderAuth>();
    auth.setUserId(user->userId);
    QStringList roles;
    for (const auto &r : user->userReply["role"])
        roles.append(QString::fromStdString(r.get<std::string>()));
    auth.setRole(roles);
    const auto &profile = user->profileReply;
    // The reply is written to text and parsed again, which gives the provider an independent
    // value. Anything but an array counts as no contributor records.
    auth.setContributors(profile["contributors"].is_array()
                             ? std::optional<nlohmann::json>(nlohmann::json::parse(profile["contributors"].dump()))
                             : std::nullopt);
    auth.setAgent(profile["agent"].is_object() ? std::optional<nlohmann::json>(nlohmann::json::parse(profile["agent"].dump()))
                                                : std::nullopt);
}

// A window showing `screen` (made by `make`) above a plain first page.
template<class Make>
void shoot(const QString &name, QSize size, Make make, const std::function<void(AppWindow &, QWidget *)> &before = {},
           int settle = 400)
{
    // The window is local and goes away on return, so nothing that the callback finds in it may be
    // kept for later.
    AppWindow window(new QWidget);
    window.resize(size);
    window.show();
    // The screen is made after the window is shown, and so after any state the caller set up
    // before this shot.
    QWidget *screen = make();
    window.stack()->push(screen);
    // Gives the pushed page a short time to start before the callback looks for its widgets. The
    // settle time in save() comes on top, to let later changes finish.
    pump(50);
    if (before)
        before(window, screen);
    save(&window, name, settle);
}

// `fileKey`: the file the roll lies in when not the centre's own (an own area's roll an
// earlier version kept under the area code).
void storeCentre(const QString &id, int count, qint64 firstSerial, const QString &at, const QString &fileKey = {})
{
    // The file key decides the database file alone. The rows and the saved time still use the
    // centre's id, which is how an area's roll can lie under another name.
    auto db = CenterDatabaseFactory::instance().openDatabaseForCenter(fileKey.isEmpty() ? id : fileKey);
    std::vector<VoterModel> rows;
    for (int i = 0; i < count; ++i) {
        // Each centre gets its own number range: id 5011 with first serial 1 and 40 rows covers
        // 501100001 to 501100040.
        const auto record = sample::rollVoter(id.toLongLong() * 100000 + firstSerial + i);
        // A number without a sample voter is skipped, so the stored count can be lower than asked
        // for.
        if (record)
            rows.push_back(VoterListLoader::recordOf(nlohmann::json::parse(record->dump()), id.toLongLong()));
    }
    db->insertVotersBatch(rows);
    // The time is saved after the rows, under the prefix that the data manager's state defines.
    LocalSave::set(CachedDataManagerState::keyPrefix + id, at);
}

} // namespace

int main(int argc, char **argv)
{
    // Comes first and lives until the end of main, because the stores, screens and the service
    // used below depend on it.
    screen_kit::Session session(argc, argv, {.defaultFolder = QStringLiteral("account_screens")});
    AppRoot::registerProvider<ProviderMoreOption>();
    MyApp::installAccountScreens();
    auto identity = std::make_unique<MemoryIdentityService>();
    identity->setCurrentUser(IdentityUser{QStringLiteral("ফারহানা আক্তার"), QStringLiteral("farhana.akter@example.com"),
                                          true, QString(), QStringLiteral("01711-458903")});
    // Ownership passes to the service here, so later changes to the signed-in person go through
    // instance().
    IdentityService::setInstance(std::move(identity));
    // Set before the splash provider loads the name and version, so that the value is there to be
    // read.
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    AppRoot::read<ProviderSplash>().loadAppNameVersionInfo();
    signIn("contributor");

    // More options.
    for (const auto &[name, size] : {std::pair{QStringLiteral("more_options_wide"), wide},
                                     std::pair{QStringLiteral("more_options_narrow"), narrow}})
        shoot(name, size, [] { return new MoreOptions; });
    // Opens an entry of the options list by position. The index must be in range, and adding or
    // moving entries changes what the shots below open.
    auto tapEntry = [](QWidget *screen, int index) {
        auto *more = static_cast<MoreOptions *>(screen);
        MenuListTile *tile = more->entries()[size_t(index)];
        // The click goes to the tile's overlay, the widget lying on top that receives the mouse.
        QWidget *ink = tile->overlay();
        QTest::mouseClick(ink, Qt::LeftButton, {}, ink->rect().center());
        pump(300);
    };
    shoot(QStringLiteral("more_options_pin_dialog"), wide, [] { return new MoreOptions; },
          [&](AppWindow &window, QWidget *screen) {
              tapEntry(screen, 2);
              // Searched from the window and not from the screen, because a dialog need not be a
              // child of the page that opened it. If none opened, nothing is typed and the shot
              // shows the page.
              if (auto *field = window.findChild<ThemeTextField *>(QStringLiteral("pinField")))
                  QTest::keyClicks(field->editor(), QStringLiteral("4521194"));
          },
          800);
    shoot(QStringLiteral("more_options_pin_dialog_narrow"), narrow, [] { return new MoreOptions; },
          [&](AppWindow &, QWidget *screen) { tapEntry(screen, 1); }, 800);
    shoot(QStringLiteral("more_options_logout"), wide, [] { return new MoreOptions; },
          [&](AppWindow &, QWidget *screen) { tapEntry(screen, 6); }, 800);

    // Enrolment forms.
    auto prepared = [](QWidget *screen) {
        // Runs the work queued for after the first frame, which starts the loading, and then waits
        // until the form exists. Both enrolment screens share the base class used in the cast.
        AfterFrame::flush();
        waitFor([screen] { return static_cast<EnrollFormView *>(screen)->form() != nullptr; });
    };
    for (const auto &[name, size] : {std::pair{QStringLiteral("enroll_contributor_wide"), wide},
                                     std::pair{QStringLiteral("enroll_contributor_narrow"), narrow}})
        shoot(name, size, [] { return new EnrollAsContributor(QStringLiteral("7390156")); },
              [&](AppWindow &, QWidget *screen) {
                  prepared(screen);
                  auto &state = static_cast<EnrollAsContributor *>(screen)->state();
                  // Takes the first area that has a name, passing over those where it is missing.
                  // The loop ends right after the selection, so it does not go on through the list
                  // once the state has changed.
                  for (const auto &area : state.areas())
                      if (area["areaName"].is_string()) {
                          state.setSelectedArea(area);
                          break;
                      }
              });
    // The polling-agent form is shown for an agent, so the session is switched before the screens
    // are made.
    signIn("agent");
    for (const auto &[name, size] : {std::pair{QStringLiteral("enroll_agent_wide"), wide},
                                     std::pair{QStringLiteral("enroll_agent_narrow"), narrow}})
        shoot(name, size, [] { return new EnrollAsPollingAgent(QStringLiteral("4521194")); },
              [&](AppWindow &, QWidget *screen) {
                  prepared(screen);
                  auto &state = static_cast<EnrollAsPollingAgent *>(screen)->state();
                  // With no centres loaded the choice stays empty, since front() on an empty list
                  // is undefined.
                  if (!state.centers().empty())
                      state.setSelectedCenter(state.centers().front());
                  state.setLeader(true);
              });
    // No preparation and no settle time: the picture is taken after the short initial pump, while
    // the form is still loading.
    shoot(QStringLiteral("enroll_agent_loading"), wide, [] { return new EnrollAsPollingAgent(QStringLiteral("4521194")); },
          {}, 0);

    // Profiles.
    signIn("contributor");
    for (const auto &[name, size] : {std::pair{QStringLiteral("profile_contributor_wide"), wide},
                                     std::pair{QStringLiteral("profile_contributor_narrow"), narrow}})
        shoot(name, size, [] { return new MyProfile; });
    // A contributor starting without the service: the session kept at their last start.
    {
        // Removes the identity account, so the profile has to rely on the contributor's own data.
        IdentityService::instance().setCurrentUser(std::nullopt);
        // Stands in for the network within this block only; the steps after it need the service to
        // be reachable again.
        FakeConnectivity network({ConnectionKind::wifi});
        auto &splash = AppRoot::read<ProviderSplash>();
        // Repeats the two steps of a start: first the connection state is refreshed, then the user
        // is fetched under it. The wait is needed because the answer arrives through a callback.
        auto load = [&] {
            splash.checkInternetStatus(nullptr);
            bool done = false;
            AppRoot::read<ProviderAuth>().getUserInfo(nullptr, [&](bool) { done = true; });
            waitFor([&] { return done; });
        };
        LocalSave::set(QStringLiteral("accessToken"), QString::fromStdString(sample::userByName("contributor")->token));
        // The first load runs online and leaves a session behind; the second, with the network
        // off, has to work from that one. Swapped, the offline start would have nothing fresh to
        // use.
        load();
        network.setOnline(false);
        load();
        for (const auto &[name, size] : {std::pair{QStringLiteral("profile_contributor_offline_wide"), wide},
                                         std::pair{QStringLiteral("profile_contributor_offline_narrow"), narrow}})
            shoot(name, size, [] { return new MyProfile; });
    }
    signIn("agent");
    // Comes after signIn(), which sets the agent record too and would overwrite these fuller
    // details.
    AppRoot::read<ProviderAuth>().setAgent(nlohmann::json{{"name", "মোঃ সাইফুল ইসলাম"},
                                                          {"isLeader", true},
                                                          {"phone", "01712-458903"},
                                                          {"email", "saiful.islam@example.com"},
                                                          {"nid", "1990123456789"},
                                                          {"gender", "Male"},
                                                          {"constituencyName", "গাজীপুর-২"},
                                                          {"upazillaCityName", "গাজীপুর সিটি কর্পোরেশন"},
                                                          {"centerName", "টঙ্গী সরকারি কলেজ"},
                                                          {"centerId", 6101}});
    IdentityService::instance().setCurrentUser(std::nullopt);
    for (const auto &[name, size] : {std::pair{QStringLiteral("profile_agent_wide"), wide},
                                     std::pair{QStringLiteral("profile_agent_narrow"), narrow}})
        shoot(name, size, [] { return new MyProfile; });

    // Offline data: empty, then three centres and an own area's roll an earlier version kept.
    auto loaded = [](QWidget *screen) {
        AfterFrame::flush();
        // Any state other than loading ends the wait, so the empty list is accepted as well as a
        // filled one.
        waitFor([screen] { return static_cast<CachedDataManager *>(screen)->bodyKind() != QStringLiteral("loading"); });
    };
    // Has to run before the first storeCentre() call, while no roll has been saved yet.
    shoot(QStringLiteral("cached_data_empty"), wide, [] { return new CachedDataManager; },
          [&](AppWindow &, QWidget *s) { loaded(s); });
    // The saved times differ in their fractions, six digits here and three below, so the cards are
    // drawn from both forms.
    storeCentre(QStringLiteral("5011"), 40, 1, QStringLiteral("2025-12-15 20:05:09.123456"));
    storeCentre(QStringLiteral("5012"), 25, 1, QStringLiteral("2025-12-14 09:41:30.000"));
    storeCentre(QStringLiteral("6101"), 60, 1, QStringLiteral("2025-12-16 07:12:00.000"));
    // The rows are kept under the area code while the saved time goes by 7041, so the manager
    // meets a roll whose file name differs from its id.
    storeCentre(QStringLiteral("7041"), 30, 1, QStringLiteral("2025-12-10 18:30:00.000"), QStringLiteral("BG6-7041"));
    for (const auto &[name, size] : {std::pair{QStringLiteral("cached_data_wide"), wide},
                                     std::pair{QStringLiteral("cached_data_narrow"), narrow}})
        shoot(name, size, [] { return new CachedDataManager; }, [&](AppWindow &, QWidget *s) { loaded(s); });
    shoot(QStringLiteral("cached_data_delete_question"), wide, [] { return new CachedDataManager; },
          [&](AppWindow &, QWidget *s) {
              loaded(s);
              auto *m = static_cast<CachedDataManager *>(s);
              // The title for the question comes from a card, so it is asked only when the list
              // has one. Nothing is confirmed, and the stored rolls stay in place.
              if (!m->cards().isEmpty())
                  m->state().confirmDeleteCenterCache(m, QStringLiteral("5011"), m->cards().front()->title());
          },
          800);

    // Voter-data status: first opened while a gateway answers for the service (no load of
    // the run has brought the seats yet), then loaded.
    const auto statusLoaded = [](AppWindow &, QWidget *s) {
        AfterFrame::flush();
        // A failed load also leaves the loading state, so this same wait serves the shot with the
        // failing service.
        waitFor([s] { return static_cast<VoterDataStatus *>(s)->bodyKind() != QStringLiteral("loading"); });
    };
    // The order matters: a successful load before this could leave seats to show, and the failure
    // would not appear as on a first opening.
    session.service().setFailure("/api/voter-data/", TestService::Failure::BadGateway);
    shoot(QStringLiteral("voter_data_status_failed_wide"), wide, [] { return new VoterDataStatus; }, statusLoaded);
    // Lifted before the next screens are made, so that their requests get real answers.
    session.service().clearFailures();
    for (const auto &[name, size] : {std::pair{QStringLiteral("voter_data_status_wide"), wide},
                                     std::pair{QStringLiteral("voter_data_status_narrow"), narrow}})
        shoot(name, size, [] { return new VoterDataStatus; }, statusLoaded);
    // Closes the centre databases while the session still exists, ahead of its teardown on return.
    CenterDatabaseFactory::instance().closeAll();
    return 0;
}
