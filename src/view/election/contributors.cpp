/*
 * Draws the contributor rows from ContributorsState, building the page anew on each change and
 * choosing between the loading, failure and empty views and the grid.
 */
#include "view/election/contributors.h"

#include "service/election_service_records.h"
#include "widget/contributor_list_tile.h"
#include "widget/responsive_list_view.h"

#include <QVBoxLayout>

Contributors::Contributors(QWidget *parent)
    : ElectionTab("Contributors", QStringLiteral("Contributors"), QStringLiteral("contributors"), parent),
      m_state(new ContributorsState(this))
{
    // Comes last because it calls rebuild at once, which already reads m_state.
    follow(m_state, &ContributorsState::loadContributors);
}

void Contributors::rebuild()
{
    if (showLoading(m_state->isLoading()))
        return;
    const nlohmann::json shown = m_state->contributors();
    if (shown.empty()) {
        // A failed load shows the failure view only when there are no rows; rows already held stay
        // on screen.
        if (m_state->loadFailed())
            showFailed();
        else
            showEmpty();
        return;
    }
    QWidget *content = nullptr;
    QVBoxLayout *list = pageColumn(content);
    ResponsiveGridLayout *grid = addHeadedGrid(list, m_state->heading(), 0);
    for (const auto &record : shown) {
        std::optional<QString> seat;
        // A record without a seat leaves this unset, so the tile can tell no seat from a seat
        // name.
        if (const nlohmann::json *id = ElectionRecords::present(record, "constituencyId"))
            seat = m_state->getConstituencyNameByConstituencyCode(ElectionRecords::textForm(*id));
        const QString areaCode = ElectionRecords::textOr(record, "areaCode", QString());
        grid->addWidget(new ContributorListTile(record, m_state->getAreaNameByAreaCode(areaCode), seat));
    }
    showPage(content);
}
