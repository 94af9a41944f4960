#pragma once

// The offline-data manager: the summary of what is stored, the clear-all button and one
// card per stored centre (tap: the voter list; the red bin: delete that centre's data).
// The app bar's refresh reads the list again. What it holds is CachedDataManagerState's.
// The cards are made as they come into view: a few hundred stored centres open at once.
#include "view/more/loaded_list_page.h"

#include <QWidget>
#include <nlohmann/json.hpp>

class CachedDataManagerState;
class OfflineDataSummery;
class QLabel;
class QToolButton;
class ActionButton;
class ResponsiveLazyListView;

// One stored centre.
class CachedCenterCard : public QWidget
{
    Q_OBJECT
public:
    static inline const QString deleteTooltip = QStringLiteral("সেন্টারের ডাটা মুছুন");
    static constexpr int folderIconSize = 20;

    CachedCenterCard(const nlohmann::json &record, std::function<void()> onOpen, std::function<void()> onDelete,
                     QWidget *parent = nullptr);
    // The title as the card shows a centre's name (it wraps), and its width in a card of
    // `cardWidth`: the list measures names without making their cards.
    static QLabel *titleLabel(const QString &text);
    static int titleWidthFor(int cardWidth);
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
    // The cards made so far (made as they come into view), in the list's order.
    QList<CachedCenterCard *> cards() const;
    ResponsiveLazyListView *cardList() const { return m_cards; }

private:
    void rebuild() override;
    CachedCenterCard *makeCard(const nlohmann::json &record);

    CachedDataManagerState *m_state;
    OfflineDataSummery *m_summary = nullptr;
    ActionButton *m_clearAll = nullptr;
    ResponsiveLazyListView *m_cards = nullptr;
};
