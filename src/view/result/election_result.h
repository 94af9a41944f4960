#pragma once

// The results screen of the main menu: the whole country, the user's own seat (only
// when the user has one) and all seats, one tab each. A tab's page is made when the tab
// is shown and discarded when another is, so coming back loads it anew. The pages
// change only by a tap on their tab.
#include "model/result_model.h"

#include <QList>
#include <QWidget>

class PageBody;
class AppBar;
class TabController;

class ElectionResult : public QWidget
{
    Q_OBJECT
public:
    explicit ElectionResult(QWidget *parent = nullptr);

    TabController *tabController() const { return m_tabController; }
    AppBar *appBar() const { return m_appBar; }
    QStringList tabs() const { return m_tabs; }
    // The page of the selected tab.
    QWidget *currentPage() const;

private:
    void initiateTabListener();
    void showPage(int index);

    qint64 m_constituencyId;
    QStringList m_tabs;
    TabController *m_tabController = nullptr;
    AppBar *m_appBar = nullptr;
    PageBody *m_pages = nullptr;
};

// The own seat's result sheets: its district sheet, its upazila sheets and its centre
// sheets, each as result cards under a heading. A load that fails with no sheets to
// show gives the failure view with a retry button; the page also loads again by itself
// the next time the service is seen answering.
class MyConstituencyResult : public QWidget
{
    Q_OBJECT
public:
    explicit MyConstituencyResult(qint64 constituencyId, QWidget *parent = nullptr);

    PageBody *body() const { return m_body; }
    bool showsFailure() const { return m_showingFailure; }
    void retry();

private:
    void load();
    void rebuild();
    QWidget *buildSections();

    qint64 m_constituencyId;
    PageBody *m_body;
    bool m_showingList = false;
    bool m_failed = false;
    bool m_showingFailure = false;
    bool m_loadPending = false;
    // The lists on display, held so that a replaced list is told apart by its data.
    QList<ResultModel> m_district, m_upazila, m_centre;
};
