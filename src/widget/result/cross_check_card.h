#pragma once

// The card shared by the cross-check tables: a header bar with the area's name and its
// party count over a table of the party's count on each sheet and the match mark.
#include "service/result_cross_check.h"

#include <QWidget>

class GridTable;
class QLabel;

namespace CrossCheckCell {
// Header text, bold, size 13.
QLabel *header(const QString &text, Qt::Alignment align = Qt::AlignCenter);
// A count text, size 12, centred.
QLabel *data(const QString &text);
// "✓" in green when the sheets agree, "✗" in red when they do not; bold, size 18.
QLabel *validation(bool match);

QColor matchColor();    // 0xFF388E3C
QColor mismatchColor(); // 0xFFD32F2F
} // namespace CrossCheckCell

class CrossCheckCard : public QWidget
{
    Q_OBJECT
public:
    static constexpr int partyColumnWidth = 150;

    explicit CrossCheckCard(const cross_check::Table &table, QWidget *parent = nullptr);

    // The card with only the centred text "No data available".
    static QWidget *empty();

    QLabel *titleLabel() const { return m_title; }
    QLabel *partyCountLabel() const { return m_count; }
    GridTable *table() const { return m_table; }

private:
    QLabel *m_title;
    QLabel *m_count;
    GridTable *m_table;
};
