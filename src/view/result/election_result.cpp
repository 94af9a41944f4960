/*
 * Builds the results screen's tabs from the user's seat id and swaps in a new page each time the
 * tab index changes. The own-seat page loads its sheets through the shared ProviderResult and
 * redraws on the provider's changed signal. Its load callback settles the retry and the failure
 * flag first and then calls rebuild(), which picks the loading view, the failure view or the
 * sections. The lists on display are held as shared copies, so that signals which bring no new
 * data cost no rebuilding.
 */
#include "view/result/election_result.h"

#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "provider/provider_result.h"
#include "theme/shadow.h"
#include "view/result/all_constituency_result.h"
#include "view/result/page_body.h"
#include "view/result/whole_country.h"
#include "widget/material.h"
#include "widget/no_data.h"
#include "service/tab_controller.h"
#include "widget/responsive_list_view.h"
#include "widget/result/result_list_tile.h"
#include "widget/theme_app_bar.h"

#include <QLabel>
#include <QScrollArea>
#include <QPointer>
#include <QVBoxLayout>
#include <utility>

namespace {

enum class PageKind { wholeCountry, mine, all };

} // namespace

// The user's seat is read once: it is set when the session loads, before the main menu
// is shown, and does not change while this screen is open.
ElectionResult::ElectionResult(QWidget *parent)
    : QWidget(parent), m_constituencyId(AppRoot::read<ProviderAuth>().constituencyId())
{
    setObjectName(QStringLiteral("electionResult"));
    m_tabs << QStringLiteral("সারা দেশ");
    // An id of 0 means the user has no seat. The screen then has two tabs in place of three, and
    // showPage() must read index 1 differently.
    if (m_constituencyId != 0)
        m_tabs << QStringLiteral("আমার আসন");
    m_tabs << QStringLiteral("সকল আসন");
    m_tabController = new TabController(int(m_tabs.size()), this);
    initiateTabListener();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    ThemeAppBarArgs args;
    args.tabController = m_tabController;
    args.tabs = m_tabs;
    m_appBar = ThemeAppBar::transparent(this, QStringLiteral("রিয়েলটাইম ফলাফল"), args);
    column->addWidget(m_appBar);
    m_pages = new PageBody;
    column->addWidget(m_pages, 1);
    // The listener reports only changes of the index, so the first page is made by hand.
    showPage(m_tabController->index());
}

void ElectionResult::initiateTabListener()
{
    if (!m_tabController)
        return;
    connect(m_tabController, &TabController::indexChanged, this, [this](int index) { showPage(index); });
}

QWidget *ElectionResult::currentPage() const
{
    return m_pages->content();
}

// Turns a tab index into a page. With a seat, 0, 1 and 2 are the whole country, the own seat and
// all seats; without one, index 1 falls through to all seats. A new tab must be added both here
// and in the constructor's list, in the same order.
void ElectionResult::showPage(int index)
{
    // This has to come before setContent(): the old page is deleted only later by the event loop,
    // so its search could still take effect in the meantime.
    if (auto *all = qobject_cast<AllConstituencyResult *>(m_pages->content()))
        all->dropPendingSearch();
    PageKind kind = PageKind::all;
    if (index == 0)
        kind = PageKind::wholeCountry;
    else if (index == 1 && m_constituencyId != 0)
        kind = PageKind::mine;
    QWidget *page = nullptr;
    switch (kind) {
    case PageKind::wholeCountry:
        page = new WholeCountry;
        break;
    case PageKind::mine:
        page = new MyConstituencyResult(m_constituencyId);
        break;
    case PageKind::all:
        page = new AllConstituencyResult;
        break;
    }
    m_pages->setContent(page);
}

MyConstituencyResult::MyConstituencyResult(qint64 constituencyId, QWidget *parent)
    : QWidget(parent), m_constituencyId(constituencyId)
{
    setObjectName(QStringLiteral("myConstituencyResult"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_body = new PageBody;
    column->addWidget(m_body);
    ProviderResult &provider = AppRoot::read<ProviderResult>();
    // Connected before the load is posted, so that the page hears the signals of its own load.
    connect(&provider, &ProviderBase::changed, this, &MyConstituencyResult::rebuild);
    // The load starts after the first frame; the lists of an earlier load are not worth
    // building for that one frame.
    m_body->setContent(NoData::loading(this));
    // The page may be discarded by a tab change before the frame is done or the load returns, so
    // both callbacks check a guarded pointer first.
    const QPointer<MyConstituencyResult> self(this);
    AfterFrame::post([self] {
        if (self)
            self->load();
    }, this);
}

void MyConstituencyResult::load()
{
    const QPointer<MyConstituencyResult> self(this);
    // This load takes the place of a retry waiting for the service.
    dropRetryWhenServiceBack(this);
    m_loadPending = true;
    AppRoot::read<ProviderResult>().loadMyConstituencyData(self, m_constituencyId, [self](const ResultLoadOutcome &outcome) {
        if (!self)
            return;
        self->m_loadPending = false;
        reportResultLoadFailure(self, outcome);
        // A superseded load leaves the waiting retry and the failure flag alone, as its outcome
        // does not describe the provider's present state.
        if (outcome.superseded)
            return;
        const ProviderResult &provider = AppRoot::read<ProviderResult>();
        if (outcome.ok())
            dropRetryWhenServiceBack(self);
        else
            retryWhenServiceBack(self, [self] { self->retry(); });
        // Sheets of an earlier load stay on show; with none there is only the failure to show.
        self->m_failed = !outcome.ok() && provider.myDistrictResults().isEmpty() && provider.myUpazilaResults().isEmpty()
                         && provider.myCenterResults().isEmpty();
        // Called directly because m_failed belongs to this page, and no signal of the provider
        // announces that it changed.
        self->rebuild();
    });
}

void MyConstituencyResult::retry()
{
    if (m_loadPending)
        return; // one is already on its way
    m_failed = false;
    load();
}

// Picks one of three views. Failure counts only while nothing is loading, so a load started
// elsewhere also replaces the failure view with the placeholder.
void MyConstituencyResult::rebuild()
{
    const ProviderResult &provider = AppRoot::read<ProviderResult>();
    if (m_failed && !provider.isLoading()) {
        if (!m_showingFailure) {
            m_body->setContent(resultFailureView(this, [this] { retry(); }));
            m_showingFailure = true;
            m_showingList = false;
        }
        return;
    }
    const bool leavingFailure = std::exchange(m_showingFailure, false);
    if (provider.isLoading()) {
        // While the placeholder is already up, progress signals change nothing. It is put in only
        // when it replaces the sections, the failure view or an empty body.
        if (m_showingList || leavingFailure || !m_body->content()) {
            m_body->setContent(NoData::loading(this));
            m_showingList = false;
            // Gives up this page's share of the old lists, which are no longer on display.
            m_district.clear();
            m_upazila.clear();
            m_centre.clear();
        }
        return;
    }
    // Equal address and size mean the same shared data, since the held copies keep the old buffers
    // from being reused. m_showingList has to be checked too: before the first build all three
    // held lists are empty and would match an empty result, leaving the placeholder up for good.
    const bool same = m_showingList && provider.myDistrictResults().constData() == m_district.constData() &&
                      provider.myUpazilaResults().constData() == m_upazila.constData() &&
                      provider.myCenterResults().constData() == m_centre.constData() &&
                      provider.myDistrictResults().size() == m_district.size() &&
                      provider.myUpazilaResults().size() == m_upazila.size() &&
                      provider.myCenterResults().size() == m_centre.size();
    if (same)
        return;
    // The copies must be taken before buildSections(), which reads these members and not the
    // provider.
    m_district = provider.myDistrictResults();
    m_upazila = provider.myUpazilaResults();
    m_centre = provider.myCenterResults();
    m_showingList = true;
    m_body->setContent(buildSections());
}

// Builds the whole scrolling page anew from the three held lists. Nothing is updated in place, so
// the scroll position starts at the top after each change.
QWidget *MyConstituencyResult::buildSections()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("myConstituencySections"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(8);
    const QColor primary = Material::scheme().primary;
    // Adds a heading and a grid of cards to the column. The last argument tells each card whether
    // its row is a centre's sheet.
    auto section = [&](const QString &heading, const QList<ResultModel> &rows, bool isCenter) {
        QLabel *title = Material::plainLabel(heading, Material::font(14, 700), primary);
        title->setObjectName(QStringLiteral("sectionHeading"));
        // In line with the cards' boxes, inside the room their shadows keep.
        title->setContentsMargins(Material::shadowRoom(ThemeShadow::double_(Material::scheme())).left(), 8, 0, 0);
        column->addWidget(title);
        auto *grid = new QWidget;
        auto *layout = new ResponsiveGridLayout(grid);
        for (const ResultModel &row : rows)
            layout->addWidget(new ResultListTile(row, isCenter));
        column->addWidget(grid);
    };
    // The district heading is left out when there is no such sheet, while the other two headings
    // stay even above an empty grid.
    if (!m_district.isEmpty())
        section(QStringLiteral("আসন ফলাফল:"), m_district, false);
    section(QStringLiteral("উপজেলাভিত্তিক ফলাফল:"), m_upazila, false);
    section(QStringLiteral("কেন্দ্রভিত্তিক ফলাফল:"), m_centre, true);
    column->addStretch(1);
    return PageBody::scrolling(content);
}
