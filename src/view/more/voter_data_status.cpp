/*
 * Shows a list of seats, one row each, from the list the state object holds. The constructor has
 * the base page follow that state and gives it the call that loads the seats; rebuild then picks
 * the body: loading, failed, empty or the lazy list. The list is given two functions, one making
 * the row of an index and one telling its height, and both read the same shared copy of the seats.
 */
#include "view/more/voter_data_status.h"

#include "provider/voter_data_status_state.h"
#include "widget/more/voter_data_status_list_tile.h"
#include "widget/responsive_lazy_list_view.h"

#include <memory>

namespace {

// The height of a seat's row at a box width without making the row. Rows whose seats name
// themselves alike (a Bangla name or none, an English one or none) are alike in height.
class RowHeights
{
public:
    explicit RowHeights(std::shared_ptr<const std::vector<VoterDataStatusModel>> seats) : m_seats(std::move(seats)) {}

    void setHost(QWidget *host) { m_samples.setHost(host); }

    int operator()(int index, int width)
    {
        const VoterDataStatusModel &seat = m_seats->at(size_t(index));
        // Two bits give four kinds: no name is 0, Bangla only 1, English only 2, both 3. If
        // another optional field comes to change a row's height, it needs a bit of its own here.
        const int kind = (seat.constituencyNameBn ? 1 : 0) | (seat.constituencyName ? 2 : 0);
        return m_samples.heightOf(kind, width, [&](QWidget *host) { return new VoterDataStatusListTile(seat, host); });
    }

private:
    std::shared_ptr<const std::vector<VoterDataStatusModel>> m_seats;
    SampleHeights<int> m_samples;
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
    // Null while another body stands in for the rows, so the methods below check the result before
    // they use it.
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
    // The host is the list's own content, which exists only once the view is made. The height
    // function was handed over before that, but it shares this RowHeights through the pointer and
    // so sees the host too.
    heights->setHost(view->content());
    showList(view);
}
