#pragma once

// The election-service screen, page of the main menu's "সেবা": the title "নির্বাচন
// ড্যাশবোর্ড" with the tabs "পোলিং এজেন্ট", "কন্ট্রিবিউটর" and "জরুরি যোগাযোগ" over the
// page of the selected tab. Only that page exists: leaving a tab drops its page with all
// it holds, and coming back makes it anew, so it loads again.
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class AppBar;
class TabController;

class ElectionService : public QWidget
{
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("নির্বাচন ড্যাশবোর্ড");
    static QStringList tabs();

    explicit ElectionService(QWidget *parent = nullptr);

    TabController *tabController() const { return m_tabController; }
    AppBar *appBar() const { return m_appBar; }
    QWidget *currentPage() const { return m_page; }
    // How often the screen was built again after a settled change of tab.
    int rebuildCount() const { return m_rebuilds; }

private:
    void initiateTabListener();
    void showPage(int index);

    TabController *m_tabController = nullptr;
    AppBar *m_appBar = nullptr;
    QWidget *m_host = nullptr;
    QPointer<QWidget> m_page;
    int m_rebuilds = 0;
};
