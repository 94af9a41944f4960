#pragma once

// The list body of a centre's voter screen: the search controls, the range header,
// the page of voters (1 to 4 columns by width, or the empty view) and the pager, in
// one vertical scroll. Everything it shows comes from a VoterListSearch.
#include "model/voter_model.h"

#include <QList>
#include <QScrollArea>
#include <functional>

class QLabel;
class QVBoxLayout;
class QVariantAnimation;
class ResponsiveGridLayout;
class VoterListSearch;
class VoterListTile;
class VoterPager;
class VoterSearchPanel;

class VoterListView : public QScrollArea
{
    Q_OBJECT
public:
    // Where a page turn scrolls back to, and how long it takes.
    static constexpr int searchBoxOffset = 430;

    explicit VoterListView(VoterListSearch *search, QWidget *parent = nullptr);

    // Runs when a row is tapped.
    void setOnVoterTap(std::function<void(const VoterModel &)> onTap) { m_onTap = std::move(onTap); }

    VoterSearchPanel *panel() const { return m_panel; }
    QLabel *header() const { return m_header; }
    VoterPager *pager() const { return m_pager; }
    // The tiles of the page shown, in its order.
    QList<VoterListTile *> tiles() const;
    // The empty view while the page is empty, else null.
    QWidget *emptyView() const { return m_empty; }

    // After the next frame, eases the scroll to the search box.
    void scrollToSearchBox();

private:
    void sync();

    VoterListSearch *m_search;
    std::function<void(const VoterModel &)> m_onTap;
    VoterSearchPanel *m_panel;
    QVBoxLayout *m_body = nullptr;
    QLabel *m_header;
    QWidget *m_rows;
    ResponsiveGridLayout *m_grid;
    QWidget *m_empty = nullptr;
    VoterPager *m_pager;
    QVariantAnimation *m_scroll;
    QList<VoterModel> m_shown;
    QList<VoterListTile *> m_tiles; // kept from page to page; the first m_tilesShown show the page
    qsizetype m_tilesShown = 0;
    bool m_everShown = false;
};
