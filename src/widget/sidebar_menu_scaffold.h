#pragma once

// The page frame of the home shell: on a window at least 540 logical pixels wide a
// navigation rail at the left edge (the app icon and name, then one destination per
// main-menu entry), the body filling the rest; narrower, the body alone.
#include "constant/main_menu.h"

#include <QWidget>
#include <functional>
#include <vector>

class QHBoxLayout;
class QVBoxLayout;

class NavigationRail : public QWidget
{
    Q_OBJECT
public:
    NavigationRail(std::vector<MainMenuModel> menu, int selectedIndex, std::function<void(int)> onSelected,
                   QWidget *parent = nullptr);

    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);
    void setMenu(std::vector<MainMenuModel> menu, int selectedIndex);
    // The destinations in menu order.
    const std::vector<QWidget *> &destinations() const { return m_destinations; }
    // What a click on destination `index` does.
    void select(int index);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void build();

    std::vector<MainMenuModel> m_menu;
    int m_selected;
    std::function<void(int)> m_onSelected;
    QVBoxLayout *m_list = nullptr;
    std::vector<QWidget *> m_destinations;
};

class SidebarMenuScaffold : public QWidget
{
    Q_OBJECT
public:
    static constexpr int breakpoint = 540;

    SidebarMenuScaffold(QWidget *body, int selectedIndex, std::function<void(int)> onDestinationSelected,
                        std::vector<MainMenuModel> menu, QWidget *parent = nullptr);

    QWidget *body() const { return m_body; }
    NavigationRail *rail() const { return m_rail; }
    // The rail is shown (the window is wide).
    bool showsRail() const;
    void setSelectedIndex(int index);
    void setMenu(std::vector<MainMenuModel> menu, int selectedIndex);

protected:
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;

private:
    void follow();

    QWidget *m_body;
    NavigationRail *m_rail;
};
