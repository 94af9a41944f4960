#pragma once

// The second tab of the election-service screen: the contributors of the user's seat who
// hold a contributor role. The loading view until the first load has ended (it starts
// after the tab's first frame), then the empty view, or the heading
// "কন্ট্রিবিউটর (<count>)" with its refresh link over the contributor rows.
#include "provider/contributors_state.h"
#include "view/election/election_tab.h"

class Contributors : public ElectionTab
{
    Q_OBJECT
public:
    explicit Contributors(QWidget *parent = nullptr);

    ContributorsState &state() const { return *m_state; }

private:
    void rebuild() override;

    ContributorsState *m_state;
};
