#pragma once

// One seat of the voter-data status list: a badge with the seat id, the Bangla name over
// the English one, and three equal cells (data upload, OCR processing, service on), each
// a tick on green or a cross on red. Only displays.
#include "model/voter_data_status_model.h"

#include <QWidget>

class QLabel;

class VoterDataStatusListTile : public QWidget
{
    Q_OBJECT
public:
    static inline const QString yesMark = QStringLiteral("\u2714\uFE0F");
    static inline const QString noMark = QStringLiteral("\u274C");
    static constexpr quint32 yesTint = 0x1A4CAF50;
    static constexpr quint32 noTint = 0x1AF44336;
    static constexpr quint32 cellBorder = 0x1F000000;

    explicit VoterDataStatusListTile(const VoterDataStatusModel &model, QWidget *parent = nullptr);

    QLabel *badgeLabel() const { return m_badge; }
    QLabel *titleLabel() const { return m_title; } // null without a Bangla name
    QLabel *subtitleLabel() const { return m_subtitle; } // null without an English name
    // The three cells, left to right.
    QList<QWidget *> cells() const { return m_cells; }

    // One cell: `label` above the mark of `flag`.
    static QWidget *item(const QString &label, bool flag);

private:
    QLabel *m_badge = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QList<QWidget *> m_cells;
};
