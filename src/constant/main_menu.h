#pragma once

// The main menu of the home shell: which entries a user gets, by the remote feature
// flags and the role. The pages are widgets, so the UI installs one factory per entry
// (MyApp at start-up, or a test); each later screen replaces its own factory.
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

struct MainMenuModel {
    QString title;                    // the entry's label, in Bangla
    QString icon;                     // a Material icon by name ("people_alt")
    std::function<QObject *()> page;  // makes the entry's page (a new one at every call)
};

struct MainMenuPages {
    std::function<QObject *()> electionResult;
    std::function<QObject *()> overviewMap;
    std::function<QObject *()> voterListParent;
    std::function<QObject *()> electionService;
    std::function<QObject *()> allCandidates;
};

class MainMenu
{
public:
    static inline const QString resultTitle = QStringLiteral("ফলাফল");
    static inline const QString overviewMapTitle = QStringLiteral("সেন্টিমেন্ট");
    static inline const QString votersTitle = QStringLiteral("ভোটার");
    static inline const QString serviceTitle = QStringLiteral("সেবা");
    static inline const QString allCandidatesTitle = QStringLiteral("সব প্রার্থী");

    static void setPages(MainMenuPages pages);
    static const MainMenuPages &pages();
};

// In this order, each under its condition: results (showElectionResult), overview map
// (showOverviewMap), voters (always), election service (showElectionService and not a
// visitor only), all candidates (always). Reads ProviderSplash without listening.
std::vector<MainMenuModel> getMainMenu(QObject *context, bool isOnlyVisitor);
