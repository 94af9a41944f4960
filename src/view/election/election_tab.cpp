/*
 * Holds the views and page parts that the tabs' rebuild methods put together. A rebuild calls
 * showLoading first, then ends with the empty view, the failure view or a page: pageColumn makes
 * it, addHeadedGrid fills it and showPage puts it in the body. m_shown follows the view on
 * display, and m_load, set by follow, serves the retry button and the refresh link.
 */
#include "view/election/election_tab.h"

#include "service/load_failure.h"
#include "view/result/page_body.h"
#include "widget/no_data.h"
#include "widget/responsive_list_view.h"
#include "widget/section_title.h"

#include <QScrollArea>
#include <QVBoxLayout>

ElectionTab::ElectionTab(const char *logName, const QString &objectName, QString partName, QWidget *parent)
    : QWidget(parent), m_logName(logName), m_partName(std::move(partName))
{
    setObjectName(objectName);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_body = new PageBody;
    column->addWidget(m_body);
}

bool ElectionTab::showLoading(bool loading)
{
    // The grid belongs to the page about to be replaced; forgetting it here keeps columns from
    // reading a deleted widget.
    m_grid = nullptr;
    if (!loading)
        return false;
    // Repeated changes during a load keep the view already up instead of making it again.
    if (m_shown != QLatin1String("loading"))
        m_body->setContent(NoData::loading(this));
    m_shown = QStringLiteral("loading");
    return true;
}

void ElectionTab::showEmpty()
{
    m_body->setContent(NoData::empty(this));
    m_shown = QStringLiteral("empty");
}

void ElectionTab::showFailed()
{
    m_body->setContent(NoData::failed(LoadFailure::listText, [this] { Print::guarded(m_logName, [this] { m_load(); }); }));
    m_shown = QStringLiteral("failed");
}

QVBoxLayout *ElectionTab::pageColumn(QWidget *&content)
{
    // Has no parent yet, so the caller must pass it on to showPage.
    content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 8, 0, 144);
    column->setSpacing(8);
    return column;
}

ResponsiveGridLayout *ElectionTab::addHeadedGrid(QVBoxLayout *column, const QString &heading, int headingTop)
{
    auto *title = new SectionTitle(heading, [this] { Print::guarded(m_logName, [this] { m_load(); }); });
    title->setObjectName(m_partName + QStringLiteral("Heading"));
    title->setContentsMargins(16, headingTop, 16, 0);
    column->addWidget(title);
    auto *host = new QWidget;
    host->setObjectName(m_partName + QStringLiteral("Grid"));
    auto *grid = new ResponsiveGridLayout(host);
    grid->setContentsMargins(16, 0, 16, 0);
    column->addWidget(host);
    column->addStretch(1);
    m_grid = host;
    return grid;
}

int ElectionTab::columns() const
{
    if (!m_grid)
        return 0;
    // Counts columns for the width inside the margins: a grid 400 wide with 16 on both sides is
    // judged at 368.
    const QMargins m = m_grid->layout()->contentsMargins();
    return ResponsiveGridLayout::columnsFor(m_grid->width() - m.left() - m.right());
}

QScrollArea *ElectionTab::showPage(QWidget *content, const QString &shown)
{
    QScrollArea *area = PageBody::scrolling(content);
    m_body->setContent(area);
    m_shown = shown;
    return area;
}
