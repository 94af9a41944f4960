/*
 * Lays out the search panel, the range header, the voter tiles and the pager in one scrolling
 * column. All of it works on the same VoterListSearch: its changed signal runs sync(), which
 * brings the header and the tiles in line with the current page, and its pageTurned signal scrolls
 * back to the search box. The tiles form a pool that grows to the longest page seen and does not
 * shrink; m_tilesShown tells how many at its front are in use.
 */
#include "view/voter_list/voter_list_view.h"

#include "constant/constant.h"
#include "model/voter_list_search.h"
#include "provider/after_frame.h"
#include "view/voter_list/voter_list_tile.h"
#include "view/voter_list/voter_pager.h"
#include "view/voter_list/voter_search_panel.h"
#include "widget/material.h"
#include "widget/no_data.h"
#include "widget/responsive_list_view.h"

#include <QEasingCurve>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

VoterListView::VoterListView(VoterListSearch *search, QWidget *parent)
    : QScrollArea(parent), m_search(search), m_scroll(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("voterListView"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Material::styleScrollBars(this);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("voterListContent"));
    auto *v = m_body = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    m_panel = new VoterSearchPanel(m_search);
    v->addWidget(m_panel);

    m_header = Material::plainLabel(QString(), Material::font(14, 600), Material::scheme().onSurfaceVariant);
    m_header->setObjectName(QStringLiteral("voterRangeHeader"));
    m_header->setContentsMargins(16, 8, 16, 8);
    v->addWidget(m_header);

    m_rows = new QWidget;
    m_rows->setObjectName(QStringLiteral("voterRows"));
    m_grid = new ResponsiveGridLayout(m_rows);
    m_grid->setContentsMargins(16, 0, 16, 0);
    m_grid->setSpacings(8, 8);
    v->addWidget(m_rows);

    m_pager = new VoterPager(m_search, content);
    v->addWidget(m_pager);
    v->addSpacing(48);
    v->addStretch(1);
    setWidget(content);

    m_scroll->setDuration(int(Constant::durationDouble.count()));
    m_scroll->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_scroll, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { verticalScrollBar()->setValue(value.toInt()); });

    connect(m_search, &VoterListSearch::changed, this, &VoterListView::sync);
    connect(m_search, &VoterListSearch::pageTurned, this, &VoterListView::scrollToSearchBox);
    // The search may hold a page already, and no signal will come for that one.
    sync();
}

// Leaves out the tiles kept hidden for a longer page.
QList<VoterListTile *> VoterListView::tiles() const
{
    return m_tiles.mid(0, m_tilesShown);
}

void VoterListView::sync()
{
    // Updated ahead of the early return below, since the header text can change while the rows
    // stay the same.
    const QString header = m_search->headerText();
    m_header->setText(header);
    m_header->setVisible(!header.isEmpty());

    const QList<VoterModel> &page = m_search->pageVoters();
    // An empty first page equals the empty m_shown, so without the flag the placeholder would not
    // be made for it.
    if (m_everShown && page == m_shown)
        return;
    m_everShown = true;
    m_shown = page;

    // The tiles stay from page to page and are given the new rows: making and dropping a
    // page of tiles (their labels, styles and overlays) held the screen far longer than
    // changing their texts. Tiles beyond the page hide and leave the layout's flow.
    m_rows->setVisible(!page.isEmpty());
    // True only when the placeholder's presence does not match the page: it is there but rows have
    // come, or it is missing and there are none.
    if (page.isEmpty() != (m_empty != nullptr)) {
        if (m_empty) {
            // Deletion waits for the event loop, so it is hidden now to keep it from standing
            // above the new rows.
            m_empty->hide();
            m_empty->deleteLater();
            m_empty = nullptr;
        } else {
            // Across the whole width, whatever the number of columns.
            m_empty = NoData::empty(this);
            m_empty->setObjectName(QStringLiteral("voterListEmpty"));
            m_empty->setMinimumHeight(280);
            m_body->insertWidget(m_body->indexOf(m_rows), m_empty);
        }
    }
    const qsizetype shown = page.size();
    for (qsizetype i = 0; i < shown; ++i) {
        const VoterModel &voter = page[i];
        // The handler holds its own copy of the voter, as the page will have changed by a later
        // tap. m_onTap is read at the tap, so it may be set or replaced after the tiles are made.
        auto onTap = [this, voter] {
            if (m_onTap)
                m_onTap(voter);
        };
        if (i < m_tiles.size()) {
            m_tiles[i]->setVoter(voter, std::move(onTap));
        } else {
            auto *tile = new VoterListTile(voter, std::move(onTap), m_rows);
            m_grid->addWidget(tile);
            m_tiles.append(tile);
        }
        // Only a tile that was hidden is shown: showing one that shows already is not free.
        if (m_tiles[i]->isHidden())
            m_tiles[i]->show();
    }
    // m_tilesShown still holds the previous count here. Going from 100 rows to 30 refills tiles 0
    // to 29 and hides 30 to 99; a later page of 100 shows those again and makes none.
    for (qsizetype i = shown; i < m_tilesShown; ++i)
        m_tiles[i]->hide();
    m_tilesShown = shown;
}

void VoterListView::scrollToSearchBox()
{
    // The posted function may run after the view is gone, so it holds a guarded pointer and tests
    // it first.
    QPointer<VoterListView> self(this);
    AfterFrame::post(
        [self] {
            if (!self)
                return;
            // The start is read after the frame, when the bar has settled to the new page's
            // height, and a scroll still running is stopped so the two do not compete.
            self->m_scroll->stop();
            self->m_scroll->setStartValue(self->verticalScrollBar()->value());
            self->m_scroll->setEndValue(searchBoxOffset);
            self->m_scroll->start();
        },
        this);
}
