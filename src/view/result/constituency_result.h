#pragma once

// The results of one seat on a screen of its own, in three tabs: the seat's sheets
// cross-checked against each other, its upazila sheets against their centre sheets, and
// one card per vote centre. The seat's rows are loaded once, when the screen opens; the
// tabs only show what the result state holds. A page is made when its tab is shown. When
// the load fails and the result state holds no sheets of this seat (they would be another
// seat's), the screen shows the failure with a retry button instead of the tabs' pages,
// and loads again by itself the next time the service is seen answering.
#include "model/result_model.h"
#include "model/voter_data_status_model.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class Debounce;
class PageBody;
class QLabel;
class AppBar;
class TabController;
class TextController;
class ThemeTextField;

class ConstituencyResult : public QWidget
{
    Q_OBJECT
public:
    explicit ConstituencyResult(const VoterDataStatusModel &constituency, QWidget *parent = nullptr);

    const VoterDataStatusModel &constituency() const { return m_constituency; }
    TabController *tabController() const { return m_tabController; }
    AppBar *appBar() const { return m_appBar; }
    // The page of the selected tab, or the loading placeholder while the seat loads.
    QWidget *currentPage() const;
    // The loading text on display ("লোডিং: 40.00%"); empty when not loading.
    QString loadingText() const;
    bool showsFailure() const { return m_showingFailure; }
    void retry();

protected:
    // A sideways swipe (two fingers on a touchpad) moves to the next or previous tab.
    void wheelEvent(QWheelEvent *event) override;

private:
    void initiateTabListener();
    void load();
    void rebuild();
    void showPage(int index);

    VoterDataStatusModel m_constituency;
    TabController *m_tabController;
    AppBar *m_appBar;
    PageBody *m_body;
    QPointer<QLabel> m_loadingCaption;
    int m_swipe = 0;
    bool m_swipeUsed = false;
    bool m_failed = false;
    bool m_showingFailure = false;
    bool m_loadPending = false;
};

// The seat's district, upazila and centre sheets in one cross-check table.
class ByConstituency : public QWidget
{
    Q_OBJECT
public:
    explicit ByConstituency(QWidget *parent = nullptr);

private:
    void rebuild();

    PageBody *m_body;
    bool m_loadingShown = false;
    bool m_built = false;
    QList<ResultModel> m_shown;
};

// A seat's rows with a search field whose query takes effect 2 seconds after the last
// change. The upazila and centre tabs differ in their rows, what a query matches and how
// the matching rows are shown.
class SeatRowsSearchPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int searchDelayMs = 2000;

    TextController *searchController() const { return m_searchController; }
    ThemeTextField *searchField() const { return m_searchField; }
    QString searchQuery() const { return m_searchQuery; }
    PageBody *body() const { return m_body; }

protected:
    SeatRowsSearchPage(const QString &searchLabel, QWidget *parent);
    // Call at the end of the subclass's constructor.
    void start();

    virtual const QList<ResultModel> &rows() const = 0;
    virtual QList<ResultModel> matching(const QList<ResultModel> &rows, const QString &query) const = 0;
    virtual QWidget *buildRows(const QList<ResultModel> &rows) = 0;

private:
    void onSearchChanged();
    void rebuild();

    TextController *m_searchController;
    Debounce *m_searchTimer;
    QString m_searchQuery;
    QWidget *m_searchRow;
    ThemeTextField *m_searchField;
    PageBody *m_body;
    enum class Shown { nothing, loading, noRows, rows } m_shownKind = Shown::nothing;
    QList<ResultModel> m_shownRows;
    QString m_shownQuery;
};

class ByUpazila : public SeatRowsSearchPage
{
    Q_OBJECT
public:
    explicit ByUpazila(QWidget *parent = nullptr);

protected:
    const QList<ResultModel> &rows() const override;
    QList<ResultModel> matching(const QList<ResultModel> &rows, const QString &query) const override;
    QWidget *buildRows(const QList<ResultModel> &rows) override;
};

class ByCenter : public SeatRowsSearchPage
{
    Q_OBJECT
public:
    explicit ByCenter(QWidget *parent = nullptr);

protected:
    const QList<ResultModel> &rows() const override;
    QList<ResultModel> matching(const QList<ResultModel> &rows, const QString &query) const override;
    QWidget *buildRows(const QList<ResultModel> &rows) override;
};
