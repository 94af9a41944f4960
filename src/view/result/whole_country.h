#pragma once

// The whole-country tab of the results screen: the result map of the 300 seats with its
// overlays, and beside it (wide window) or below it (narrow window) the results of the
// country or of the expanded seat.
//
// After its first frame the page loads the country's results; while it is still shown
// when they arrive it hands them to the map state, which loads the seat boundaries, and
// lists every seat. The map keeps one view for the page's whole life: a change of layout
// moves it, and the map state's notifications redraw it in place.
#include "model/constituency_result_model.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class PageBody;
class QBoxLayout;
class WholeCountryMapLayer;

class WholeCountry : public QWidget
{
    Q_OBJECT
public:
    static constexpr int wideBreakpoint = 540;

    explicit WholeCountry(QWidget *parent = nullptr);

    PageBody *body() const { return m_body; }
    QWidget *mapStack() const { return m_mapStack; }
    WholeCountryMapLayer *mapLayer() const { return m_mapLayer; }
    bool isWide() const { return m_wide; }
    // The seats the table lists: the very list ProviderResult loaded, once loaded.
    const QList<ConstituencyResultModel> &filteredResults() const { return m_filteredResults; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadAfterFirstFrame();
    void rebuild();
    void rebuildSide();
    void arrange(bool wide);
    QWidget *buildMapStack();
    QWidget *buildSummary();
    int windowWidth() const;

    PageBody *m_body;
    QPointer<QWidget> m_mapStack;
    WholeCountryMapLayer *m_mapLayer = nullptr;
    QPointer<QWidget> m_layoutRoot;
    QPointer<QWidget> m_sideHolder;
    QPointer<QWidget> m_side;
    bool m_wide = true;
    bool m_arranged = false;
    bool m_showingLoading = false;
    QList<ConstituencyResultModel> m_filteredResults;
};
