#pragma once

// The scrolling grid of the candidate list. It makes the widgets of the cells in view
// (and a screen's height beyond, up and down) only, and drops those that scroll out of
// reach, so a sheet of any length costs the cells on screen. Cell geometry follows
// CandidateGridGeometry for the width inside the side padding.
#include "provider/all_candidates_state.h"

#include <QScrollArea>
#include <functional>
#include <map>

class CandidateGrid : public QScrollArea
{
    Q_OBJECT
public:
    using Builder = std::function<QWidget *(int index)>;

    explicit CandidateGrid(Builder builder, QWidget *parent = nullptr);

    // A new cell count: every cell is made again as it comes into view.
    void setCount(int count);
    int count() const { return m_count; }
    CandidateGridGeometry geometryNow() const;
    // The cells that exist now, by index.
    const std::map<int, QWidget *> &liveCells() const { return m_cells; }

protected:
    void resizeEvent(QResizeEvent *) override;
    bool viewportEvent(QEvent *) override;

private:
    void relayout();

    Builder m_builder;
    int m_count = 0;
    QWidget *m_content;
    std::map<int, QWidget *> m_cells;
};
