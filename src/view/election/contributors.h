#pragma once

// The second tab of the election-service screen: the contributors of the user's seat who
// hold a contributor role. The loading view until the first load has ended (it starts
// after the tab's first frame), then the empty view, or the heading
// "কন্ট্রিবিউটর (<count>)" with its refresh link over the contributor rows.
#include "provider/contributors_state.h"

#include <QWidget>

class PageBody;

class Contributors : public QWidget
{
    Q_OBJECT
public:
    explicit Contributors(QWidget *parent = nullptr);

    ContributorsState &state() const { return *m_state; }
    // "loading", "empty" or "list".
    QString bodyState() const { return m_shown; }
    QWidget *grid() const { return m_grid; }

private:
    void rebuild();

    ContributorsState *m_state;
    PageBody *m_body;
    QWidget *m_grid = nullptr;
    QString m_shown;
};
