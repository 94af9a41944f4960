#pragma once

// Every seat's voter-data status: one row per seat (id, names, uploaded / OCR done /
// service on), loaded after the first frame; the app bar's refresh loads again. While a
// load runs the loading view stands in for the rows; a load that failed with no rows to
// show ends on the failure view with its retry button.
#include "view/more/loaded_list_page.h"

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
    QList<VoterDataStatusListTile *> rows() const;

private:
    void rebuild() override;

    VoterDataStatusState *m_state;
};
