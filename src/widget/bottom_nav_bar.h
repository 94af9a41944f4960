#pragma once

// The floating bottom bar of the home shell on narrow windows: one animated tab per
// main-menu entry (the selected one highlighted with its title), rounded, with the
// elevated shadow and 24 logical pixels below it. It is an empty box when the window
// is at least 540 wide or an on-screen keyboard is up.
#include "constant/main_menu.h"

#include <QWidget>
#include <functional>
#include <vector>

class QVariantAnimation;

class BottomNavBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int breakpoint = 540;
    static constexpr int bottomMargin = 24;
    static constexpr int barHeight = 64;

    BottomNavBar(std::function<void(int)> onTap, int currentIndex, std::vector<MainMenuModel> menu,
                 QWidget *parent = nullptr);

    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    void setMenu(std::vector<MainMenuModel> menu, int currentIndex);
    // Not an empty box: the window is narrow and no on-screen keyboard is up.
    bool isShown() const;
    // The rectangle of tab `index` inside the bar (for taps and tests).
    QRect tabRect(int index) const;
    int tabCount() const { return int(m_menu.size()); }
    // What a tap on tab `index` does.
    void tap(int index);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    QRect barRect() const;

    std::function<void(int)> m_onTap;
    int m_current;
    int m_previous;
    std::vector<MainMenuModel> m_menu;
    QVariantAnimation *m_anim;
    qreal m_t = 1;
};
