#include "view/election/polling_agents.h"

#include "service/election_service_records.h"
#include "widget/polling_agent_list_tile.h"
#include "widget/responsive_list_view.h"

#include <QVBoxLayout>

PollingAgents::PollingAgents(QWidget *parent)
    : ElectionTab("Polling agents", QStringLiteral("agents"), parent), m_state(new PollingAgentsState(this))
{
    setObjectName(QStringLiteral("PollingAgents"));
    m_state->setContext(this);
    follow(m_state, &PollingAgentsState::loadPollingAgents);
}

void PollingAgents::rebuild()
{
    m_grid = nullptr;
    if (showLoading(m_state->isLoading()))
        return;
    if (m_state->agents().empty()) {
        showEmpty();
        return;
    }
    QWidget *content = nullptr;
    QVBoxLayout *list = pageColumn(content);
    ResponsiveGridLayout *grid = addHeadedGrid(list, m_state->heading(), 0);
    m_grid = grid->parentWidget();
    for (const auto &agent : m_state->agents())
        grid->addWidget(new PollingAgentListTile(ElectionRecords::agentRow(agent)));
    showPage(content);
}

int PollingAgents::columns() const
{
    if (!m_grid)
        return 0;
    const QMargins m = m_grid->layout()->contentsMargins();
    return ResponsiveGridLayout::columnsFor(m_grid->width() - m.left() - m.right());
}
