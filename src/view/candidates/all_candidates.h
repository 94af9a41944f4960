#pragma once

// The candidate list, page of the main menu's "সব প্রার্থী": under the app bar (title
// "সকল প্রার্থী", refresh always allowed) the loading view, the empty view, the failure
// view with its retry button (a first load that failed), or the search field over the
// grid of candidate cards (the empty view below the field when no row matches). Loads the sheet after its first frame; everything it decides lives in
// AllCandidatesState.
#include "provider/all_candidates_state.h"

#include <QPointer>
#include <QWidget>

class AppBar;
class CandidateGrid;
class QStackedWidget;
class ThemeTextField;

class AllCandidates : public QWidget
{
    Q_OBJECT
public:
    explicit AllCandidates(QWidget *parent = nullptr);
    ~AllCandidates() override;

    AllCandidatesState &state() const { return *m_state; }
    AppBar *appBar() const { return m_appBar; }
    CandidateGrid *grid() const { return m_grid; }
    ThemeTextField *searchField() const { return m_search; }
    // "loading", "empty", "failed" or "listing".
    QString bodyState() const;

private:
    void rebuild();
    QWidget *cellAt(int index);

    AllCandidatesState *m_state;
    AppBar *m_appBar = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_loadingView = nullptr;
    QWidget *m_emptyView = nullptr;
    QWidget *m_failedView = nullptr;
    QWidget *m_listing = nullptr;
    ThemeTextField *m_search = nullptr;
    QStackedWidget *m_results = nullptr;
    CandidateGrid *m_grid = nullptr;
    QWidget *m_noMatchView = nullptr;
    CandidateRowList m_shown; // the list the grid was given last
};
