#include "view/election/polling_agents.h"

#include "service/election_service_records.h"
#include "service/print.h"
#include "view/result/page_body.h"
#include "widget/no_data.h"
#include "widget/polling_agent_list_tile.h"
#include "widget/responsive_list_view.h"
#include "widget/run_after_first_frame.h"
#include "widget/section_title.h"

#include <QScrollArea>
#include <QVBoxLayout>

PollingAgents::PollingAgents(QWidget *parent) : QWidget(parent), m_state(new PollingAgentsState(this))
{
    setObjectName(QStringLiteral("PollingAgents"));
    m_state->setContext(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_body = new PageBody;
    column->addWidget(m_body);
    connect(m_state, &PollingAgentsState::changed, this, [this] { Print::guarded("Polling agents", [this] { rebuild(); }); });
    rebuild();
    runAfterFirstFrame(this, [this] { m_state->loadPollingAgents(); });
}

void PollingAgents::rebuild()
{
    m_grid = nullptr;
    if (m_state->isLoading()) {
        if (m_shown != QLatin1String("loading"))
            m_body->setContent(NoData::loading(this));
        m_shown = QStringLiteral("loading");
        return;
    }
    if (m_state->agents().empty()) {
        m_body->setContent(NoData::empty(this));
        m_shown = QStringLiteral("empty");
        return;
    }
    auto *content = new QWidget;
    auto *list = new QVBoxLayout(content);
    list->setContentsMargins(0, 8, 0, 144);
    list->setSpacing(8);
    auto *title = new SectionTitle(m_state->heading(), [this] { Print::guarded("Polling agents", [this] { m_state->loadPollingAgents(); }); });
    title->setObjectName(QStringLiteral("agentsHeading"));
    title->setContentsMargins(16, 0, 16, 0);
    list->addWidget(title);
    m_grid = new QWidget;
    m_grid->setObjectName(QStringLiteral("agentsGrid"));
    auto *grid = new ResponsiveGridLayout(m_grid);
    grid->setContentsMargins(16, 0, 16, 0);
    for (const auto &agent : m_state->agents())
        grid->addWidget(new PollingAgentListTile(ElectionRecords::agentRow(agent)));
    list->addWidget(m_grid);
    list->addStretch(1);
    m_body->setContent(PageBody::scrolling(content));
    m_shown = QStringLiteral("list");
}

int PollingAgents::columns() const
{
    if (!m_grid)
        return 0;
    const QMargins m = m_grid->layout()->contentsMargins();
    return ResponsiveGridLayout::columnsFor(m_grid->width() - m.left() - m.right());
}
