#include "view/more/voter_data_status.h"

#include "provider/voter_data_status_state.h"
#include "widget/more/voter_data_status_list_tile.h"
#include "widget/responsive_list_view.h"

VoterDataStatus::VoterDataStatus(QWidget *parent)
    : LoadedListPage("Voter-data status", title, QStringLiteral("rows"), parent), m_state(new VoterDataStatusState(this))
{
    setObjectName(QStringLiteral("VoterDataStatus"));
    follow(m_state, [this] { m_state->loadVoterDataStatus(this); });
}

QList<VoterDataStatusListTile *> VoterDataStatus::rows() const
{
    return list() ? list()->findChildren<VoterDataStatusListTile *>() : QList<VoterDataStatusListTile *>();
}

void VoterDataStatus::rebuild()
{
    if (resetBody(m_state->isLoading()))
        return;
    const auto &seats = m_state->statusList();
    if (seats.empty()) {
        if (m_state->loadFailed())
            showFailed();
        else
            showEmpty();
        return;
    }
    std::vector<QWidget *> tiles;
    tiles.reserve(seats.size());
    for (const VoterDataStatusModel &seat : seats)
        tiles.push_back(new VoterDataStatusListTile(seat));
    showList(new ResponsiveListView(tiles, {.padding = QMargins(16, 8, 16, 48)}));
}
