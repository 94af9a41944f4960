#include "view/result/whole_country.h"

#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/provider_result.h"
#include "provider/provider_whole_country_map.h"
#include "service/result_display.h"
#include "theme/border_radius.h"
#include "theme/shadow.h"
#include "view/result/page_body.h"
#include "widget/flow_layout.h"
#include "widget/info_tile.h"
#include "widget/map/map_view.h"
#include "widget/material.h"
#include "widget/no_data.h"
#include "widget/result/result_block.h"
#include "widget/result/result_details_sheet.h"
#include "widget/whole_country/whole_country_map_layer.h"
#include "widget/whole_country/whole_country_overlays.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

WholeCountry::WholeCountry(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("wholeCountry"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_body = new PageBody;
    column->addWidget(m_body);

    connect(&AppRoot::read<ProviderResult>(), &ProviderBase::changed, this, &WholeCountry::rebuildSide);
    connect(&AppRoot::read<ProviderWholeCountryMap>(), &ProviderBase::changed, this, &WholeCountry::rebuild);
    rebuild();
    loadAfterFirstFrame();
}

void WholeCountry::loadAfterFirstFrame()
{
    const QPointer<WholeCountry> self(this);
    AfterFrame::post([self] {
        if (!self)
            return;
        AppRoot::read<ProviderResult>().loadMapData(self, [self](const ResultLoadOutcome &outcome) {
            // The completion comes only while the page still exists.
            if (!self)
                return;
            if (!outcome.ok() || outcome.superseded) {
                reportResultLoadFailure(self, outcome);
                return;
            }
            const QList<ConstituencyResultModel> seats = AppRoot::read<ProviderResult>().mapResults();
            AppRoot::read<ProviderWholeCountryMap>().initiate(seats);
            self->m_filteredResults = seats;
            self->rebuildSide();
        });
    }, this);
}

int WholeCountry::windowWidth() const
{
    return window() ? window()->width() : width();
}

void WholeCountry::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    rebuild();
}

bool WholeCountry::eventFilter(QObject *watched, QEvent *event)
{
    // The narrow layout's map is 0.6 of the window's height.
    if (event->type() == QEvent::Resize && watched == window())
        rebuild();
    return QWidget::eventFilter(watched, event);
}

void WholeCountry::rebuild()
{
    const ProviderWholeCountryMap &map = AppRoot::read<ProviderWholeCountryMap>();
    if (map.isLoadingGeometry) {
        if (!m_showingLoading) {
            m_body->setContent(NoData::loading(this, QStringLiteral("Loading map...")));
            m_showingLoading = true;
            m_arranged = false;
        }
        return;
    }
    m_showingLoading = false;
    const bool wide = windowWidth() >= wideBreakpoint;
    if (!m_arranged || wide != m_wide) {
        arrange(wide);
    } else if (!wide && m_mapStack) {
        m_mapStack->setFixedHeight(std::max(200, int(window()->height() * 0.6)));
    }
}

QWidget *WholeCountry::buildMapStack()
{
    auto *stack = new QWidget;
    stack->setObjectName(QStringLiteral("wholeCountryMapStack"));
    auto *column = new QVBoxLayout(stack);
    column->setContentsMargins(0, 0, 0, 0);
    m_mapLayer = new WholeCountryMapLayer;
    column->addWidget(m_mapLayer);
    MapView *view = m_mapLayer->mapView();
    // Bottom to top: the seat label, the back button, the zoom buttons.
    const int margin = 8 - 6; // 8 to the box, less the room its shadow keeps
    view->addOverlay(new WholeCountryConstituencyInfo, Qt::AlignTop | Qt::AlignLeft, margin);
    view->addOverlay(new WholeCountryBackButton, Qt::AlignBottom | Qt::AlignLeft, margin);
    view->addOverlay(new WholeCountryZoomControl, Qt::AlignBottom | Qt::AlignRight, margin);
    return stack;
}

void WholeCountry::arrange(bool wide)
{
    m_wide = wide;
    m_arranged = true;
    if (window() && window() != this)
        window()->installEventFilter(this);
    if (!m_mapStack)
        m_mapStack = buildMapStack();
    m_mapStack->setParent(nullptr);
    m_side = nullptr;

    auto *root = new QWidget;
    root->setObjectName(wide ? QStringLiteral("wholeCountryWide") : QStringLiteral("wholeCountryNarrow"));
    if (wide) {
        auto *row = new QHBoxLayout(root);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        m_mapStack->setMinimumHeight(0);
        m_mapStack->setMaximumHeight(QWIDGETSIZE_MAX);
        row->addWidget(m_mapStack, 1);
        auto *holder = new QWidget;
        holder->setObjectName(QStringLiteral("wholeCountrySide"));
        auto *holderColumn = new QVBoxLayout(holder);
        holderColumn->setContentsMargins(0, 0, 0, 0);
        m_sideHolder = holder;
        row->addWidget(holder, 1);
    } else {
        auto *column = new QVBoxLayout(root);
        column->setContentsMargins(0, 0, 0, 0);
        auto *content = new QWidget;
        auto *list = new QVBoxLayout(content);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(0);
        m_mapStack->setFixedHeight(std::max(200, int((window() ? window()->height() : height()) * 0.6)));
        list->addWidget(m_mapStack);
        auto *holder = new QWidget;
        holder->setObjectName(QStringLiteral("wholeCountrySide"));
        auto *holderColumn = new QVBoxLayout(holder);
        holderColumn->setContentsMargins(0, 0, 0, 0);
        m_sideHolder = holder;
        list->addWidget(holder);
        list->addStretch(1);
        column->addWidget(PageBody::scrolling(content));
    }
    m_layoutRoot = root;
    m_body->setContent(root);
    rebuildSide();
}

void WholeCountry::rebuildSide()
{
    if (!m_sideHolder)
        return;
    const ProviderResult &provider = AppRoot::read<ProviderResult>();
    QWidget *side = nullptr;
    if (provider.isLoading() && !provider.countryResult())
        side = NoData::loading(this);
    else if (provider.countryResult())
        side = buildSummary();
    else
        side = NoData::empty(this);
    if (m_side) {
        m_side->hide();
        m_side->deleteLater();
    }
    m_side = side;
    QWidget *shown = m_wide ? static_cast<QWidget *>(PageBody::scrolling(side)) : side;
    if (m_wide)
        m_side = shown;
    m_sideHolder->layout()->addWidget(shown);
}

QWidget *WholeCountry::buildSummary()
{
    const ProviderResult &provider = AppRoot::read<ProviderResult>();
    const ResultModel &country = *provider.countryResult();
    const ColorScheme &s = Material::scheme();

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("countrySummary"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(16);

    auto *card = new Card;
    card->setBackground(s.surfaceContainerLowest.isValid() ? s.surfaceContainerLowest : s.surface);
    card->setRadius(ThemeBorderRadius::r3);
    card->setShadows(ThemeShadow::double_(s));
    auto *inside = new QVBoxLayout(card);
    inside->setContentsMargins(16, 16, 16, 16);
    inside->setSpacing(12);
    inside->addWidget(new AllianceShares(country));

    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(8);
    const std::pair<QString, qint64> totals[] = {{QStringLiteral("মোট সেন্টার"), provider.totalCenterCountry()},
                                                 {QStringLiteral("এনরোল হয়েছে"), provider.totalEnrolledCountry()},
                                                 {QStringLiteral("সাবমিট করেছে"), provider.totalSubmittedCountry()}};
    for (const auto &[label, value] : totals) {
        auto *tile = new InfoTile(label, value);
        tile->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        tiles->addWidget(tile, 1);
    }
    inside->addLayout(tiles);
    inside->addWidget(new TurnoutBar(result_display::turnoutFraction(country)));
    auto *numbers = new QHBoxLayout;
    numbers->addWidget(Material::plainLabel(QStringLiteral("ভোট দিয়েছে: ") + result_display::countText(country.castingNum),
                                            Material::font(12), s.onSurfaceVariant));
    numbers->addStretch(1);
    numbers->addWidget(Material::plainLabel(QStringLiteral("মোট ভোটার: ") + result_display::countText(country.totalNum),
                                            Material::font(12), s.onSurfaceVariant));
    inside->addLayout(numbers);
    column->addWidget(card);

    // One block for each party with votes, most first; the leader in its colour.
    auto *blocks = new QWidget;
    blocks->setObjectName(QStringLiteral("countryBlocks"));
    auto *flow = new FlowLayout(8, 8, blocks);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const PartyVoteEntry &party : provider.countryPartyVotes())
        flow->addWidget(new ResultBlock(party.name, country, std::nullopt, 110.0));
    column->addWidget(blocks);
    column->addStretch(1);
    return content;
}
