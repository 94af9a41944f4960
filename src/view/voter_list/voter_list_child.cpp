#include "widget/progress_line.h"
#include "view/voter_list/voter_list_child.h"

#include "database/voter_database.h"
#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/center_refresh_state.h"
#include "provider/provider_auth.h"
#include "provider/provider_splash.h"
#include "service/load_failure.h"
#include "service/navigation.h"
#include "service/print.h"
#include "widget/material.h"
#include "widget/no_data.h"
#include "view/voter_details/voter_details.h"
#include "view/voter_list/voter_list_view.h"
#include "view/voter_list/voter_slip_pdf_generator.h"
#include "widget/theme_app_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>


VoterListChild::VoterListChild(const Center &center, std::shared_ptr<VoterDatabase> voterDatabase, QWidget *parent)
    : QWidget(parent),
      m_center(center),
      m_voterDatabase(std::move(voterDatabase)),
      m_loader(new VoterListLoader(center.id, m_voterDatabase, this)),
      m_search(new VoterListSearch(VoterListSearch::databaseSource(m_voterDatabase, QString::number(center.id)),
                                   this))
{
    setObjectName(QStringLiteral("voterListChild"));
    setAutoFillBackground(true);
    m_loader->setContext(this);
    // The roll is downloaded for the session's user while the start-up check found a network.
    m_loader->setOnlineCheck(&ProviderSplash::internetAvailable);
    m_loader->setUserIdSource([] {
        return AppRoot::isRegistered<ProviderAuth>() ? nlohmann::json(AppRoot::read<ProviderAuth>().userId())
                                                     : nlohmann::json(nullptr);
    });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildAppBar();

    m_body = new QStackedWidget;
    m_loadingView = buildLoadingView();
    m_errorView = NoData::failed(LoadFailure::listText, [this] { m_loader->loadVoterDataOfCenter(); });
    m_errorView->setObjectName(QStringLiteral("errorView"));
    m_listView = buildListView();
    m_body->addWidget(m_loadingView);
    m_body->addWidget(m_errorView);
    m_body->addWidget(m_listView);
    column->addWidget(m_body, 1);

    connect(m_loader, &VoterListLoader::changed, this, [this] { Print::guarded("Voter load", [this] { rebuild(); }); });
    connect(m_loader, &VoterListLoader::votersCleared, this, [this] { m_search->clearAllVoters(); });
    connect(m_loader, &VoterListLoader::listReady, this, [this] {
        Print::guarded("Voter list", [this] {
            m_listAsked = true;
            m_search->filterVoters();
            noteRowsRead();
        });
    });
    connect(m_search, &VoterListSearch::changed, this, [this] { Print::guarded("Voter list", [this] { noteRowsRead(); }); });
    // A finished download has stored a new time: the bar's rule counts the hour from it.
    connect(m_loader, &VoterListLoader::loadFinished, this, [this] {
        Print::guarded("App bar", [this] {
            if (CenterRefreshState *rule = m_appBar->refreshRule())
                rule->recheck();
        });
    });
    rebuild();

    connect(this, &VoterListChild::voterTapped, this,
            [this](const VoterModel &voter) { Print::guarded("Voter details", [this, &voter] { openVoterDetails(voter); }); });

    AfterFrame::post([this] { Print::guarded("Voter load", [this] { m_loader->loadVoterDataOfCenter(); }); }, this);
}

VoterListChild::~VoterListChild() = default;

void VoterListChild::buildAppBar()
{
    // The bar asks the hourly rule of the centre whenever it shows it or is tapped, and
    // turns its icon by itself when the hour runs out on an open list.
    ThemeAppBarArgs args;
    args.centerIdToCheckRefresh = m_center.id;
    args.onRefreshData = [this] { refresh(); };
    args.onClearFilter = [this] { Print::guarded("Clear filter", [this] { resetSelections(); }); };
    args.onGeneratePdf = [this] {
        Print::guarded("Voter slips", [this] { route(this, new VoterSlipPdfGenerator(m_center.id)); });
    };
    AppBar *bar = ThemeAppBar::transparent(this, titlePrefix + QStringLiteral(": ") + m_center.nameBn.value_or(QString()),
                                           std::move(args));
    ThemeAppBar::install(this, m_appBar, bar);
}

QWidget *VoterListChild::buildLoadingView()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("loadingView"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_loadingProgress = new ProgressLine;
    m_loadingProgress->setObjectName(QStringLiteral("loadingProgress"));
    column->addWidget(m_loadingProgress);
    m_loadingGap = new QWidget;
    column->addWidget(m_loadingGap);
    QWidget *loading = NoData::loading(this);
    m_statusText = loading->findChild<QLabel *>(QStringLiteral("noDataText"));
    if (m_statusText) {
        // The stage texts are short; one line keeps the percentage beside its words.
        m_statusText->setWordWrap(false);
        m_statusText->setFont(Material::font(14));
    }
    loading->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    column->addWidget(loading);
    column->addStretch(1);
    return view;
}

QWidget *VoterListChild::buildListView()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("listView"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // A forced reload keeps the list on screen; its progress runs along the top.
    m_refreshProgress = new ProgressLine;
    m_refreshProgress->setObjectName(QStringLiteral("refreshProgress"));
    m_refreshProgress->hide();
    column->addWidget(m_refreshProgress);
    column->addWidget(buildListPart(), 1);
    return view;
}

QWidget *VoterListChild::buildListPart()
{
    m_list = new VoterListView(m_search);
    m_list->setOnVoterTap([this](const VoterModel &voter) { Q_EMIT voterTapped(voter); });
    return m_list;
}

VoterListChild::View VoterListChild::view() const
{
    if (m_body->currentWidget() == m_errorView)
        return View::error;
    return m_body->currentWidget() == m_loadingView ? View::loading : View::list;
}

void VoterListChild::rebuild()
{
    const VoterListLoader &l = *m_loader;
    // Until the first rows are read the list would only say that there are none.
    QWidget *body = l.hasError() ? m_errorView : (l.isLoading() || !m_rowsRead) ? m_loadingView : m_listView;
    if (m_body->currentWidget() != body)
        m_body->setCurrentWidget(body);
    const double progress = (l.downloadProgress() + l.saveProgress()) / 2;
    m_loadingProgress->setValue(progress);
    m_refreshProgress->setValue(progress);
    m_refreshProgress->setVisible(l.isRunning() && !l.isLoading());
    if (m_statusText)
        m_statusText->setText(l.statusMessage().value_or(QStringLiteral("লোড হচ্ছে, অপেক্ষা করুন...")));
}

void VoterListChild::noteRowsRead()
{
    if (m_rowsRead || !m_listAsked)
        return;
    // Read (or found unreadable: the list then shows what it has, nothing).
    if (!m_search->roll() && m_search->isSearching())
        return;
    m_rowsRead = true;
    rebuild();
}

void VoterListChild::openVoterDetails(const VoterModel &voter)
{
    auto *details = new VoterDetails(voter, m_voterDatabase);
    // The details screen closes without a result; once it has rewritten the voter's row,
    // the page is listed again when it closes, so the row shows what was saved.
    auto rowChanged = std::make_shared<bool>(false);
    connect(&details->state(), &VoterDetailsState::saveFinished, this,
            [rowChanged](VoterDetailsState::SaveOutcome outcome, bool localUpdated) {
                if (outcome == VoterDetailsState::SaveOutcome::saved && localUpdated)
                    *rowChanged = true;
            });
    route(this, details, [this, rowChanged](const RouteResult &result) {
        if (!isDisplayed(this))
            return;
        if (*rowChanged) {
            // The rows kept in memory are stale: read them again, in the search shown.
            Print::guarded("Voter list", [this] {
                m_search->clearAllVoters();
                if (m_search->showAdvancedSearch())
                    m_search->filterVotersAdvanced(false);
                else
                    m_search->filterVoters(false);
            });
        } else if (result && result->toBool()) {
            Print::guarded("Voter list", [this] { m_search->filterVoters(false); });
        }
    });
}

void VoterListChild::refresh()
{
    // The app bar has applied the hourly rule before it calls this.
    m_loader->loadVoterDataOfCenter(true);
}

void VoterListChild::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // A quarter of the window's height between the bar and the loading animation.
    const QWidget *top = window();
    m_loadingGap->setFixedHeight((top ? top->height() : height()) / 4);
}
