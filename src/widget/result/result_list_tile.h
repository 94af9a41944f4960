#pragma once

// The card of one result-sheet row (a district, upazila or centre of a seat): its number
// and name, the votes the parties received in all, and a strip of four blocks, the three
// parties with the most votes and one for all the others. A tap anywhere on the card
// opens the row's details sheet.
#include "model/result_model.h"

#include <QWidget>

class Card;
class ElidedLabel;
class InkOverlay;
class QLabel;
class ResultBlock;

class ResultListTile : public QWidget
{
    Q_OBJECT
public:
    ResultListTile(const ResultModel &result, bool isCenter, QWidget *parent = nullptr);

    const ResultModel &result() const { return m_result; }
    bool isCenter() const { return m_isCenter; }

    QLabel *badge() const { return m_badge; }
    ElidedLabel *titleLabel() const { return m_title; }
    ElidedLabel *subtitleLabel() const { return m_subtitle; }
    // The four blocks, left to right (the others block last).
    const QList<ResultBlock *> &blocks() const { return m_blocks; }
    InkOverlay *overlay() const { return m_overlay; }

private:
    ResultModel m_result;
    bool m_isCenter;
    QLabel *m_badge;
    ElidedLabel *m_title;
    ElidedLabel *m_subtitle;
    QList<ResultBlock *> m_blocks;
    InkOverlay *m_overlay;
};
