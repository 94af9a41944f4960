/*
 * Holds one replaceable page content and ties a page's failure handling to its lifetime. The
 * result pages swap their views through setContent(), and retries reach them through a guard that
 * does nothing once the page is gone.
 */
#include "view/result/page_body.h"

#include "api/service_watch.h"
#include "provider/provider_result.h"
#include "service/load_failure.h"
#include "service/alert_message.h"
#include "service/navigation.h"
#include "widget/material.h"
#include "widget/no_data.h"

#include <QScrollArea>
#include <QVBoxLayout>

PageBody::PageBody(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
}

void PageBody::setContent(QWidget *content)
{
    if (m_content) {
        // Deletion is deferred because the swap may start inside the old content, as when its
        // retry button is pressed. Until then it is hidden and out of the layout. The new content
        // must not be the current widget, which would then be deleted; null leaves the body empty.
        m_content->hide();
        layout()->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_content = content;
    if (content)
        layout()->addWidget(content);
}

QScrollArea *PageBody::scrolling(QWidget *content)
{
    auto *area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    Material::styleScrollBars(area);
    area->setWidget(content);
    return area;
}

void reportResultLoadFailure(QObject *context, const ResultLoadOutcome &outcome)
{
    // The error text is read only after ok() has returned false.
    if (outcome.superseded || outcome.ok() || outcome.alertShown || !isDisplayed(context))
        return;
    AlertMessage::error(context, QStringLiteral("Failed to load data: ") + *outcome.error);
}

namespace {

std::function<void()> whileAlive(QObject *page, std::function<void()> retry)
{
    // The guard is tested when the retry runs, not when it is made.
    return [guard = QPointer<QObject>(page), retry = std::move(retry)] {
        if (guard && retry)
            retry();
    };
}

} // namespace

QWidget *resultFailureView(QObject *page, std::function<void()> retry)
{
    return NoData::failed(LoadFailure::resultText, whileAlive(page, std::move(retry)));
}

void retryWhenServiceBack(QObject *page, std::function<void()> retry)
{
    ServiceWatch::retryWhenBack(page, whileAlive(page, std::move(retry)));
}

void dropRetryWhenServiceBack(QObject *page)
{
    ServiceWatch::cancelRetry(page);
}
