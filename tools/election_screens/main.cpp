// Renders the election-service screen: the polling agents (loading, list, contact sheet),
// a tab whose first load failed, the contributors and the emergency contacts (all, then a
// division and district chosen), wide (1366 x 768) and narrow (480 x 800), to PNG files,
// for the sample contributor's seat (one the local service lists agents and contributors
// for). The local service runs in-process. Not part of the application.
#include "provider/app_root.h"
#include "election_sample.h"
#include "provider/provider_auth.h"
#include "sample_users.h"
#include "screen_kit.h"
#include "service/local_save.h"
#include "service/navigation.h"
#include "service/tab_controller.h"
#include "service/ui/contact_card.h"
#include "test_service.h"
#include "view/app_window.h"
#include "view/election/contributors.h"
#include "view/election/election_service.h"
#include "view/election/emergency_contacts.h"
#include "view/election/polling_agents.h"
#include "widget/polling_agent_list_tile.h"

namespace {

using screen_kit::pump;
using screen_kit::save;
using screen_kit::waitFor;

void tabs(QSize size, const QString &suffix)
{
    auto *screen = new ElectionService;
    AppWindow window(screen);
    window.resize(size);
    window.show();
    pump(300);
    auto *agents = qobject_cast<PollingAgents *>(screen->currentPage());
    waitFor([agents] { return !agents->state().isLoading(); });
    pump(300);
    save(&window, QStringLiteral("election_agents_") + suffix);
    if (suffix == QLatin1String("wide")) {
        auto *row = agents->findChildren<PollingAgentListTile *>().value(0);
        if (row) {
            showContactOptions(row, row->phoneText(), row->nameText());
            pump(600);
            save(&window, QStringLiteral("election_agents_contact_sheet"));
            routeBack(window.stack()->top());
            pump(400);
        }
    }

    screen->tabController()->setIndex(1);
    auto *contributors = qobject_cast<Contributors *>(screen->currentPage());
    waitFor([contributors] { return !contributors->state().isLoading(); });
    pump(300);
    save(&window, QStringLiteral("election_contributors_") + suffix);

    screen->tabController()->setIndex(2);
    auto *contacts = qobject_cast<EmergencyContacts *>(screen->currentPage());
    waitFor([contacts] { return !contacts->state().isLoading(); });
    pump(300);
    save(&window, QStringLiteral("election_emergency_") + suffix);
    contacts->state().onDivisionSelected(QStringLiteral("ঢাকা"));
    contacts->state().onDistrictSelected(QStringLiteral("গাজীপুর"));
    pump(300);
    save(&window, QStringLiteral("election_emergency_chosen_") + suffix);
}

} // namespace

int main(int argc, char **argv)
{
    screen_kit::Session session(argc, argv);
    TestService &service = session.service();
    LocalSave::set(QStringLiteral("accessToken"), QString::fromStdString(sample::userByName("contributor")->token));
    AppRoot::read<ProviderAuth>().setConstituencyId(election_sample::userSeat("contributor"));
    AppRoot::read<ProviderAuth>().setRole({QStringLiteral("ROLE_CONTRIBUTOR")});

    {
        service.setFailure("/api/agent/", TestService::Failure::SlowHeaders, 1500);
        auto *screen = new ElectionService;
        AppWindow window(screen);
        window.resize(1366, 768);
        window.show();
        pump(300);
        save(&window, QStringLiteral("election_agents_loading"));
        service.clearFailures();
        pump(1600);
    }
    // Before any list has loaded, so that nothing earlier stands in for the failed one.
    for (const QSize size : {QSize(1366, 768), QSize(480, 800)}) {
        service.setFailure("/api/emergency/", TestService::Failure::ServerError);
        auto *screen = new ElectionService;
        AppWindow window(screen);
        window.resize(size);
        window.show();
        pump(300);
        screen->tabController()->setIndex(2);
        auto *contacts = qobject_cast<EmergencyContacts *>(screen->currentPage());
        waitFor([contacts] { return contacts->bodyState() == QLatin1String("failed"); });
        pump(400);
        save(&window, QStringLiteral("election_failed_") + (size.width() < 540 ? QStringLiteral("narrow") : QStringLiteral("wide")));
        service.clearFailures();
    }
    tabs(QSize(1366, 768), QStringLiteral("wide"));
    tabs(QSize(480, 800), QStringLiteral("narrow"));
    return 0;
}
