#pragma once

// The voter list of one vote centre. The loading side (database or download, the import
// with its staged progress, the stored download time) lives in VoterListLoader; this
// screen shows its loading view (progress bar and status text), its error view (a load
// that left nothing to list, with a button that loads again), or the list of the centre's
// voters, under the shared app bar whose refresh action applies the hourly rule (its
// CenterRefreshState, asked anew at every tap and turning by itself when the hour runs
// out) and then forces a reload.
//
// The list part is a VoterListView over the screen's VoterListSearch: the plain, ranked
// and advanced searches and the pages of 100. Each finished load runs the search again
// (a forced reload first drops the rows kept in memory).
#include "model/lookup.h"
#include "model/voter_list_search.h"
#include "model/voter_model.h"
#include "service/voter_list_loader.h"

#include <QWidget>
#include <memory>
#include <vector>

class AppBar;
class QLabel;
class QStackedWidget;
class VoterDatabase;
class VoterListView;

class ProgressLine;

class VoterListChild : public QWidget
{
    Q_OBJECT
public:
    static inline const QString titlePrefix = QStringLiteral("কেন্দ্র");

    // Opened by the area chooser (and the offline-data manager) with the centre and its
    // open database. The first load starts after the first frame.
    VoterListChild(const Center &center, std::shared_ptr<VoterDatabase> voterDatabase, QWidget *parent = nullptr);
    ~VoterListChild() override;

    const Center &center() const { return m_center; }
    const std::shared_ptr<VoterDatabase> &voterDatabase() const { return m_voterDatabase; }
    // The loading side; tests and tools configure it before the first frame.
    VoterListLoader &loader() { return *m_loader; }

    // The app bar's refresh action (the bar has applied the hourly rule): a forced reload.
    void refresh();

    // What the screen shows now.
    enum class View { loading, error, list };
    View view() const;
    // The searches, the page and the search fields.
    VoterListSearch &search() { return *m_search; }
    VoterListView *listView() const { return m_list; }

    // Opens the voter's details above this screen (what a tapped row does).
    void openVoterDetails(const VoterModel &voter);

    // The app bar's clear-filter action.
    void resetSelections() { m_search->resetSelections(); }

Q_SIGNALS:
    // A row was tapped; the screen opens the voter's details.
    void voterTapped(const VoterModel &voter);

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void buildAppBar();
    QWidget *buildLoadingView();
    QWidget *buildListView();
    QWidget *buildListPart();
    void rebuild();
    // The list has asked for the centre's rows and they are in: the list may show.
    void noteRowsRead();

    Center m_center;
    std::shared_ptr<VoterDatabase> m_voterDatabase;
    VoterListLoader *m_loader;
    bool m_listAsked = false; // the first load has ended and asked the list for its rows
    bool m_rowsRead = false;  // ... and the rows have been read
    VoterListSearch *m_search;

    AppBar *m_appBar = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_loadingView = nullptr;
    QWidget *m_errorView = nullptr;
    QWidget *m_listView = nullptr;
    ProgressLine *m_loadingProgress = nullptr;
    ProgressLine *m_refreshProgress = nullptr;
    QWidget *m_loadingGap = nullptr;
    QLabel *m_statusText = nullptr;
    VoterListView *m_list = nullptr;
};
