/*
 * Gives account screens their common frame: one function starts a page's column with the app bar,
 * the other wraps content so that it scrolls and stays centred.
 */
#include "view/more/account_page.h"

#include "view/result/page_body.h"
#include "widget/theme_app_bar.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

QVBoxLayout *accountPageColumn(QWidget *page, const QString &title, AppBar *&appBar, std::function<void()> onRefresh)
{
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    ThemeAppBarArgs args;
    args.showMore = false;
    args.onRefreshData = std::move(onRefresh);
    appBar = ThemeAppBar::transparent(page, title, args);
    column->addWidget(appBar);
    return column;
}

QScrollArea *centredScrolling(QWidget *content)
{
    auto *holder = new QWidget;
    auto *centre = new QHBoxLayout(holder);
    centre->setContentsMargins(0, 0, 0, 0);
    // Equal stretches either side centre the column once it has reached its largest width.
    centre->addStretch(1);
    // With stretches of 1, 1000 and 1 the content gets nearly the whole width; once its maximum
    // width stops it, the side stretches share what is left.
    centre->addWidget(content, 1000);
    centre->addStretch(1);
    return PageBody::scrolling(holder);
}
