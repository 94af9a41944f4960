#include "view/more/account_page.h"

#include "widget/theme_app_bar.h"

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
