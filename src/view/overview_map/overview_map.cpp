#include "view/overview_map/overview_map.h"

#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/provider_overview_map.h"
#include "service/print.h"
#include "service/tab_controller.h"
#include "view/overview_map/overview_tabs.h"
#include "widget/material.h"
#include "widget/no_data.h"
#include "widget/progress_line.h"
#include "widget/theme_app_bar.h"

#include <QPainter>
#include <algorithm>
#include <QStackedWidget>
#include <QVBoxLayout>

OverviewMap::OverviewMap(QWidget *parent) : QWidget(parent), m_state(AppRoot::read<ProviderOverviewMap>())
{
    setObjectName(QStringLiteral("OverviewMap"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    connect(&m_state, &ProviderBase::changed, this, &OverviewMap::rebuild);
    rebuild();

    // Each visit starts the state object again after the first frame.
    QPointer<OverviewMap> self(this);
    AfterFrame::post(
        [self] {
            if (self)
                Print::guarded("Starting the overview map", [&] { self->m_state.initiate(self); });
        },
        this);
}

void OverviewMap::setBody(QWidget *body, const QString &kind)
{
    if (m_body)
        m_body->deleteLater();
    m_body = body;
    m_kind = kind;
    static_cast<QVBoxLayout *>(layout())->addWidget(body, 1);
    body->show();
}

void OverviewMap::rebuild()
{
    TabController *tabs = m_state.tabController();
    if (!tabs) {
        if (m_kind != QStringLiteral("placeholder"))
            setBody(NoData::loading(this), QStringLiteral("placeholder"));
        return;
    }
    if (!m_appBar || m_boundTabs != tabs) {
        // A new tab selection (a new visit or the refresh link) starts on the area-wise tab.
        m_boundTabs = tabs;
        ThemeAppBarArgs args;
        ProviderOverviewMap *state = &m_state;
        args.onClearFilter = [state] { Print::guarded("Clear filter", [&] { state->resetMap(); }); };
        args.tabController = tabs;
        args.tabs = OverviewMap::tabs;
        ThemeAppBar::install(this, m_appBar, ThemeAppBar::transparent(this, title, args));
        connect(tabs, &TabController::indexChanged, this, [this](int index) {
            if (m_pages)
                m_pages->setCurrentIndex(index);
        });
        if (m_pages)
            m_pages->setCurrentIndex(tabs->index());
    }

    if (m_state.hasError()) {
        if (m_kind != QStringLiteral("error"))
            setBody(NoData::empty(this), QStringLiteral("error"));
        m_areaTab = m_seatTab = nullptr;
        m_pages = nullptr;
        return;
    }
    if (m_state.isLoading()) {
        if (m_kind != QStringLiteral("loading")) {
            auto *box = new QWidget;
            auto *v = new QVBoxLayout(box);
            v->setContentsMargins(0, 0, 0, 0);
            v->setSpacing(0);
            m_progress = new ProgressLine;
            m_progress->setFixedHeight(4);
            v->addWidget(m_progress);
            v->addSpacing(window() ? window()->height() / 4 : height() / 4);
            m_areaTab = m_seatTab = nullptr;
            m_pages = nullptr;
            m_loadingText = nullptr;
            setBody(box, QStringLiteral("loading"));
        }
        // The placeholder's text follows the step.
        if (m_loadingText && m_shownMessage == m_state.message()) {
            m_progress->setValue(std::clamp(m_state.progress(), 0.0, 1.0));
            return;
        }
        m_shownMessage = m_state.message();
        auto *box = m_body;
        auto *v = static_cast<QVBoxLayout *>(box->layout());
        if (v->count() > 2) {
            QLayoutItem *item = v->takeAt(2);
            if (item->widget())
                item->widget()->deleteLater();
            delete item;
        }
        m_loadingText = NoData::loading(this, m_state.message());
        v->addWidget(m_loadingText, 1);
        m_progress->setValue(std::clamp(m_state.progress(), 0.0, 1.0));
        return;
    }
    if (m_kind != QStringLiteral("tabs")) {
        m_pages = new QStackedWidget;
        m_areaTab = new OverviewTab(false);
        m_seatTab = new OverviewTab(true);
        m_pages->addWidget(m_areaTab);
        m_pages->addWidget(m_seatTab);
        m_pages->setCurrentIndex(tabs->index());
        m_progress = nullptr;
        setBody(m_pages, QStringLiteral("tabs"));
    }
}

void OverviewMap::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Material::scheme().surface);
}
