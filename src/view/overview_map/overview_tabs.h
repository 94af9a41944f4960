#pragma once

// The two tab pages of the overview screen. Wide windows (540 logical pixels and more):
// the map stack on the left, the statistics table scrolling on its own on the right.
// Narrower: one scrolling list of the map (0.6 of the window's height), an up chevron,
// "পরিসংখ্যান" with its refresh link, the table and six 24-px gaps.
#include "model/party_stat_model.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class ProviderOverviewMap;
class QScrollArea;
class QVBoxLayout;

class OverviewTab : public QWidget
{
    Q_OBJECT
public:
    // `seatWise`: the seat map and the seats' table, else the area map and the level's rows.
    explicit OverviewTab(bool seatWise, QWidget *parent = nullptr);

    bool isWide() const { return m_wide; }
    QWidget *mapStack() const { return m_mapStack; }
    QWidget *table() const { return m_table; }
    QList<CountryStatModel> rows() const;

protected:
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void arrange();
    void refreshTable();
    QWidget *buildMapStack();
    int windowWidth() const;
    int windowHeight() const;

    ProviderOverviewMap &m_state;
    bool m_seatWise;
    bool m_arranged = false;
    bool m_wide = true;
    QWidget *m_mapStack = nullptr;
    QWidget *m_table = nullptr;
    QVBoxLayout *m_tableHolder = nullptr;
    std::optional<QList<CountryStatModel>> m_shownRows;
    std::optional<QString> m_shownSort;
    bool m_shownAscending = false;
};
