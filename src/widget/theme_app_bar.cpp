/*
 * Builds a screen's top bar: a back button or logo, the title, then the actions as icon buttons
 * or, in a narrow window, behind one menu button. The callbacks set in m_args decide which actions
 * exist; iconItems() and menuItems() turn them into Items, and an Item's value string leads back
 * to its callback in choose(). rebuild() empties and refills the row when the width class, the
 * back state or the refresh rule changes and when the bar is shown, so pointers to the row's
 * widgets do not last. Refresh in the icon row takes its own path through pressRefreshButton().
 */
#include "widget/theme_app_bar.h"

#include "config/settings.h"
#include "platform/assets.h"
#include "provider/app_root.h"
#include "provider/center_refresh_state.h"
#include "provider/provider_auth.h"
#include "service/alert_message.h"
#include "service/contact_actions.h"
#include "service/navigation.h"
#include "service/print.h"
#include "service/tab_controller.h"
#include "theme/color.h"
#include "widget/hover_tap_widget.h"
#include "widget/material.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

constexpr int barHeight = 56;
constexpr int iconSize = 22;

// One factory shared by all bars, in a function-local static so that it exists from the first use,
// whether the setter or the reader comes first. It is empty until setMoreOptionsPage() runs.
std::function<QWidget *()> &moreOptionsFactory()
{
    static std::function<QWidget *()> factory;
    return factory;
}

// Runs a screen's action; nothing it throws may leave the event handler.
void guarded(const char *what, const std::function<void()> &action)
{
    try {
        if (action)
            action();
    } catch (const std::exception &e) {
        Print::throttled(QStringLiteral("App bar: %1 failed: %2").arg(QLatin1String(what), QString::fromUtf8(e.what())));
    } catch (...) {
        // Anything thrown that is not a std::exception carries no text to log, so the action's
        // name alone has to tell what failed.
        Print::throttled(QStringLiteral("App bar: %1 failed").arg(QLatin1String(what)));
    }
}

// The alpha goes in as a fraction from 0 to 1, so an opaque red reads rgba(255,0,0,1).
QString colorCss(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

// A scheme may leave onSurfaceVariant unset, which shows as an invalid QColor; onSurface then
// takes its place.
QColor variantColor()
{
    const ColorScheme &s = Material::scheme();
    return s.onSurfaceVariant.isValid() ? s.onSurfaceVariant : s.onSurface;
}

// A flat button whose text is an icon name drawn in the icon font. The object name starts as that
// icon name, and the callers here replace it with a more telling one. The button has no parent
// until a layout adopts it.
QToolButton *iconButton(const QString &icon, const QColor &color, const QString &tooltip)
{
    auto *b = new QToolButton;
    b->setObjectName(icon);
    b->setText(icon);
    b->setToolTip(tooltip);
    b->setFont(Material::iconFont(iconSize));
    b->setFixedSize(40, 40);
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoRaise(true);
    // The radius of 20 is half the fixed size of 40, so the hover and pressed tints fill a circle.
    b->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; border-radius: 20px; background: transparent; }"
                                    "QToolButton:hover { background: %2; }"
                                    "QToolButton:pressed { background: %3; }")
                         .arg(colorCss(color), colorCss(Material::withAlpha(color, 0.08)),
                              colorCss(Material::withAlpha(color, 0.16))));
    return b;
}

// One row of the pop-up menu: a round avatar with the icon, the title and an optional
// subtitle, 48 high.
class MenuRow : public HoverTapWidget
{
public:
    MenuRow(const AppBar::Item &item, std::function<void()> onChoose) : m_item(item), m_onChoose(std::move(onChoose))
    {
        setObjectName(QStringLiteral("menuItem_") + item.value);
        setMouseTracking(true);
        setCursor(Qt::PointingHandCursor);
        setMinimumWidth(220);
    }
    QSize sizeHint() const override { return QSize(240, 48); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme &s = Material::scheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        if (hovered())
            p.fillRect(rect(), Material::withAlpha(s.onSurface, 0.06));
        // A refused item is drawn in a neutral colour at half opacity but still takes taps;
        // choose() then explains the refusal. The hover tint is filled before the opacity is set
        // and keeps its strength.
        const double opacity = m_item.refused ? 0.5 : 1.0;
        const QColor iconColor = m_item.refused ? variantColor() : ThemeColor::mainColor();
        // The avatar: transparent, 40 wide, the icon 20 in its middle.
        const QRect avatar(12, (height() - 40) / 2, 40, 40);
        p.setOpacity(opacity);
        p.setFont(Material::iconFont(20));
        p.setPen(iconColor);
        p.drawText(avatar, Qt::AlignCenter, m_item.icon);
        const QColor textColor = m_item.refused ? variantColor() : s.onSurface;
        // QRect::right() is x + width - 1, here 51. In a row 240 wide the text therefore starts at
        // 63 and is 240 - 51 - 24 = 165 wide, ending 12 before the edge.
        const QRect text(avatar.right() + 12, 0, width() - avatar.right() - 24, height());
        p.setPen(textColor);
        if (m_item.subtitle.isEmpty()) {
            p.setFont(Material::font(14));
            p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, m_item.label);
        } else {
            p.setFont(Material::font(14));
            // With a subtitle the row splits at half its height: at 48, the title sits at the
            // bottom of y 4 to 24 and the subtitle at the top of 24 to 44, so the two lines meet
            // in the middle.
            p.drawText(text.adjusted(0, 4, 0, -height() / 2), Qt::AlignBottom | Qt::AlignLeft, m_item.label);
            QFont small = Material::font(12);
            small.setItalic(true);
            p.setFont(small);
            p.drawText(text.adjusted(0, height() / 2, 0, -4), Qt::AlignTop | Qt::AlignLeft, m_item.subtitle);
        }
    }
    void tapped() override
    {
        if (m_onChoose)
            m_onChoose();
    }

private:
    AppBar::Item m_item;
    std::function<void()> m_onChoose;
};

// The scrollable, centred row of tabs below the bar.
class TabRow : public QWidget
{
public:
    TabRow(TabController *controller, const QStringList &tabs) : m_controller(controller)
    {
        setObjectName(QStringLiteral("appBarTabs"));
        auto *outer = new QHBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        auto *area = new QScrollArea;
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The inner widget grows to the area's width, which gives the stretches at both ends room
        // to centre the tabs. When the tabs need more width than that, the area scrolls.
        area->setWidgetResizable(true);
        area->setStyleSheet(QStringLiteral("background: transparent;"));
        Material::styleScrollBars(area);
        auto *inner = new QWidget;
        auto *row = new QHBoxLayout(inner);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addStretch(1);
        for (int i = 0; i < tabs.size(); ++i) {
            auto *tab = new QToolButton;
            tab->setObjectName(QStringLiteral("tab_%1").arg(i));
            tab->setText(tabs[i]);
            tab->setCursor(Qt::PointingHandCursor);
            tab->setAutoRaise(true);
            // The click only moves the controller. The new look comes back through indexChanged
            // and restyle(), the same path as for a change made elsewhere.
            connect(tab, &QToolButton::clicked, this, [this, i] {
                if (m_controller)
                    m_controller->setIndex(i);
            });
            m_tabs.push_back(tab);
            row->addWidget(tab);
        }
        row->addStretch(1);
        area->setWidget(inner);
        area->setFixedHeight(48);
        outer->addWidget(area);
        if (controller)
            connect(controller, &TabController::indexChanged, this, [this] { restyle(); });
        // The first styling is explicit, as the connection above covers later changes alone.
        restyle();
    }

private:
    // Restyles all tabs, not just the two that changed. Unselected ones carry a transparent line
    // of the same 3 pixels, so the labels do not shift when the selection moves. Without a
    // controller the first tab counts as selected.
    void restyle()
    {
        const ColorScheme &s = Material::scheme();
        const int current = m_controller ? m_controller->index() : 0;
        for (int i = 0; i < int(m_tabs.size()); ++i) {
            const bool selected = i == current;
            m_tabs[i]->setFont(Material::font(14, selected ? 700 : 500));
            const QColor color = selected ? ThemeColor::primary(s) : Material::withAlpha(s.onSurface, 0.5);
            m_tabs[i]->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; padding: 12px 16px;"
                                                    " border-bottom: %2; background: transparent; }")
                                         .arg(colorCss(color), selected ? QStringLiteral("3px solid ") + colorCss(color)
                                                                        : QStringLiteral("3px solid transparent")));
        }
    }

    // The controller is not owned here and may be destroyed first; the pointer then becomes null
    // and clicks do nothing.
    QPointer<TabController> m_controller;
    std::vector<QToolButton *> m_tabs;
};

} // namespace

AppBar::AppBar(QWidget *context, std::optional<QString> title, ThemeAppBarArgs args, QWidget *parent)
    : QWidget(parent), m_context(context), m_titleText(std::move(title)), m_args(std::move(args))
{
    setObjectName(QStringLiteral("themeAppBar"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_barRow = new QWidget;
    m_barRow->setFixedHeight(barHeight);
    m_row = new QHBoxLayout(m_barRow);
    m_row->setContentsMargins(4, 0, 0, 0);
    m_row->setSpacing(0);
    column->addWidget(m_barRow);
    // Both are needed: tabs without a controller, or a controller without tabs, give no tab row.
    if (m_args.tabs && m_args.tabController) {
        m_tabRow = new TabRow(m_args.tabController, *m_args.tabs);
        column->addWidget(m_tabRow);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The rule exists exactly when onRefreshData is set. It must be created before the first
    // rebuild(), since iconItems() reads it under that same condition without testing the pointer.
    if (m_args.onRefreshData) {
        m_refreshRule = new CenterRefreshState(m_args.centerIdToCheckRefresh, this);
        // Only the row shows the rule's answer; the menu builds its items at its opening.
        connect(m_refreshRule, &CenterRefreshState::changed, this, [this] { rebuild(); });
    }
    rebuild();
    // The back button follows what lies below the screen.
    if (ScreenStack *stack = ScreenStack::current()) {
        // Compares the present answer with the one the row was built for, so a push or removal
        // that does not change it costs no rebuild. The rebuild() above has already set
        // m_leadingKind.
        auto follow = [this] {
            if (canGoBack() != (m_leadingKind == QLatin1String("back")))
                rebuild();
        };
        connect(stack, &ScreenStack::entryPushed, this, follow);
        connect(stack, &ScreenStack::entryRemoved, this, follow);
    }
}

// Affects bars already built too, because openMoreOptions() looks the factory up at the moment of
// use. A later call replaces the earlier factory.
void AppBar::setMoreOptionsPage(std::function<QWidget *()> factory)
{
    moreOptionsFactory() = std::move(factory);
}

// The bar alone is 56 high, with the 48-high tab row 104. The vertical size policy is Fixed, so
// layouts hold the bar to this height.
QSize AppBar::sizeHint() const
{
    return QSize(360, barHeight + (m_tabRow ? m_tabRow->sizeHint().height() : 0));
}

// Asks the screen's window, because the bar itself may not be in one yet: the constructor already
// gets here through rebuild().
int AppBar::windowWidth() const
{
    const QWidget *w = m_context ? m_context->window() : window();
    return w->width();
}

bool AppBar::isWide() const
{
    return windowWidth() >= breakpoint;
}

QString AppBar::title() const
{
    return m_titleText.value_or(defaultTitle);
}

QColor AppBar::foreground() const
{
    return m_args.foregroundColor.value_or(ThemeColor::mainColor());
}

// Index 0 is the first entry of the stack, with nothing below it, and indexOf() gives -1 for an
// entry not in the list. Neither gets a back button, nor does a bar without a context.
bool AppBar::canGoBack() const
{
    ScreenStack *stack = ScreenStack::current();
    if (!stack || !m_context)
        return false;
    QObject *entry = stack->entryOf(m_context);
    const QList<QObject *> entries = stack->entries();
    const qsizetype at = entries.indexOf(entry);
    return at > 0;
}

// The document actions, in the same order in the icon row and in the menu.
static void addDocumentItems(std::vector<AppBar::Item> &items, const ThemeAppBarArgs &a)
{
    if (a.onCreatePhotoCard)
        items.push_back({QStringLiteral("photoCard"), QStringLiteral("image"), QStringLiteral("ভোটার স্লিপ বানান")});
    if (a.onDownload)
        items.push_back({QStringLiteral("download"), QStringLiteral("download"), QStringLiteral("ডাাউনলোড")});
    if (a.onGeneratePdf)
        items.push_back({QStringLiteral("generatePdf"), QStringLiteral("picture_as_pdf"), QStringLiteral("ডাাউনলোড PDF")});
    if (a.onShare)
        items.push_back({QStringLiteral("share"), QStringLiteral("share"), QStringLiteral("শেয়ার")});
}

// The administrator's panel and the more-options entry, always last.
static void addAccountItems(std::vector<AppBar::Item> &items, const ThemeAppBarArgs &a)
{
    // Read at each call, so a change of role shows at the next rebuild or menu opening.
    const ProviderAuth &auth = AppRoot::read<ProviderAuth>();
    if (auth.isAdmin())
        items.push_back({QStringLiteral("admin"), QStringLiteral("admin_panel_settings"), QStringLiteral("অ্যাডমিন প্যানেল")});
    if (a.showMore)
        items.push_back({QStringLiteral("more"), QStringLiteral("list"), AppBar::moreOptionsText});
}

// The order is document actions, save, refresh, reset, then the account entries; menuItems() puts
// the document actions after reset instead. Both test the same callbacks, so an action added to
// one belongs in the other and in choose() as well.
std::vector<AppBar::Item> AppBar::iconItems() const
{
    std::vector<Item> items;
    const ThemeAppBarArgs &a = m_args;
    addDocumentItems(items, a);
    if (a.onSaveData)
        items.push_back({QStringLiteral("save"), QStringLiteral("save"), QStringLiteral("সংরক্ষণ করুন")});
    if (a.onRefreshData) {
        Item item{QStringLiteral("refresh"), QStringLiteral("restart_alt"), refreshText};
        // The flag makes rebuild() dim the button. The label becomes the button's tooltip, so it
        // has to carry the waiting time here, whereas a menu row has a subtitle for that.
        item.refused = !m_refreshRule->allowed();
        if (item.refused)
            item.label = refreshTooltip();
        items.push_back(item);
    }
    if (a.onClearFilter)
        items.push_back({QStringLiteral("reset"), QStringLiteral("filter_alt_off"), QStringLiteral("রিসেট ফিল্টার")});
    addAccountItems(items, a);
    return items;
}

std::vector<AppBar::Item> AppBar::menuItems() const
{
    std::vector<Item> items;
    const ThemeAppBarArgs &a = m_args;
    if (a.onSaveData)
        items.push_back({QStringLiteral("save"), QStringLiteral("save"), QStringLiteral("সংরক্ষণ করুন")});
    if (a.onRefreshData) {
        Item item{QStringLiteral("refresh"), QStringLiteral("sync"), refreshText};
        if (!m_refreshRule->allowed()) {
            item.refused = true;
            item.subtitle = QStringLiteral("পুনরায় চেষ্টা করুন") + QLatin1Char(' ')
                + QString::number(m_refreshRule->minutesLeft()) + QLatin1Char(' ') + minutesText;
        }
        items.push_back(item);
    }
    if (a.onClearFilter)
        items.push_back({QStringLiteral("reset"), QStringLiteral("filter_alt_off"), QStringLiteral("রিসেট ফিল্টার")});
    addDocumentItems(items, a);
    addAccountItems(items, a);
    return items;
}

// Maps an item's value back to its action. The strings must match those in the item builders,
// since a value that fits no branch does nothing. The screen's own callbacks run through
// guarded(), so an exception from one is logged and goes no further.
void AppBar::choose(const QString &value)
{
    const ThemeAppBarArgs &a = m_args;
    if (value == QLatin1String("photoCard"))
        guarded("photo card", a.onCreatePhotoCard);
    else if (value == QLatin1String("download"))
        guarded("download", a.onDownload);
    else if (value == QLatin1String("generatePdf"))
        guarded("PDF", a.onGeneratePdf);
    else if (value == QLatin1String("share"))
        guarded("share", a.onShare);
    else if (value == QLatin1String("save"))
        guarded("save", a.onSaveData);
    else if (value == QLatin1String("reset"))
        guarded("clear filter", a.onClearFilter);
    else if (value == QLatin1String("refresh") && m_refreshRule) {
        // The test runs anew at every choice.
        if (m_refreshRule->allowed()) {
            guarded("refresh", a.onRefreshData);
        } else {
            const int minutes = m_refreshRule->minutesLeft();
            // If the screen is not on display at this point, the refusal passes without a message.
            if (isDisplayed(m_context.data()))
                SnackBarMessage::error(m_context.data(),
                                       QStringLiteral("Data can be refreshed after %1 minutes").arg(minutes), false,
                                       QStringLiteral("Sorry"));
        }
    } else if (value == QLatin1String("admin"))
        openAdminSite();
    else if (value == QLatin1String("more"))
        openMoreOptions();
}

void AppBar::pressRefreshButton()
{
    // Asked anew: the button may show an answer the clock has passed since (a machine that
    // slept through the hour's end). A tap that finds another answer than the one shown
    // has the row built anew.
    const bool allowed = m_refreshRule->allowed();
    // Read before recheck(), together with allowed, so that the decision and the message below
    // rest on one answer.
    const int minutes = allowed ? 0 : m_refreshRule->minutesLeft();
    // This can lead to a rebuild() that discards the very button whose click is being handled,
    // which is one reason why the row's widgets go by deleteLater().
    m_refreshRule->recheck();
    if (allowed) {
        guarded("refresh", m_args.onRefreshData);
        return;
    }
    if (isDisplayed(m_context.data()))
        SnackBarMessage::error(m_context.data(),
                               refreshText + QLatin1Char(' ') + availableLaterText + QLatin1Char(' ')
                                   + QString::number(minutes) + QLatin1Char(' ') + minutesText,
                               false, QStringLiteral("দুঃখিত"));
}

// Gives a refused icon item its label, and is asked again by eventFilter() just before the tooltip
// shows. Without a rule, or while a refresh is allowed, it is the plain text; otherwise the
// minutes left are appended.
QString AppBar::refreshTooltip() const
{
    if (!m_refreshRule || m_refreshRule->allowed())
        return refreshText;
    return refreshText + QStringLiteral(": ") + availableLaterText + QLatin1Char(' ')
        + QString::number(m_refreshRule->minutesLeft()) + QLatin1Char(' ') + minutesText;
}

void AppBar::openAdminSite()
{
    openInExternalBrowser(m_context.data(), Settings::instance().adminSiteUrl);
}

// Asks the factory for a page at each call. With no factory, or one that returns null, it logs the
// fact and the present screen stays.
void AppBar::openMoreOptions()
{
    const auto &factory = moreOptionsFactory();
    QWidget *page = factory ? factory() : nullptr;
    if (!page) {
        Print::throttled(QStringLiteral("App bar: no more-options screen is installed"));
        return;
    }
    route(m_context.data(), page);
}

// popup() returns at once, so the caller gets a menu that is still open. The menu deletes itself
// when it closes, and the returned pointer must not be used after that.
QMenu *AppBar::openMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("appBarMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const ColorScheme &s = Material::scheme();
    menu->setStyleSheet(QStringLiteral("QMenu { background: %1; border: none; border-radius: 4px; padding: 8px 0; }")
                            .arg(colorCss(s.surfaceContainer.isValid() ? s.surfaceContainer : s.surface)));
    for (const Item &item : menuItems()) {
        auto *action = new QWidgetAction(menu);
        // Copied, because the loop's item is gone by the time the row is tapped.
        const QString value = item.value;
        // A widget inside a QWidgetAction does not close the menu by itself, so the row's callback
        // does. It closes the menu first, so that the chosen action does not run under an open
        // pop-up.
        QPointer<QMenu> owner(menu);
        action->setDefaultWidget(new MenuRow(item, [this, owner, value] {
            if (owner)
                owner->close();
            choose(value);
        }));
        menu->addAction(action);
    }
    // The anchor is the button's bottom right corner, or the bar's when there is no button. Taking
    // off the menu's width lines up the right edges: an anchor at global x 400 and a menu 240 wide
    // give a left edge of 160.
    const QPoint below = m_menuButton ? m_menuButton->mapToGlobal(QPoint(m_menuButton->width(), m_menuButton->height()))
                                      : mapToGlobal(QPoint(width(), height()));
    menu->popup(below - QPoint(menu->sizeHint().width(), 0));
    return menu;
}

// Fills the row from the current width, screen stack and refresh rule: leading element, title,
// actions. It records m_builtWide and m_leadingKind, with which resizeEvent() and the stack
// listener tell whether another build is needed.
void AppBar::rebuild()
{
    const bool wide = isWide();
    m_builtWide = wide;
    m_built = true;
    // A narrow window gets the menu only if clear filter, refresh or more options is wanted, and
    // then all actions move into it. A narrow screen that offers just save and share keeps them as
    // icons.
    m_popup = !wide && (m_args.onClearFilter || m_args.onRefreshData || m_args.showMore);

    // Everything in the row goes; the row is built anew.
    while (QLayoutItem *item = m_row->takeAt(0)) {
        // Deleting a layout item does not delete its widget. The widget is released with
        // deleteLater() because a button in this row may be in the middle of its click.
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    // These pointed at widgets now on their way out. openMenu() tests m_menuButton, so it has to
    // be null unless this build makes a new one.
    m_buttons.clear();
    m_menuButton = nullptr;

    const QColor fg = foreground();
    // Leading element.
    if (canGoBack()) {
        m_leadingKind = QStringLiteral("back");
        auto *back = iconButton(QStringLiteral("chevron_left"), fg, QString());
        back->setObjectName(QStringLiteral("appBarBack"));
        back->setFont(Material::iconFont(24));
        connect(back, &QToolButton::clicked, this, [this] { routeBack(m_context.data()); });
        m_row->addWidget(back);
    } else if (!wide) {
        m_leadingKind = QStringLiteral("logo");
        auto *logo = new QLabel;
        logo->setObjectName(QStringLiteral("appBarLogo"));
        const QImage image = Assets::image(QStringLiteral("assets/logo/logo.png"));
        const qreal dpr = devicePixelRatioF();
        // Scaled to device pixels, at most 64 by 64 at a ratio of 2, then marked with that ratio
        // so that it shows at 32 and stays sharp.
        QPixmap pm = QPixmap::fromImage(image.scaled(QSize(32, 32) * dpr, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        pm.setDevicePixelRatio(dpr);
        logo->setPixmap(pm);
        logo->setContentsMargins(12, 12, 12, 12);
        m_row->addWidget(logo);
    } else {
        // Cleared so that the stack listener does not compare with the kind from an earlier build.
        m_leadingKind.clear();
        m_row->addSpacing(12);
    }

    // Title: centred when narrow, at the start when wide.
    m_title = Material::plainLabel(title(), Material::font(18, 500), fg);
    m_title->setObjectName(QStringLiteral("appBarTitle"));
    m_title->setAlignment(wide ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter);
    m_title->setMinimumWidth(0);
    // Ignored lets a long title shrink instead of pushing the actions out of the row; the stretch
    // of 1 below gives it the space left over.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_row->addWidget(m_title, 1);

    if (m_popup) {
        m_menuButton = iconButton(QStringLiteral("more_vert"), m_args.foregroundColor.value_or(variantColor()),
                                  moreOptionsText);
        m_menuButton->setObjectName(QStringLiteral("appBarMenuButton"));
        connect(m_menuButton, &QToolButton::clicked, this, [this] { openMenu(); });
        m_row->addWidget(m_menuButton);
    } else {
        for (const Item &item : iconItems()) {
            QColor color = fg;
            // Save and reset keep the main colour even when the screen sets its own foreground. So
            // does refresh, unless it is refused and dimmed.
            if (item.value == QLatin1String("save") || item.value == QLatin1String("reset"))
                color = ThemeColor::mainColor();
            if (item.value == QLatin1String("refresh"))
                color = item.refused ? Material::withAlpha(variantColor(), 0.5) : ThemeColor::mainColor();
            auto *button = iconButton(item.icon, color, item.label);
            button->setObjectName(QStringLiteral("appBarAction_") + item.value);
            if (item.value == QLatin1String("refresh")) {
                // The minutes in the tooltip are those of the moment it shows.
                button->installEventFilter(this);
                // Refresh bypasses choose() here, because pressRefreshButton() also has the rule
                // rechecked and words its refusal in its own way.
                connect(button, &QToolButton::clicked, this, [this] { pressRefreshButton(); });
            } else {
                const QString value = item.value;
                connect(button, &QToolButton::clicked, this, [this, value] { choose(value); });
            }
            m_buttons.push_back(button);
            m_row->addWidget(button);
        }
    }
    m_row->addSpacing(4); // Gap::gx1
}

void AppBar::resizeEvent(QResizeEvent *)
{
    // Only crossing the breakpoint changes what the row holds, so other resizes are left to the
    // layout.
    if (isWide() != m_builtWide)
        rebuild();
}

void AppBar::showEvent(QShowEvent *)
{
    // Each time the screen shows, as a new build of the bar would.
    rebuild();
}

bool AppBar::eventFilter(QObject *watched, QEvent *event)
{
    // Sets the text, then lets the event pass on, so the button goes on to show the tooltip with
    // the current minutes. rebuild() installs this filter on the refresh button alone.
    if (event->type() == QEvent::ToolTip) {
        if (auto *button = qobject_cast<QToolButton *>(watched))
            button->setToolTip(refreshTooltip());
    }
    return QWidget::eventFilter(watched, event);
}

// The bar comes without a parent; the layout it is put into, for example by install(), gives it
// one.
AppBar *ThemeAppBar::transparent(QWidget *context, std::optional<QString> title, ThemeAppBarArgs args)
{
    return new AppBar(context, std::move(title), std::move(args));
}

// The screen must already have a QVBoxLayout, as the cast is not tested. The first call puts the
// bar at the top, a later one puts the new bar in the old one's place, and current ends up
// pointing at the new bar.
void ThemeAppBar::install(QWidget *screen, AppBar *&current, AppBar *fresh)
{
    fresh->setObjectName(QStringLiteral("appBar"));
    auto *column = static_cast<QVBoxLayout *>(screen->layout());
    if (current) {
        // The layout hands back the item that held the old bar; it is ours to delete.
        delete column->replaceWidget(current, fresh);
        // Deletion comes later, so until then the old bar is hidden and gives up its name; a
        // lookup of "appBar" under this screen then does not find it.
        current->hide();
        current->setObjectName(QString());
        current->deleteLater();
    } else {
        column->insertWidget(0, fresh);
    }
    current = fresh;
}
