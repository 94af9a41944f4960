#pragma once

// Every seat's voter-data status: one row per seat (id, names, uploaded / OCR done /
// service on), loaded after the first frame; the app bar's refresh loads again. While a
// load runs the loading view stands in for the rows; a load that failed with no rows to
// show ends on the failure view with its retry button.
//
// The rows are made as they scroll into view (ResponsiveLazyListView): opening the screen
// makes the dozen or so in sight, not the 300.
#include "view/more/loaded_list_page.h"

class ResponsiveLazyListView;
class VoterDataStatusListTile;
class VoterDataStatusState;

class VoterDataStatus : public LoadedListPage
{
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("ভোটার ডাটা স্ট্যাটাস");

    explicit VoterDataStatus(QWidget *parent = nullptr);

    VoterDataStatusState &state() { return *m_state; }
    // bodyKind(): "loading", "rows", "empty" or "failed".
    // The seats listed (their rows made or not).
    int rowCount() const;
    // The rows made so far, in the seats' order.
    QList<VoterDataStatusListTile *> rows() const;
    // Scrolls the row of the seat at `index` into view and gives it.
    VoterDataStatusListTile *showRow(int index);
    ResponsiveLazyListView *listView() const;

private:
    void rebuild() override;

    VoterDataStatusState *m_state;
};
