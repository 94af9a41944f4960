#pragma once

// What the three tabs of the election-service screen share: one page body that shows the
// loading view, the empty view, the failure view (a load that failed before any row came,
// with a retry button that loads again) or the list; a rebuild on every change of the tab's state;
// the first load right after the tab's first frame; and the heading with its refresh link
// over the rows' grid.
#include "service/print.h"
#include "widget/run_after_first_frame.h"

#include <QWidget>
#include <functional>

class PageBody;
class QScrollArea;
class QVBoxLayout;
class ResponsiveGridLayout;

class ElectionTab : public QWidget
{
    Q_OBJECT
public:
    // "loading", "empty", "failed" or "list".
    QString bodyState() const { return m_shown; }
    // The rows' grid (null unless rows are shown) and its columns now.
    QWidget *grid() const { return m_grid; }
    int columns() const;

protected:
    // `logName` names the tab in the log; `partName` starts the object names of its
    // heading ("<partName>Heading") and grid ("<partName>Grid"); `objectName` is the tab's.
    ElectionTab(const char *logName, const QString &objectName, QString partName, QWidget *parent);

    // Makes the tab `state`'s context and rebuilds now and on every change of `state`;
    // `load` runs after the first frame and on a tap of the heading's refresh link.
    template <class State>
    void follow(State *state, void (State::*load)())
    {
        state->setContext(this);
        m_load = [state, load] { (state->*load)(); };
        connect(state, &State::changed, this, [this] { Print::guarded(m_logName, [this] { rebuild(); }); });
        rebuild();
        runAfterFirstFrame(this, m_load);
    }
    virtual void rebuild() = 0;

    // Forgets the grid, then shows the loading view while `loading` (it stays as it is
    // when already shown); says whether it did.
    bool showLoading(bool loading);
    void showEmpty();
    // The failure of a load that left no rows, with the button that loads again.
    void showFailed();
    // A new page to fill: its column, with the tabs' margins and spacing.
    static QVBoxLayout *pageColumn(QWidget *&content);
    // Adds the heading with its refresh link and the rows' grid, then the stretch below
    // them, to `column`; returns the grid for the rows.
    ResponsiveGridLayout *addHeadedGrid(QVBoxLayout *column, const QString &heading, int headingTop);
    // Shows `content` scrolling, as "list" unless said otherwise.
    QScrollArea *showPage(QWidget *content, const QString &shown = QStringLiteral("list"));
    PageBody *body() const { return m_body; }
    void setBodyState(const QString &shown) { m_shown = shown; }

private:
    const char *m_logName;
    QString m_partName;
    PageBody *m_body;
    QWidget *m_grid = nullptr;
    std::function<void()> m_load;
    QString m_shown;
};
