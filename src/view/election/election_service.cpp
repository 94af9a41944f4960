#include "view/election/election_service.h"

#include "service/print.h"
#include "service/tab_controller.h"
#include "view/election/contributors.h"
#include "view/election/emergency_contacts.h"
#include "view/election/polling_agents.h"
#include "widget/theme_app_bar.h"

#include <QVBoxLayout>

QStringList ElectionService::tabs()
{
    return {QStringLiteral("পোলিং এজেন্ট"), QStringLiteral("কন্ট্রিবিউটর"), QStringLiteral("জরুরি যোগাযোগ")};
}

ElectionService::ElectionService(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ElectionService"));
    m_tabController = new TabController(3, this);
    initiateTabListener();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    ThemeAppBarArgs args;
    args.tabController = m_tabController;
    args.tabs = tabs();
    ThemeAppBar::install(this, m_appBar, ThemeAppBar::transparent(this, title, args));
    m_host = new QWidget;
    m_host->setObjectName(QStringLiteral("tabPageHost"));
    auto *hostColumn = new QVBoxLayout(m_host);
    hostColumn->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_host, 1);
    showPage(0);
}

void ElectionService::initiateTabListener()
{
    if (!m_tabController)
        return;
    // The tab row changes the index at once (no animated change), so every change is
    // already settled: one page change and one rebuild each.
    connect(m_tabController, &TabController::indexChanged, this, [this](int index) {
        Print::guarded("Election service", [&] {
            showPage(index);
            ++m_rebuilds;
        });
    });
}

void ElectionService::showPage(int index)
{
    // The page left goes at once with what it holds: a reply still on its way finds
    // nobody to write to (the tab row that asked for the change is not inside it).
    if (m_page)
        delete m_page.data();
    QWidget *page = nullptr;
    switch (index) {
    case 0:
        page = new PollingAgents;
        break;
    case 1:
        page = new Contributors;
        break;
    default:
        page = new EmergencyContacts;
        break;
    }
    m_page = page;
    m_host->layout()->addWidget(page);
}
