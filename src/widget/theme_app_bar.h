#pragma once

// The top bar the screens share: the screen's title, a back button or the logo, the
// screen's own actions, the admin web site for "ROLE_ADMIN", the more-options entry and
// an optional row of tabs. Below 540 logical pixels of window width a screen with a
// refresh, clear-filter or more action gets its actions in one pop-up menu.
//
// The refresh action follows the hourly rule of a vote centre when the screen passes the
// centre's id. The rule is the bar's CenterRefreshState, asked against the clock of the
// moment at every build, at every opening of the pop-up menu, when the tooltip shows and
// at every tap; the bar builds its content anew when the rule's answer turns (the hour has
// run out on an open screen, or the screen has stored a new download), whenever its
// window crosses the breakpoint and whenever it is shown.
#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class CenterRefreshState;
class QHBoxLayout;
class QLabel;
class QMenu;
class QToolButton;
class TabController;

struct ThemeAppBarArgs {
    std::optional<qint64> centerIdToCheckRefresh;
    std::optional<QColor> foregroundColor;
    std::function<void()> onClearFilter;
    std::function<void()> onCreatePhotoCard;
    std::function<void()> onDownload;
    std::function<void()> onGeneratePdf;
    std::function<void()> onRefreshData;
    std::function<void()> onSaveData;
    std::function<void()> onShare;
    bool showMore = true;
    TabController *tabController = nullptr; // with `tabs`: a row of tabs below the bar
    std::optional<QStringList> tabs;
};

class AppBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int breakpoint = 540;
    static inline const QString defaultTitle = QStringLiteral("Velmora");
    static inline const QString refreshText = QStringLiteral("ডেটা রিফ্রেশ করুন");
    static inline const QString availableLaterText = QStringLiteral("অ্যাভেইলেবল হবে পরে");
    static inline const QString minutesText = QStringLiteral("মিনিট");
    static inline const QString moreOptionsText = QStringLiteral("আরও অপশন");

    // One action of the icon row or of the pop-up menu, as the user sees it.
    struct Item {
        QString value;    // "save", "refresh", "reset", "photoCard", "download", "generatePdf", "share", "admin", "more"
        QString icon;     // Material icon name
        QString label;    // the tooltip (icon row) or the title (menu)
        QString subtitle; // the refused refresh item's minutes (menu only)
        bool refused = false;
    };

    AppBar(QWidget *context, std::optional<QString> title, ThemeAppBarArgs args, QWidget *parent = nullptr);

    // Narrow window and a refresh, clear-filter or more action.
    bool isPopupForm() const { return m_popup; }
    bool isWide() const;
    QString title() const;
    QLabel *titleLabel() const { return m_title; }
    // "back", "logo" or none.
    QString leadingKind() const { return m_leadingKind; }
    // The icon row's buttons in order (empty in the pop-up form).
    const std::vector<QToolButton *> &iconButtons() const { return m_buttons; }
    QToolButton *menuButton() const { return m_menuButton; }
    QWidget *tabRow() const { return m_tabRow; }
    // The refresh rule the bar shows (none without a refresh action). A screen that has
    // stored a new download time rechecks it.
    CenterRefreshState *refreshRule() const { return m_refreshRule; }

    // The items of the icon row, with the refresh test as it stands now.
    std::vector<Item> iconItems() const;
    // The items of the pop-up menu, built as at an opening.
    std::vector<Item> menuItems() const;
    // What choosing a menu item does ("refresh" runs the test anew).
    void choose(const QString &value);
    // Builds and opens the pop-up menu below its button; the menu deletes itself on close.
    QMenu *openMenu();

    // The page that "more" opens (the account options); installed by the UI at start-up.
    static void setMoreOptionsPage(std::function<QWidget *()> factory);

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void pressRefreshButton();
    QString refreshTooltip() const;
    void openAdminSite();
    void openMoreOptions();
    QColor foreground() const;
    bool canGoBack() const;
    int windowWidth() const;

    QPointer<QWidget> m_context;
    std::optional<QString> m_titleText;
    ThemeAppBarArgs m_args;
    CenterRefreshState *m_refreshRule = nullptr;
    bool m_popup = false;
    bool m_built = false;
    bool m_builtWide = false;
    QString m_leadingKind;
    QWidget *m_barRow = nullptr;
    QHBoxLayout *m_row = nullptr;
    QLabel *m_title = nullptr;
    QToolButton *m_menuButton = nullptr;
    std::vector<QToolButton *> m_buttons;
    QWidget *m_tabRow = nullptr;
};

class ThemeAppBar
{
public:
    // `context` is the calling screen; none as title shows "Velmora".
    static AppBar *transparent(QWidget *context, std::optional<QString> title = std::nullopt,
                               ThemeAppBarArgs args = {});
    // Puts `fresh` at the top of `screen`'s vertical layout in place of `current` (none the
    // first time) and keeps it in `current`. The old bar may hold the button whose press
    // led here, so it is hidden now and deleted once that has returned.
    static void install(QWidget *screen, AppBar *&current, AppBar *fresh);
};
