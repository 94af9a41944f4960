#pragma once

// The home shell: one page at a time, chosen from the main menu, with a navigation rail
// at the left on windows at least 540 logical pixels wide and a floating bottom bar on
// narrower ones. The menu follows the feature flags and the role; the shell rebuilds
// when the session changes. Choosing another entry makes its page anew (the previous
// page and its state go); a rebuild that keeps the entry keeps its page.
//
// Back requests (the back key, the mouse's back button, Alt+Left): on any entry but the
// first they select the first entry; on the first they close the shell like any page.
#include "constant/main_menu.h"

#include <QPointer>
#include <QWidget>
#include <vector>

class BottomNavBar;
class SidebarMenuScaffold;

class Home : public QWidget
{
    Q_OBJECT
public:
    explicit Home(QWidget *parent = nullptr);

    int currentIndex() const { return m_currentIndex; }
    const std::vector<MainMenuModel> &menu() const { return m_menu; }
    QWidget *page() const { return m_page; }
    SidebarMenuScaffold *scaffold() const { return m_scaffold; }
    BottomNavBar *bottomBar() const { return m_bottomBar; }

    // Selects entry `index` and rebuilds the shell.
    void onPageChange(int index);
    // The rail's handler: selects the entry and records the analytics event of its title.
    void onRailSelected(int index);
    // The bottom bar's handler: selects the entry, no analytics event.
    void onBottomBarTapped(int index);
    // A back request. Returns true when the shell let it through (first entry) and
    // closed, false when it selected the first entry instead.
    bool handleBackRequest();

protected:
    void keyPressEvent(QKeyEvent *) override;
    void mousePressEvent(QMouseEvent *) override;

private:
    void rebuild();
    void layoutBody();
    bool eventFilter(QObject *watched, QEvent *event) override;

    int m_currentIndex = 0;
    std::vector<MainMenuModel> m_menu;
    QString m_pageTitle; // the entry whose page is shown
    QPointer<QWidget> m_page;
    QWidget *m_body = nullptr;
    SidebarMenuScaffold *m_scaffold = nullptr;
    BottomNavBar *m_bottomBar = nullptr;
};
