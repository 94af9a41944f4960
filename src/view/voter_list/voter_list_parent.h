#pragma once

// The voters entry of the main menu: two tabs, "ভোটার তালিকা" (walk the area tree from
// division to vote centre through rows of chips) and "আমার ভোটার এলাকা" (the signed-in
// contributor's areas). Opening a centre opens its database and the centre's voter list.
//
// The rules live in VoterListParentState; this screen lays out what the state holds,
// forwards taps and redraws on its signals. The app bar's refresh action stands in for
// pull-to-refresh, which has no Qt counterpart: it forces a reload of the tree.
#include "provider/provider_base.h"
#include "provider/voter_list_parent_state.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class QVariantAnimation;
class CenterListTile;
class SectionTitle;
class ResponsiveGridLayout;

class ProgressLine;

class AppBar;
class TabController;

class VoterListParent : public QWidget
{
    Q_OBJECT
public:
    // What the screen reads of the session: the online flag and the flag that opens the
    // voter lists to visitors (start-up state), the visitor role and the contributor areas
    // (session state). `sessionNotifier`, when given, rebuilds the my-area tab on change.
    struct Session {
        std::function<bool()> isInternetAvailable;
        std::function<bool()> allowVoterListPublic;
        std::function<bool()> isOnlyVisitor;
        std::function<std::optional<nlohmann::json>()> contributors;
        QPointer<ProviderBase> sessionNotifier;
    };

    static inline const QString title = QStringLiteral("ভোটার তালিকা");
    static inline const QString allListsTab = QStringLiteral("ভোটার তালিকা");
    static inline const QString myAreaTab = QStringLiteral("আমার ভোটার এলাকা");

    // The screen of the main menu: reads ProviderSplash and ProviderAuth from the root.
    explicit VoterListParent(QWidget *parent = nullptr);
    VoterListParent(Session session, QWidget *parent = nullptr);
    static Session providerSession();
    ~VoterListParent() override;

    VoterListParentState &state() { return *m_state; }
    int currentTab() const;
    AppBar *appBar() const { return m_appBar; }
    void setCurrentTab(int index);

    // The app bar's actions.
    void refresh();
    void clearFilter();

    // The tiles on show in the all-voter-lists tab / the my-area tab.
    QList<CenterListTile *> centerTiles() const;
    QList<CenterListTile *> myAreaTiles() const;

protected:
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;

private:
    QWidget *buildAppBar();
    QWidget *buildLoadingView();
    QWidget *buildChooserView();
    void rebuild();
    void rebuildChooser();
    void rebuildMyArea();
    void updateProgress();
    void updateSpacers();
    void scrollToBottom();
    void openFromAllLists(const Center &center);
    void openFromMyArea(const VoterListParentState::ContributorArea &area);
    void openCenter(const QString &key, const Center &center);

    Session m_session;
    VoterListParentState *m_state;
    bool m_forcedLoadRunning = false;

    TabController *m_tabController = nullptr;
    AppBar *m_appBar = nullptr;
    QStackedWidget *m_pages = nullptr;
    QStackedWidget *m_allLists = nullptr;
    QWidget *m_loadingView = nullptr;
    ProgressLine *m_loadingProgress = nullptr;
    QLabel *m_loadingText = nullptr;
    QWidget *m_loadingGap = nullptr;
    QWidget *m_chooserView = nullptr;
    QWidget *m_failedView = nullptr; // a load that failed with no tree stored
    ProgressLine *m_chooserProgress = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_rows = nullptr;
    SectionTitle *m_centersHeader = nullptr;
    QWidget *m_centersHost = nullptr;
    ResponsiveGridLayout *m_centersGrid = nullptr;
    QWidget *m_bottomGap = nullptr;
    QWidget *m_myArea = nullptr;
    QVariantAnimation *m_scrollAnimation = nullptr;
};
