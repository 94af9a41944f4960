/*
 * Builds a tab page from a map stack that is made once and a statistics table, and lays them out
 * again when the window crosses 540 pixels in width. The constructor makes only an empty layout:
 * the first resize or show inside a window runs arrange(), which makes or reuses the map, rebuilds
 * the boxes around it and ends in refreshTable(). After that the shared ProviderOverviewMap drives
 * the table through its changed signal, while the window's resize events, seen through an event
 * filter, drive the layout.
 */
#include "view/overview_map/overview_tabs.h"

#include "provider/app_root.h"
#include "provider/provider_overview_map.h"
#include "service/print.h"
#include "widget/map/map_view.h"
#include "widget/map_overlay_cards.h"
#include "widget/material.h"
#include "widget/overview_map/overview_map_layers.h"
#include "widget/overview_map/overview_overlays.h"
#include "widget/overview_map/political_overview_table.h"
#include "widget/section_title.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The scroll area takes ownership of the content and fits it to the viewport's width. With the
// horizontal bar off, content whose minimum width is larger than that is cut off at the side.
QScrollArea *scroller(QWidget *content)
{
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Material::styleScrollBars(scroll);
    scroll->setWidget(content);
    return scroll;
}

} // namespace

OverviewTab::OverviewTab(bool seatWise, QWidget *parent)
    : QWidget(parent), m_state(AppRoot::read<ProviderOverviewMap>()), m_seatWise(seatWise)
{
    setObjectName(seatWise ? QStringLiteral("seatWiseTab") : QStringLiteral("areaWiseTab"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&m_state, &ProviderBase::changed, this, [this] { refreshTable(); });
}

// A tab that does not stand in a window yet is its own window(), so this then gives the tab's own
// width. That is why the event handlers below compare window() with this before they arrange
// anything.
int OverviewTab::windowWidth() const
{
    return window() ? window()->width() : width();
}

int OverviewTab::windowHeight() const
{
    return window() ? window()->height() : height();
}

QList<CountryStatModel> OverviewTab::rows() const
{
    return m_seatWise ? m_state.statsForConstituencies() : m_state.statsForCurrentLevel();
}

// Called once, by the first arrange(). Later calls move the finished stack between layouts, so the
// map and its overlays outlast a change of width.
QWidget *OverviewTab::buildMapStack()
{
    auto *stack = new QWidget;
    stack->setObjectName(QStringLiteral("mapStack"));
    auto *column = new QVBoxLayout(stack);
    column->setContentsMargins(0, 0, 0, 0);
    MapView *view = nullptr;
    // The cards have the soft shadow, but for the country card, whose shadow is its own.
    const QMargins margins = MapOverlay::overlayMargins();
    // Each branch has to set view, because the zoom control after them goes onto whichever map was
    // made.
    if (m_seatWise) {
        auto *layer = new Map1ConstituencyLayer;
        column->addWidget(layer);
        view = layer->mapView();
        view->addOverlay(new Map1ConstituencyInfo, Qt::AlignTop | Qt::AlignLeft, margins);
        view->addOverlay(new Map1ConstituencyPartyStats, Qt::AlignTop | Qt::AlignRight, margins);
    } else {
        auto *layer = new MapMainLayer;
        column->addWidget(layer);
        view = layer->mapView();
        view->addOverlay(new Map1Breadcrumb, Qt::AlignTop | Qt::AlignLeft, margins);
        view->addOverlay(new Map1SelectionInfo, Qt::AlignTop | Qt::AlignRight, margins);
        view->addOverlay(new Map1BackButton, Qt::AlignBottom | Qt::AlignLeft, margins);
        auto *country = new Map1CountryPartyStats;
        view->addOverlay(country, Qt::AlignBottom | Qt::AlignLeft,
                         MapOverlay::overlayMargins(country->card()->boxMargins()));
    }
    view->addOverlay(new Map1ZoomControl, Qt::AlignBottom | Qt::AlignRight, margins);
    return stack;
}

// Rebuilds the page for the current width. The map stack is the one widget carried over; the boxes
// around it and the table are made anew.
void OverviewTab::arrange()
{
    m_wide = windowWidth() >= 540;
    m_arranged = true;
    // Installing the same filter twice does not double the events, so repeated calls are fine. The
    // filter on a window that the tab has left stays, and eventFilter() ignores its events.
    if (window() && window() != this)
        window()->installEventFilter(this);
    if (!m_mapStack)
        m_mapStack = buildMapStack();
    // Must come before the clean-up loop: the stack is still inside the old row or list and would
    // be deleted along with it.
    m_mapStack->setParent(nullptr);
    QLayout *outer = layout();
    // takeAt() hands over the layout item but leaves its widget alone, so both are disposed of
    // here. deleteLater() keeps the old widget alive until control is back in the event loop, as
    // arrange() can run in the middle of a resize event.
    while (QLayoutItem *item = outer->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    // The old table goes with its box. Clearing the pointer makes refreshTable() create a table in
    // the new holder instead of updating the one on its way out.
    m_table = nullptr;
    m_shownRows.reset();

    auto *tableBox = new QWidget;
    m_tableHolder = new QVBoxLayout(tableBox);
    m_tableHolder->setContentsMargins(0, 0, 0, 0);
    m_tableHolder->setSpacing(0);

    if (m_wide) {
        auto *row = new QWidget;
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        // Lifts the fixed height that the narrow layout puts on the stack; otherwise the map would
        // keep that height beside the table.
        m_mapStack->setMinimumHeight(0);
        m_mapStack->setMaximumHeight(QWIDGETSIZE_MAX);
        h->addWidget(m_mapStack, 1);
        auto *side = new QWidget;
        auto *sideColumn = new QVBoxLayout(side);
        sideColumn->setContentsMargins(0, 0, 0, 0);
        sideColumn->addWidget(tableBox);
        sideColumn->addStretch(1);
        h->addWidget(scroller(side), 1);
        outer->addWidget(row);
    } else {
        auto *list = new QWidget;
        auto *column = new QVBoxLayout(list);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // A scrolling list has no height of its own to share out, so the map takes its height from
        // the window: 801 pixels give int(480.6) = 480.
        m_mapStack->setFixedHeight(int(windowHeight() * 0.6));
        column->addWidget(m_mapStack);
        auto *chevron = Material::plainLabel(QStringLiteral("keyboard_arrow_up"), Material::iconFont(24),
                                             QColor::fromRgba(0xFF9E9E9Eu));
        chevron->setAlignment(Qt::AlignCenter);
        column->addWidget(chevron);
        ProviderOverviewMap *state = &m_state;
        // The link holds the tab through a QPointer, which turns null when the tab is destroyed,
        // so initiate() would then get null and not a dangling pointer.
        QPointer<OverviewTab> self(this);
        auto *heading = new SectionTitle(QStringLiteral("পরিসংখ্যান"), [state, self] {
            Print::guarded("Overview refresh", [&] { state->initiate(self); });
        });
        heading->setObjectName(QStringLiteral("statisticsTitle"));
        column->addWidget(heading);
        column->addWidget(tableBox);
        for (int i = 0; i < 6; ++i)
            column->addSpacing(24);
        column->addStretch(1);
        outer->addWidget(scroller(list));
    }
    refreshTable();
}

void OverviewTab::refreshTable()
{
    // The state can signal a change before the first arrange(), when there is no holder to put a
    // table in.
    if (!m_arranged || !m_tableHolder)
        return;
    // The table changes only when its rows or the sort arrows would: hover notifications
    // come at every area border the pointer crosses. Its rows take the new figures in
    // place, so that the bars move to their new widths.
    auto rowsNow = rows();
    // A new sort can leave the rows equal, for instance when there is just one, so the column and
    // the direction are compared too.
    if (m_table && m_shownRows && *m_shownRows == rowsNow && m_shownSort == m_state.sortColumn()
        && m_shownAscending == m_state.sortAscending())
        return;
    if (m_table) {
        // The cast holds because m_table is set to nothing but a PoliticalOverviewTable, in the
        // branch below.
        static_cast<PoliticalOverviewTable *>(m_table)->setRows(rowsNow);
    } else {
        m_table = new PoliticalOverviewTable(rowsNow);
        m_tableHolder->addWidget(m_table);
    }
    m_shownRows = std::move(rowsNow);
    m_shownSort = m_state.sortColumn();
    m_shownAscending = m_state.sortAscending();
}

void OverviewTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The layout follows the window's width, so it waits until the tab stands in one.
    if (window() == this)
        return;
    // The first arrangement happens here or in showEvent(), whichever comes first inside a window.
    // Later resizes rebuild only on a change of side: 600 to 500 does, 500 to 450 does not.
    if (!m_arranged || (windowWidth() >= 540) != m_wide)
        arrange();
}

// Covers a tab that is shown in its window without a further resize.
void OverviewTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_arranged && window() != this)
        arrange();
}

// Watches the window because the map's height follows it, and a change of window height need not
// resize the tab. A crossing of the 540 limit rebuilds the page; within the narrow layout only the
// map's height is set again. The event is passed on, so the window still handles it.
bool OverviewTab::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched == window()) {
        if ((windowWidth() >= 540) != m_wide)
            arrange();
        else if (!m_wide && m_mapStack)
            m_mapStack->setFixedHeight(int(windowHeight() * 0.6));
    }
    return QWidget::eventFilter(watched, event);
}
