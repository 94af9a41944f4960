#pragma once

// All 300 seats as cards with a search field; a tap on a seat opens its results.
#include "model/voter_data_status_model.h"

#include <QHash>
#include <QList>
#include <QWidget>

class BasicListTile;
class PageBody;
class TextController;
class ThemeTextField;

class AllConstituencyResult : public QWidget
{
    Q_OBJECT
public:
    explicit AllConstituencyResult(QWidget *parent = nullptr);
    ~AllConstituencyResult() override;

    // The page is being discarded: a search it started and that has not yet taken
    // effect must not filter the list of the page that comes next.
    void dropPendingSearch();

    TextController *searchController() const { return m_searchController; }
    ThemeTextField *searchField() const { return m_searchField; }
    PageBody *body() const { return m_body; }
    // The seat cards on display, in order.
    const QList<BasicListTile *> &cards() const { return m_cards; }

private:
    void rebuild();
    QWidget *buildCards();

    TextController *m_searchController;
    QWidget *m_searchRow;
    ThemeTextField *m_searchField;
    PageBody *m_body;
    bool m_loadingShown = false;
    QList<VoterDataStatusModel> m_builtFrom; // the seats the cards were made for
    QList<VoterDataStatusModel> m_shown;     // the seats the search lets through
    QHash<QString, BasicListTile *> m_cardById;
    QList<BasicListTile *> m_cards;
    class ResponsiveListView *m_list = nullptr;
    QWidget *m_empty = nullptr;
};
