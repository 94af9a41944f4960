#pragma once

// The first tab of the election-service screen: the polling agents of the user's seat.
// The loading view until the first load has ended (it starts after the tab's first
// frame), then the empty view, or the heading "পোলিং এজেন্ট (<count>)" with its refresh
// link over the agent rows in 1 to 4 columns.
#include "provider/polling_agents_state.h"
#include "view/election/election_tab.h"

class PollingAgents : public ElectionTab
{
    Q_OBJECT
public:
    explicit PollingAgents(QWidget *parent = nullptr);

    PollingAgentsState &state() const { return *m_state; }

private:
    void rebuild() override;

    PollingAgentsState *m_state;
};
