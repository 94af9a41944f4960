/*
 * Builds the home menu afresh at each call from the feature flags in ProviderSplash and the page
 * factories kept in one static. setPages() has to come before getMainMenu(): the factories are
 * copied into the entries, so a later setPages() does not reach a menu already built, and a
 * factory not installed leaves its entry with an empty function.
 */
#include "constant/main_menu.h"

#include "provider/app_root.h"
#include "provider/provider_splash.h"

namespace {
MainMenuPages &installed()
{
    static MainMenuPages pages;
    return pages;
}
} // namespace

void MainMenu::setPages(MainMenuPages pages)
{
    installed() = std::move(pages);
}

const MainMenuPages &MainMenu::pages()
{
    return installed();
}

std::vector<MainMenuModel> getMainMenu(QObject *, bool isOnlyVisitor)
{
    const ProviderSplash &splash = AppRoot::read<ProviderSplash>();
    const MainMenuPages &pages = MainMenu::pages();
    std::vector<MainMenuModel> menu;
    if (splash.showElectionResult())
        menu.push_back({MainMenu::resultTitle, QStringLiteral("data_exploration"), pages.electionResult});
    if (splash.showOverviewMap())
        menu.push_back({MainMenu::overviewMapTitle, QStringLiteral("map"), pages.overviewMap});
    menu.push_back({MainMenu::votersTitle, QStringLiteral("people_alt"), pages.voterListParent});
    if (!isOnlyVisitor && splash.showElectionService())
        menu.push_back({MainMenu::serviceTitle, QStringLiteral("analytics"), pages.electionService});
    menu.push_back({MainMenu::allCandidatesTitle, QStringLiteral("person"), pages.allCandidates});
    return menu;
}
