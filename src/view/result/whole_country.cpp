#include "view/result/whole_country.h"

#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/provider_result.h"
#include "service/result_display.h"
#include "theme/border_radius.h"
#include "theme/shadow.h"
#include "view/result/page_body.h"
#include "widget/flow_layout.h"
#include "widget/info_tile.h"
#include "widget/material.h"
#include "widget/no_data.h"
#include "widget/result/result_block.h"
#include "widget/result/result_details_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QPointer>
#include <QVBoxLayout>

WholeCountry::WholeCountry(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("wholeCountry"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_body = new PageBody;
    column->addWidget(m_body);
    connect(&AppRoot::read<ProviderResult>(), &ProviderBase::changed, this, &WholeCountry::rebuild);
    m_body->setContent(NoData::loading(this));
    m_loadingShown = true;
    const QPointer<WholeCountry> self(this);
    AfterFrame::post([self] {
        if (!self)
            return;
        AppRoot::read<ProviderResult>().loadMapData(self, [self](const ResultLoadOutcome &outcome) {
            reportResultLoadFailure(self, outcome);
        });
    }, this);
}

void WholeCountry::rebuild()
{
    const ProviderResult &provider = AppRoot::read<ProviderResult>();
    if (provider.isLoading()) {
        if (!m_loadingShown) {
            m_body->setContent(NoData::loading(this));
            m_loadingShown = true;
            m_built = false;
        }
        return;
    }
    if (m_built && !m_loadingShown)
        return;
    m_loadingShown = false;
    m_built = true;
    m_body->setContent(provider.countryResult() ? buildSummary() : NoData::empty(this));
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
                                                 {QStringLiteral("এনরোল হয়েছে"), provider.totalEnrolledCountry()},
                                                 {QStringLiteral("সাবমিট করেছে"), provider.totalSubmittedCountry()}};
    for (const auto &[label, value] : totals) {
        auto *tile = new InfoTile(label, value);
        tile->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        tiles->addWidget(tile, 1);
    }
    inside->addLayout(tiles);
    inside->addWidget(new TurnoutBar(result_display::turnoutFraction(country)));
    auto *numbers = new QHBoxLayout;
    numbers->addWidget(Material::plainLabel(QStringLiteral("ভোট দিয়েছে: ") + result_display::countText(country.castingNum),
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
    return PageBody::scrolling(content);
}
