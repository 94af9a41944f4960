#pragma once

// The cells of the overview statistics tables: the column header (a title, or a party with
// its logo, colour and sort arrow), the party share cell (a bar and a figure) and the area
// name cell (a link that drills down or opens the union table). The cells read
// ProviderOverviewMap when they are made and do not follow its changes: the table that
// holds them is made anew at every rebuild.
#include "model/party_stat_model.h"
#include "model/political_party_model.h"
#include "widget/hover_tap_widget.h"

#include <QString>
#include <optional>

class QVariantAnimation;
class ProviderOverviewMap;

class HeaderCell : public HoverTapWidget
{
    Q_OBJECT
public:
    // `tappable`: a party header re-sorts the overview tables (not on the union page, whose
    // rows keep their name order).
    HeaderCell(std::optional<QString> title, std::optional<PoliticalPartyModel> party, bool tappable = true,
               QWidget *parent = nullptr);

    // The title, else the party's initial, else "N/A".
    QString text() const;
    // Reads the sort of the tables again (the arrow).
    void refreshSort();
    bool isSorted() const { return m_sorted; }
    bool sortsUp() const { return m_ascending; }
    bool takesTaps() const { return m_party.has_value() && m_tappable; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override;
    void tapped() override;

private:
    std::optional<QString> m_title;
    std::optional<PoliticalPartyModel> m_party;
    bool m_sorted = false;
    bool m_ascending = false;
    bool m_tappable = true;
};

class PartyCell : public QWidget
{
    Q_OBJECT
public:
    static constexpr int trackHeight = 10;

    PartyCell(const CountryStatModel &stat, const PoliticalPartyModel &party, QWidget *parent = nullptr);

    double percentage() const { return m_percentage; }
    // "12.3%": one decimal, a half taken away from zero.
    QString figure() const;
    // The bar's width in the track as drawn now (share / 100 × 50, held within the track).
    double fillWidth() const;
    // Shows another row; the bar's width moves linearly over 500 ms.
    void setStat(const CountryStatModel &stat);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    double targetFill() const;
    void updateToolTip(const QString &rowName);

    PoliticalPartyModel m_party;
    double m_percentage = 0;
    double m_shownFill = 0; // share / 100 × 50 as animated, before the track's clamp
    QVariantAnimation *m_animation = nullptr;
};

// Two lines of plain text (or one, see setMaxLines) cut with an ellipsis at the end of the last.
class TwoLineLabel : public QWidget
{
    Q_OBJECT
public:
    TwoLineLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);
    QString text() const { return m_text; }
    void setText(const QString &text);
    void setMaxLines(int lines);
    // The lines as drawn at the present width.
    QStringList shownLines() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_text;
    QFont m_font;
    QColor m_color;
    int m_maxLines = 2;
};

// The area name cell: 54 high, the name on two lines at most; a tap hands the row to
// ProviderOverviewMap::handleAreaCellTap (or nothing, for the union table's name cell).
// A row whose name repeats at its level shows, under the name on one line, what tells it
// from the others (the seat an upazila is listed under).
class AreaCell : public QWidget
{
    Q_OBJECT
public:
    static constexpr int cellHeight = 54;

    AreaCell(const CountryStatModel &row, qint64 index, bool tappable = true, QWidget *parent = nullptr);
    AreaCell(const QString &name, qint64 index, bool tappable = true, QWidget *parent = nullptr);
    const QString &name() const { return m_row.name; }
    const CountryStatModel &row() const { return m_row; }
    qint64 index() const { return m_index; }
    TwoLineLabel *label() const { return m_label; }
    // The distinguishing line, empty while none shows.
    QString caption() const;
    // Shows another row in the same place.
    void setRow(const CountryStatModel &row);
    // What a tap does (also the link's own action).
    void tap();

private:
    CountryStatModel m_row;
    qint64 m_index;
    TwoLineLabel *m_label;
    TwoLineLabel *m_caption;
};
