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
    sync();
}

QList<VoterListTile *> VoterListView::tiles() const
{
    return m_rows->findChildren<VoterListTile *>(QString(), Qt::FindDirectChildrenOnly);
}

void VoterListView::sync()
{
    const QString header = m_search->headerText();
    m_header->setText(header);
    m_header->setVisible(!header.isEmpty());

    const QList<VoterModel> &page = m_search->pageVoters();
    if (m_everShown && page == m_shown)
        return;
    m_everShown = true;
    m_shown = page;

    // Rows are rebuilt only when the page itself changed.
    while (QLayoutItem *item = m_grid->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide(); // out of the layout: it must not linger where it was
            w->deleteLater();
        }
        delete item;
    }
    if (m_empty) {
        m_empty->hide();
        m_empty->deleteLater();
        m_empty = nullptr;
    }
    m_rows->setVisible(!page.isEmpty());
    if (page.isEmpty()) {
        // Across the whole width, whatever the number of columns.
        m_empty = NoData::empty(this);
        m_empty->setObjectName(QStringLiteral("voterListEmpty"));
        m_empty->setMinimumHeight(280);
        m_body->insertWidget(m_body->indexOf(m_rows), m_empty);
        return;
    }
    for (const VoterModel &voter : page) {
        auto *tile = new VoterListTile(voter, [this, voter] {
            if (m_onTap)
                m_onTap(voter);
        }, m_rows);
        m_grid->addWidget(tile);
    }
}

void VoterListView::scrollToSearchBox()
{
    QPointer<VoterListView> self(this);
    AfterFrame::post(
        [self] {
            if (!self)
                return;
            self->m_scroll->stop();
            self->m_scroll->setStartValue(self->verticalScrollBar()->value());
            self->m_scroll->setEndValue(searchBoxOffset);
            self->m_scroll->start();
        },
        this);
}
