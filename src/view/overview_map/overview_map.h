#pragma once

// The overview (sentiment) map screen: the area-wise tab (a drill-down map from the country
// to divisions, districts and upazilas with its statistics table) and the seat-wise tab
// (every seat with its table). After its first frame it starts ProviderOverviewMap (a new
// tab selection and a load); until then it shows only the loading animation. Its state
// lives in ProviderOverviewMap, so the drill-down, the seat and the sort survive a visit.
// A failed load leaves a tree shown before on screen, under a note with a retry button;
// without such a tree it shows the empty state with the same button.
#include <QPointer>
#include <QWidget>
#include <optional>

class ActionButton;
class AppBar;
class PageBody;
class ProgressLine;
class ProviderOverviewMap;
class QStackedWidget;
class TabController;

class OverviewMap : public QWidget
{
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("রাজনৈতিক ওভারভিউ মানচিত্র");
    static inline const QStringList tabs{QStringLiteral("এরিয়া ভিত্তিক"), QStringLiteral("আসন ভিত্তিক")};
    static constexpr int wideBreakpoint = 540;
    static inline const QString keptTreeText = QStringLiteral("নতুন ডেটা আনা যায়নি, আগের ডেটা দেখানো হচ্ছে।");
    static inline const QString retryText = QStringLiteral("আবার চেষ্টা করুন");

    explicit OverviewMap(QWidget *parent = nullptr);

    // What the body shows now: "placeholder", "error", "loading" or "tabs".
    QString bodyKind() const { return m_kind; }
    AppBar *appBar() const { return m_appBar; }
    QWidget *areaTab() const { return m_areaTab; }
    QWidget *seatTab() const { return m_seatTab; }
    ProgressLine *progressLine() const { return m_progress; }
    // The note over a tree kept after a failed load, with its retry button.
    QWidget *failureBar() const { return m_failureBar; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void rebuild();
    // Starts the state object (a new tab selection and a load), as each visit does.
    void start();
    ActionButton *retryButton();
    void setBody(QWidget *body, const QString &kind);

    ProviderOverviewMap &m_state;
    AppBar *m_appBar = nullptr;
    QPointer<TabController> m_boundTabs;
    QString m_kind;
    QWidget *m_body = nullptr;
    QWidget *m_failureBar = nullptr;
    ProgressLine *m_progress = nullptr;
    QWidget *m_loadingText = nullptr;
    std::optional<QString> m_shownMessage;
    QWidget *m_areaTab = nullptr;
    QWidget *m_seatTab = nullptr;
    QStackedWidget *m_pages = nullptr;
};
