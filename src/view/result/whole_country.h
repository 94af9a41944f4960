#pragma once

// The whole-country tab of the results screen. The country map belongs to the map
// views; until it exists this page loads the country's results as the map page will and
// shows the country's sum: the alliance shares, the centre totals, the turnout and one
// block for each party with votes.
#include <QWidget>

class PageBody;

class WholeCountry : public QWidget
{
    Q_OBJECT
public:
    explicit WholeCountry(QWidget *parent = nullptr);

    PageBody *body() const { return m_body; }

private:
    void rebuild();
    QWidget *buildSummary();

    PageBody *m_body;
    bool m_loadingShown = false;
    bool m_built = false;
};
