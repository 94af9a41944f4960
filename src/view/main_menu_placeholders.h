#pragma once

// Stand-ins for the main-menu pages (and the account screens) whose own screens are
// not built yet. Each shows the shared app bar and a short note; MyApp installs them as
// the menu's page factories, and each real screen replaces its one factory line there.
#include <QWidget>

class AppBar;

class MenuPagePlaceholder : public QWidget
{
    Q_OBJECT
public:
    MenuPagePlaceholder(const QString &objectName, const QString &title, const QString &icon, bool showMore = true,
                        QWidget *parent = nullptr);
    AppBar *appBar() const { return m_appBar; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    AppBar *m_appBar;
};

struct OverviewMapPlaceholder : MenuPagePlaceholder {
    OverviewMapPlaceholder();
};
struct ElectionServicePlaceholder : MenuPagePlaceholder {
    ElectionServicePlaceholder();
};
struct AllCandidatesPlaceholder : MenuPagePlaceholder {
    AllCandidatesPlaceholder();
};
