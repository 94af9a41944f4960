#include "view/election/contributors.h"

#include "service/election_service_records.h"
#include "service/print.h"
#include "view/result/page_body.h"
#include "widget/contributor_list_tile.h"
#include "widget/no_data.h"
#include "widget/responsive_list_view.h"
#include "widget/run_after_first_frame.h"
#include "widget/section_title.h"

#include <QScrollArea>
#include <QVBoxLayout>

Contributors::Contributors(QWidget *parent) : QWidget(parent), m_state(new ContributorsState(this))
{
    setObjectName(QStringLiteral("Contributors"));
    m_state->setContext(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_body = new PageBody;
    column->addWidget(m_body);
    connect(m_state, &ContributorsState::changed, this, [this] { Print::guarded("Contributors", [this] { rebuild(); }); });
    rebuild();
    runAfterFirstFrame(this, [this] { m_state->loadContributors(); });
}

void Contributors::rebuild()
{
    m_grid = nullptr;
    if (m_state->isLoading()) {
        if (m_shown != QLatin1String("loading"))
            m_body->setContent(NoData::loading(this));
        m_shown = QStringLiteral("loading");
        return;
    }
    const nlohmann::json shown = m_state->contributors();
    if (shown.empty()) {
        m_body->setContent(NoData::empty(this));
        m_shown = QStringLiteral("empty");
        return;
    }
    auto *content = new QWidget;
    auto *list = new QVBoxLayout(content);
    list->setContentsMargins(0, 8, 0, 144);
    list->setSpacing(8);
    auto *title = new SectionTitle(m_state->heading(),
                                   [this] { Print::guarded("Contributors", [this] { m_state->loadContributors(); }); });
    title->setObjectName(QStringLiteral("contributorsHeading"));
    title->setContentsMargins(16, 0, 16, 0);
    list->addWidget(title);
    m_grid = new QWidget;
    m_grid->setObjectName(QStringLiteral("contributorsGrid"));
    auto *grid = new ResponsiveGridLayout(m_grid);
    grid->setContentsMargins(16, 0, 16, 0);
    for (const auto &record : shown) {
        std::optional<QString> seat;
        if (const nlohmann::json *id = ElectionRecords::present(record, "constituencyId"))
            seat = m_state->getConstituencyNameByConstituencyCode(ElectionRecords::textForm(*id));
        const QString areaCode = ElectionRecords::textOr(record, "areaCode", QString());
        grid->addWidget(new ContributorListTile(record, m_state->getAreaNameByAreaCode(areaCode), seat));
    }
    list->addWidget(m_grid);
    list->addStretch(1);
    m_body->setContent(PageBody::scrolling(content));
    m_shown = QStringLiteral("list");
}
