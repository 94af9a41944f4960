#pragma once

// The account options: profile, the two enrolments, voter-data status, offline data,
// the privacy page and sign-out, for every user, and the app's name and version below.
// Opened by the shared app bar's more entry; its own app bar has none.
#include <QWidget>
#include <functional>
#include <vector>

class AppBar;
class QLabel;
class MenuListTile;

class MoreOptions : public QWidget
{
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("আরও অপশন");
    static inline const QString logOutTitle = QStringLiteral("আপনি কি নিশ্চিত?");
    static inline const QString logOutText = QStringLiteral("আপনি লগ আউট হয়ে যাবেন");
    static inline const QString yesText = QStringLiteral("হ্যাঁ");
    static inline const QString noText = QStringLiteral("না");
    static inline const QString policyPath = QStringLiteral("/api/ui/policy");

    explicit MoreOptions(QWidget *parent = nullptr);

    AppBar *appBar() const { return m_appBar; }
    const std::vector<MenuListTile *> &entries() const { return m_entries; }
    QLabel *foot() const { return m_foot; }

    // The screens the profile, voter-data status and offline-data entries open; the UI
    // installs them (MyApp, or a test).
    struct Screens {
        std::function<QWidget *()> myProfile;
        std::function<QWidget *()> voterDataStatus;
        std::function<QWidget *()> cachedDataManager;
    };
    static void setScreens(Screens screens);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void confirmLogOut();
    void showFoot();

    AppBar *m_appBar = nullptr;
    std::vector<MenuListTile *> m_entries;
    QLabel *m_foot = nullptr;
};
