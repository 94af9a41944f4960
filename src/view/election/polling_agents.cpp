/*
 * Shows the polling agents held by the tab's state as a grid of tiles, or puts the loading, failed
 * or empty view in their place, chosen afresh on each rebuild.
 */
#include "view/election/polling_agents.h"

#include "service/election_service_records.h"
#include "widget/polling_agent_list_tile.h"
#include "widget/responsive_list_view.h"

#include <QVBoxLayout>

PollingAgents::PollingAgents(QWidget *parent)
    : ElectionTab("Polling agents", QStringLiteral("PollingAgents"), QStringLiteral("agents"), parent),
      m_state(new PollingAgentsState(this))
{
    follow(m_state, &PollingAgentsState::loadPollingAgents);
}

void PollingAgents::rebuild()
{
    if (showLoading(m_state->isLoading()))
        return;
    // An empty list doesn't tell a failed load from one that found no agents, so loadFailed()
    // decides between the two views. Agents already held are shown without asking it.
    if (m_state->agents().empty()) {
        if (m_state->loadFailed())
            showFailed();
        else
            showEmpty();
        return;
    }
    QWidget *content = nullptr;
    QVBoxLayout *list = pageColumn(content);
    ResponsiveGridLayout *grid = addHeadedGrid(list, m_state->heading(), 0);
    for (const auto &agent : m_state->agents())
        grid->addWidget(new PollingAgentListTile(ElectionRecords::agentRow(agent)));
    showPage(content);
}
