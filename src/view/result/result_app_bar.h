#pragma once

// The title bar of the result screens with their tab row: a back chevron when the screen
// can go back, the title in size 18 (the application's name without one) and the tabs
// under it. It stands in for the shared app bar until that exists; the screens only
// hand it a title, the tabs and their controller, as they will the shared one.
#include <QStringList>
#include <QWidget>
#include <optional>

class QLabel;
class QToolButton;
class TabController;
class TabRow;

class ResultAppBar : public QWidget
{
    Q_OBJECT
public:
    ResultAppBar(const std::optional<QString> &title, const QStringList &tabs, TabController *controller,
                 QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    TabRow *tabRow() const { return m_tabs; }
    QToolButton *backButton() const { return m_back; }

protected:
    void showEvent(QShowEvent *) override;

private:
    QLabel *m_title;
    QToolButton *m_back;
    TabRow *m_tabs;
};
