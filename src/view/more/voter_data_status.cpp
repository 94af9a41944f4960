#include "view/more/voter_data_status.h"

#include "provider/after_frame.h"
#include "provider/voter_data_status_state.h"
#include "service/print.h"
#include "widget/material.h"
#include "widget/more/voter_data_status_list_tile.h"
#include "widget/no_data.h"
#include "widget/responsive_list_view.h"
#include "widget/theme_app_bar.h"

#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

VoterDataStatus::VoterDataStatus(QWidget *parent) : QWidget(parent), m_state(new VoterDataStatusState(this))
{
    setObjectName(QStringLiteral("VoterDataStatus"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    ThemeAppBarArgs args;
    args.showMore = false;
    // The desktop has no pull-to-refresh: the app bar's refresh is the way to load again.
    args.onRefreshData = [this] { Print::guarded("Voter-data status", [this] { m_state->loadVoterDataStatus(this); }); };
    m_appBar = ThemeAppBar::transparent(this, title, args);
    column->addWidget(m_appBar);
    m_body = new QStackedWidget;
    m_loading = NoData::loading(this);
    m_empty = NoData::empty(this);
    m_body->addWidget(m_loading);
    m_body->addWidget(m_empty);
    column->addWidget(m_body, 1);

    connect(m_state, &ProviderBase::changed, this, [this] { Print::guarded("Voter-data status", [this] { rebuild(); }); });
    AfterFrame::post([this] { Print::guarded("Voter-data status", [this] { m_state->loadVoterDataStatus(this); }); },
                     this);
}

QString VoterDataStatus::bodyKind() const
{
    QWidget *shown = m_body->currentWidget();
    return shown == m_loading ? QStringLiteral("loading") : shown == m_empty ? QStringLiteral("empty") : QStringLiteral("rows");
}

QList<VoterDataStatusListTile *> VoterDataStatus::rows() const
{
    return m_rows ? m_rows->findChildren<VoterDataStatusListTile *>() : QList<VoterDataStatusListTile *>();
}

void VoterDataStatus::rebuild()
{
    if (m_state->isLoading()) {
        m_body->setCurrentWidget(m_loading);
        return;
    }
    if (m_rows) {
        m_body->removeWidget(m_rows);
        m_rows->hide();
        m_rows->deleteLater();
        m_rows = nullptr;
    }
    const auto &list = m_state->statusList();
    if (list.empty()) {
        m_body->setCurrentWidget(m_empty);
        return;
    }
    std::vector<QWidget *> tiles;
    tiles.reserve(list.size());
    for (const VoterDataStatusModel &seat : list)
        tiles.push_back(new VoterDataStatusListTile(seat));
    auto *grid = new ResponsiveListView(tiles, {.padding = QMargins(16, 8, 16, 48)});
    m_rows = grid;
    m_body->addWidget(m_rows);
    m_body->setCurrentWidget(m_rows);
}

void VoterDataStatus::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Material::scheme().surface);
}
