#pragma once

// The result table of the whole-country tab. While no seat is expanded it lists the seats
// (the name with its submitted share, the three leading ranked parties, an arrow); a tap
// anywhere on a row expands that seat. While a seat is expanded it shows the loading
// placeholder, the seat's centres under a back bar, "No center data available", or the
// failure with a retry when the seat's own centres could not be loaded.
//
// The rows are painted, not made of child widgets: 300 seats rebuild and scroll within a
// frame. The fonts and their metrics are made once; each row's texts are laid out (and
// elided) the first time the row is painted, and again only when the rows or the width
// change; a row's tooltip is made when it is shown. The table is as tall as its rows and
// scrolls with the page around it.
#include "model/constituency_result_model.h"
#include "model/result_model.h"
#include "provider/whole_country_result_table_state.h"

#include <QFont>
#include <QFontMetrics>
#include <QList>
#include <QPointer>
#include <QStaticText>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <vector>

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
    // The tooltip over the first cell of row `index`, asked for when it is shown; unset
    // or empty: none.
    std::function<QString(int index)> tooltipFor;

    static constexpr int headerHeight = 40;
    // What a party cell keeps around its texts: the tinted box's inset and its inner margin.
    static constexpr int partyInsets = 2 * 4 + 2 * 2 + 2;
    static constexpr int rowHeight = 48;
    // The row under a point, or -1 (the header, outside).
    int rowAt(const QPoint &point) const;
    QRect cellRect(int row, int column) const;

    // The name of row `index` as last drawn (elided to its cell); empty until the row has
    // been drawn at the current rows and width (tests).
    QString drawnName(int index) const;
    // How many times a row's texts have been laid out since the grid was made (tests).
    int layoutsMade() const { return m_layoutsMade; }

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
    // A row's texts as they are drawn at the current width: elided, laid out once.
    struct Laid {
        bool ready = false;
        QStaticText name;
        int parties = 0;
        std::array<QStaticText, 3> party;
        std::array<QStaticText, 3> votes;
        std::array<QColor, 3> colour;
    };

    QList<int> columnEdges() const;
    const Laid &laidOut(int row, const QList<int> &edges);
    // The first row of a cell's text block and the inner box the texts are centred in.
    QRect partyBox(const QRect &cell) const;
    void paintPartyCell(QPainter &p, const QRect &cell, const Laid &laid, int k) const;
    static QStaticText staticText(const QString &text);
    // The widest digit and the group separator of the count font, measured once: what a
    // count's width is bounded by without measuring the count itself.
    struct CountGlyphs {
        qreal digit = 0;
        qreal separator = 0;
    };
    static CountGlyphs countGlyphs(const QFont &font);
    // At least as wide as `count` drawn in the count font, and as wide as any count with
    // the same digits and separators.
    int countWidthBound(const QString &count) const;

    Style m_style;
    QList<Row> m_rows;
    std::vector<Laid> m_laid; // per row, for m_laidWidth
    int m_laidWidth = -1;
    int m_partyMinWidth = 0; // the narrowest party column that shows every count whole
    int m_layoutsMade = 0;
    int m_pressed = -1;
    int m_hovered = -1;

    const QFont m_headerFont;
    const QFont m_nameFont;
    const QFont m_smallFont;
    const QFont m_bigFont;
    const QFont m_dashFont;
    const QFont m_iconFont;
    const QFontMetrics m_headerMetrics;
    const QFontMetrics m_nameMetrics;
    const QFontMetrics m_smallMetrics;
    const QFontMetrics m_bigMetrics;
    const QFontMetrics m_dashMetrics;
    const QFontMetrics m_iconMetrics;
    const CountGlyphs m_countGlyphs;
    std::vector<QStaticText> m_captions; // laid out once
    const QStaticText m_dash;
    const QStaticText m_chevron;
};

class WholeCountryResultTable : public QWidget
{
    Q_OBJECT
public:
    explicit WholeCountryResultTable(QWidget *parent = nullptr);

    // The seats to list (the tab's current list; the table keeps no copy beyond it).
    void setResults(const QList<ConstituencyResultModel> &results);
    const QList<ConstituencyResultModel> &results() const { return m_results; }

    enum class Mode { Seats, Loading, Centres, NoCentres, Failed };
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
