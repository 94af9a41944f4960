#include "view/more/loaded_list_page.h"

#include "provider/after_frame.h"
#include "provider/provider_base.h"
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
    m_body->addWidget(m_loading);
    m_body->addWidget(m_empty);
    column->addWidget(m_body, 1);
}

void LoadedListPage::follow(ProviderBase *state, std::function<void()> load)
{
    m_load = std::move(load);
    connect(state, &ProviderBase::changed, this, [this] { Print::guarded(m_logName, [this] { rebuild(); }); });
    AfterFrame::post([this] { Print::guarded(m_logName, [this] { m_load(); }); }, this);
}

QString LoadedListPage::bodyKind() const
{
    QWidget *shown = m_body->currentWidget();
    return shown == m_loading ? QStringLiteral("loading") : shown == m_empty ? QStringLiteral("empty") : m_listKind;
}

bool LoadedListPage::resetBody(bool loading)
{
    if (loading) {
        m_body->setCurrentWidget(m_loading);
        return true;
    }
    if (m_list) {
        m_body->removeWidget(m_list);
        m_list->hide();
        m_list->deleteLater();
        m_list = nullptr;
    }
    return false;
}

void LoadedListPage::showEmpty()
{
    m_body->setCurrentWidget(m_empty);
}

void LoadedListPage::showList(QWidget *list)
{
    m_list = list;
    m_body->addWidget(m_list);
    m_body->setCurrentWidget(m_list);
}

void LoadedListPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Material::scheme().surface);
}
