/*
 * Keeps the shown page, the navigation rail and the floating bottom bar in step with one selected
 * menu index. Taps on either navigation widget, and back requests from a later entry, go through
 * onPageChange(), which stores the index and calls rebuild(); a change of the session's provider
 * calls rebuild() directly. rebuild() reads the menu again, replaces the page only when the
 * selected entry's title differs from the shown one, hands menu and index to both widgets and ends
 * in layoutBody(), which sets the geometry of page and bar.
 */
#include "view/home.h"

#include "platform/heap_release.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "service/analytics.h"
#include "service/navigation.h"
#include "service/print.h"
#include "widget/bottom_nav_bar.h"
#include "widget/material.h"
#include "widget/sidebar_menu_scaffold.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

QWidget *missingPage(const QString &title)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("missingPage"));
    auto *column = new QVBoxLayout(page);
    auto *text = Material::plainLabel(title, Material::font(16), Material::scheme().onSurfaceVariant);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    return page;
}

} // namespace

Home::Home(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Home"));
    setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("homeBody"));
    m_body->installEventFilter(this);
    auto &auth = AppRoot::read<ProviderAuth>();
    // Read here as well as in rebuild(), because the scaffold and the bottom bar take the menu in
    // their constructors.
    m_menu = getMainMenu(this, auth.isOnlyVisitor());
    m_scaffold = new SidebarMenuScaffold(m_body, m_currentIndex, [this](int i) { onRailSelected(i); }, m_menu);
    column->addWidget(m_scaffold);
    m_bottomBar = new BottomNavBar([this](int i) { onBottomBarTapped(i); }, m_currentIndex, m_menu, m_body);

    auto *altLeft = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this);
    altLeft->setContext(Qt::WidgetWithChildrenShortcut);
    connect(altLeft, &QShortcut::activated, this, [this] { handleBackRequest(); });

    connect(&auth, &ProviderBase::changed, this, [this] { rebuild(); });
    rebuild();
}

void Home::rebuild()
{
    try {
        m_menu = getMainMenu(this, AppRoot::read<ProviderAuth>().isOnlyVisitor());
        // A shorter menu (a role change under an old shell) must not point past its end.
        if (m_currentIndex >= int(m_menu.size()))
            m_currentIndex = 0;
        const MainMenuModel &entry = m_menu[size_t(m_currentIndex)];
        // The title decides, not the index: if a role change puts another entry at the selected
        // index, the page is replaced although the index is the same.
        if (!m_page || entry.title != m_pageTitle) {
            if (m_page) {
                m_page->deleteLater();
                // A tab's page (a map, the candidates) is left as a closed screen is.
                HeapRelease::afterScreenClosed();
            }
            // An entry without a factory, or whose factory gives no widget, gets the missing page.
            // Whatever else the factory gave is deleted here; deleting null does nothing.
            QObject *made = entry.page ? entry.page() : nullptr;
            auto *page = qobject_cast<QWidget *>(made);
            if (!page) {
                delete made;
                page = missingPage(entry.title);
            }
            m_page = page;
            m_pageTitle = entry.title;
            // setParent() hides a widget, so show() has to come after it.
            page->setParent(m_body);
            page->show();
        }
        m_scaffold->setMenu(m_menu, m_currentIndex);
        m_bottomBar->setMenu(m_menu, m_currentIndex);
        layoutBody();
    } catch (const std::exception &e) {
        Print::throttled(QStringLiteral("Home: rebuild failed: ") + QString::fromUtf8(e.what()));
    }
}

void Home::onPageChange(int index)
{
    if (index < 0 || index >= int(m_menu.size()))
        return;
    m_currentIndex = index;
    m_bottomBar->setCurrentIndex(index);
    rebuild();
}

void Home::onRailSelected(int index)
{
    onPageChange(index);
    // onPageChange() may have fetched a shorter menu, so the index is checked again before it is
    // used. A title "Two words" is logged as "Two_words".
    if (index >= 0 && index < int(m_menu.size()))
        Analytics::logEvent(QString(m_menu[size_t(index)].title).replace(QLatin1Char(' '), QLatin1Char('_')));
}

void Home::onBottomBarTapped(int index)
{
    onPageChange(index);
}

bool Home::handleBackRequest()
{
    if (m_currentIndex != 0) {
        onPageChange(0);
        return false;
    }
    routeBack(this);
    return true;
}

void Home::layoutBody()
{
    const QRect area = m_body->rect();
    const int h = BottomNavBar::barHeight + BottomNavBar::bottomMargin + 12;
    const bool barShown = m_bottomBar->isShown();
    // The page ends above the floating bar, so its last rows can still be scrolled into view.
    if (m_page)
        m_page->setGeometry(barShown ? area.adjusted(0, 0, 0, -h) : area);
    // The bar's strip starts where the shortened page ends: with a body 800 high and h at 90, the
    // page covers 0 to 710 and the bar sits at y 710. It is raised because a newly made page would
    // otherwise stack above it.
    m_bottomBar->setGeometry(0, area.height() - h, area.width(), h);
    m_bottomBar->setVisible(barShown);
    m_bottomBar->raise();
}

bool Home::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_body && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        layoutBody();
    return QWidget::eventFilter(watched, event);
}

void Home::keyPressEvent(QKeyEvent *e)
{
    // Returning without the base call leaves the event accepted, so it doesn't travel on to a
    // parent widget and cause a second back step.
    if (e->key() == Qt::Key_Back) {
        handleBackRequest();
        return;
    }
    QWidget::keyPressEvent(e);
}

void Home::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::BackButton) {
        handleBackRequest();
        return;
    }
    QWidget::mousePressEvent(e);
}
