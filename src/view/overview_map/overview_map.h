#pragma once

// The overview (sentiment) map screen: the area-wise tab (a drill-down map from the country
// to divisions, districts and upazilas with its statistics table) and the seat-wise tab
// (every seat with its table). After its first frame it starts ProviderOverviewMap (a new
// tab selection and a load); until then it shows only the loading animation. Its state
// lives in ProviderOverviewMap, so the drill-down, the seat and the sort survive a visit.
#include <QPointer>
#include <QWidget>
#include <optional>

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

    explicit OverviewMap(QWidget *parent = nullptr);

    // What the body shows now: "placeholder", "error", "loading" or "tabs".
    QString bodyKind() const { return m_kind; }
    AppBar *appBar() const { return m_appBar; }
    QWidget *areaTab() const { return m_areaTab; }
    QWidget *seatTab() const { return m_seatTab; }
    ProgressLine *progressLine() const { return m_progress; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void rebuild();
    void setBody(QWidget *body, const QString &kind);

    ProviderOverviewMap &m_state;
    AppBar *m_appBar = nullptr;
    QPointer<TabController> m_boundTabs;
    QString m_kind;
    QWidget *m_body = nullptr;
    ProgressLine *m_progress = nullptr;
    QWidget *m_loadingText = nullptr;
    std::optional<QString> m_shownMessage;
    QWidget *m_areaTab = nullptr;
    QWidget *m_seatTab = nullptr;
    QStackedWidget *m_pages = nullptr;
};
