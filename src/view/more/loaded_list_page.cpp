/*
 * Switches one stacked body between the loading, empty, failure and list views. A subclass hands
 * its state and load function to follow(); the load then runs after the first frame, on the app
 * bar's refresh and from the failure view's button. Each change signal calls the subclass's
 * rebuild(), which can use resetBody() and the show methods to pick the view.
 */
#include "view/more/loaded_list_page.h"

#include "provider/after_frame.h"
#include "provider/provider_base.h"
#include "service/load_failure.h"
#include "service/print.h"
#include "view/more/account_page.h"
#include "widget/material.h"
#include "widget/no_data.h"

#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

LoadedListPage::LoadedListPage(const char *logName, const QString &title, QString listKind, QWidget *parent)
    : QWidget(parent), m_logName(logName), m_listKind(std::move(listKind))
{
    QVBoxLayout *column = accountPageColumn(this, title, m_appBar,
                                            [this] { Print::guarded(m_logName, [this] { m_load(); }); });
    m_body = new QStackedWidget;
    m_loading = NoData::loading(this);
    m_empty = NoData::empty(this);
    m_failed = NoData::failed(LoadFailure::listText, [this] { m_load(); });
    m_body->addWidget(m_loading);
    m_body->addWidget(m_empty);
    m_body->addWidget(m_failed);
    column->addWidget(m_body, 1);
}

void LoadedListPage::follow(ProviderBase *state, std::function<void()> load)
{
    // The refresh and retry buttons call m_load, and calling an empty std::function throws, so
    // follow() has to run before either can be used.
    m_load = std::move(load);
    connect(state, &ProviderBase::changed, this, [this] { Print::guarded(m_logName, [this] { rebuild(); }); });
    AfterFrame::post([this] { Print::guarded(m_logName, [this] { m_load(); }); }, this);
}

QString LoadedListPage::bodyKind() const
{
    QWidget *shown = m_body->currentWidget();
    if (shown == m_loading)
        return QStringLiteral("loading");
    if (shown == m_empty)
        return QStringLiteral("empty");
    // Any page other than the three fixed views counts as the list.
    return shown == m_failed ? QStringLiteral("failed") : m_listKind;
}

bool LoadedListPage::resetBody(bool loading)
{
    // The old list stays in the stack behind the loading view and is dropped only by the next call
    // with false.
    if (loading) {
        m_body->setCurrentWidget(m_loading);
        return true;
    }
    if (m_list) {
        m_body->removeWidget(m_list);
        m_list->hide();
        // Deletion waits for the event loop, so a list whose own signal led here is not destroyed
        // in the middle of its call.
        m_list->deleteLater();
        m_list = nullptr;
    }
    return false;
}

void LoadedListPage::showEmpty()
{
    m_body->setCurrentWidget(m_empty);
}

void LoadedListPage::showFailed()
{
    m_body->setCurrentWidget(m_failed);
}

void LoadedListPage::showList(QWidget *list)
{
    // This overwrites the pointer, so the previous list must already have been dropped by
    // resetBody(false); otherwise it would stay in the stack with nothing here pointing at it.
    m_list = list;
    m_body->addWidget(m_list);
    m_body->setCurrentWidget(m_list);
}

void LoadedListPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Material::scheme().surface);
}
