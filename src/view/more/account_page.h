#pragma once

// The frame of the account screens: a column without margins or spacing that starts with
// the app bar (its title, no "more" menu).
#include <QString>
#include <functional>

class AppBar;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// Lays the column into `page` with the app bar on top and returns the column for what
// follows; `appBar` receives the bar. `onRefresh`, when given, is the bar's refresh.
QVBoxLayout *accountPageColumn(QWidget *page, const QString &title, AppBar *&appBar,
                               std::function<void()> onRefresh = {});

// A vertically scrolling area with `content` centred in it once the content has reached
// its largest width.
QScrollArea *centredScrolling(QWidget *content);
