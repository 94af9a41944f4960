#pragma once

// The frame of an account screen that shows one loaded list: the app bar, whose refresh
// loads again (the desktop has no pull-to-refresh), over a body that shows the loading
// view, the empty view, the failure view (a load that failed with nothing to show, with a
// button that loads again) or the list. The first load starts after the first frame, and
// every change of the screen's state rebuilds the body.
#include <QWidget>
#include <functional>

class AppBar;
class ProviderBase;
class QStackedWidget;

class LoadedListPage : public QWidget
{
    Q_OBJECT
public:
    AppBar *appBar() const { return m_appBar; }
    // "loading", "empty", "failed" or the kind of the list given at construction.
    QString bodyKind() const;

protected:
    // `logName` names the screen in the log; `listKind` is what bodyKind() says of the list.
    LoadedListPage(const char *logName, const QString &title, QString listKind, QWidget *parent);

    // Rebuilds on every change of `state`; `load` runs after the first frame and on the
    // app bar's refresh.
    void follow(ProviderBase *state, std::function<void()> load);
    virtual void rebuild() = 0;

    // Shows the loading view while `loading` and says so; otherwise drops the list shown
    // before (the caller forgets its parts of it).
    bool resetBody(bool loading);
    void showEmpty();
    void showFailed();
    void showList(QWidget *list);
    QWidget *list() const { return m_list; }

    void paintEvent(QPaintEvent *) override;

private:
    const char *m_logName;
    QString m_listKind;
    std::function<void()> m_load;
    AppBar *m_appBar = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_empty = nullptr;
    QWidget *m_failed = nullptr;
    QWidget *m_list = nullptr;
};
