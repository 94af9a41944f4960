#pragma once

// The result table of the whole-country tab. While no seat is expanded it lists the seats
// (the name with its submitted share, the three leading ranked parties, an arrow); a tap
// anywhere on a row expands that seat. While a seat is expanded it shows the loading
// placeholder, the seat's centres under a back bar, or "No center data available".
//
// The rows are painted, not made of child widgets: 300 seats rebuild and scroll within a
// frame. The table is as tall as its rows and scrolls with the page around it.
#include "model/constituency_result_model.h"
#include "model/result_model.h"
#include "provider/whole_country_result_table_state.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;

// A painted grid of result rows: a first cell (a name, with an optional thin bar), three
// party cells and, optionally, an arrow cell.
class ResultGrid : public QWidget
{
    Q_OBJECT
public:
    struct Row {
        QString name;
        std::optional<double> bar; // 0..1, the seat cell's submitted share
        QString tooltip;           // over the first cell
        QList<PartyVote> parties;  // at most three
    };
    struct Style {
        QList<int> weights;         // column shares
        QStringList captions;       // the first aligned left, the others centred
        QColor headerBackground;
        QColor lineColor;
        bool fullGrid = false;      // lines around and between every cell, else between rows only
        bool arrow = false;         // a last column with a chevron
        int nameFontSize = 13;
    };

    ResultGrid(Style style, QWidget *parent = nullptr);

    void setRows(QList<Row> rows);
    const QList<Row> &rows() const { return m_rows; }
    // A tap on row `index` (any cell).
    std::function<void(int index)> onRowTap;

    static constexpr int headerHeight = 40;
    static constexpr int rowHeight = 48;
    // The row under a point, or -1 (the header, outside).
    int rowAt(const QPoint &point) const;
    QRect cellRect(int row, int column) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    QList<int> columnEdges() const;
    void paintPartyCell(QPainter &p, const QRect &cell, const std::optional<PartyVote> &party) const;

    Style m_style;
    QList<Row> m_rows;
    int m_pressed = -1;
    int m_hovered = -1;
};

class WholeCountryResultTable : public QWidget
{
    Q_OBJECT
public:
    explicit WholeCountryResultTable(QWidget *parent = nullptr);

    // The seats to list (the tab's current list; the table keeps no copy beyond it).
    void setResults(const QList<ConstituencyResultModel> &results);
    const QList<ConstituencyResultModel> &results() const { return m_results; }

    enum class Mode { Seats, Loading, Centres, NoCentres };
    Mode mode() const { return m_mode; }
    ResultGrid *seatGrid() const { return m_seatGrid; }
    ResultGrid *centreGrid() const { return m_centreGrid; }
    QWidget *backBar() const { return m_backBar; }

    // Rebuilds from ProviderResult (its notifications call it).
    void rebuild();

private:
    void setMode(Mode mode);
    QWidget *buildCentreView();

    QList<ConstituencyResultModel> m_results;
    Mode m_mode = Mode::Seats;
    bool m_built = false;
    QVBoxLayout *m_column;
    QPointer<QWidget> m_content;
    QPointer<ResultGrid> m_seatGrid;
    QPointer<ResultGrid> m_centreGrid;
    QPointer<QWidget> m_backBar;
    const void *m_centreData = nullptr; // the centre list the view was made from
};
