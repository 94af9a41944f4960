/*
 * Runs the seat screen as a few exclusive views over the shared ProviderResult: loading, failure,
 * or the page of the selected tab. The outer screen alone starts the load; the tab pages read what
 * the provider holds and listen to its changed signal themselves. The outer screen and the page
 * therefore both run on one signal, and each keeps flags that stop it from rebuilding what is
 * already on show. In the searchable pages, typed text passes through a debounce into rebuild(),
 * which asks the subclass for its rows, their filtering and their widgets.
 */
#include "view/result/constituency_result.h"

#include "platform/delay.h"
#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/provider_result.h"
#include "provider/result_display.h"
#include "service/tab_controller.h"
#include "service/text_controller.h"
#include "view/result/page_body.h"
#include "widget/no_data.h"
#include "widget/responsive_list_view.h"
#include "widget/result/constituency_result_list_tile.h"
#include "widget/result/result_list_tile.h"
#include "widget/result/upazilla_result_list_tile.h"
#include "widget/theme_app_bar.h"
#include "widget/theme_text_field.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <utility>

namespace {

ProviderResult &provider()
{
    return AppRoot::read<ProviderResult>();
}

// Lists on display are held, so that a replaced list is told apart by its data.
bool sameList(const QList<ResultModel> &a, const QList<ResultModel> &b)
{
    // QList shares its data between copies, so a held copy points at the provider's own buffer and
    // no rows need comparing. Holding it also keeps the buffer alive, so a new list cannot reuse
    // the address, and a write to the shared list moves the writer to a new buffer. Two lists that
    // were never filled compare equal, so callers must also track whether they have built
    // anything.
    return a.constData() == b.constData() && a.size() == b.size();
}

} // namespace

// ---- the seat screen

ConstituencyResult::ConstituencyResult(const VoterDataStatusModel &constituency, QWidget *parent)
    : QWidget(parent), m_constituency(constituency)
{
    setObjectName(QStringLiteral("constituencyResult"));
    const QStringList tabs = {QStringLiteral("আসন ফলাফল"), QStringLiteral("উপজেলা ভিত্তিক"),
                              QStringLiteral("কেন্ত্র ভিত্তিক")};
    m_tabController = new TabController(int(tabs.size()), this);
    initiateTabListener();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    ThemeAppBarArgs args;
    args.tabController = m_tabController;
    args.tabs = tabs;
    m_appBar = ThemeAppBar::transparent(this, constituency.constituencyNameBn, args);
    column->addWidget(m_appBar);
    m_body = new PageBody;
    column->addWidget(m_body, 1);

    connect(&provider(), &ProviderBase::changed, this, &ConstituencyResult::rebuild);
    // The seat's load starts after the first frame and begins at 0; the pages of the
    // previously loaded seat are not worth building for that one frame.
    QWidget *loading = NoData::loading(this, result_display::loadingProgressText(0));
    // The caption is found once, so that later progress steps change its text without making a new
    // placeholder.
    m_loadingCaption = loading->findChild<QLabel *>(QStringLiteral("noDataText"));
    m_body->setContent(loading);
    const QPointer<ConstituencyResult> self(this);
    AfterFrame::post([self] {
        if (self)
            self->load();
    }, this);
}

void ConstituencyResult::load()
{
    const QPointer<ConstituencyResult> self(this);
    // This load takes the place of a retry waiting for the service.
    dropRetryWhenServiceBack(this);
    m_loadPending = true;
    provider().loadAllResultDataOfConstituency(self, m_constituency.constituencyId, [self](const ResultLoadOutcome &outcome) {
        if (!self)
            return;
        self->m_loadPending = false;
        reportResultLoadFailure(self, outcome);
        // A superseded load says nothing about what the provider holds now, so it must touch
        // neither the waiting retry nor m_failed.
        if (outcome.superseded)
            return;
        if (outcome.ok())
            dropRetryWhenServiceBack(self);
        else
            retryWhenServiceBack(self, [self] { self->retry(); });
        // A failed reload is no failure for the screen while the provider still holds this seat.
        // If seat 12 is asked for and the provider holds 12, the old rows stay; if it holds 7, the
        // failure view replaces them. The provider knows nothing of m_failed, so rebuild() is
        // called directly afterwards.
        self->m_failed = !outcome.ok() && provider().constituencyResultsOf() != self->m_constituency.constituencyId;
        self->rebuild();
    });
}

void ConstituencyResult::retry()
{
    if (m_loadPending)
        return; // one is already on its way
    m_failed = false;
    load();
}

void ConstituencyResult::initiateTabListener()
{
    if (!m_tabController)
        return;
    // A tab tapped during loading or failure makes no page at once. The controller keeps the
    // index, and rebuild() reads it when rows can be shown.
    connect(m_tabController, &TabController::indexChanged, this, [this](int index) {
        if (!provider().isLoading() && !m_showingFailure)
            showPage(index);
    });
}

QWidget *ConstituencyResult::currentPage() const
{
    return m_body->content();
}

QString ConstituencyResult::loadingText() const
{
    return m_loadingCaption ? m_loadingCaption->text() : QString();
}

void ConstituencyResult::rebuild()
{
    const ProviderResult &p = provider();
    if (m_failed && !p.isLoading()) {
        if (!m_showingFailure) {
            // The replaced placeholder lives on until the event loop deletes it, so the QPointer
            // would not be null yet. Without this line, the next load would write its progress
            // into the hidden label and leave the failure view up.
            m_loadingCaption = nullptr;
            m_body->setContent(resultFailureView(this, [this] { retry(); }));
            m_showingFailure = true;
        }
        return;
    }
    // The old value is taken while the flag is cleared, because after a failure there is no
    // caption to show that the content must be replaced.
    const bool leavingFailure = std::exchange(m_showingFailure, false);
    if (p.isLoading()) {
        const QString text = result_display::loadingProgressText(p.loadingProgress());
        if (m_loadingCaption) {
            m_loadingCaption->setText(text);
            return;
        }
        QWidget *loading = NoData::loading(this, text);
        m_loadingCaption = loading->findChild<QLabel *>(QStringLiteral("noDataText"));
        m_body->setContent(loading);
        return;
    }
    // With a tab page already up, the signal is left to that page, which listens by itself. Making
    // a new one here would throw away its search text and scroll position.
    if (m_loadingCaption || leavingFailure || !m_body->content()) {
        m_loadingCaption = nullptr;
        showPage(m_tabController->index());
    }
}

// Makes a new page on each call, so coming back to a tab starts with an empty search but needs no
// new load.
void ConstituencyResult::showPage(int index)
{
    m_loadingCaption = nullptr;
    QWidget *page = nullptr;
    switch (index) {
    case 0:
        page = new ByConstituency;
        break;
    case 1:
        page = new ByUpazila;
        break;
    default:
        page = new ByCenter;
        break;
    }
    m_body->setContent(page);
}

// Adds up sideways movement until it is worth one tab. Steps of 50, 50 and 30 give 130, which
// passes 120, so the index goes down by one; the same steps with a minus sign move it up by one.
void ConstituencyResult::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    // The start of a touchpad stroke clears the sum in any direction. Events without a phase have
    // no start, so there only a mainly vertical one clears it, and small sideways steps can still
    // add up.
    if (event->phase() == Qt::ScrollBegin || event->phase() == Qt::NoScrollPhase) {
        if (event->phase() == Qt::ScrollBegin || std::abs(delta.x()) <= std::abs(delta.y())) {
            m_swipe = 0;
            m_swipeUsed = false;
        }
    }
    // Mainly vertical movement, ties included, is passed on to the parent.
    if (std::abs(delta.x()) <= std::abs(delta.y())) {
        event->ignore();
        return;
    }
    event->accept();
    if (m_swipeUsed)
        return;
    m_swipe += delta.x();
    // One notch of a wheel, or a short stroke on a touchpad, turns one page.
    if (std::abs(m_swipe) >= 120) {
        // A touchpad stroke turns one page however long it is, so the rest of it is swallowed.
        // Wheel events without a phase do not set the flag, and each further 120 turns another
        // page.
        m_swipeUsed = event->phase() != Qt::NoScrollPhase;
        const int step = m_swipe > 0 ? -1 : 1; // content follows the fingers
        m_swipe = 0;
        m_tabController->setIndex(m_tabController->index() + step);
    }
    if (event->phase() == Qt::ScrollEnd) {
        m_swipe = 0;
        m_swipeUsed = false;
    }
}

// ---- the seat's cross-check

ByConstituency::ByConstituency(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("byConstituency"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_body = new PageBody;
    column->addWidget(m_body);
    connect(&provider(), &ProviderBase::changed, this, &ByConstituency::rebuild);
    rebuild();
}

void ByConstituency::rebuild()
{
    const ProviderResult &p = provider();
    if (p.isLoading()) {
        // One placeholder serves the whole load; later progress signals find the flag set and
        // change nothing.
        if (!m_loadingShown) {
            m_body->setContent(NoData::loading(this));
            m_loadingShown = true;
            m_built = false;
        }
        return;
    }
    const QList<ResultModel> &rows = p.constituencyAllResults();
    // m_built is needed for the first run: m_shown starts empty and would match an empty provider
    // list, leaving the page blank in place of the no-data view.
    if (m_built && !m_loadingShown && sameList(rows, m_shown))
        return;
    m_loadingShown = false;
    m_built = true;
    m_shown = rows;
    if (rows.isEmpty()) {
        m_body->setContent(NoData::empty(this));
        return;
    }
    auto *content = new QWidget;
    auto *inner = new QVBoxLayout(content);
    inner->setContentsMargins(16, 12, 16, 24);
    inner->addWidget(new ConstituencyResultListTile(m_shown));
    inner->addStretch(1);
    m_body->setContent(PageBody::scrolling(content));
}

// ---- searchable pages

SeatRowsSearchPage::SeatRowsSearchPage(const QString &searchLabel, QWidget *parent)
    : QWidget(parent), m_searchController(new TextController(this))
{
    // The query is taken from the field only when the timer fires. With changes at 0 and 1.5
    // seconds, the list is filtered once, at 3.5 seconds. Lower-casing here means the subclasses
    // get the query in one form.
    m_searchTimer = new Debounce(std::chrono::milliseconds(searchDelayMs), [this] {
        m_searchQuery = m_searchController->text().toLower();
        rebuild();
    }, this);
    connect(m_searchController, &TextController::textChanged, this, &SeatRowsSearchPage::onSearchChanged);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_searchRow = new QWidget;
    auto *searchColumn = new QVBoxLayout(m_searchRow);
    searchColumn->setContentsMargins(0, 8, 0, 0);
    ThemeTextFieldArgs args;
    args.label = searchLabel;
    args.controller = m_searchController;
    args.hideLabel = true;
    args.maxLines = 1;
    args.textInputAction = TextInputAction::search;
    m_searchField = new ThemeTextField(args);
    searchColumn->addWidget(m_searchField);
    column->addWidget(m_searchRow);
    m_body = new PageBody;
    column->addWidget(m_body, 1);
}

// Must run from the subclass's constructor: rebuild() calls rows(), matching() and buildRows(),
// which are still pure virtual while the base class is being constructed.
void SeatRowsSearchPage::start()
{
    connect(&provider(), &ProviderBase::changed, this, &SeatRowsSearchPage::rebuild);
    rebuild();
}

void SeatRowsSearchPage::onSearchChanged()
{
    m_searchTimer->restart();
}

void SeatRowsSearchPage::rebuild()
{
    if (provider().isLoading()) {
        // Only the row is hidden. The text and m_searchQuery stay, so the same filter applies to
        // the rows that arrive.
        m_searchRow->hide();
        if (m_shownKind != Shown::loading) {
            m_body->setContent(NoData::loading(this));
            m_shownKind = Shown::loading;
            m_shownRows.clear();
        }
        return;
    }
    const QList<ResultModel> &all = rows();
    if (all.isEmpty()) {
        // Nothing to search in: the placeholder alone.
        m_searchRow->hide();
        if (m_shownKind != Shown::noRows) {
            m_body->setContent(NoData::empty(this));
            m_shownKind = Shown::noRows;
            m_shownRows.clear();
        }
        return;
    }
    m_searchRow->show();
    // The query is compared as well, because a search changes what is shown while the provider's
    // list stays the same.
    if (m_shownKind == Shown::rows && sameList(all, m_shownRows) && m_shownQuery == m_searchQuery)
        return;
    m_shownKind = Shown::rows;
    m_shownRows = all;
    m_shownQuery = m_searchQuery;
    // When nothing matches, the kind stays rows and the search field stays visible, so that the
    // user can change the query.
    const QList<ResultModel> shown = matching(all, m_searchQuery);
    m_body->setContent(shown.isEmpty() ? NoData::empty(this) : buildRows(shown));
}

ByUpazila::ByUpazila(QWidget *parent) : SeatRowsSearchPage(QStringLiteral("উপজেলা খুঁজুন"), parent)
{
    setObjectName(QStringLiteral("byUpazila"));
    start();
}

const QList<ResultModel> &ByUpazila::rows() const
{
    return provider().constituencyUpazilaAndCenterResults();
}

QList<ResultModel> ByUpazila::matching(const QList<ResultModel> &rows, const QString &query) const
{
    return result_display::filterByName(rows, query);
}

// All matching rows go into one tile, since this tab sets sheets against each other and does not
// give each row a card.
QWidget *ByUpazila::buildRows(const QList<ResultModel> &rows)
{
    auto *content = new QWidget;
    auto *inner = new QVBoxLayout(content);
    inner->setContentsMargins(16, 8, 16, 24);
    inner->addWidget(new UpazillaResultListTile(rows));
    inner->addStretch(1);
    return PageBody::scrolling(content);
}

ByCenter::ByCenter(QWidget *parent) : SeatRowsSearchPage(QStringLiteral("কেন্দ্র খুঁজুন (নাম বা ক্রমিক)"), parent)
{
    setObjectName(QStringLiteral("byCenter"));
    start();
}

const QList<ResultModel> &ByCenter::rows() const
{
    return provider().constituencyCenterResults();
}

QList<ResultModel> ByCenter::matching(const QList<ResultModel> &rows, const QString &query) const
{
    return result_display::filterCentres(rows, query);
}

// Makes one card per row, in row order. The list widget is itself the page's content, without the
// scroll area the other two tabs use.
QWidget *ByCenter::buildRows(const QList<ResultModel> &rows)
{
    std::vector<QWidget *> tiles;
    tiles.reserve(size_t(rows.size()));
    for (const ResultModel &row : rows)
        tiles.push_back(new ResultListTile(row, true));
    ResponsiveListView::Options options;
    options.padding = QMargins(16, 8, 16, 24);
    auto *list = new ResponsiveListView(tiles, options);
    list->setObjectName(QStringLiteral("centreCards"));
    return list;
}
