/*
 * Lays out an app bar over a scrolling table of one node's unions, or over an empty notice when
 * there are none. Everything is built once in the constructor from the page's own node, and the
 * page connects to no signal, so a later reload of the tree does not rebuild it.
 */
#include "view/overview_map/union_detail.h"

#include "provider/provider_overview_map.h"
#include "widget/material.h"
#include "widget/no_data.h"
#include "widget/overview_map/political_overview_table.h"
#include "widget/theme_app_bar.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

UnionDetail::UnionDetail(MapTreeModel node, QString title, QWidget *parent)
    : QWidget(parent), m_node(std::move(node)), m_title(std::move(title))
{
    setObjectName(QStringLiteral("UnionDetail"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The parameters were moved from in the initialiser list, so the body has to read m_title and
    // m_node.
    m_appBar = ThemeAppBar::transparent(this, m_title);
    column->addWidget(m_appBar);

    const auto rows = ProviderOverviewMap::unionStats(m_node);
    if (rows.isEmpty()) {
        column->addWidget(NoData::empty(this), 1);
        return;
    }
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("unionScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Material::styleScrollBars(scroll);
    auto *body = new QWidget;
    body->setAutoFillBackground(false);
    auto *inner = new QVBoxLayout(body);
    inner->setContentsMargins(16, 8, 16, 24);
    inner->addWidget(new PoliticalOverviewTable(rows, QStringLiteral("Union"), false));
    // Takes up the spare height, so that a short table stays at the top.
    inner->addStretch(1);
    scroll->setWidget(body);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
}

// The colour is read at each paint, so a changed scheme shows at the next repaint.
void UnionDetail::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Material::scheme().surface);
}
