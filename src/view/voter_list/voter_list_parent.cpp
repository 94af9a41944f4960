/*
 * Shows an area tree as rows of chips that end in a grid of vote centres, with a second tab for
 * the contributor's own areas. VoterListParentState holds the data and the rules: chips and app
 * bar actions call into it, and its signals come back as rebuild(), updateProgress() or
 * scrollToBottom(). The Session functions supply the online flag, the visitor flags and the
 * contributor areas at the moment they are needed. The frame of widgets is built once in the
 * constructor; later changes remake the chips, the tiles and the my-area list. Both kinds of tile
 * end in openCenter(), after their own permission checks.
 */
#include "widget/progress_line.h"
#include "view/voter_list/voter_list_parent.h"

#include "constant/constant.h"
#include "database/center_database_factory.h"
#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "provider/provider_base.h"
#include "provider/provider_splash.h"
#include "service/alert_message.h"
#include "service/navigation.h"
#include "service/print.h"
#include "service/tab_controller.h"
#include "theme/padding.h"
#include "view/voter_list/voter_list_child.h"
#include "widget/center_list_tile.h"
#include "widget/hyperlink.h"
#include "widget/list_tiles.h"
#include "widget/material.h"
#include "widget/no_data.h"
#include "widget/responsive_list_view.h"
#include "widget/section_title.h"
#include "widget/selectable_chip.h"
#include "widget/theme_app_bar.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

// Only the notifier's address is taken at once, so ProviderAuth must already be readable from the
// root when this runs.
VoterListParent::Session VoterListParent::providerSession()
{
    // The online flag is read at the start of each load and the visitor flags at each tap,
    // so the functions read the state objects then, not now.
    return {.isInternetAvailable = [] { return AppRoot::read<ProviderSplash>().isInternetAvailable(); },
            .allowVoterListPublic = [] { return AppRoot::read<ProviderSplash>().allowVoterListPublic(); },
            .isOnlyVisitor = [] { return AppRoot::read<ProviderAuth>().isOnlyVisitor(); },
            .contributors = [] { return AppRoot::read<ProviderAuth>().contributors(); },
            .sessionNotifier = &AppRoot::read<ProviderAuth>()};
}

VoterListParent::VoterListParent(QWidget *parent) : VoterListParent(providerSession(), parent) {}

// Any function in the session may be left unset: the calls in this class test it first and take a
// missing one as false, or as no contributors. The views must all exist before rebuild() runs at
// the end, because it writes to widgets of both the loading view and the chooser.
VoterListParent::VoterListParent(Session session, QWidget *parent)
    : QWidget(parent), m_session(std::move(session)), m_state(new VoterListParentState(this))
{
    setObjectName(QStringLiteral("voterListParent"));
    setAutoFillBackground(true);
    m_state->setContext(this);
    m_state->setOnlineCheck(m_session.isInternetAvailable);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The bar is made before m_pages exists. Its tab handler reads m_pages only when the index
    // changes, so nothing may switch tabs until the pages are in place.
    column->addWidget(buildAppBar());

    m_pages = new QStackedWidget;
    m_allLists = new QStackedWidget;
    m_allLists->setObjectName(QStringLiteral("allVoterListTab"));
    m_loadingView = buildLoadingView();
    m_chooserView = buildChooserView();
    m_allLists->addWidget(m_loadingView);
    m_allLists->addWidget(m_chooserView);
    // The retry button starts a load without setting m_forcedLoadRunning, so unlike refresh() it
    // does not bring up the chooser's own progress bar.
    m_failedView = NoData::failed(VoterListParentState::loadFailedText, [this] {
        Print::guarded("Lookup load", [this] {
            m_state->loadLookUpData(m_session.isInternetAvailable && m_session.isInternetAvailable());
        });
    });
    m_failedView->setObjectName(QStringLiteral("failedView"));
    m_allLists->addWidget(m_failedView);
    m_pages->addWidget(m_allLists);
    m_myArea = new QWidget;
    m_myArea->setObjectName(QStringLiteral("myVoterAreaTab"));
    auto *myAreaLayout = new QVBoxLayout(m_myArea);
    myAreaLayout->setContentsMargins(0, 0, 0, 0);
    m_pages->addWidget(m_myArea);
    column->addWidget(m_pages, 1);

    // A change of state redraws the whole view, while a progress step touches only the bars and
    // the text. Keeping the two apart spares the chips and tiles from being remade at every step
    // of a load.
    connect(m_state, &VoterListParentState::changed, this, [this] { rebuild(); });
    connect(m_state, &VoterListParentState::progressChanged, this, [this] { updateProgress(); });
    connect(m_state, &VoterListParentState::scrollToBottomRequested, this, [this] { scrollToBottom(); });
    // The result flag is ignored: success or failure, the forced run is over and the chooser's bar
    // has to go.
    connect(m_state, &VoterListParentState::loadFinished, this, [this](bool) {
        m_forcedLoadRunning = false;
        updateProgress();
    });
    // Without a notifier the my-area tab is filled once, at construction, and does not follow
    // later session changes.
    if (m_session.sessionNotifier)
        connect(m_session.sessionNotifier.data(), &ProviderBase::changed, this,
                [this] { Print::guarded("My voter area", [this] { rebuildMyArea(); }); });

    rebuild();
    rebuildMyArea();

    AfterFrame::post(
        [this] {
            Print::guarded("Lookup load", [this] {
                m_state->checkExistingLookUpDataAndLoad(m_session.isInternetAvailable && m_session.isInternetAvailable());
            });
        },
        this);
}

VoterListParent::~VoterListParent() = default;

QWidget *VoterListParent::buildAppBar()
{
    // The shared bar: its refresh is always allowed here (no centre id is given), and it
    // brings the more-options entry, the admin link and the narrow-window menu.
    m_tabController = new TabController(2, this);
    // The controller's index is used directly as the page number, 0 for the area tree and 1 for my
    // area. The order of args.tabs and the order in which the constructor adds the pages must
    // therefore stay the same.
    connect(m_tabController, &TabController::indexChanged, this, [this](int index) { m_pages->setCurrentIndex(index); });
    ThemeAppBarArgs args;
    args.onRefreshData = [this] { Print::guarded("Refresh", [this] { refresh(); }); };
    args.onClearFilter = [this] { Print::guarded("Clear filter", [this] { clearFilter(); }); };
    args.tabController = m_tabController;
    args.tabs = QStringList{allListsTab, myAreaTab};
    m_appBar = ThemeAppBar::transparent(this, title, std::move(args));
    return m_appBar;
}

QWidget *VoterListParent::buildLoadingView()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("loadingView"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_loadingProgress = new ProgressLine;
    column->addWidget(m_loadingProgress);
    m_loadingGap = new QWidget;
    column->addWidget(m_loadingGap);
    QWidget *loading = NoData::loading(this, m_state->loadingMessage());
    // The label is looked up by its object name, and findChild gives null when no label carries
    // it. That is why updateProgress() tests the pointer before writing the message.
    m_loadingText = loading->findChild<QLabel *>(QStringLiteral("noDataText"));
    // Right below the gap, at its own height; the rest of the space stays below it.
    loading->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    column->addWidget(loading);
    column->addStretch(1);
    return view;
}

QWidget *VoterListParent::buildChooserView()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("chooserView"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // This bar sits above the scroll area, not inside it, so it stays in view however far the
    // chooser is scrolled.
    m_chooserProgress = new ProgressLine;
    m_chooserProgress->setObjectName(QStringLiteral("refreshProgress"));
    column->addWidget(m_chooserProgress);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("chooserScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Material::styleScrollBars(m_scroll);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("chooserContent"));
    auto *inner = new QVBoxLayout(content);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    // The chip rows get a layout of their own so that rebuildChooser() can empty it completely
    // without touching the header, the grid or the gap below.
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(0);
    inner->addLayout(m_rows);
    m_centersHeader = new SectionTitle(VoterListParentState::centersHeader);
    m_centersHeader->setObjectName(QStringLiteral("centersHeader"));
    inner->addSpacing(8);
    inner->addWidget(m_centersHeader);
    m_centersHost = new QWidget;
    m_centersHost->setObjectName(QStringLiteral("centersGrid"));
    m_centersGrid = new ResponsiveGridLayout(m_centersHost);
    m_centersGrid->setContentsMargins(16, 4, 16, 0);
    m_centersGrid->setSpacings(8, 8);
    inner->addWidget(m_centersHost);
    m_bottomGap = new QWidget;
    inner->addWidget(m_bottomGap);
    // When the content is shorter than the viewport, the stretch takes the spare height and keeps
    // the rows packed at the top.
    inner->addStretch(1);
    m_scroll->setWidget(content);
    column->addWidget(m_scroll, 1);

    m_scrollAnimation = new QVariantAnimation(this);
    m_scrollAnimation->setDuration(int(Constant::duration.count()));
    m_scrollAnimation->setEasingCurve(QEasingCurve::InOutCubic);
    // scrollToBottom() sets integer start and end values, so the values in between can go straight
    // to the scroll bar.
    connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { m_scroll->verticalScrollBar()->setValue(v.toInt()); });
    return view;
}

int VoterListParent::currentTab() const
{
    return m_pages->currentIndex();
}

// The page is set here as well as through indexChanged, so it is right even if the controller
// sends no signal. Setting an index that is already current changes nothing.
void VoterListParent::setCurrentTab(int index)
{
    m_tabController->setIndex(index);
    m_pages->setCurrentIndex(index);
}

void VoterListParent::refresh()
{
    // Set before the load starts, so that a progress signal sent from inside the call already
    // shows the chooser's bar. The loadFinished handler clears it.
    m_forcedLoadRunning = true;
    m_state->loadLookUpData(m_session.isInternetAvailable && m_session.isInternetAvailable(), true);
}

void VoterListParent::clearFilter()
{
    m_state->resetSelections();
}

void VoterListParent::rebuild()
{
    // Loading is tested first, so a new attempt after a failure shows the loading view even if the
    // failure is still noted.
    m_allLists->setCurrentWidget(m_state->isLoading()    ? m_loadingView
                                 : m_state->loadFailed() ? m_failedView
                                                         : m_chooserView);
    updateProgress();
    // During a load the old chips and tiles are left as they are; they are remade on the first
    // change that finds the state no longer loading.
    if (!m_state->isLoading())
        rebuildChooser();
}

void VoterListParent::updateProgress()
{
    m_loadingProgress->setValue(m_state->progress());
    if (m_loadingText)
        m_loadingText->setText(m_state->loadingMessage());
    m_chooserProgress->setValue(m_state->progress());
    // In the chooser the bar shows only while a forced reload runs.
    m_chooserProgress->setVisible(m_forcedLoadRunning);
}

// Throws away the chips and tiles and makes them again from the state, so no selection or list of
// centres is kept in the widgets themselves.
void VoterListParent::rebuildChooser()
{
    // takeAt() hands over the layout item but not the widget in it, so both need deleting. The
    // widget goes through deleteLater() because a chip's own tap can lead back here through
    // choose() and the changed signal, while that chip's handler is still running.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    for (const VoterListParentState::ChipRow &row : m_state->chipRows()) {
        // The tap handler outlives this pass of the loop, so it captures a copy of the row's key
        // and not the reference to the row.
        const VoterListParentState::Row which = row.row;
        auto *chips = new SelectableChip(row.title, row.visible, row.items, QStringLiteral("nameBn"), row.selected,
                                         [this, which](const nlohmann::json &item) { m_state->choose(which, item); });
        chips->setObjectName(QStringLiteral("chipRow_%1").arg(int(which)));
        m_rows->addWidget(chips);
    }

    while (QLayoutItem *item = m_centersGrid->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    const std::vector<Center> &centers = m_state->centers();
    // The header and the grid's host hide together when there are no centres, so no title stands
    // over an empty grid.
    m_centersHeader->setVisible(!centers.empty());
    m_centersHost->setVisible(!centers.empty());
    // The centre is captured by value: the state's vector may hold other centres by the time the
    // tile is tapped.
    for (const Center &center : centers)
        m_centersGrid->addWidget(new CenterListTile(center, [this, center] {
            Print::guarded("Opening a centre", [&] { openFromAllLists(center); });
        }));
    updateSpacers();
}

// Empties the tab and fills it again with either the placeholder or a list of tiles. The layout
// holds one widget at a time, so the same loop clears both cases.
void VoterListParent::rebuildMyArea()
{
    QLayout *layout = m_myArea->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    const auto areas = VoterListParentState::contributorAreas(m_session.contributors ? m_session.contributors()
                                                                                     : std::nullopt);
    if (areas.empty()) {
        layout->addWidget(NoData::empty(this));
        return;
    }
    std::vector<QWidget *> tiles;
    for (const VoterListParentState::ContributorArea &area : areas)
        tiles.push_back(new CenterListTile(area.center, [this, area] {
            Print::guarded("Opening a contributor area", [&] { openFromMyArea(area); });
        }));
    const QMargins padding = ThemePadding::p4 + ThemePadding::pt2;
    auto *list = new ResponsiveListView(tiles, {.spacing = std::nullopt, .runSpacing = std::nullopt, .padding = padding});
    list->setObjectName(QStringLiteral("myAreaList"));
    layout->addWidget(list);
}

// Walks the grid and not the child widgets, because tiles dropped by rebuildChooser() remain
// children until their deferred deletion runs.
QList<CenterListTile *> VoterListParent::centerTiles() const
{
    QList<CenterListTile *> out;
    for (int i = 0; i < m_centersGrid->count(); ++i)
        if (auto *tile = qobject_cast<CenterListTile *>(m_centersGrid->itemAt(i)->widget()))
            out.append(tile);
    return out;
}

QList<CenterListTile *> VoterListParent::myAreaTiles() const
{
    QList<CenterListTile *> out;
    for (CenterListTile *tile : m_myArea->findChildren<CenterListTile *>())
        out.append(tile);
    return out;
}

// Sizes both gaps to a quarter of the window's height, not of this widget's: a window 800 high
// gives 200. The upper one pushes the loading text down, the lower one leaves room under the last
// tiles.
void VoterListParent::updateSpacers()
{
    const int quarter = (window() ? window()->height() : height()) / 4;
    m_loadingGap->setFixedHeight(quarter);
    m_bottomGap->setFixedHeight(quarter);
}

void VoterListParent::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    updateSpacers();
}

// Heights set before the screen was placed in its window were measured against another window(),
// so they are taken again when it is shown.
void VoterListParent::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    updateSpacers();
}

// Waits for the next frame, so that chips or tiles added by the current change are part of the
// content before its end is measured.
void VoterListParent::scrollToBottom()
{
    AfterFrame::post(
        [this] {
            // The request may come while the loading view or the other tab is in front; there is
            // nothing to scroll then.
            if (!m_scroll->isVisible())
                return;
            // Runs any pending layout now. Otherwise the bar's maximum could still belong to the
            // content before the change and the scroll would stop short.
            if (QLayout *l = m_scroll->widget()->layout())
                l->activate();
            QScrollBar *bar = m_scroll->verticalScrollBar();
            // A scroll still under way is ended first, and the new one sets out from wherever the
            // bar stands.
            m_scrollAnimation->stop();
            m_scrollAnimation->setStartValue(bar->value());
            m_scrollAnimation->setEndValue(bar->maximum());
            m_scrollAnimation->start();
        },
        this);
}

void VoterListParent::openFromAllLists(const Center &center)
{
    const bool visitor = m_session.isOnlyVisitor && m_session.isOnlyVisitor();
    const bool listsPublic = m_session.allowVoterListPublic && m_session.allowVoterListPublic();
    if (!VoterListParentState::mayOpenFromAllLists(visitor, listsPublic)) {
        AlertMessage::error(this, VoterListParentState::visitorRefusedText);
        return;
    }
    openCenter(VoterListParentState::databaseKeyOf(center), center);
}

// The visitor check comes before the key check, so a visitor gets the refusal even for an area
// that has no centre.
void VoterListParent::openFromMyArea(const VoterListParentState::ContributorArea &area)
{
    const bool visitor = m_session.isOnlyVisitor && m_session.isOnlyVisitor();
    if (!VoterListParentState::mayOpenFromMyArea(visitor)) {
        AlertMessage::error(this, VoterListParentState::visitorRefusedText);
        return;
    }
    const QString key = VoterListParentState::databaseKeyOf(area);
    // An area may have no centre to open. An empty key stops here with its own message and does
    // not reach the database factory.
    if (key.isEmpty()) {
        AlertMessage::error(this, VoterListParentState::areaWithoutCentreText);
        return;
    }
    openCenter(key, area.center);
}

// Opens the database first and makes the screen after it, so a failed open leaves the user where
// they were. The new screen gets the shared pointer to the open database.
void VoterListParent::openCenter(const QString &key, const Center &center)
{
    std::shared_ptr<VoterDatabase> database;
    try {
        database = CenterDatabaseFactory::instance().openDatabaseForCenter(key);
    } catch (const std::exception &e) {
        // Nothing opens and nothing is shown; the reason goes to the log.
        Print::throttled(QStringLiteral("Could not open the database of centre ") + key + QStringLiteral(": ") +
                         QString::fromUtf8(e.what()));
        return;
    }
    // If this screen is not displayed, no child is made and the local pointer gives up its hold on
    // the database on return.
    if (isDisplayed(this))
        route(this, new VoterListChild(center, database));
}
