#pragma once

// The whole-country tab of the results screen: the result map of the 300 seats with its
// overlays, and beside it (window 540 wide or more) or below it (narrower) the party
// blocks, the title, the three totals, the seat search and the seat table of the
// country or of the expanded seat.
//
// After its first frame the page loads the country's results; while it is still shown
// when they arrive it hands them to the map state, which loads the seat boundaries, and
// lists every seat. A load that fails (the download has shown its alert) shows the
// results of an earlier load when there are any, else a failure view with a retry
// button in place of the map and column; either way the page loads again by itself the
// next time the service is seen answering (ServiceWatch). The map and the side column are made once for the page's life: a
// change of layout moves them, and the state objects' notifications update them in place
// (the search field keeps its text and focus).
#include "model/constituency_result_model.h"
#include "provider/whole_country_result_table_state.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

class InfoTile;
class PageBody;
class QBoxLayout;
class QLabel;
class QScrollArea;
class TextController;
class ThemeTextField;
class WholeCountryMapLayer;
class WholeCountryResultTable;
class WholeCountrySearch;

class WholeCountry : public QWidget
{
    Q_OBJECT
public:
    static constexpr int wideBreakpoint = 540;

    explicit WholeCountry(QWidget *parent = nullptr);
    ~WholeCountry() override;

    PageBody *body() const { return m_body; }
    QWidget *mapStack() const { return m_mapStack; }
    WholeCountryMapLayer *mapLayer() const { return m_mapLayer; }
    WholeCountryResultTable *table() const { return m_table; }
    ThemeTextField *searchField() const { return m_searchField; }
    TextController *searchController() const { return m_searchController; }
    WholeCountrySearch *search() const { return m_search.get(); }
    QLabel *title() const { return m_title; }
    QList<InfoTile *> tiles() const { return m_tiles; }
    QWidget *strip() const;
    bool isWide() const { return m_wide; }
    // The seats the table lists: the very list ProviderResult loaded, once loaded.
    const QList<ConstituencyResultModel> &filteredResults() const { return m_filteredResults; }
    // The failure view is shown (no results to show, the last load failed).
    bool showsFailure() const { return m_placeholder == Placeholder::failed; }
    // Loads the country's results again (the failure view's button).
    void retry();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Placeholder { none, loading, failed };

    void loadAfterFirstFrame();
    // The run's first view of the map: the whole country beside the result card.
    void showFirstView();
    void load();
    // Takes the map and the column out of the page, so that a placeholder can take its place.
    void detachMapAndColumn();
    void rebuild();
    void arrange(bool wide);
    void buildMapAndColumn();
    void refreshSide();
    void refreshStrip();
    void setFilteredResults(const QList<ConstituencyResultModel> &rows);
    int windowWidth() const;
    int windowHeight() const;

    PageBody *m_body;
    QPointer<QWidget> m_mapStack;
    WholeCountryMapLayer *m_mapLayer = nullptr;
    QPointer<QWidget> m_side;       // strip, title, tiles, search, table
    QPointer<QScrollArea> m_sideScroll;
    QPointer<QWidget> m_upArrow;
    QPointer<QWidget> m_trailingGap;
    QPointer<QScrollArea> m_strip;
    const void *m_stripSource = nullptr;
    QLabel *m_title = nullptr;
    QList<InfoTile *> m_tiles;
    TextController *m_searchController = nullptr;
    ThemeTextField *m_searchField = nullptr;
    WholeCountryResultTable *m_table = nullptr;
    std::unique_ptr<WholeCountrySearch> m_search;
    bool m_wide = true;
    bool m_arranged = false;
    Placeholder m_placeholder = Placeholder::none;
    bool m_failed = false;
    bool m_loadPending = false;
    QList<ConstituencyResultModel> m_filteredResults;
    WholeCountryTable::SeatFigures m_seat; // as of the last refresh of the side column
};
