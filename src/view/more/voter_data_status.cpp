#include "view/more/voter_data_status.h"

#include "provider/voter_data_status_state.h"
#include "widget/more/voter_data_status_list_tile.h"
#include "widget/responsive_lazy_list_view.h"

#include <map>
#include <memory>

namespace {

// The height of a seat's row at a box width without making the row. Rows whose seats name
// themselves alike (a Bangla name or none, an English one or none) are alike in height: one
// hidden row of each kind, made in the list so that it is styled as the shown ones are, is
// measured once per width, as the grid's layout would measure a row.
class RowHeights
{
public:
    explicit RowHeights(std::shared_ptr<const std::vector<VoterDataStatusModel>> seats) : m_seats(std::move(seats)) {}

    void setHost(QWidget *host) { m_host = host; }

    int operator()(int index, int width)
    {
        const VoterDataStatusModel &seat = m_seats->at(size_t(index));
        const int kind = (seat.constituencyNameBn ? 1 : 0) | (seat.constituencyName ? 2 : 0);
        const auto known = m_heights.find({kind, width});
        if (known != m_heights.end())
            return known->second;
        VoterDataStatusListTile *&sample = m_samples[kind];
        if (!sample) {
            sample = new VoterDataStatusListTile(seat, m_host);
            ResponsiveLazyListView::keepForMeasuring(sample);
        }
        const int height = ResponsiveLazyListView::heightAt(sample, width);
        m_heights[{kind, width}] = height;
        return height;
    }

private:
    std::shared_ptr<const std::vector<VoterDataStatusModel>> m_seats;
    QWidget *m_host = nullptr;
    std::map<int, VoterDataStatusListTile *> m_samples; // children of the host
    std::map<std::pair<int, int>, int> m_heights;
};

} // namespace

VoterDataStatus::VoterDataStatus(QWidget *parent)
    : LoadedListPage("Voter-data status", title, QStringLiteral("rows"), parent), m_state(new VoterDataStatusState(this))
{
    setObjectName(QStringLiteral("VoterDataStatus"));
    follow(m_state, [this] { m_state->loadVoterDataStatus(this); });
}

ResponsiveLazyListView *VoterDataStatus::listView() const
{
    return qobject_cast<ResponsiveLazyListView *>(list());
}

int VoterDataStatus::rowCount() const
{
    const ResponsiveLazyListView *view = listView();
    return view ? view->count() : 0;
}

QList<VoterDataStatusListTile *> VoterDataStatus::rows() const
{
    QList<VoterDataStatusListTile *> out;
    if (const ResponsiveLazyListView *view = listView())
        for (int i = 0; i < view->count(); ++i)
            if (auto *row = qobject_cast<VoterDataStatusListTile *>(view->madeItem(i)))
                out.append(row);
    return out;
}

VoterDataStatusListTile *VoterDataStatus::showRow(int index)
{
    ResponsiveLazyListView *view = listView();
    return view ? qobject_cast<VoterDataStatusListTile *>(view->showItem(index)) : nullptr;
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
    // The list keeps the seats it shows: the state's may change before the list goes.
    auto shown = std::make_shared<const std::vector<VoterDataStatusModel>>(seats);
    auto heights = std::make_shared<RowHeights>(shown);
    auto *view = new ResponsiveLazyListView(
        int(shown->size()), [shown](int i) { return new VoterDataStatusListTile(shown->at(size_t(i))); },
        [heights](int i, int width) { return (*heights)(i, width); }, {.padding = QMargins(16, 8, 16, 48)});
    heights->setHost(view->content());
    showList(view);
}
