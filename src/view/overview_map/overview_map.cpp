/*
 * Shows the state of ProviderOverviewMap as one of four bodies: placeholder, error, loading or
 * tabs. Each change notice runs rebuild, and m_kind names the body on screen, so a body is
 * replaced only when its kind changes. The app bar is installed anew whenever the state object
 * brings another tab controller, whose index then drives the page stack. Pointers to widgets
 * inside a body are valid only while that body is up, so the branches clear or replace them when
 * they switch.
 */
#include "view/overview_map/overview_map.h"

#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/provider_overview_map.h"
#include "service/print.h"
#include "service/tab_controller.h"
#include "view/overview_map/overview_tabs.h"
#include "widget/action_button.h"
#include "widget/hyperlink.h"
#include "widget/material.h"
#include "widget/no_data.h"
#include "widget/progress_line.h"
#include "widget/theme_app_bar.h"

#include <QPainter>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

OverviewMap::OverviewMap(QWidget *parent) : QWidget(parent), m_state(AppRoot::read<ProviderOverviewMap>())
{
    setObjectName(QStringLiteral("OverviewMap"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Shown above the tabs while a tree loaded earlier stays on screen after a failed load.
    m_failureBar = new QWidget(this);
    m_failureBar->setObjectName(QStringLiteral("overviewFailureBar"));
    m_failureBar->setAutoFillBackground(true);
    QPalette tint = m_failureBar->palette();
    tint.setColor(QPalette::Window, Material::scheme().errorContainer);
    m_failureBar->setPalette(tint);
    auto *bar = new QHBoxLayout(m_failureBar);
    bar->setContentsMargins(16, 4, 8, 4);
    bar->setSpacing(8);
    auto *note = Material::plainLabel(keptTreeText, Material::font(13), Material::scheme().onErrorContainer);
    note->setWordWrap(true);
    bar->addWidget(note, 1);
    // Turns null when the page is destroyed, so a tap handler that outlives the page does nothing.
    QPointer<OverviewMap> self(this);
    QWidget *link = Hyperlink::text(
        [self] {
            if (self)
                self->start();
        },
        QMargins(8, 6, 8, 6), {Material::font(14, 700), Material::scheme().primary}, retryText);
    link->setObjectName(QStringLiteral("overviewRetryLink"));
    bar->addWidget(link, 0);
    m_failureBar->hide();
    column->addWidget(m_failureBar);

    // The first rebuild runs before start has been called, so it shows whatever the state object
    // holds from before, or the placeholder.
    connect(&m_state, &ProviderBase::changed, this, &OverviewMap::rebuild);
    rebuild();

    // Each visit starts the state object again after the first frame.
    AfterFrame::post([this] { start(); }, this);
}

void OverviewMap::start()
{
    Print::guarded("Starting the overview map", [&] { m_state.initiate(this); });
}

ActionButton *OverviewMap::retryButton()
{
    ActionButton::Options o;
    o.label = retryText;
    o.margin = QMargins(0, 0, 0, 0);
    o.outlined = true;
    QPointer<OverviewMap> self(this);
    o.onTap = [self] {
        if (self)
            self->start();
    };
    auto *button = new ActionButton(o);
    button->setObjectName(QStringLiteral("overviewRetry"));
    return button;
}

void OverviewMap::setBody(QWidget *body, const QString &kind)
{
    // The old body is deleted later, not at once, because the retry button inside it may be the
    // very one whose click led here.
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
    // Without a tab controller there is nothing to bind the app bar to, so the page waits on the
    // placeholder.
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
        // Looks m_pages up at each signal, since the stack comes and goes with the body. While it
        // is null the change is skipped, and a new stack takes the current index when it is made.
        connect(tabs, &TabController::indexChanged, this, [this](int index) {
            if (m_pages)
                m_pages->setCurrentIndex(index);
        });
        if (m_pages)
            m_pages->setCurrentIndex(tabs->index());
    }

    // A failed load over a tree shown before keeps that tree and says so above it.
    const bool keptTree = m_state.hasError() && m_state.hasUsableTree();
    // With an error and a usable tree the bar shows and the error body is skipped, so the code
    // goes on to the loading or tabs branch. Without a usable tree the bar hides and the error
    // body takes the page.
    m_failureBar->setVisible(keptTree);
    if (m_state.hasError() && !keptTree) {
        if (m_kind != QStringLiteral("error")) {
            auto *box = new QWidget;
            auto *v = new QVBoxLayout(box);
            v->setContentsMargins(16, 0, 16, 0);
            v->setSpacing(0);
            v->addStretch(1);
            v->addWidget(NoData::empty(this), 0);
            v->addWidget(retryButton(), 0, Qt::AlignHCenter);
            v->addStretch(1);
            setBody(box, QStringLiteral("error"));
        }
        // These lived in the body that setBody has just put up for deletion.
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
            // Pushes the text down by a quarter of the window's height: 200 in a window 800 high.
            v->addSpacing(window() ? window()->height() / 4 : height() / 4);
            m_areaTab = m_seatTab = nullptr;
            m_pages = nullptr;
            m_loadingText = nullptr;
            setBody(box, QStringLiteral("loading"));
        }
        // The placeholder's text follows the step.
        if (m_loadingText && m_shownMessage == m_state.message()) {
            // The step's message is unchanged, so moving the bar is enough and the text widget is
            // kept.
            m_progress->setValue(std::clamp(m_state.progress(), 0.0, 1.0));
            return;
        }
        m_shownMessage = m_state.message();
        auto *box = m_body;
        auto *v = static_cast<QVBoxLayout *>(box->layout());
        // The layout holds the progress line at 0, the spacing at 1 and the text at 2; a fresh
        // body has no text yet. takeAt hands over the layout item but not its widget, so each is
        // freed on its own.
        if (v->count() > 2) {
            QLayoutItem *item = v->takeAt(2);
            if (item->widget())
                item->widget()->deleteLater();
            delete item;
        }
        m_loadingText = NoData::loading(this, m_state.message());
        v->addWidget(m_loadingText, 1);
        // Clamped to the range of the bar: a progress of 1.2 shows as 1.0.
        m_progress->setValue(std::clamp(m_state.progress(), 0.0, 1.0));
        return;
    }
    // Further notices leave tabs that are already up alone, so the selected page is not lost.
    if (m_kind != QStringLiteral("tabs")) {
        m_pages = new QStackedWidget;
        m_areaTab = new OverviewTab(false);
        m_seatTab = new OverviewTab(true);
        m_pages->addWidget(m_areaTab);
        m_pages->addWidget(m_seatTab);
        m_pages->setCurrentIndex(tabs->index());
        // The progress line belonged to the loading body, which setBody is about to discard.
        m_progress = nullptr;
        setBody(m_pages, QStringLiteral("tabs"));
    }
}

void OverviewMap::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Material::scheme().surface);
}
