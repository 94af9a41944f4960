#pragma once

// The first tab of the election-service screen: the polling agents of the user's seat.
// The loading view until the first load has ended (it starts after the tab's first
// frame), then the empty view, or the heading "পোলিং এজেন্ট (<count>)" with its refresh
// link over the agent rows in 1 to 4 columns.
#include "provider/polling_agents_state.h"

#include <QWidget>

class PageBody;

class PollingAgents : public QWidget
{
    Q_OBJECT
public:
    explicit PollingAgents(QWidget *parent = nullptr);

    PollingAgentsState &state() const { return *m_state; }
    // "loading", "empty" or "list".
    QString bodyState() const { return m_shown; }
    // The rows' grid (null unless the list is shown) and its columns now.
    QWidget *grid() const { return m_grid; }
    int columns() const;

private:
    void rebuild();

    PollingAgentsState *m_state;
    PageBody *m_body;
    QWidget *m_grid = nullptr;
    QString m_shown;
};
