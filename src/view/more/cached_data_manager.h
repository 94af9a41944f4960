#pragma once

// The offline-data manager: the summary of what is stored, the clear-all button and one
// card per stored centre (tap: the voter list; the red bin: delete that centre's data).
// The app bar's refresh reads the list again. What it holds is CachedDataManagerState's.
#include "view/more/loaded_list_page.h"

#include <QWidget>
#include <nlohmann/json.hpp>

class CachedDataManagerState;
class OfflineDataSummery;
class QLabel;
class QToolButton;
class ActionButton;

// One stored centre.
class CachedCenterCard : public QWidget
{
    Q_OBJECT
public:
    static inline const QString deleteTooltip = QStringLiteral("সেন্টারের ডাটা মুছুন");

    CachedCenterCard(const nlohmann::json &record, std::function<void()> onOpen, std::function<void()> onDelete,
                     QWidget *parent = nullptr);
    QString title() const;
    // The detail lines as shown.
    QStringList details() const;
    QToolButton *deleteButton() const { return m_delete; }
    QWidget *tapSurface() const { return m_surface; }

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    QLabel *m_title = nullptr;
    QList<QLabel *> m_details;
    QToolButton *m_delete = nullptr;
    QWidget *m_surface = nullptr;
};

class CachedDataManager : public LoadedListPage
{
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("ক্যাশড ডাটা");
    static inline const QString clearAllText = QStringLiteral("সব অফলাইন ডাটা মুছে ফেলুন");

    explicit CachedDataManager(QWidget *parent = nullptr);

    CachedDataManagerState &state() { return *m_state; }
    // bodyKind(): "loading", "content" or "empty".
    OfflineDataSummery *summary() const { return m_summary; }
    ActionButton *clearAllButton() const { return m_clearAll; }
    QList<CachedCenterCard *> cards() const;

private:
    void rebuild() override;

    CachedDataManagerState *m_state;
    OfflineDataSummery *m_summary = nullptr;
    ActionButton *m_clearAll = nullptr;
};
