#pragma once

// The details of one result record in a bottom sheet: the two alliances' shares with
// their vote totals, the centre totals (not for a centre), the turnout and every party
// with votes, most first. The sheet is built once, from the record as it is when it
// opens, and stands at 85 % of the window; only its party table scrolls.
#include "model/result_model.h"

#include <QWidget>

class GridTable;
class InfoTile;
class QLabel;
class QScrollArea;
class SheetFrame;

// The alliance logo over the tessaran alliance's share and votes (green, left) and the
// BNP alliance's (red, right).
class AllianceShares : public QWidget
{
    Q_OBJECT
public:
    static QColor tessaranColor() { return QColor::fromRgba(0xFF388E3Cu); }
    static QColor bnpColor() { return QColor::fromRgba(0xFFD32F2Fu); }

    explicit AllianceShares(const ResultModel &result, QWidget *parent = nullptr);

    QLabel *tessaranShare() const { return m_tessaranShare; }
    QLabel *tessaranVotes() const { return m_tessaranVotes; }
    QLabel *bnpShare() const { return m_bnpShare; }
    QLabel *bnpVotes() const { return m_bnpVotes; }

private:
    QLabel *m_tessaranShare;
    QLabel *m_tessaranVotes;
    QLabel *m_bnpShare;
    QLabel *m_bnpVotes;
};

// The turnout bar: filled to a fraction, anything of 1 or more drawn full.
class TurnoutBar : public QWidget
{
    Q_OBJECT
public:
    explicit TurnoutBar(double fraction, QWidget *parent = nullptr);
    double fraction() const { return m_fraction; }
    QSize sizeHint() const override { return QSize(120, 6); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    double m_fraction;
};

class ResultDetailsSheet : public QWidget
{
    Q_OBJECT
public:
    ResultDetailsSheet(const ResultModel &result, bool isCenter, QWidget *parent = nullptr);

    QLabel *nameLabel() const { return m_name; }
    AllianceShares *shares() const { return m_shares; }
    // The three totals tiles; empty for a centre.
    const QList<InfoTile *> &totalsTiles() const { return m_tiles; }
    TurnoutBar *turnoutBar() const { return m_bar; }
    QLabel *castLabel() const { return m_cast; }
    QLabel *totalLabel() const { return m_total; }
    GridTable *voteTable() const { return m_table; }
    QScrollArea *tableArea() const { return m_area; }

private:
    static GridTable *buildVoteCountTable(const ResultModel &result);

    QLabel *m_name;
    AllianceShares *m_shares;
    QList<InfoTile *> m_tiles;
    TurnoutBar *m_bar;
    QLabel *m_cast;
    QLabel *m_total;
    GridTable *m_table;
    QScrollArea *m_area;
};

// Opens the details sheet of `result` over the screen of `context` and returns at once.
// `isCenter`: the record is a vote centre (no row of totals tiles).
SheetFrame *showResultDetailsModal(QObject *context, const ResultModel &result, bool isCenter);
